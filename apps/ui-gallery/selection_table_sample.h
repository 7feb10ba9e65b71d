// The gallery's Selection page (person selection off and on) and Table page (variables on all three axes) in a
// session dialog on a generated registry database.
#pragma once

#include <QString>

// selection-page.png, selection-page-person.png and table-page.png; false when one could not be written.
bool WriteSelectionTablePictures(const QString& folder);
