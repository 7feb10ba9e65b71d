// TMatrixClient: the client window of a result-matrix window. It stacks the page's title line (a THeaderFooter, id
// 301) on top, the page grid (TDataMtx, id 500) in the middle and the footnote lines (id 302) at the bottom, sizes
// the two lines from the text height of their font, and hands every notification of the grid on to its parent as a
// command of id 500 with the grid's code.
#pragma once

#include <cstdint>

#include "client/results/data_mtx.h"
#include "client/shell/header_footer.h"
#include "platform/ui/layout_window.h"

class TSession;
class VellMatrix3;

class TMatrixClient : public TLayoutWindow {
 public:
  static constexpr int kTitleId = 301;
  static constexpr int kFootnoteId = 302;
  // The most footnote lines that get room.
  static constexpr int kMaxFootnoteLines = 8;

  // Made without a parent; the matrix window adopts it. The grid shows page 0 of matrix in the matrix's stored font.
  TMatrixClient(const TSession& session, VellMatrix3& matrix);

  const char* GetClassName() const override { return "TMatrixClient"; }

  // Sizes both lines: the title one line high, the footnotes lines high (within 1 to 8); a hidden one gets no room.
  void SetHeaderLines(int lines, bool showTitles, bool showFootnotes);
  // Shows or hides one line at its stored height; titles over named pages with a title text get a second line.
  void ShowTitles(bool show);
  void ShowFootnotes(bool show);

  TDataMtx& Grid() { return grid_; }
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

  VellMatrix3& matrix_;
  THeaderFooter title_;
  THeaderFooter footnote_;
  TDataMtx grid_;
  int16_t titleHeight_ = 0;
  int16_t footnoteHeight_ = 0;
};
