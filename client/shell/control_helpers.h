// Small helpers over windows and controls that the dialogs and pages share: texts of any length, a control's place
// and size for the resizable layouts, and a list box's scroll position and horizontal range after it changed.
#pragma once

#include <string>

#include "library/core/qm_string.h"

class TListBox;
class TListControl;
class TWindow;

// Empties text, then sets it to the whole text of item index of a list or combo box, or for a negative index to
// the control's window text (a combo box's edit field).
QmString& GetListString(const TListControl& list, QmString& text, int index);
// The first item of a list or combo box whose whole text equals text, letter case included; -1 when none.
int FindExactItem(const TListControl& list, const std::string& text);
// Empties text, then sets it to the whole window text of the window or control.
QmString& GetControlText(const TWindow& window, QmString& text);

// The left (top) edge of the control id of window in the window's client coordinates; with id -1, the window's own
// edge in screen coordinates. 0 when there is no such control.
int GetControlLeft(const TWindow& window, int id);
int GetControlTop(const TWindow& window, int id);
// The control's client width (height) plus one, as the resizable layouts count it; with id -1, the window's own
// width (height) with its frame, plus one.
int GetControlWidth(const TWindow& window, int id);
int GetControlHeight(const TWindow& window, int id);

// After a list box was refilled: scrolls to the top, then makes the last item the top one (items were added) or
// brings back the top item shown before (items were removed).
void ResetListScroll(TListBox& list, bool itemsAdded);
// Sets the list box's horizontal range to its widest item, measured whole in the system's ANSI variable-width
// font, plus 5 pixels; 0 for an empty list. bufferSize, the most characters an item could once be read with, no
// longer limits anything.
void SetListHorizontalExtent(TListBox& list, int bufferSize);
