#include "client/printing/session_info_pages.h"

#include <utility>

namespace {

constexpr size_t kFirstMeasure = 26;  // characters taken before a piece is first measured
constexpr size_t kShortCut = 10;      // a value without breaks that does not fit is cut here
constexpr int kFitSlack = 14;         // room a piece leaves at the line's end
constexpr const char* kContinued = " (cont'd)";

}  // namespace

TInfoFont InfoFontOf(char code) {
  switch (code) {
    case kBoldValueCode:
    case kLabelCode:
      return TInfoFont::Bold;
    case kHeadingValueCode:
    case kHeadingLabelCode:
      return TInfoFont::Heading;
    default:
      return TInfoFont::Normal;
  }
}

bool IsBreakChar(char c) { return c == ' ' || c == ',' || c == ';'; }

struct TSessionInfoPages::Piece {
  std::string text;
  size_t taken = 0;  // characters of the value it consumes
};

TSessionInfoPages::TSessionInfoPages(TInfoMeasure measure, int pageHeight, int textWidth, int labelColumnWidth,
                                     int indent)
    : measure_(std::move(measure)),
      pageHeight_(pageHeight),
      textWidth_(textWidth),
      labelColumnWidth_(labelColumnWidth),
      indent_(indent) {}

int TSessionInfoPages::AddTextLine(std::string_view value, char valueCode, std::string_view label, char labelCode,
                                   bool first) {
  const bool labelled = labelCode != kNoLabelCode;
  if (pages_.empty()) usedHeight_ = pageHeight_;
  int height = measure_.lineHeight(labelled && first ? labelCode : valueCode);
  bool writeLabel = labelled && first;
  if (pageHeight_ - usedHeight_ < height) {
    pages_.emplace_back();
    usedHeight_ = 0;
    if (labelled) {
      height = measure_.lineHeight(labelCode);
      writeLabel = true;
    } else if (value.empty()) {
      return 0;
    }
  } else {
    pages_.back() += '\n';
  }
  std::string& page = pages_.back();
  if (writeLabel) {
    page += labelCode;
    page += label;
    if (!first) page += kContinued;
    page += '^';
  } else if (labelled) {
    page += kEmptyLabelCode;
    page += '^';
  }
  page += valueCode;
  page += value;
  usedHeight_ += height;
  return height;
}

TSessionInfoPages::Piece TSessionInfoPages::NextPiece(std::string_view rest, int width, char measureCode) const {
  Piece piece;
  std::vector<size_t> takenAtLength;  // characters taken when the piece had each length
  takenAtLength.push_back(0);
  bool hasBreak = false;
  Piece atBreak;
  char previous = ' ';
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    const char before = std::exchange(previous, c);
    piece.taken = i + 1;
    if (c == ' ' && before == '\'') {
      takenAtLength.back() = piece.taken;
      continue;
    }
    if (c == '\'' && before == ',') piece.text += "  ";
    piece.text += c;
    takenAtLength.resize(piece.text.size() + 1, i);
    takenAtLength.back() = piece.taken;
    if (piece.taken == kFirstMeasure || (piece.taken > kFirstMeasure && IsBreakChar(c))) {
      if (hasBreak && width < measure_.width(measureCode, piece.text) + kFitSlack) return atBreak;
      atBreak = piece;
      hasBreak = true;
    }
  }
  if (width < measure_.width(measureCode, piece.text) + kFitSlack) {
    if (hasBreak) return atBreak;
    if (piece.text.size() > kShortCut) {
      piece.taken = takenAtLength[kShortCut];
      piece.text.resize(kShortCut);
    }
  }
  return piece;
}

void TSessionInfoPages::AddWrappedText(std::string_view value, char valueCode, std::string_view label,
                                       char labelCode, bool first) {
  const bool labelled = labelCode != kNoLabelCode;
  int width = labelled ? textWidth_ - labelColumnWidth_ : textWidth_;
  while (!value.empty()) {
    const Piece piece = NextPiece(value, width, labelled && first ? labelCode : valueCode);
    AddTextLine(piece.text, valueCode, label, labelCode, first);
    value.remove_prefix(piece.taken);
    width -= indent_;
    if (valueCode != kBoldValueCode) valueCode = kContinuedValueCode;
    first = false;
  }
}
