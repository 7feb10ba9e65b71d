// The gallery's Data and Output pages in a session dialog on a generated registry database, and the
// missing-database dialog in its three modes.
#pragma once

#include <QString>

// data-page.png, output-page.png, missing-database-box.png, linked-database-box.png and import-database-box.png;
// false when one could not be written.
bool WriteDataPagePictures(const QString& folder);
