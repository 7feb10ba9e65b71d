// Small helpers of the GUI tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/bitmap.h"

class TMenu;
class TWindow;

namespace ui_test {

// Handles events until done answers true or timeoutMs have passed; answers done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The window painted into a picture of its size (its children included), as the screen would show it.
TBitmap RenderWindow(const TWindow& window);

// Whether two pictures have the same size and pixels.
bool SamePixels(const TBitmap& a, const TBitmap& b);

// The user opens the bar's pop-up of that title ("&Window") and types the underlined letter of the item of the
// command id: the pop-up delivers the command. False when the bar has no such item with a letter.
bool ChooseMenuItem(const TMenu& bar, const std::string& popup, uint32_t id);

}  // namespace ui_test
