// The program's images, icons and cursors, compiled into the executable through Qt's resource system and named by
// resource id: ":/images/1800.png", ":/images/SplashBitmap.png", ":/icons/2100.png", ":/cursors/130.png". Icons
// are a kind of their own (an icon and a bitmap may share an id); an icon id without an icon picture names an image.
#pragma once

#include <QCursor>
#include <QPixmap>

#include "platform/ui/cursor.h"
#include "platform/ui/ui_types.h"

// Raises QmException naming the id when the program has no such image.
QPixmap LoadImageResource(const TResId& id);
QPixmap LoadIconResource(const TResId& id);
QCursor ToQCursor(const TCursor& cursor);
bool HasCursorResource(const TResId& id);
