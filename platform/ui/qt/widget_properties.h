// Dynamic properties by which widgets name what stands for them in this layer.
#pragma once

// The window object standing for the widget.
inline constexpr const char* kWindowProperty = "orbalux.window";
// The control id a dialog template gave the widget.
inline constexpr const char* kControlIdProperty = "orbalux.id";
// The name of the cursor a window set for its client area (TCursor::GetName).
inline constexpr const char* kCursorProperty = "orbalux.cursor";
