// The gallery's pictures of the selection statements: the find-variable dialog with results and the statement
// editor on a three-line statement with parentheses, the user-category dialog with two user categories and the
// description box, over a small generated registry database.
#pragma once

#include <QString>

// Writes find-variable.png, selection-statement.png, variable-categories.png and description-box.png into folder;
// false when a picture failed.
bool WriteDictionaryPictures(const QString& folder);
