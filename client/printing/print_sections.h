// Where the result pages of a matrix printout go on the printed pages. Each result page is cut into sections (a
// block of rows, a piece of columns, or both) that fit the paper; sections are placed left to right in section rows
// and the rows top to bottom on printed pages, with a gap of 3 title lines between result pages and half of it
// between the rows of one result page. Footnotes of a result page go under its last row, except for kinds whose
// footnotes go to the bottom of the printed page (rate and frequency pages, the case-listing table). The indexes
// of sections, rows and printed pages are 32-bit: a printout may hold any number of them.
#pragma once

#include <cstdint>
#include <vector>

#include "client/printing/split_result_axis.h"

// The kinds of result page: survival 0 to 4, rate and frequency 5, MP-SIR 6, prevalence 7, 1 or 8, the case-listing
// table 9.
constexpr int kRatePageKind = 5;
constexpr int kMpSirPageKind = 6;
constexpr int kTablePageKind = 9;
// Kinds whose footnotes are printed at the bottom of the printed page.
bool FootnotesAtPageBottom(int kind);

struct TPrintSection {
  int32_t page = 0;      // the result page
  int32_t firstCol = 0;  // visible column and row of the page where the section starts
  int32_t firstRow = 0;
  int width = 0;  // page units
  int height = 0;
};

// A section row of a printed page as it is drawn.
struct TSectionRow {
  int32_t first = 0;  // the index of its first section
  int32_t count = 0;
  int width = 0;  // its sections' widths and the gaps between them
  int height = 0;
  bool startsResultPage = false;
  bool endsResultPage = false;
  // A block of rows of a result page cut by rows only.
  bool rowPiece = false;
  bool firstOfPrintPage = false;
  bool lastOfPrintPage = false;
};

class TPrintSections {
 public:
  // The area for sections on a printed page, and the gap between result pages.
  TPrintSections(int pageWidth, int pageHeight, int gap, bool separatePages);

  int GetPageWidth() const { return pageWidth_; }
  int GetPageHeight() const { return pageHeight_; }
  int GetGap() const { return gap_; }

  // Cuts a result page into sections and places them after those placed so far: kind is the page's kind and
  // footnoteHeight the height of its footnotes; rows and cols are its splits over the page height less the footnote
  // height and over the page width. A change of kind, or separate pages, starts a new printed page. False when an
  // axis did not fit (nothing of the page is placed then).
  bool PlaceResultPage(int32_t page, int kind, int footnoteHeight, const TAxisSplit& rows, const TAxisSplit& cols);

  // A new section row of rowHeight; footnoteHeight is that of the result page it belongs to.
  void StartSectionRow(int rowHeight, int footnoteHeight, bool newResultPage, bool newPrintPage);
  void AddSection(int32_t page, int32_t firstCol, int32_t firstRow, int width, int height);

  int32_t GetPrintPageCount() const { return static_cast<int32_t>(printPageStarts_.size()); }
  const std::vector<TPrintSection>& Sections() const { return sections_; }
  // The section rows of a printed page (0-based) in order; none outside the printed pages.
  std::vector<TSectionRow> RowsOfPrintPage(int32_t printPage) const;
  // The height from the top of the area down to the bottom of the last row placed.
  int GetUsedHeight() const { return usedHeight_; }

 private:
  // Starts a row for a section of width when it does not fit beside the row's sections; the row opens a printed
  // page when the fit test fails, or, opening a result page, when the pages are separate or the kind changed.
  void StartRowIfFull(int width, int height, bool newResultPage, bool fitFails);
  bool SectionOfPage(int32_t section, int32_t page) const;

  int pageWidth_;
  int pageHeight_;
  int gap_;
  bool separatePages_;
  std::vector<TPrintSection> sections_;
  std::vector<int32_t> rowStarts_;        // the first section of each section row
  std::vector<int32_t> printPageStarts_;  // the first section row of each printed page
  int rowWidthUsed_;
  int usedHeight_;
  // The footnote height of the result page whose first row was placed last.
  int footnoteSlot_ = 0;
  int kind_ = kTablePageKind;
  int previousKind_ = kTablePageKind;
  int footnoteHeight_ = 0;
};
