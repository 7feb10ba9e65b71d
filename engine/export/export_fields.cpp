/*
 * Formats the single fields of header and data records and writes them to the frame's output. The
 * level and page-type writers end each field with the delimiter, while the cell and header writers
 * put it between fields, so a record is built as level fields, then cells, then an end of line
 * from the caller. Level and cell text takes its quotes in QuotedIfNeeded, while header names go
 * straight to QuoteField. The header writers share the caller's fieldWritten flag, which has to be
 * carried from one call to the next within a record.
 */
#include "engine/export/export_fields.h"

#include <algorithm>

#include "engine/export/export_formats.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "ExportFields";
// The cell text the exporters ask for.
constexpr int32_t kCellTextSize = 256;

// Control characters count as blanks too (codes 0 to 32). The cast keeps bytes above 127 from
// turning negative where char is signed, which would strip accented or UTF-8 letters. The result
// is a view into the argument's memory.
std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) {
    text.remove_prefix(1);
  }
  return text;
}

void WriteLevel(TExportFrame& frame, std::string_view text) {
  const std::string field = QuotedIfNeeded(frame, text, frame.Settings().IsQuotedLabelFormat());
  frame.Output().Write(field);
  frame.Output().Write(frame.Delimiter());
}

}  // namespace

// Tests eight bits upward from 0x40 and ignores the rest: 0x240 has 0x40 (bit 0) and 0x200 (bit
// 3), giving "~!". With all eight set, the symbols and the terminator fill 9 bytes.
char* BuildFlagString(uint16_t flags, char* buffer) {
  static constexpr char kSymbols[] = "~*#!^+@&";
  char* end = buffer;
  for (int32_t bit = 0; bit < 8; ++bit) {
    if ((flags & (0x40u << bit)) != 0) {
      *end++ = kSymbols[bit];
    }
  }
  *end = '\0';
  return buffer;
}

// The text a"b becomes "a""b", and an empty text becomes two quotes.
std::string QuoteField(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    quoted += c;
    if (c == quote) {
      quoted += c;
    }
  }
  quoted += quote;
  return quoted;
}

std::string QuotedIfNeeded(const TExportFrame& frame, std::string_view text, bool always) {
  if (always || (frame.Settings().GetUseQuotes() && text.find(frame.Delimiter()) != std::string_view::npos)) {
    return QuoteField(text);
  }
  return std::string(text);
}

void OutputLevel(TExportFrame& frame, const QmMatrixLabel& label, int16_t i) try {
  if (frame.Settings().IsNumericFormat()) {
    frame.Output().Write(std::to_string(label.GetIndex(i)));
    frame.Output().Write(frame.Delimiter());
    return;
  }
  // Stripping comes before the replacement, so a blank made from "~" survives at the front: "  ~A"
  // becomes "~A" and then " A". The copy is needed because the label itself must not change.
  std::string text(WithoutLeadingBlanks(label.GetLabel(i)));
  std::replace(text.begin(), text.end(), '~', ' ');
  WriteLevel(frame, text);
}
QM_TRAIL("OutputLevel()", kClassName)

void OutputNamedLevel(TExportFrame& frame, const TFormatArray& formats, int16_t i, int32_t code) try {
  WriteLevel(frame, WithoutLeadingBlanks(formats.Get(i).GetLine(code).GetLabel()));
}
QM_TRAIL("OutputNamedLevel()", kClassName)

void OutputAxisLevels(TExportFrame& frame, const TFormatArray& formats, const QmMatrixLabel& label) try {
  // The numeric format writes heading indexes in either layout, so names are looked up for label
  // formats only.
  const bool named = frame.Settings().GetColumnVars() && !frame.Settings().IsNumericFormat();
  for (int16_t i = 0; i < formats.GetCount(); ++i) {
    if (named) {
      // Position i must mean the same variable in the array and in the heading, since the
      // heading's index i is used as a line code of format i.
      OutputNamedLevel(frame, formats, i, label.GetIndex(i));
    } else {
      OutputLevel(frame, label, i);
    }
  }
}
QM_TRAIL("OutputAxisLevels()", kClassName)

void OutputElement(TExportFrame& frame, const VellMatrix2& page, int32_t row, int32_t column, bool flagsIncluded) try {
  char text[kCellTextSize];
  page.GetElement(text, kCellTextSize, row, column);
  // Quoting precedes the symbols, so they stand outside the quotes: 1,5 with a comma delimiter,
  // quotes in use and flag 0x80 gives "1,5"*.
  std::string field = QuotedIfNeeded(frame, text, false);
  if (flagsIncluded && page.GetColLabel(column)->GetType() != 0) {
    char symbols[9];
    field += BuildFlagString(page.GetElementFlags(row, column), symbols);
  }
  // Emptiness is tested after the symbols are added, so a flagged cell without text shows its
  // symbol and not the missing character.
  frame.Output().Write(field.empty() ? std::string_view(frame.Missing()) : std::string_view(field));
}
QM_TRAIL("OutputElement()", kClassName)

void OutputVisibleCells(TExportFrame& frame, const VellMatrix2& page, int32_t row, int32_t first, int32_t end,
                        bool flagsIncluded) try {
  // Set by the first visible column, not by the position first, because that column may be hidden:
  // with column 0 hidden and 1 and 2 visible, one delimiter is written, between 1 and 2.
  bool written = false;
  for (int32_t column = first; column < end; ++column) {
    if (IsHiddenHeading(*page.GetColLabel(column))) {
      continue;
    }
    if (written) {
      frame.Output().Write(frame.Delimiter());
    }
    written = true;
    OutputElement(frame, page, row, column, flagsIncluded);
  }
}
QM_TRAIL("OutputVisibleCells()", kClassName)

void OutputQuotedName(TExportFrame& frame, std::string_view name, bool& fieldWritten) try {
  if (fieldWritten) {
    frame.Output().Write(frame.Delimiter());
  }
  fieldWritten = true;
  frame.Output().Write(QuoteField(name));
}
QM_TRAIL("OutputQuotedName()", kClassName)

void AppendQuotedName(const TExportFrame& frame, std::string& list, std::string_view name, bool& fieldWritten) {
  if (fieldWritten)
    list += frame.Delimiter();
  fieldWritten = true;
  list += QuoteField(name);
}

void OutputPageType(TExportFrame& frame, int32_t code, const char* label) try {
  const TExportSettings& settings = frame.Settings();
  if (settings.IsNumericFormat()) {
    frame.Output().Write(std::to_string(code));
  } else {
    frame.Output().Write(QuotedIfNeeded(frame, label, settings.IsQuotedLabelFormat() || settings.GetUseQuotes()));
  }
  frame.Output().Write(frame.Delimiter());
}
QM_TRAIL("OutputPageType()", kClassName)

void OutputStatFieldName(TExportFrame& frame, VellMatrix3& matrix, uint32_t mask, std::string_view name, int32_t page,
                         bool& fieldWritten) try {
  // A statistic that is not visible leaves fieldWritten alone, so the next name gets no stray
  // delimiter.
  if (CheckStat(matrix, mask, nullptr, page) == kStatVisible) {
    OutputQuotedName(frame, name, fieldWritten);
  }
}
QM_TRAIL("OutputStatFieldName()", kClassName)
