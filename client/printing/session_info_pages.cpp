#include "client/printing/session_info_pages.h"

#include <algorithm>
#include <utility>

namespace {

constexpr size_t kFirstMeasure = 26;  // characters taken before a piece is first measured
constexpr size_t kShortCut = 10;      // a value without breaks that does not fit is cut here
constexpr int kFitSlack = 14;         // room a piece leaves at the line's end
constexpr const char* kContinued = " (cont'd)";
constexpr int kDrawSlack = 5;    // room a drawn part leaves at the right
constexpr size_t kDrawCut = 30;  // a drawn part without a fitting break is cut here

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

bool IsBreakChar(char c) {
  return c == ' ' || c == ',' || c == ';';
}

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
  if (pages_.empty())
    usedHeight_ = pageHeight_;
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
    if (!first)
      page += kContinued;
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
    if (c == '\'' && before == ',')
      piece.text += "  ";
    piece.text += c;
    takenAtLength.resize(piece.text.size() + 1, i);
    takenAtLength.back() = piece.taken;
    if (piece.taken == kFirstMeasure || (piece.taken > kFirstMeasure && IsBreakChar(c))) {
      if (hasBreak && width < measure_.width(measureCode, piece.text) + kFitSlack)
        return atBreak;
      atBreak = piece;
      hasBreak = true;
    }
  }
  if (width < measure_.width(measureCode, piece.text) + kFitSlack) {
    if (hasBreak)
      return atBreak;
    if (piece.text.size() > kShortCut) {
      piece.taken = takenAtLength[kShortCut];
      piece.text.resize(kShortCut);
    }
  }
  return piece;
}

void TSessionInfoPages::AddWrappedText(std::string_view value, char valueCode, std::string_view label, char labelCode,
                                       bool first) {
  const bool labelled = labelCode != kNoLabelCode;
  int width = labelled ? textWidth_ - labelColumnWidth_ : textWidth_;
  while (!value.empty()) {
    const Piece piece = NextPiece(value, width, labelled && first ? labelCode : valueCode);
    AddTextLine(piece.text, valueCode, label, labelCode, first);
    value.remove_prefix(piece.taken);
    width -= indent_;
    if (valueCode != kBoldValueCode)
      valueCode = kContinuedValueCode;
    first = false;
  }
}

TInfoLine DecodeInfoLine(std::string_view line) {
  TInfoLine decoded;
  const size_t caret = line.find('^');
  if (caret == std::string_view::npos) {
    decoded.valueCode = line[0];
    decoded.value = line.substr(1);
    return decoded;
  }
  decoded.labelled = true;
  decoded.labelCode = line[0];
  decoded.label = line.substr(1, caret - 1);
  if (caret + 1 < line.size()) {
    decoded.valueCode = line[caret + 1];
    decoded.value = line.substr(caret + 2);
  }
  return decoded;
}

std::vector<std::string_view> InfoPageLines(std::string_view pageText) {
  std::vector<std::string_view> lines;
  while (!pageText.empty()) {
    const size_t end = pageText.find('\n');
    const std::string_view line = pageText.substr(0, end);
    if (!line.empty())
      lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    pageText.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> CutDrawnText(std::string_view text, int available,
                                           const std::function<int(std::string_view)>& width) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    size_t length = text.size();
    if (available < width(text) + kDrawSlack) {
      size_t cut = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        if (!IsBreakChar(text[i]))
          continue;
        if (available < width(text.substr(0, i + 1)) + kDrawSlack)
          break;
        cut = i + 1;
      }
      length = cut != 0 ? cut : std::min(kDrawCut, text.size());
    }
    parts.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return parts;
}
