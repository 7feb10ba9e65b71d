// The clipboard texts of a matrix page grid: one cell as the page shows it, and a whole page as lines of fields,
// the header labels first. Hidden columns and rows (label bit 0x2) are left out.
#pragma once

#include <ostream>
#include <string>

class QmMatrix2;

// The cell's text (the page's filters, without footnote symbols).
std::string CellText(const QmMatrix2& page, int32_t row, int32_t col);

// One line per column level (a separator for each row level, then the visible columns' labels at that level), then
// one line per visible row (its labels, then its cells, each followed by the cell's footnote symbols when showFlags
// is set). Every field, the last of a line included, is followed by separator; a label is written when repeat is
// set or its index differs from the previous one's at that level, else its field stays empty.
void WritePageText(std::ostream& out, const QmMatrix2& page, const std::string& separator, const std::string& lineEnd,
                   bool repeat, bool showFlags);
