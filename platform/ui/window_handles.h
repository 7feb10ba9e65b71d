// The system's functions on window handles, for code that walks controls whether or not a window object stands for
// them (the controls of a dialog template have handles of their own). GUI thread only; a handle that names no
// window gives null, empty or false.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_types.h"
#include "platform/ui/win_values.h"

class TFont;

// The control of a dialog (or any window) with that id; null when there is none.
HWND GetDlgItem(HWND dialog, int id);
// The control (or window) that has the keyboard focus.
HWND GetFocus();
void SetFocus(HWND window);
HWND GetParent(HWND window);
// GW_CHILD: the first child in the Z order; GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV: among siblings.
HWND GetWindow(HWND window, uint32_t relation);
// A control's text (a multi-line edit's lines end with CR LF), or a window's caption.
std::string GetWindowText(HWND window);
// "Static", "Edit", "Button", "ComboBox", "ListBox", "SysListView32", "SysTreeView32", "msctls_updown32" ... for a
// control (whether or not an object stands for it), else the window object's GetClassName.
std::string GetClassName(HWND window);
// GWL_STYLE: WS_CHILD or WS_POPUP | WS_CAPTION, WS_VISIBLE, WS_DISABLED, WS_TABSTOP, and SS_NOPREFIX of a static.
uint32_t GetWindowLong(HWND window, int index);
bool IsWindowEnabled(HWND window);
bool IsWindowVisible(HWND window);
// In screen coordinates (a top-level window's with its frame); the client rectangle from (0, 0).
TRect GetWindowRect(HWND window);
TRect GetClientRect(HWND window);
// Places a window: a control in its parent's client coordinates (a window object's MoveWindow when one stands for
// it).
void MoveWindow(HWND window, int x, int y, int width, int height);
// The next control of dialog after control (the previous one when previous is set) that is a tab stop, visible
// and enabled, wrapping round; with no control, the first (or last). Null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);
// WM_SETFONT.
void SetWindowFont(HWND window, const TFont& font, bool redraw);
