// The mouse: the window that has it captured (TWindow::SetCapture), the screen rectangle it is confined to, and
// where it is.
//
// Automatic scrolling: a left press in a window whose scroller is in automatic mode (TScroller::AutoMode) captures
// the mouse and then, every 50 ms while the button is held, runs a pass that calls the scroller's AutoScroll; the
// mouse messages meanwhile reach their handlers as usual. It ends, and releases the capture, once a left-button
// release or a move without the left button has been handled.
#pragma once

#include "platform/ui/ui_types.h"

// The window that has the mouse captured; null when none.
HWND GetCapture();
// Ends the capture; false when there was none.
bool ReleaseCapture();
// Confines the mouse to a screen rectangle, or frees it (null). The pointer itself cannot be held here: the points
// the windows receive are clamped to the rectangle, and GetCursorPos answers the clamped point.
bool ClipCursor(const TRect* screenRect);
// Where the mouse is, in screen coordinates: the point of the last mouse message the windows received.
bool GetCursorPos(TPoint& point);
