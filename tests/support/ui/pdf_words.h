// The words of a PDF file with their boxes in points, as pdftotext -bbox (poppler-utils) finds them.
#pragma once

#include <string>
#include <vector>

namespace ui_test {

struct TPdfWord {
  std::string text;
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
};

struct TPdfPage {
  double width = 0;
  double height = 0;
  std::vector<TPdfWord> words;
  // The first word with exactly this text; null when none.
  const TPdfWord* Find(const std::string& text) const;
};

// The pages of the file; empty (and a test failure) when pdftotext cannot read it.
std::vector<TPdfPage> PdfWords(const std::string& path);

}  // namespace ui_test
