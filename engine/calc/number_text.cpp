#include "engine/calc/number_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "library/core/qm_exception.h"

QmString& InsertThousandSep(QmString& text) {
  if (text.Find("e", 0, false) >= 0) {
    return text;
  }
  std::string work = text.GetCString();
  for (int64_t n = static_cast<int64_t>(work.size()) - 3; n > 0; n -= 3) {
    const auto position = static_cast<size_t>(n);
    if (work[position - 1] >= '0' && work[position] >= '0') {
      work.insert(position, 1, ',');
    }
  }
  text = work.c_str();
  return text;
}

void AddThousandSep(QmString& text) try {
  std::string work = text.GetCString();
  for (size_t position = work.size(); position > 3;) {
    position -= 3;
    if (position == 1 && work[0] == '-') {
      break;
    }
    work.insert(position, 1, ',');
  }
  text = work.c_str();
}
QM_TRAIL("AddThousandSep", "calc")

const char* FormatThousandSep(int32_t value, QmString& out) {
  out = std::to_string(value).c_str();
  AddThousandSep(out);
  return out.GetCString();
}

std::string ThousandsText(int32_t value) {
  QmString text;
  return FormatThousandSep(value, text);
}

QmString FormatCount(int32_t value, int16_t width, char pad, bool separators) try {
  QmString text;
  if (separators) {
    FormatThousandSep(value, text);
  } else {
    text = std::to_string(value).c_str();
  }
  if (pad != '\0' && text.GetLength() < width) {
    text.Insert(pad, 0, static_cast<uint16_t>(width - text.GetLength()));
  }
  return text;
}
QM_TRAIL("FormatCount()", "Calc")

int32_t CountDigits(int32_t value) noexcept {
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  int32_t digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits;
}

TParser::TParser(const char* text, const char* delimiters) {
  SetText(text);
  SetDelimiters(delimiters);
}

std::vector<std::string> TParser::Tokens() const {
  std::vector<std::string> tokens;
  if (delimiters_.empty()) {
    return tokens;
  }
  size_t start = text_.find_first_not_of(delimiters_);
  while (start != std::string::npos) {
    const size_t end = text_.find_first_of(delimiters_, start);
    tokens.push_back(text_.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text_.find_first_not_of(delimiters_, end);
  }
  return tokens;
}

int32_t TParser::GetNumTokens() const {
  return static_cast<int32_t>(Tokens().size());
}

int32_t TParser::GetIntArray(std::span<int32_t> values) const {
  for (int32_t& value : values) {
    value = missing_;
  }
  const std::vector<std::string> tokens = Tokens();
  const size_t count = std::min(tokens.size(), values.size());
  for (size_t i = 0; i < count; ++i) {
    // As the C library reads a long: blanks, a sign, then the digits up to the first other character.
    const char* p = tokens[i].c_str();
    while (std::isspace(static_cast<unsigned char>(*p)) != 0) {
      ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
      ++p;
    }
    int64_t number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
      number = std::min<int64_t>(number * 10 + (*p - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    number = negative ? -number : number;
    values[i] = static_cast<int32_t>(
        std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
  return static_cast<int32_t>(count);
}

int32_t TParser::GetStringArray(std::vector<std::string>& texts, int32_t n) const {
  texts.assign(static_cast<size_t>(std::max(n, 0)), std::string());
  const std::vector<std::string> tokens = Tokens();
  const size_t count = std::min(tokens.size(), texts.size());
  for (size_t i = 0; i < count; ++i) {
    texts[i] = tokens[i];
  }
  return static_cast<int32_t>(count);
}
