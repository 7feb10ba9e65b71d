// TTableClient: the client window of a case-listing window: the listing's title line, the record grid (TDataTable,
// id 500) and the footnote lines (TGridClient).
#pragma once

#include "client/results/grid_client.h"
#include "client/results/record_grid.h"

class QmFile;

class TTableClient : public TGridClient {
 public:
  // Made without a parent; the case-listing window adopts it. The grid reads file, which outlives the client.
  explicit TTableClient(QmFile& file);

  const char* GetClassName() const override { return "TTableClient"; }

  // Sizes both lines: the title one line high, the footnotes lines high (within 1 to 8); a hidden one gets no room.
  void SetHeaderLines(int lines, bool showTitles, bool showFootnotes);
  // Shows or hides the title line at its stored height.
  void ShowTitles(bool show);

  TDataTable& Grid() { return grid_; }

 protected:
  TWindow& GridWindow() override { return grid_; }
  TSize GridExtent() override { return grid_.GetExtent(); }

 private:
  TDataTable grid_;
};
