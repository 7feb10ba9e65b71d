// The user at the X server: keys typed and clicks made through the server's test extension (xdotool), so that they
// reach the program as a person's do, through the window manager and whatever window has the focus; and the window
// the window manager says is active (_NET_ACTIVE_WINDOW).
#pragma once

#include <string>
#include <vector>

namespace x_user {

// Why the user cannot act here (no xdotool); empty when they can.
std::string Unavailable();

// Types each key chord in turn ("alt+f", "ctrl+m", "Return"); false when xdotool failed.
bool Keys(const std::vector<std::string>& chords);
// Moves the pointer to the point of the screen and clicks the left button there.
bool Click(int x, int y);
// The same with a double click.
bool DoubleClick(int x, int y);
// Types the text as it stands, letter by letter; false when xdotool failed.
bool Text(const std::string& text);
// The title of the window that the window manager names as active; empty when none.
std::string ActiveWindowTitle();
// The X id of that window; empty when none.
std::string ActiveWindowId();

}  // namespace x_user
