#include "client/printing/session_info_text.h"

#include <cctype>
#include <string_view>

#include "client/printing/session_info_pages.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::string_view kContinuedEnd = "(cont'd)  ";
constexpr std::string_view kUserDefinitions = "USER DEFINITIONS";

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

void WriteSessionInfoText(std::ostream& out, const std::string& title, const TPrintStamp& stamp,
                          const std::vector<std::string>& pageTexts) {
  out << "Filename:\t" << title << kLineEnd;
  out << "Orbalux Version:\t" << stamp.version << kLineEnd;
  out << "Date:\t" << FullDateText(stamp) << kLineEnd;
  out << " " << kLineEnd;
  bool indented = false;
  for (const std::string& page : pageTexts) {
    size_t start = 0;
    while (start <= page.size()) {
      size_t end = page.find('\n', start);
      if (end == std::string::npos) end = page.size();
      const std::string line = page.substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      std::string output;
      std::string value;
      char valueCode = line[0];
      const size_t caret = line.find('^');
      if (caret == std::string::npos) {
        value = line.substr(1);
        if (!value.empty()) output = "\t";
        value += kLineEnd;
      } else {
        output = line.substr(1, caret - 1) + "  ";
        valueCode = caret + 1 < line.size() ? line[caret + 1] : kValueCode;
        value = caret + 2 <= line.size() ? line.substr(caret + 2) : std::string();
        if (line[0] == kHeadingLabelCode) {
          for (char& c : output) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (output.starts_with(kUserDefinitions)) output += kLineEnd;
        }
        if (!value.empty() && value != " ") {
          if (output.ends_with(kContinuedEnd)) output.clear();
          output = Trimmed(output);
          output += output.empty() ? "\t" : "  ";
          value += kLineEnd;
        }
      }
      if (valueCode == kListValueCode) {
        indented = true;
      } else if (valueCode > kListValueCode) {
        indented = false;
      }
      if (indented) value.insert(0, "  ");
      if (valueCode == kContinuedValueCode) value.insert(0, "  ");
      out << output << value;
    }
  }
}
