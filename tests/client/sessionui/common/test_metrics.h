// Text measures that make the tab strip's arithmetic exact whatever the fonts.
#pragma once

#include <string>
#include <string_view>

#include "client/sessionui/common/tab_layout.h"

namespace property_test {

// Text is 6 pixels a character and 13 high, except that a caption of digits alone is as wide as its number says.
inline TTabMetrics TestMetrics() {
  auto width = [](std::string_view text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
      return std::stoi(std::string(text));
    }
    return 6 * static_cast<int>(text.size());
  };
  return {{width, 13, 6}, 16, 16};
}

}  // namespace property_test
