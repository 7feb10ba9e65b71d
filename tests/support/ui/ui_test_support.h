// Small helpers of the GUI tests.
#pragma once

#include <QImage>

#include <functional>

#include "platform/ui/ui_types.h"

class TWindow;

namespace ui_test {

// Handles events until done answers true or timeoutMs have passed; answers done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The window painted into a picture of its size (its children included), as the screen would show it.
QImage RenderWindow(const TWindow& window);
TColor PixelAt(const QImage& image, int x, int y);

}  // namespace ui_test
