// The gallery's pictures of the selection statements: the find-variable dialog with results and the statement
// editor on a three-line statement with parentheses, the user-category dialog with two user categories, the
// description box, the variable editor on the age variable with indented groupings, the MP-SIR event-variable
// dialog, the add-rest box, the dictionary, the merged-variable editor and the cause-of-death definition, over a
// small generated registry database.
#pragma once

#include <QString>

// Writes find-variable.png, selection-statement.png, variable-categories.png, description-box.png, edit-variable.png,
// event-variable.png, add-rest.png, dictionary.png, merged-variable.png and cause-of-death.png into folder; false
// when a picture failed.
bool WriteDictionaryPictures(const QString& folder);
