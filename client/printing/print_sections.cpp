/*
 * Lays out result pages on paper by filling three lists: the sections, the section each row starts
 * at, and the row each printed page starts at. PlaceResultPage picks how a page is cut and, for
 * each piece, lets StartRowIfFull decide on a new row before AddSection appends the piece. The
 * running row width and used height carry over from call to call, so result pages have to be
 * placed in print order. RowsOfPrintPage later works out each row's size and flags from those
 * lists.
 */
#include "client/printing/print_sections.h"

#include <cstddef>

bool FootnotesAtPageBottom(int kind) {
  return kind == kRatePageKind || kind == kTablePageKind;
}

// Both fill marks start at the full page, so the first section placed opens a row and a printed
// page without a special case.
TPrintSections::TPrintSections(int pageWidth, int pageHeight, int gap, bool separatePages)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      gap_(gap),
      separatePages_(separatePages),
      rowWidthUsed_(pageWidth),
      usedHeight_(pageHeight) {}

bool TPrintSections::PlaceResultPage(int32_t page, int kind, int footnoteHeight, const TAxisSplit& rows,
                                     const TAxisSplit& cols) {
  if (!rows.fits || !cols.fits)
    return false;
  kind_ = kind;
  footnoteHeight_ = footnoteHeight;
  // Marks the row as full, so a new result page starts its own row instead of joining the last
  // one.
  rowWidthUsed_ = pageWidth_;
  const int f = footnoteHeight;
  const int s = footnoteSlot_;
  const int64_t totalHeight = rows.total;
  const int64_t totalWidth = cols.total;
  const bool tooWide = pageWidth_ < totalWidth;
  if (pageHeight_ < f + totalHeight) {
    for (size_t k = 0; k < rows.starts.size(); ++k) {
      const int h = rows.sizes[k];
      if (tooWide) {
        for (size_t j = 0; j < cols.starts.size(); ++j) {
          const int w = cols.sizes[j];
          StartRowIfFull(w, h, k == 0 && j == 0, usedHeight_ + h + f + gap_ >= pageHeight_);
          AddSection(page, cols.starts[j], rows.starts[k], w, h);
        }
      } else {
        const auto w = static_cast<int>(totalWidth);
        // Narrow row blocks may stand side by side: with page width 100, gap 6 and blocks 40 wide,
        // the second fits (46 + 40) and the third does not (92 + 40).
        StartRowIfFull(w, h, k == 0, usedHeight_ + h + f + gap_ > pageHeight_);
        AddSection(page, 0, rows.starts[k], w, h);
      }
    }
  } else if (tooWide) {
    const auto h = static_cast<int>(totalHeight);
    for (size_t j = 0; j < cols.starts.size(); ++j) {
      const int w = cols.sizes[j];
      // s keeps room for the footnotes of the result page above; later pieces of the same page
      // need only half a gap.
      const bool fitFails =
          j == 0 ? usedHeight_ + gap_ + s + h + f > pageHeight_ : usedHeight_ + gap_ / 2 + h + f > pageHeight_;
      StartRowIfFull(w, h, j == 0, fitFails);
      AddSection(page, cols.starts[j], 0, w, h);
    }
  } else {
    const auto w = static_cast<int>(totalWidth);
    const auto h = static_cast<int>(totalHeight);
    StartRowIfFull(w, h, true, usedHeight_ + h + f + gap_ + s > pageHeight_);
    AddSection(page, 0, 0, w, h);
  }
  previousKind_ = kind;
  return true;
}

void TPrintSections::StartRowIfFull(int width, int height, bool newResultPage, bool fitFails) {
  if (pageWidth_ >= rowWidthUsed_ + width)
    return;
  const bool newPrintPage = fitFails || (newResultPage && (separatePages_ || kind_ != previousKind_));
  StartSectionRow(height, footnoteHeight_, newResultPage, newPrintPage);
}

void TPrintSections::StartSectionRow(int rowHeight, int footnoteHeight, bool newResultPage, bool newPrintPage) {
  // The row's first section is the one added next, so AddSection has to follow. The row goes in
  // before its index is taken for the printed page.
  rowStarts_.push_back(static_cast<int32_t>(sections_.size()));
  rowWidthUsed_ = 0;
  if (newPrintPage) {
    printPageStarts_.push_back(static_cast<int32_t>(rowStarts_.size() - 1));
    usedHeight_ = newResultPage ? gap_ / 2 : 0;
  } else if (newResultPage) {
    // With gap 12, slot 10 and 56 used, a 50-high row of a new non-rate page brings the height to
    // 128.
    usedHeight_ += gap_ + (kind_ == kRatePageKind ? 0 : footnoteSlot_);
  } else {
    usedHeight_ += gap_ / 2;
  }
  usedHeight_ += rowHeight;
  if (newResultPage || newPrintPage)
    footnoteSlot_ = footnoteHeight;
}

void TPrintSections::AddSection(int32_t page, int32_t firstCol, int32_t firstRow, int width, int height) {
  sections_.push_back({page, firstCol, firstRow, width, height});
  rowWidthUsed_ += width + gap_;
}

bool TPrintSections::SectionOfPage(int32_t section, int32_t page) const {
  return section >= 0 && section < static_cast<int32_t>(sections_.size()) &&
         sections_[static_cast<size_t>(section)].page == page;
}

std::vector<TSectionRow> TPrintSections::RowsOfPrintPage(int32_t printPage) const {
  std::vector<TSectionRow> rows;
  if (printPage < 0 || printPage >= GetPrintPageCount())
    return rows;
  const auto index = static_cast<size_t>(printPage);
  const size_t firstRow = static_cast<size_t>(printPageStarts_[index]);
  const size_t endRow =
      index + 1 < printPageStarts_.size() ? static_cast<size_t>(printPageStarts_[index + 1]) : rowStarts_.size();
  for (size_t r = firstRow; r < endRow; ++r) {
    TSectionRow row;
    row.first = rowStarts_[r];
    const int32_t end = r + 1 < rowStarts_.size() ? rowStarts_[r + 1] : static_cast<int32_t>(sections_.size());
    row.count = end - row.first;
    if (row.count <= 0)
      continue;
    const TPrintSection& first = sections_[static_cast<size_t>(row.first)];
    for (int32_t s = row.first; s < end; ++s)
      row.width += sections_[static_cast<size_t>(s)].width;
    row.width += (row.count - 1) * gap_;
    row.height = first.height;
    row.startsResultPage = !SectionOfPage(row.first - 1, first.page);
    // A row ends its result page when no section of that page follows its last one.
    row.endsResultPage = !SectionOfPage(end, first.page);
    // Neighbouring pieces cut only by rows both start at column 0; pieces cut by columns differ
    // there, and a lone section has no neighbour, so neither counts as a row piece.
    const int32_t neighbour = SectionOfPage(row.first + 1, first.page)
                                  ? row.first + 1
                                  : (SectionOfPage(row.first - 1, first.page) ? row.first - 1 : -1);
    row.rowPiece = neighbour >= 0 && sections_[static_cast<size_t>(neighbour)].firstCol == 0 && first.firstCol == 0;
    rows.push_back(row);
  }
  if (!rows.empty()) {
    rows.front().firstOfPrintPage = true;
    rows.back().lastOfPrintPage = true;
  }
  return rows;
}
