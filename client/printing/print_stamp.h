// The date and the product version that page headers, footers and the session-information clipboard text show.
// Printouts take them from a source that tests replace; month names are English whatever the locale.
#pragma once

#include <functional>
#include <string>

struct TPrintStamp {
  int year = 0;
  int month = 1;  // 1 to 12
  int day = 1;
  std::string version;
};

using TPrintStampSource = std::function<TPrintStamp()>;

// "April 14, 2009".
std::string FullDateText(const TPrintStamp& stamp);
