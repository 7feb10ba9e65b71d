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
  if (begin == std::string::npos)
    return {};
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
    for (const std::string_view line : InfoPageLines(page)) {
      const TInfoLine decoded = DecodeInfoLine(line);
      std::string output;
      std::string value(decoded.value);
      const char valueCode = decoded.valueCode;
      if (!decoded.labelled) {
        if (!value.empty())
          output = "\t";
        value += kLineEnd;
      } else {
        output = std::string(decoded.label) + "  ";
        if (decoded.labelCode == kHeadingLabelCode) {
          for (char& c : output)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (output.starts_with(kUserDefinitions))
            output += kLineEnd;
        }
        if (!value.empty() && value != " ") {
          if (output.ends_with(kContinuedEnd))
            output.clear();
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
      if (indented)
        value.insert(0, "  ");
      if (valueCode == kContinuedValueCode)
        value.insert(0, "  ");
      out << output << value;
    }
  }
}
