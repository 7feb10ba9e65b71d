// The program's images and cursors, compiled into the executable through Qt's resource system and named by
// resource id: ":/images/1800.png", ":/images/SplashBitmap.png", ":/cursors/130.png".
#pragma once

#include <QCursor>
#include <QPixmap>

#include "platform/ui/cursor.h"
#include "platform/ui/ui_types.h"

// Raises QmException naming the id when the program has no such image.
QPixmap LoadImageResource(const TResId& id);
QCursor ToQCursor(const TCursor& cursor);
bool HasCursorResource(const TResId& id);
