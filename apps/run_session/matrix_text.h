// A result matrix as text: its first page as the result window shows it, and every cell for other programs to read.
#pragma once

#include <cstdint>
#include <string>

class QmOutputStreamInterface;
class VellMatrix3;

namespace run_session {

// The display switch of a matrix that hides the footnote symbols in the cells.
inline constexpr uint16_t kSymbolsHidden = 0x1000;

// A page as a table, as the result window shows it: "Page: " and the page name when there is one, the matrix title,
// the column headings (one line per column level), a line per row that is not hidden with the row headings and the
// cells of the columns that are not hidden (each cell's text through its number filter, followed by its footnote
// symbols where the column carries them and the matrix shows them), then the matrix's footnote text. Columns are
// padded to their widest text.
std::string MatrixPageText(VellMatrix3& matrix, int32_t page);

// One line per cell of every page, hidden ones included: page, row and column heading index, the value with 17
// significant digits or "." when missing, and the flag word in decimal, separated by tabs. Written to a stream as
// they are made, or as one text.
void WriteMatrixCellLines(VellMatrix3& matrix, QmOutputStreamInterface& stream);
std::string MatrixCellLines(VellMatrix3& matrix);

}  // namespace run_session
