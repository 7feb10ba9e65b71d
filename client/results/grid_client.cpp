#include "client/results/grid_client.h"

#include <algorithm>
#include <cmath>

#include "client/shell/layout_metrics.h"
#include "platform/ui/dc.h"
#include "platform/ui/font.h"
#include "platform/ui/system_metrics.h"

TGridClient::TGridClient() : TLayoutWindow(nullptr, ""), title_(this, kTitleId), footnote_(this, kFootnoteId) {
  Attr.Style |= WS_CLIPCHILDREN;
}

int TGridClient::FootnoteMargin(int lines) {
  static constexpr int kMargins[] = {3, 4, 4, 5, 6, 6, 7, 8};
  return kMargins[std::clamp(lines, 1, kMaxFootnoteLines) - 1];
}

void TGridClient::SetupWindow() {
  TLayoutWindow::SetupWindow();
  const TFont font = TFont::Stock(ANSI_VAR_FONT);
  title_.SetWindowFont(font);
  footnote_.SetWindowFont(font);
  titleHeight_ = footnoteHeight_ = static_cast<int16_t>(BaseLineHeight() + 3);

  TLayoutConstraints title;
  title.X.SameAs(lmParent, lmLeft);
  title.Width.SameAs(lmParent, lmWidth);
  title.Y.SameAs(lmParent, lmTop);
  title.Height.Absolute(UnitsToPixels(titleHeight_));
  SetChildLayoutMetrics(title_, title);
  TLayoutConstraints footnote;
  footnote.X.SameAs(lmParent, lmLeft);
  footnote.Width.SameAs(lmParent, lmWidth);
  footnote.Y.SameAs(lmParent, lmBottom);
  footnote.Height.Absolute(UnitsToPixels(footnoteHeight_));
  SetChildLayoutMetrics(footnote_, footnote);
  TLayoutConstraints grid;
  grid.X.SameAs(lmParent, lmLeft);
  grid.Width.SameAs(lmParent, lmWidth);
  grid.Y.Below(&title_, 1);
  grid.Height.Above(&footnote_, 1);
  SetChildLayoutMetrics(GridWindow(), grid);
  Layout();
}

TEXTMETRIC TGridClient::LineMetrics() {
  TClientDC dc(title_);
  dc.SelectObject(title_.GetWindowFont());
  TEXTMETRIC metrics;
  dc.GetTextMetrics(metrics);
  return metrics;
}

int16_t TGridClient::BaseLineHeight() {
  return static_cast<int16_t>(LineMetrics().tmHeight / 2);
}

int TGridClient::UnitsToPixels(int units) {
  const TEXTMETRIC metrics = LineMetrics();
  const int base = std::max(1, metrics.tmHeight / 2);
  const int pitch = metrics.tmHeight + metrics.tmExternalLeading;
  return static_cast<int>(std::lround(units * ScreenScale * pitch / base));
}

void TGridClient::SetLineHeights(int lines, bool showTitles, bool showFootnotes, double titleRoom) {
  const double scale = ScreenScale;
  const int unit = static_cast<int>(BaseLineHeight() / scale);
  lines = std::clamp(lines, 1, kMaxFootnoteLines);
  titleHeight_ = static_cast<int16_t>(unit + titleRoom);
  SetStaticHeight(title_, showTitles ? titleHeight_ : 0);
  footnoteHeight_ = static_cast<int16_t>(lines * unit + FootnoteMargin(lines) / scale);
  SetStaticHeight(footnote_, showFootnotes ? footnoteHeight_ : 0);
  Layout();
}

void TGridClient::ShowFootnotes(bool show) {
  SetStaticHeight(footnote_, show ? footnoteHeight_ : 0);
  Layout();
}

int TGridClient::StaticHeight(const THeaderFooter& line) const {
  TLayoutConstraints constraints;
  return GetChildLayoutMetrics(line, constraints) ? constraints.Height.Value : 0;
}

void TGridClient::FitWindowToGrid(bool growOnly) {
  TWindow* window = GetParent();
  TWindow& grid = GridWindow();
  if (window == nullptr || !window->IsWindow() || !grid.IsWindow()) {
    return;
  }
  // The title and footnote lines as wide as their longest line, so that none wraps onto a line their height has no
  // room for; no wider than the MDI client.
  const int lines = std::max(title_.GetIdealSize().cx, footnote_.GetIdealSize().cx);
  const TWindow* client = window->GetParent();
  const int most = client != nullptr ? client->GetClientRect().Width() : lines;
  // The grid's sunken edge, and room for its scroll bars: while it is being sized it may still show them, and beside
  // them it sees its whole content, so they go.
  const TSize extent = GridExtent();
  const int width =
      std::max(extent.cx + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL), std::min(lines, most));
  const int height = StaticHeight(title_) + 1 + extent.cy + 2 * GetSystemMetrics(SM_CYEDGE) +
                     GetSystemMetrics(SM_CYHSCROLL) + 1 + StaticHeight(footnote_);
  const TRect outer = window->GetWindowRect();
  const TRect inner = window->GetClientRect();
  int outerWidth = width + outer.Width() - inner.Width();
  int outerHeight = height + outer.Height() - inner.Height();
  if (growOnly) {
    // Within the room the MDI client has right of and below the window, never smaller than it is.
    TPoint origin{0, 0};
    TRect area{0, 0, outer.left + outerWidth, outer.top + outerHeight};
    if (client != nullptr) {
      client->ClientToScreen(origin);
      area = client->GetClientRect();
    }
    outerWidth = std::max(std::min(outerWidth, area.right - (outer.left - origin.x)), outer.Width());
    outerHeight = std::max(std::min(outerHeight, area.bottom - (outer.top - origin.y)), outer.Height());
    if (outerWidth == outer.Width() && outerHeight == outer.Height()) {
      return;
    }
  } else if (client != nullptr) {
    // The MDI client keeps the window inside its area: a window asked to be larger (a listing of a million rows is
    // a million pixels high) would first be drawn at that size, into a picture of gigabytes.
    const TRect area = client->GetClientRect();
    outerWidth = std::min(outerWidth, area.Width());
    outerHeight = std::min(outerHeight, area.Height());
  }
  window->SetWindowPos(nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void TGridClient::SetStaticHeight(THeaderFooter& line, int height) {
  TLayoutConstraints constraints;
  GetChildLayoutMetrics(line, constraints);
  constraints.Height.Absolute(UnitsToPixels(height));
  SetChildLayoutMetrics(line, constraints);
}

void TGridClient::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (controlId == kTitleId || controlId == kFootnoteId) {
    color.Transparent = true;
    color.BkColor = GetSysColor(COLOR_BTNFACE);
    return;
  }
  TLayoutWindow::EvCtlColor(controlId, controlType, color);
}

TResult TGridClient::EvCommand(uint32_t id, HWND control, uint32_t notifyCode) {
  if (id == static_cast<uint32_t>(kGridId)) {
    if (TWindow* parent = GetParent()) {
      return parent->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(kGridId), notifyCode),
                                   reinterpret_cast<LPARAM>(control));
    }
    return 0;
  }
  return TLayoutWindow::EvCommand(id, control, notifyCode);
}
