#include "client/results/record_grid_model.h"

#include <algorithm>

#include "library/files/qm_field.h"

namespace record_grid {

namespace {

constexpr size_t kCellTextLimit = 512;
constexpr size_t kCellTextKept = 507;

void SetBits(QmField& field, uint32_t mask, uint32_t bits) {
  field.SetFlags((field.GetFlags(true) & ~mask) | (bits & mask), true);
}

std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < name.size()) {
    const size_t blank = name.find(' ', start);
    const size_t end = blank == std::string::npos ? name.size() : blank;
    if (end > start) {
      words.push_back(name.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

// The lines the words take in the width, or 0 when they need more than allowed.
int32_t LinesIn(const std::vector<std::string>& words, int32_t width, int32_t allowedLines,
                const std::function<int32_t(const std::string&)>& textWidth) {
  int32_t lines = 1;
  std::string line;
  for (const std::string& word : words) {
    const std::string longer = line.empty() ? word : line + " " + word;
    if (line.empty() || textWidth(longer) + 3 <= width) {
      line = longer;
    } else if (lines < allowedLines) {
      ++lines;
      line = word;
    } else {
      return 0;
    }
  }
  return lines;
}

}  // namespace

int32_t FieldWidth(const QmField& field) {
  return static_cast<int32_t>(field.GetFlags(true) & kWidthMask);
}

void SetFieldWidth(QmField& field, int32_t width) {
  SetBits(field, kWidthMask, static_cast<uint32_t>(width));
}

TAlignment FieldAlignment(const QmField& field) {
  const uint32_t flags = field.GetFlags(true);
  if ((flags & kRightAligned) != 0) {
    return kRight;
  }
  return (flags & kCentred) != 0 ? kCentre : kLeft;
}

void SetFieldAlignment(QmField& field, TAlignment alignment) {
  SetBits(field, kRightAligned | kCentred, alignment == kRight ? kRightAligned : alignment == kCentre ? kCentred : 0);
}

bool IsFieldSelected(const QmField& field) {
  return (field.GetFlags(true) & kSelected) != 0;
}

void SelectField(QmField& field, bool selected) {
  SetBits(field, kSelected, selected ? kSelected : 0);
}

uint32_t FieldDisplayBits(const QmField& field) {
  return field.GetFlags(true) & kDisplayBits;
}

void SetFieldDisplayBits(QmField& field, uint32_t bits) {
  SetBits(field, kDisplayBits, bits);
}

std::vector<int32_t> OnScreenOrder(const std::vector<int32_t>& order, int32_t locked, int32_t scrolled) {
  const auto count = static_cast<int32_t>(order.size());
  locked = std::clamp(locked, 0, count);
  scrolled = std::clamp(scrolled, 0, count - locked);
  std::vector<int32_t> onScreen;
  onScreen.reserve(order.size());
  onScreen.insert(onScreen.end(), order.begin() + locked, order.begin() + locked + scrolled);
  onScreen.insert(onScreen.end(), order.begin(), order.begin() + locked);
  onScreen.insert(onScreen.end(), order.begin() + locked + scrolled, order.end());
  return onScreen;
}

THeaderWrap WrapHeaderName(const std::string& name, int32_t width, int32_t allowedLines,
                           const std::function<int32_t(const std::string&)>& textWidth, int32_t averageBoldWidth) {
  const std::vector<std::string> words = Words(name);
  for (const std::string& word : words) {
    width = std::max(width, textWidth(word) + 3 + averageBoldWidth);
  }
  allowedLines = std::max(allowedLines, 1);
  const int32_t step = std::max(averageBoldWidth, 1);
  for (;;) {
    const int32_t lines = LinesIn(words, width, allowedLines, textWidth);
    if (lines > 0) {
      return {width, lines};
    }
    width += step;
  }
}

std::string CellText(const std::string& value) {
  if (value.size() >= kCellTextLimit) {
    return value.substr(0, kCellTextKept) + "...";
  }
  return value == "." ? " " : value;
}

std::string InformationPart(const std::string& information, int32_t part) {
  size_t start = 0;
  for (int32_t i = 0; i < part; ++i) {
    const size_t separator = information.find("<|", start);
    if (separator == std::string::npos) {
      return "";
    }
    start = separator + 2;
  }
  const size_t end = information.find("<|", start);
  const std::string text = information.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string shown;
  for (const char c : text) {
    shown += c == '~' ? std::string("\r\n") : std::string(1, c);
  }
  return shown;
}

}  // namespace record_grid
