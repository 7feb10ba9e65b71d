#include "platform/ui/text_layout.h"

#include <algorithm>

namespace {

// Text after prefix processing, with the mnemonic mark of each byte.
struct TMarkedText {
  std::string text;
  std::vector<bool> marked;

  void Append(char c, bool mark) {
    text.push_back(c);
    marked.push_back(mark);
  }
  TMarkedText Slice(size_t from, size_t to) const {
    return {text.substr(from, to - from), std::vector<bool>(marked.begin() + static_cast<std::ptrdiff_t>(from),
                                                            marked.begin() + static_cast<std::ptrdiff_t>(to))};
  }
};

TMarkedText ProcessPrefixes(std::string_view text, bool prefixes) {
  TMarkedText out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (prefixes && text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out.Append('&', false);
        ++i;
      } else if (i + 1 < text.size()) {
        out.Append(text[i + 1], true);
        ++i;
      }
      continue;
    }
    out.Append(text[i], false);
  }
  return out;
}

// Paragraphs: the text split at CR LF, LF and CR.
std::vector<TMarkedText> SplitParagraphs(const TMarkedText& text) {
  std::vector<TMarkedText> paragraphs;
  size_t start = 0;
  for (size_t i = 0; i < text.text.size(); ++i) {
    const char c = text.text[i];
    if (c == '\r' || c == '\n') {
      paragraphs.push_back(text.Slice(start, i));
      if (c == '\r' && i + 1 < text.text.size() && text.text[i + 1] == '\n') {
        ++i;
      }
      start = i + 1;
    }
  }
  paragraphs.push_back(text.Slice(start, text.text.size()));
  return paragraphs;
}

size_t Utf8Next(const std::string& text, size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
    ++i;
  }
  return i;
}

class TLineBuilder {
 public:
  TLineBuilder(const TTextMeasure& measure, uint32_t format) : measure_(measure), format_(format) {}

  // Runs split at tabs when tabs expand; x of each run from the tab stops.
  TTextLine Build(const TMarkedText& text) const {
    TTextLine line;
    const int tab = std::max(1, measure_.averageCharWidth * 8);
    int x = 0;
    size_t start = 0;
    auto flush = [&](size_t end) {
      TTextRun run{text.text.substr(start, end - start), x, {}};
      for (size_t i = start; i < end; ++i) {
        if (text.marked[i]) {
          run.underline.push_back(i - start);
        }
      }
      x += measure_.width(run.text);
      if (!run.text.empty()) {
        line.runs.push_back(std::move(run));
      }
    };
    for (size_t i = 0; i < text.text.size(); ++i) {
      if (text.text[i] == '\t' && (format_ & DT_EXPANDTABS) != 0) {
        flush(i);
        x = (x / tab + 1) * tab;
        start = i + 1;
      }
    }
    flush(text.text.size());
    line.width = x;
    return line;
  }

  int Width(const TMarkedText& text) const { return Build(text).width; }

 private:
  const TTextMeasure& measure_;
  uint32_t format_;
};

// Breaks a paragraph into lines no wider than limit, between words; the blanks at a break are dropped. A word
// wider than the limit stays whole on a line of its own, or, as in an edit control, breaks between characters.
std::vector<TMarkedText> BreakWords(const TMarkedText& paragraph, int limit, bool breakLongWords,
                                    const TLineBuilder& builder) {
  const std::string& s = paragraph.text;
  auto width = [&](size_t from, size_t to) { return builder.Width(paragraph.Slice(from, to)); };
  std::vector<TMarkedText> lines;
  size_t start = 0;
  while (true) {
    if (!lines.empty()) {
      while (start < s.size() && s[start] == ' ') {
        ++start;
      }
    }
    if (start >= s.size()) {
      if (lines.empty()) {
        lines.push_back(paragraph.Slice(0, 0));
      }
      return lines;
    }
    size_t end = start;  // the end of what the line takes
    while (end < s.size()) {
      size_t next = end;
      while (next < s.size() && s[next] == ' ') {
        ++next;
      }
      while (next < s.size() && s[next] != ' ') {
        ++next;
      }
      if (width(start, next) <= limit) {
        end = next;
        continue;
      }
      if (end == start) {  // the first word alone is too wide
        end = next;
        if (breakLongWords) {
          end = Utf8Next(s, start);
          while (end < next && width(start, Utf8Next(s, end)) <= limit) {
            end = Utf8Next(s, end);
          }
        }
      }
      break;
    }
    size_t visible = end;
    while (visible > start && s[visible - 1] == ' ') {
      --visible;
    }
    lines.push_back(paragraph.Slice(start, visible));
    start = end;
  }
}

}  // namespace

TTextLayout LayOutText(const std::string& text, const TRect& rect, uint32_t format, const TTextMeasure& measure) {
  const TMarkedText marked = ProcessPrefixes(text, (format & DT_NOPREFIX) == 0);
  std::vector<TMarkedText> paragraphs;
  if ((format & DT_SINGLELINE) != 0) {
    TMarkedText one = marked;
    std::replace_if(
        one.text.begin(), one.text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    paragraphs.push_back(std::move(one));
  } else {
    paragraphs = SplitParagraphs(marked);
  }

  const TLineBuilder builder(measure, format);
  std::vector<TMarkedText> lineTexts;
  const bool wordBreak = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
  for (const TMarkedText& paragraph : paragraphs) {
    if (wordBreak) {
      for (TMarkedText& line : BreakWords(paragraph, rect.Width(), (format & DT_EDITCONTROL) != 0, builder)) {
        lineTexts.push_back(std::move(line));
      }
    } else {
      lineTexts.push_back(paragraph);
    }
  }

  TTextLayout layout;
  layout.height = static_cast<int>(lineTexts.size()) * measure.lineHeight;
  int y = rect.top;
  if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0) {
    y = rect.top + (rect.Height() - measure.lineHeight) / 2;
  } else if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0) {
    y = rect.bottom - measure.lineHeight;
  }
  for (const TMarkedText& lineText : lineTexts) {
    TTextLine line = builder.Build(lineText);
    layout.width = std::max(layout.width, line.width);
    if ((format & DT_EDITCONTROL) != 0 && (format & DT_CALCRECT) == 0 && y + measure.lineHeight > rect.bottom &&
        !layout.lines.empty()) {
      break;
    }
    const int x = (format & DT_CENTER) != 0  ? rect.left + (rect.Width() - line.width) / 2
                  : (format & DT_RIGHT) != 0 ? rect.right - line.width
                                             : rect.left;
    line.origin = {x, y};
    y += measure.lineHeight;
    layout.lines.push_back(std::move(line));
  }
  return layout;
}
