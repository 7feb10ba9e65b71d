// Writing a gallery picture: the PNG file in the gallery's folder, its path printed, or a message on failure.
#pragma once

#include <QPixmap>
#include <QString>

// False (after saying so) when the picture is empty or cannot be written.
bool SavePicture(const QPixmap& picture, const QString& folder, const char* name);
