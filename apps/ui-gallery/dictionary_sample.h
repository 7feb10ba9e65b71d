// The gallery's pictures of the selection statements: the find-variable dialog with results and the statement
// editor on a three-line statement with parentheses, both over a small generated registry database.
#pragma once

#include <QString>

// Writes find-variable.png and selection-statement.png into folder; false when a picture failed.
bool WriteDictionaryPictures(const QString& folder);
