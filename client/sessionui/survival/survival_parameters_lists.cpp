// The lists of the survival Parameters page that follow the database: its begin and end dates, the months and
// years of the study cut-off and of the lost-to-follow-up date, the end date's vital status, the ranges of the
// period years and the Z-test intervals.
#include <algorithm>
#include <string>
#include <vector>

#include "client/sessionui/survival/survival_parameters_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/survival/surv_parameter_texts.h"
#include "engine/survival/surv_period_years.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string.h"
#include "platform/ui/string_table.h"

namespace {

// The month names are string resources 6300 ("Jan") to 6311 ("Dec").
constexpr uint32_t kFirstMonthName = 6300;
// Added to kFirstMonthName, the indexes 0 to 11 give the resources 6300 to 6311.
constexpr int kMonths = 12;
// Counted from 1 like the database's "StudyCutMonth"; FillCutoffYears subtracts 1, so 12 selects
// index 11, December.
constexpr int32_t kStudyCutMonthDefault = 12;
constexpr size_t kDateTextLimit = 150;
constexpr size_t kYearTextLimit = 30;
constexpr size_t kZTestTextLimit = 10;
// An end date's vital status: entries of three fields (the label, then two codes).
constexpr size_t kVitalStatusFields = 3;

// An empty result means nothing was selected, and the callers then have no earlier choice to
// restore.
std::string SelectedText(const TComboBox& list, size_t limit) {
  const int selected = list.GetSelIndex();
  return selected >= 0 ? list.GetString(selected).substr(0, limit) : std::string();
}

// On an empty list the index passed is -1, which selects nothing.
void SelectLast(TComboBox& list) {
  list.SetSelIndex(list.GetCount() - 1);
}

}  // namespace

// The database numbers its dates from 1 in list order, so the second end date with the prefix
// "EndDateVitStat" reads "EndDateVitStat2". Sorting or filtering the list would break this link.
std::string TSrvParamtersPage::DateKey(const TComboBox& list, const char* prefix, bool required) const {
  const std::string key = std::string(prefix) + std::to_string(list.GetSelIndex() + 1);
  return GetDatabase()->GetDatabaseKey(key.c_str(), required).GetCString();
}

// A missing or empty key gives the fallback; a number outside the 32-bit range is clamped to its
// nearest end.
int32_t TSrvParamtersPage::DatabaseNumber(const char* key, int32_t fallback) const {
  const std::string text = GetDatabase()->GetDatabaseKey(key, false).GetCString();
  if (text.empty()) {
    return fallback;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(ReadLeadingNumber(text), INT32_MIN, INT32_MAX));
}

// A year the list does not offer leaves the selection as it was and returns false, so callers can
// choose their own fallback.
bool TSrvParamtersPage::SelectYear(TComboBox& list, int32_t year) {
  const int item = list.FindStringExact(std::to_string(year), -1);
  if (item < 0) {
    return false;
  }
  list.SetSelIndex(item);
  return true;
}

std::string TSrvParamtersPage::VitalStatusEntry(const std::string& label) const {
  const std::vector<std::string> fields = SplitAt(DateKey(endDate_, "EndDateVitStat", false), '~');
  // Steps through whole entries of three fields; with seven fields the seventh is left out, so at
  // + 2 stays in range.
  for (size_t at = 0; at + kVitalStatusFields <= fields.size(); at += kVitalStatusFields) {
    if (fields[at] == label) {
      return fields[at] + "~" + fields[at + 1] + "~" + fields[at + 2];
    }
  }
  return {};
}

// Selects the first date, then replaces it with the date selected before the refill or, if there
// was none, the one saved in the session. takeFirst skips both, as a new database needs.
void TSrvParamtersPage::FillDateList(TComboBox& list, const char* keyPrefix, int32_t specialString, bool takeFirst) {
  const std::string remembered = SelectedText(list, kDateTextLimit);
  list.ClearList();
  for (int n = 1;; ++n) {
    const std::string key = std::string(keyPrefix) + std::to_string(n);
    const std::string name = GetDatabase()->GetDatabaseKey(key.c_str(), false).GetCString();
    // The first missing number ends the list, so that entry n - 1 keeps belonging to key number n,
    // as DateKey expects.
    if (name.empty()) {
      break;
    }
    list.AddString(name);
  }
  list.SetSelIndex(0);
  if (takeFirst) {
    return;
  }
  if (!remembered.empty()) {
    // The search in a Windows combo box ignores case, so the second comparison asks for the
    // identical text.
    if (const int item = list.FindStringExact(remembered, -1); item >= 0 && list.GetString(item) == remembered) {
      list.SetSelIndex(item);
    }
    // A remembered date that is gone leaves the first one selected without an alert, and the saved
    // date is not consulted.
    return;
  }
  const std::string saved = GetSession()->GetSpecialString(specialString);
  if (saved.empty()) {
    return;
  }
  if (const int item = list.FindStringExact(saved, -1); item >= 0 && list.GetString(item) == saved) {
    list.SetSelIndex(item);
  } else {
    MessageBox("ALERT:\n\nCould not locate the saved date.\n\nSwitching to default.", "Open",
               MB_OK | MB_ICONEXCLAMATION);
    FellBack();
  }
}

void TSrvParamtersPage::FillMonthLists() {
  for (TComboBox* list : {&cutoffMonth_, &lostMonth_}) {
    list->ClearList();
    for (int month = 0; month < kMonths; ++month) {
      const std::string name = LoadString(kFirstMonthName + static_cast<uint32_t>(month));
      // Stopping at a missing name, instead of skipping it, keeps each entry's index equal to its
      // month number less 1.
      if (name.empty()) {
        break;
      }
      list->AddString(name);
    }
  }
}

// Rebuilds both year lists from the year codes of the selected end date, so that date has to be
// selected first. databaseDefaults takes month and year from the database; otherwise the years
// chosen before are kept where still offered.
void TSrvParamtersPage::FillCutoffYears(bool databaseDefaults) {
  const std::string cutoff = SelectedText(cutoffYear_, kYearTextLimit);
  const std::string lost = SelectedText(lostYear_, kYearTextLimit);
  cutoffYear_.ClearList();
  lostYear_.ClearList();
  vitalStatus_.SetText("");
  if (endDate_.GetSelIndex() >= 0) {
    const TYearCodes codes = YearCodesOf(*GetDatabase(), DateKey(endDate_, "EndDateYearvar", false));
    if (codes.Usable()) {
      std::vector<std::string> years;
      for (int32_t code = codes.low; code <= codes.high; ++code) {
        years.push_back(std::to_string(code + kYearBase));
      }
      // The copy for the first list has to come before the move, which gives the strings away.
      cutoffYear_.AddStrings(years);
      lostYear_.AddStrings(std::move(years));
    }
    vitalStatus_.SetText(SplitAt(DateKey(endDate_, "EndDateVitStat", false), '~').front());
  }
  if (databaseDefaults) {
    const int month = DatabaseNumber("StudyCutMonth", kStudyCutMonthDefault) - 1;
    cutoffMonth_.SetSelIndex(month);
    lostMonth_.SetSelIndex(month);
    // Without the key the year is 0, which the list does not hold, so both lists end on their last
    // year.
    const int32_t year = DatabaseNumber("StudyCutYear", 0);
    if (!SelectYear(cutoffYear_, year)) {
      SelectLast(cutoffYear_);
      SelectLast(lostYear_);
    } else {
      SelectYear(lostYear_, year);
    }
    return;
  }
  if (cutoff.empty() || cutoffYear_.FindStringExact(cutoff, -1) < 0) {
    SelectLast(cutoffYear_);
  } else {
    cutoffYear_.SetSelIndex(cutoffYear_.FindStringExact(cutoff, -1));
  }
  if (const int item = lost.empty() ? -1 : lostYear_.FindStringExact(lost, -1); item >= 0) {
    lostYear_.SetSelIndex(item);
  } else {
    SelectLast(lostYear_);
  }
}

// The years of data between the selected dates bound both pairs of arrows, and GetMaxPeriodYears
// reads the bound back from them.
void TSrvParamtersPage::SetPeriodYearRanges() {
  const int years = YearsOfData(BeginYearCodes(*GetDatabase(), DateKey(beginDate_, "BeginDateYearvar", false),
                                               DateKey(endDate_, "EndDateYearvar", false)));
  yearsPerCohortArrows_.SetRange(1, years);
  maximumYearsArrows_.SetRange(1, years);
}

void TSrvParamtersPage::FillZTestIntervals() {
  const std::string remembered = SelectedText(zTestInterval_, kZTestTextLimit);
  const int32_t intervals = EditNumber(intervalCount_);
  // With "None" at index 0, an entry's index equals its interval number; SaveToSession stores the
  // index on that ground.
  std::vector<std::string> items = {"None"};
  for (int32_t i = 1; i <= intervals; ++i) {
    items.push_back(std::to_string(i));
  }
  zTestInterval_.ClearList();
  zTestInterval_.AddStrings(std::move(items));
  const int32_t statistic = Statistic();
  zTest_.EnableWindow(statistic != statistic_codes::kObservedSurvival && !IsListing() && intervals > 0);
  zTestInterval_.SetSelIndex(0);
  // An interval chosen before survives while it is still in range: after a cut from 8 intervals to
  // 5, a chosen 3 stays and a chosen 7 becomes "None".
  if (const int item = remembered.empty() ? -1 : zTestInterval_.FindStringExact(remembered, -1); item >= 0) {
    zTestInterval_.SetSelIndex(item);
  }
  // Comes after the refill, because with the Z-test checked it moves the selection from "None" to
  // interval 1.
  UpdateControls();
}
