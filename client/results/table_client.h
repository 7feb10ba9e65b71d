// TTableClient: the client window of a case-listing window. It stacks the listing's title line (a THeaderFooter,
// id 301) on top, the record grid (TDataTable, id 500) in the middle and the footnote lines (id 302) at the
// bottom, sizes the two lines from the text height of their font, and hands every notification of the grid on to
// its parent as a command of id 500 with the grid's code.
#pragma once

#include <cstdint>

#include "client/results/record_grid.h"
#include "client/shell/header_footer.h"
#include "platform/ui/layout_window.h"

class QmFile;

class TTableClient : public TLayoutWindow {
 public:
  static constexpr int kTitleId = 301;
  static constexpr int kFootnoteId = 302;
  static constexpr int kGridId = 500;
  // The most footnote lines that get room.
  static constexpr int kMaxFootnoteLines = 8;

  // Made without a parent; the case-listing window adopts it. The grid reads file, which outlives the client.
  explicit TTableClient(QmFile& file);

  const char* GetClassName() const override { return "TTableClient"; }

  // Sizes both lines: the title one line high, the footnotes lines high (within 1 to 8); a hidden one gets no room.
  void SetHeaderLines(int lines, bool showTitles, bool showFootnotes);
  // Shows or hides one line at its stored height.
  void ShowTitles(bool show);
  void ShowFootnotes(bool show);
  // The room below lines footnote lines (clamped to 1..8), before the screen scale.
  static int FootnoteMargin(int lines);

  TDataTable& Grid() { return grid_; }
  THeaderFooter& TitleStatic() { return title_; }
  THeaderFooter& FootnoteStatic() { return footnote_; }
  int16_t GetTitleHeight() const { return titleHeight_; }
  int16_t GetFootnoteHeight() const { return footnoteHeight_; }

 protected:
  void SetupWindow() override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;
  TResult EvCommand(uint32_t id, HWND control, uint32_t notifyCode) override;

 private:
  // Half the text height of the lines' font, in pixels.
  int16_t BaseLineHeight();
  void SetStaticHeight(THeaderFooter& line, int height);

  THeaderFooter title_;
  THeaderFooter footnote_;
  TDataTable grid_;
  int16_t titleHeight_ = 0;
  int16_t footnoteHeight_ = 0;
};
