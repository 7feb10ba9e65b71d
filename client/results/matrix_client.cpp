/*
 * Fills the title and footnote frame with a matrix grid and decides how high the title line is.
 */
#include "client/results/matrix_client.h"

#include "engine/matrix/vell_matrix3.h"

TMatrixClient::TMatrixClient(const TSession& session, VellMatrix3& matrix)
    : matrix_(matrix), grid_(this, session, matrix, 0) {
  grid_.UseMatrixFont(LogFontFromBytes(matrix.GetFont()));
  grid_.Attr.ExStyle |= WS_EX_CLIENTEDGE;
}

void TMatrixClient::SetHeaderLines(int lines, bool showTitles, bool showFootnotes) {
  SetLineHeights(lines, showTitles, showFootnotes, 3);
}

void TMatrixClient::ShowTitles(bool show) {
  int height = 0;
  if (show) {
    height = titleHeight_;
    if (*matrix_.GetTitle() != '\0' && matrix_.HasPageNames()) {
      // The stored height includes the 3 units of margin, so the second line adds only its text:
      // 11 becomes 11 + 8 = 19.
      height += titleHeight_ - 3;
    }
  }
  SetStaticHeight(title_, height);
  Layout();
}
