// The widgets of controls: made from a kind and style bits (template controls and controls made at run time alike),
// their notifications, their colours and the guard under which a program's own change of a list selection sends
// no LBN_SELCHANGE.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

// A widget for a control kind with its text and style bits, owned by parent.
QWidget* MakeControlWidget(uint32_t style, const std::string& text, QWidget* parent);
// Places the widget at a pixel rectangle; combo boxes keep their own height, statics without a size fit their
// text, group boxes lie behind their siblings.
void PlaceControlWidget(QWidget* widget, uint32_t style, const TRect& rect);
// Widens the left-aligned statics, check boxes and radio buttons among a dialog's controls whose one line of text is
// wider than their rectangle, as far as the dialog's edge (width pixels), the group box around them and the next
// control to their right allow. Templates measure in units of the dialog font's average letter, and a text of wide
// letters can need more than its rectangle.
void WidenTextControls(const std::vector<QWidget*>& controls, int width);
// A control's text as it shows: each "&" that marks a mnemonic dropped, "&&" shown as "&".
QString TextWithoutMnemonics(QString text);
// The least size that shows the widget's whole text on one line in its font: a label's longest line, a check box's
// or radio button's text with its mark, a push button's text with the style's margins (not its least width), a
// combo box's widest item with its arrow; empty for other widgets.
QSize IdealTextSize(const QWidget* widget);
// The kind and style bits the widget was made with.
uint32_t StyleOf(const QWidget* widget);
// Wires a control widget to its parent window until context goes. Notifications reach the parent's
// NotifyFromControl as Win32 controls send them: EN_CHANGE on every text change, EN_SETFOCUS and EN_KILLFOCUS,
// BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE and LBN_SELCHANGE on the user's action only, LBN_DBLCLK; and those of
// list views, tree views, check lists and up-downs (qt/view_wiring.h). A list box with kWantKeyboardInput asks the
// parent's AskVKeyToItem about each key first. The parent's colours are asked again whenever the control is enabled
// or disabled.
void WireControl(QWidget* widget, int id, TWindow& parent, QObject* context);
// The text of a control widget; a multi-line edit's lines end with CR LF. Widgets without text take it as their
// window title.
std::string GetWidgetText(const QWidget* widget);
void SetWidgetText(QWidget* widget, const std::string& text);
// CTLCOLOR_... of a control widget: list and tree views answer as list boxes.
uint32_t ControlColorType(const QWidget* widget);
void ApplyControlColor(QWidget* widget, const TCtlColor& color);

// Whether the widget's changes are the program's own at the moment (a TSilentChange lives).
bool IsSilentChange(const QWidget* widget);

// While it lives, changes of the widget's selection are the program's own and send nothing.
class TSilentChange {
 public:
  explicit TSilentChange(QWidget* widget);
  ~TSilentChange();
  TSilentChange(const TSilentChange&) = delete;
  TSilentChange& operator=(const TSilentChange&) = delete;

 private:
  QWidget* widget_;
  bool wasSilent_;
};
