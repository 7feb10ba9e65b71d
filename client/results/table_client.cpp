/*
 * Joins the record grid with its title and footnote lines in one client window.
 */
#include "client/results/table_client.h"

#include "client/shell/layout_metrics.h"

TTableClient::TTableClient(QmFile& file) : grid_(this, file) {
  grid_.Attr.Id = kGridId;
  grid_.Attr.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTableClient::SetHeaderLines(int lines, bool showTitles, bool showFootnotes) {
  SetLineHeights(lines, showTitles, showFootnotes, 3 / ScreenScale);
}

void TTableClient::ShowTitles(bool show) {
  // Height 0 hides the line without changing titleHeight_, which a later show uses again.
  SetStaticHeight(title_, show ? titleHeight_ : 0);
  Layout();
}
