// The fields of an export's data records, written by every exporter: level fields from the headings of a result,
// cell fields, header fields, and the footnote symbols of a cell. Each writer writes to the frame's data file with
// the frame's settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QmMatrixLabel;
class TExportFrame;
class TFormatArray;
class VellMatrix2;
class VellMatrix3;

// The footnote symbols of a cell's flag word, in bit order: 0x40 "~", 0x80 "*", 0x100 "#", 0x200 "!", 0x400 "^",
// 0x800 "+", 0x1000 "@", 0x2000 "&". buffer holds at least 9 bytes; it is returned.
char* BuildFlagString(uint16_t flags, char* buffer);

// The text between quotes (double quotes unless another is given), the quote inside it doubled (as R, Python's csv
// and SAS read it).
std::string QuoteField(std::string_view text, char quote = '"');
// The text quoted when always is set, or when the frame's settings use quotes and it holds the delimiter.
std::string QuotedIfNeeded(const TExportFrame& frame, std::string_view text, bool always);

// One level field from string i of a heading, then the delimiter: the numeric format writes the string's index;
// the label formats its text without leading blanks, every "~" a blank, quoted for the quoted-labels format or when
// quotes are used and it holds the delimiter.
void OutputLevel(TExportFrame& frame, const QmMatrixLabel& label, int16_t i);
// The same from the column-name set: the short name of line code of format i of the array (no "~" replaced); a code
// outside the format's lines raises the range error.
void OutputNamedLevel(TExportFrame& frame, const TFormatArray& formats, int16_t i, int32_t code);
// One level field for each format of the array, from the heading's strings (named levels in the column-variables
// layout with a label format).
void OutputAxisLevels(TExportFrame& frame, const TFormatArray& formats, const QmMatrixLabel& label);
// One cell field (no delimiter): the cell's text through its number filter, quoted when quotes are used and it holds
// the delimiter, followed by the footnote symbols of the cell when flags are included and the column's heading has a
// type code; an empty result is the missing character.
void OutputElement(TExportFrame& frame, const VellMatrix2& page, int32_t row, int32_t column, bool flagsIncluded);
// The cell fields of the visible columns from first up to end of a row, a delimiter between two.
void OutputVisibleCells(TExportFrame& frame, const VellMatrix2& page, int32_t row, int32_t first, int32_t end,
                        bool flagsIncluded);
// One header field: the delimiter when a field was written before (fieldWritten is set otherwise), then the name
// between double quotes whatever the quote setting.
void OutputQuotedName(TExportFrame& frame, std::string_view name, bool& fieldWritten);
// The same appended to a header record kept as text.
void AppendQuotedName(const TExportFrame& frame, std::string& list, std::string_view name, bool& fieldWritten);
// The page-type field that begins each record of a paged export, then the delimiter: the code with the numeric
// format, else the label, quoted for the quoted-labels format or when quotes are used.
void OutputPageType(TExportFrame& frame, int32_t code, const char* label);
// A header field for a statistic, only when a visible column of the page carries its mask.
void OutputStatFieldName(TExportFrame& frame, VellMatrix3& matrix, uint32_t mask, std::string_view name, int32_t page,
                         bool& fieldWritten);
