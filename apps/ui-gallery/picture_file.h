// Writing a gallery picture (of any widget, or of a dialog made for it): the PNG file in the gallery's folder, its
// path printed, or a message on failure.
#pragma once

#include <QPixmap>
#include <QString>

class TDialog;
class TWindow;

// False (after saying so) when the picture is empty or cannot be written.
bool SavePicture(const QPixmap& picture, const QString& folder, const char* name);
// Lets the window draw what is waiting and writes its picture.
bool SaveWindow(TWindow& window, const QString& folder, const char* name);
// Creates the dialog modeless, lets it draw, writes its picture and destroys it again.
bool SaveBox(TDialog& box, const QString& folder, const char* name);
