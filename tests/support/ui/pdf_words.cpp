/*
 * Turns pdftotext's XHTML output into pages of words. PdfWords runs the tool into a file beside
 * the PDF, reads it back whole and deletes it, then walks the page and word tags in document
 * order, adding each word to the page opened last. Entities in the words are replaced on the way,
 * so that TPdfPage::Find compares plain text.
 */
#include "tests/support/ui/pdf_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace ui_test {

namespace {

// The text of an XHTML element's content with its entities replaced.
std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  // &amp; must come last in the table: "&amp;lt;" then ends as "&lt;", where replacing it first
  // would go on to make "<".
  for (const auto& [entity, character] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

}  // namespace

const TPdfWord* TPdfPage::Find(const std::string& text) const {
  for (const TPdfWord& word : words) {
    if (word.text == text) {
      return &word;
    }
  }
  return nullptr;
}

std::vector<TPdfPage> PdfWords(const std::string& path) {
  const std::string output = path + ".words.html";
  const std::string command = "pdftotext -bbox '" + path + "' '" + output + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "pdftotext could not read " << path << " (poppler-utils)";
    return {};
  }
  std::ifstream in(output);
  std::stringstream contents;
  contents << in.rdbuf();
  std::remove(output.c_str());
  const std::string text = contents.str();
  static const std::regex kTag(
      R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<TPdfPage> pages;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kTag); match != std::sregex_iterator(); ++match) {
    // Group 1 matches in a page tag only; otherwise groups 3 to 7 hold a word. A word before the
    // first page is dropped.
    if ((*match)[1].matched) {
      pages.push_back({std::stod((*match)[1]), std::stod((*match)[2]), {}});
    } else if (!pages.empty()) {
      pages.back().words.push_back({Unescape((*match)[7]), std::stod((*match)[3]), std::stod((*match)[4]),
                                    std::stod((*match)[5]), std::stod((*match)[6])});
    }
  }
  return pages;
}

}  // namespace ui_test
