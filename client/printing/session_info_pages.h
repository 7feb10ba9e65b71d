// The session information laid out on pages. Each page is one text of encoded lines separated by line feeds; a
// line is either a value line (a code character, then the value) or a labelled line (a label code, the label, "^",
// a value code, the value). The codes pick the font and the indentation a line is drawn with; the page texts are
// what a page draws and what the clipboard text is written from.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Line codes.
constexpr char kContinuedValueCode = '0';  // a wrapped value's further lines: two indents
constexpr char kListValueCode = '1';       // a list entry: one indent
constexpr char kValueCode = '2';
constexpr char kBoldValueCode = '3';
constexpr char kHeadingValueCode = '4';
constexpr char kEmptyLabelCode = '5';  // a further line of a labelled item: the label column stays empty
constexpr char kLabelCode = '6';
constexpr char kHeadingLabelCode = '7';
constexpr char kNoLabelCode = '\0';

// The font a code is drawn with.
enum class TInfoFont { Normal, Bold, Heading };
TInfoFont InfoFontOf(char code);

// Text widths and line heights in page units, per line code.
struct TInfoMeasure {
  std::function<int(char code, std::string_view text)> width;
  std::function<int(char code)> lineHeight;
};

class TSessionInfoPages {
 public:
  // pageHeight: the height for lines on a page; textWidth: the width of a line; labelColumnWidth: the room the
  // labels take; indent: the indentation step. All in page units.
  TSessionInfoPages(TInfoMeasure measure, int pageHeight, int textWidth, int labelColumnWidth, int indent);

  // Adds one line and answers its height. A line that does not fit opens a page; a labelled item's line that opens
  // a page repeats the label with " (cont'd)" when it is not the item's first line. A blank line (no label and an
  // empty value) that would open a page is dropped (answer 0).
  int AddTextLine(std::string_view value, char valueCode, std::string_view label = {}, char labelCode = kNoLabelCode,
                  bool first = true);
  // Adds a value cut into lines that fit beside the label column (or the whole width without a label): pieces end
  // after a space, comma or semicolon where they still fit, a value without such breaks is cut every 26
  // characters, and a short one that does not fit after ten. A comma directly followed by an apostrophe gets two
  // spaces between them, and a space directly after an apostrophe is left out. Later pieces are indented.
  void AddWrappedText(std::string_view value, char valueCode, std::string_view label = {},
                      char labelCode = kNoLabelCode, bool first = true);

  // The next line opens a page.
  void BreakPage() { usedHeight_ = pageHeight_; }
  // Empties the first page (a printout that found nothing to print).
  void ClearFirstPage() { pages_.front().clear(); }

  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  const std::vector<std::string>& GetPageTexts() const { return pages_; }
  int GetPageHeight() const { return pageHeight_; }
  int GetLabelColumnWidth() const { return labelColumnWidth_; }
  int GetIndent() const { return indent_; }

 private:
  struct Piece;
  Piece NextPiece(std::string_view rest, int width, char measureCode) const;

  TInfoMeasure measure_;
  int pageHeight_;
  int textWidth_;
  int labelColumnWidth_;
  int indent_;
  int usedHeight_ = 0;
  std::vector<std::string> pages_;
};

// A space, comma or semicolon: where a value may be cut.
bool IsBreakChar(char c);

// One encoded line taken apart. A value line has no label (labelled false).
struct TInfoLine {
  bool labelled = false;
  char labelCode = kNoLabelCode;
  std::string_view label;
  char valueCode = kValueCode;
  std::string_view value;
};
// line must not be empty.
TInfoLine DecodeInfoLine(std::string_view line);
// The non-empty lines of a page text, in order.
std::vector<std::string_view> InfoPageLines(std::string_view pageText);

// A value cut into the parts drawn one line below the other in available width: a part that does not fit (with 5
// to spare) is cut after its last space, comma or semicolon that still fits, else after 30 characters.
std::vector<std::string_view> CutDrawnText(std::string_view text, int available,
                                           const std::function<int(std::string_view)>& width);
