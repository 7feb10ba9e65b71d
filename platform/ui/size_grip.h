// The size grip of a window whose frame the user can drag: the client area's lower right square, a scroll arrow's
// size (SM_CXHSCROLL wide, SM_CYVSCROLL high), painted with the client area; a press inside it (left and top edges
// included) sizes the window from its lower right corner.
#pragma once

#include "platform/ui/ui_types.h"

class TWindow;

// The grip square in client coordinates.
TRect SizeGripRect(const TWindow& window);

// Paints the grip; called from the window's EvPaint.
void PaintSizeGrip(TWindow& window);

// Whether a point in screen coordinates lies on the grip (the answer to a hit test is then HTBOTTOMRIGHT).
bool IsOnSizeGrip(const TWindow& window, const TPoint& screenPoint);
