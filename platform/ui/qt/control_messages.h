// The system's own handling of the messages a control's widget answers whether or not a window object stands for
// it: redraw switching, fonts, the dialog code, an edit's selection and mouse clicks; and what GetClassName and
// GetWindowLong report of a widget.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/ui_types.h"

class QWidget;

TResult DefControlProc(QWidget* widget, uint32_t message, WPARAM wParam, LPARAM lParam);
// DLGC_ flags by the kind of control.
uint32_t ControlDlgCode(const QWidget* widget);
// WM_SETFONT: the widget's own font; its children keep theirs.
void SetControlFont(QWidget* widget, const TFont& font, bool redraw);
// The font set by WM_SETFONT, or the stock ANSI_VAR_FONT.
TFont ControlFont(const QWidget* widget);
// The system's class name of a control's kind ("Edit", "Button", "Static", "ComboBox" ...), or, for another
// window, its window object's class name.
std::string WidgetClassName(const QWidget* widget);
// WS_CHILD or WS_POPUP | WS_CAPTION, WS_VISIBLE, WS_DISABLED, WS_TABSTOP and, for a static, SS_NOPREFIX.
uint32_t WidgetStyle(const QWidget* widget);
