#include "engine/catalog/database_choice_lists.h"

#include <algorithm>
#include <memory>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_text.h"
#include "engine/values/value_range.h"
#include "library/core/qm_year_code.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr int32_t kFirstSpecialCode = 251;

}  // namespace

std::vector<TPopulationEntry> PopulationEntries(QmIniSection* section) {
  std::vector<TPopulationEntry> entries;
  if (section == nullptr) {
    return entries;
  }
  for (const QmString& entry : SplitText(section->GetString("YearVals", ""), ';')) {
    const std::string text = entry.GetCString();
    if (text.empty()) {
      continue;
    }
    const size_t comma = text.rfind(',');
    const std::string number = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    entries.push_back({text.substr(0, comma), static_cast<uint16_t>(ReadLeadingNumber(number))});
  }
  return entries;
}

std::pair<int32_t, int32_t> PrevalenceYears(TObDatabase& database) {
  const QmString yearName = database.GetSectionValue("EndDateYearvar1");
  const std::shared_ptr<QmFormat> format = yearName.IsEmpty() ? nullptr : database.GetFormat(yearName.GetCString());
  if (format == nullptr) {
    return {0, 0};
  }
  int32_t lowest = 0;
  int32_t highest = 0;
  for (int32_t l = 0; l < format->GetNumLines(); ++l) {
    const QmFormatLine& line = format->GetLine(l);
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      int32_t low = 0;
      int32_t high = 0;
      line.GetRange(r).GetLow(&low, 'I');
      line.GetRange(r).GetHigh(&high, 'I');
      if (low >= kFirstSpecialCode) {
        continue;
      }
      if (!(lowest > 0 && lowest < low)) {
        lowest = low;
      }
      highest = std::max(highest, high);
    }
  }
  if (lowest == 0 || highest == 0 || lowest >= highest) {
    return {0, 0};
  }
  return {lowest + 1 + kYearBase, highest + kYearBase};
}

namespace {

// The lowest (low true) or highest code of the year ranges below the special codes of the variable's format; 0 when
// the variable has no format or none of its ranges are years.
int32_t YearCodeBound(TObDatabase& database, const char* variable, bool low) {
  const std::shared_ptr<QmFormat> format =
      variable == nullptr || *variable == '\0' ? nullptr : database.GetFormat(variable);
  int32_t bound = 0;
  for (int32_t l = 0; format != nullptr && l < format->GetNumLines(); ++l) {
    const QmFormatLine& line = format->GetLine(l);
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      const QmFormatRange& range = line.GetRange(r);
      int32_t first = 0;
      int32_t last = 0;
      range.GetLow(&first, 'I');
      if (first >= kFirstSpecialCode) {
        continue;
      }
      if (range.GetRangeType() == QmFormatRange::kSingleValue) {
        last = first;
      } else {
        range.GetHigh(&last, 'I');
      }
      bound = low ? (bound == 0 ? first : std::min(bound, first)) : std::max(bound, last);
    }
  }
  return bound;
}

}  // namespace

std::pair<int32_t, int32_t> StudyYears(TObDatabase& database, const char* first, const char* last) {
  const int32_t low = YearCodeBound(database, first, true);
  const int32_t high = YearCodeBound(database, last, false);
  if (low == 0 || high == 0 || low > high) {
    return {0, 0};
  }
  return {low + kYearBase, high + kYearBase};
}
