// TGridClient: the client window of a result window. It stacks a title line (a THeaderFooter, id 301) on top, the
// result's grid (id 500) in the middle and the footnote lines (id 302) at the bottom, sizes the two lines from the
// text height of their font, and hands every notification of the grid on to its parent as a command of id 500 with
// the grid's code. The matrix and case-listing clients add their grids.
//
// The heights of the lines are counted in layout units, as the windows' arithmetic gives them: the base line
// height, half the text height of the lines' font, is the unit of one text line, and the margins are a few units
// more. A layout unit is ScreenScale times the font's line pitch divided by that base in pixels (about two pixels),
// so that n lines of the base height hold n lines of text whatever the font.
#pragma once

#include <cstdint>

#include "client/shell/header_footer.h"
#include "platform/ui/font.h"
#include "platform/ui/layout_window.h"

class TGridClient : public TLayoutWindow {
 public:
  static constexpr int kTitleId = 301;
  static constexpr int kFootnoteId = 302;
  static constexpr int kGridId = 500;
  // The most footnote lines that get room.
  static constexpr int kMaxFootnoteLines = 8;

  // Shows or hides the footnote lines at their stored height.
  void ShowFootnotes(bool show);
  // Sizes the result window (the parent) so that this client shows the whole grid between its lines, but no larger
  // than the MDI client's area; a window opening does so after its set-up, and the MDI client then keeps it inside
  // its area. growOnly (another page shown): the window only grows, as far as the MDI client has room right of and
  // below it.
  void FitWindowToGrid(bool growOnly = false);
  // The room below lines footnote lines (clamped to 1..8), before the screen scale.
  static int FootnoteMargin(int lines);

  THeaderFooter& TitleStatic() { return title_; }
  THeaderFooter& FootnoteStatic() { return footnote_; }
  // In layout units.
  int16_t GetTitleHeight() const { return titleHeight_; }
  int16_t GetFootnoteHeight() const { return footnoteHeight_; }
  // Layout units in pixels, rounded.
  int UnitsToPixels(int units);

 protected:
  // Made without a parent; the result window adopts it.
  TGridClient();

  // The grid between the lines, made by the derived client, and the pixels its whole content takes unscrolled.
  virtual TWindow& GridWindow() = 0;
  virtual TSize GridExtent() = 0;

  void SetupWindow() override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;
  TResult EvCommand(uint32_t id, HWND control, uint32_t notifyCode) override;

  // Sizes both lines: the title one line unit high plus titleRoom (in layout units), the footnotes lines high
  // (within 1 to 8); a hidden one gets no room.
  void SetLineHeights(int lines, bool showTitles, bool showFootnotes, double titleRoom);
  // A height in layout units.
  void SetStaticHeight(THeaderFooter& line, int height);

  THeaderFooter title_;
  THeaderFooter footnote_;
  int16_t titleHeight_ = 0;
  int16_t footnoteHeight_ = 0;

 private:
  // The text metrics of the lines' font.
  TEXTMETRIC LineMetrics();
  // Half the text height of the lines' font, in pixels (the base of the layout units).
  int16_t BaseLineHeight();
  // The height a line gets from its constraints (0 while hidden).
  int StaticHeight(const THeaderFooter& line) const;
};
