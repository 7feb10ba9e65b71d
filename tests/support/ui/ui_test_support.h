// Small helpers of the GUI tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/bitmap.h"

class TMenu;
class TWindow;

namespace ui_test {

// Why the display the test program asked for could not start (ui_test_main.cpp); empty when it runs or none was
// asked for. Tests that need it skip with this reason.
const std::string& DisplayUnavailable();
void SetDisplayUnavailable(const std::string& why);

// Handles events until done answers true or timeoutMs have passed; answers done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Makes the window's top-level window the active one, as the window manager does when a box over it closes;
// answers whether it became active.
bool ActivateWindow(const TWindow& window);

// The texts of the window's shown labels, buttons, group boxes, lists and drop-down lists that do not fit their
// control (a label's wrapped lines higher than the label, a line wider than a label that does not wrap, a button's
// text with its mark or margins wider than the button, a group box's caption wider than the box, a list's column
// narrower than its header or than one of its texts (then its longest text), a drop-down list's current item with
// its arrow wider than the list), "&" mnemonics left out; empty when every text shows whole.
std::vector<std::string> CutTexts(const TWindow& window);

// The window painted into a picture of its size (its children included), as the screen would show it.
TBitmap RenderWindow(const TWindow& window);

// Whether two pictures have the same size and pixels.
bool SamePixels(const TBitmap& a, const TBitmap& b);

// The user opens the bar's pop-up of that title ("&Window") and types the underlined letter of the item of the
// command id: the pop-up delivers the command. False when the bar has no such item with a letter.
bool ChooseMenuItem(const TMenu& bar, const std::string& popup, uint32_t id);

}  // namespace ui_test
