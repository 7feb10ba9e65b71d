// TMatrixClient: the client window of a result-matrix window: the page's title line, the page grid (TDataMtx, id
// 500) and the footnote lines (TGridClient).
#pragma once

#include "client/results/data_mtx.h"
#include "client/results/grid_client.h"

class TSession;
class VellMatrix3;

class TMatrixClient : public TGridClient {
 public:
  // Made without a parent; the matrix window adopts it. The grid shows page 0 of matrix in the matrix's stored font.
  TMatrixClient(const TSession& session, VellMatrix3& matrix);

  const char* GetClassName() const override { return "TMatrixClient"; }

  // Sizes both lines: the title one line high, the footnotes lines high (within 1 to 8); a hidden one gets no room.
  void SetHeaderLines(int lines, bool showTitles, bool showFootnotes);
  // Shows or hides the title line at its stored height; titles over named pages with a title text get a second
  // line.
  void ShowTitles(bool show);

  TDataMtx& Grid() { return grid_; }

 protected:
  TWindow& GridWindow() override { return grid_; }
  TSize GridExtent() override { return grid_.Layout().GetExtent(); }

 private:
  VellMatrix3& matrix_;
  TDataMtx grid_;
};
