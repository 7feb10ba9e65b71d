// What the mouse functions of mouse.h keep, for the window bridge: the confinement, the last point, the capture,
// and the automatic-scrolling loop.
#pragma once

#include <QPoint>

class TWindow;

namespace mouse_state {

// The global point clamped to the confinement (unchanged when there is none).
QPoint Clamp(const QPoint& global);
bool IsConfined();
// Notes where the mouse is (a clamped global point).
void NoteCursor(const QPoint& global);

// The window's left press started the automatic scrolling (its scroller is in automatic mode).
void StartAutoScroll(TWindow& window);
// A mouse message has been handled; leftRelease: a left-button release; moveWithoutLeft: a move with the left
// button up. Either ends the automatic scrolling.
void MouseHandled(bool leftRelease, bool moveWithoutLeft);
// Runs one pass of the automatic scrolling now; false when none is running.
bool RunAutoScrollPass();
// Tests run the passes themselves: with the timer off, only RunAutoScrollPass runs them.
void SetAutoScrollTimer(bool enabled);

}  // namespace mouse_state
