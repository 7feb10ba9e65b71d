/*
 * Breaks text into lines of at most width characters, preferably at blanks, and restarts the count
 * after a line feed found within the width. Non-empty text ends with a line feed; empty text stays
 * empty.
 */
#include "engine/values/text_wrap.h"

#include <string>

#include "library/core/qm_exception.h"

QmString& WrapText(QmString& text, int16_t width) try {
  if (width < 1) {
    QmException::ThrowFormatted("Invalid line width %d", "", static_cast<int>(width));
  }
  const std::string source = text.GetCString();
  const size_t n = source.size();
  const auto w = static_cast<size_t>(width);
  std::string result;
  result.reserve(n + n / w + 2);
  size_t p = 0;
  size_t feed = source.find('\n');
  while (p + w < n) {
    if (feed < p) {
      feed = source.find('\n', p);
    }
    if (feed != std::string::npos && feed < p + w) {
      result.append(source, p, feed - p + 1);
      p = feed + 1;
      continue;
    }
    // Starts one past the width because the feed replaces the blank: at width 5, "hello world"
    // keeps "hello" whole.
    size_t blank = p + w;
    while (blank > p && source[blank] != ' ') {
      --blank;
    }
    if (blank > p) {
      result.append(source, p, blank - p).push_back('\n');
      p = blank + 1;
    } else {
      // A word longer than the width is cut.
      result.append(source, p, w).push_back('\n');
      p += w;
    }
  }
  if (p < n) {
    result.append(source, p, std::string::npos).push_back('\n');
  }
  text = result.c_str();
  return text;
}
QM_TRAIL("WrapText()", "")
