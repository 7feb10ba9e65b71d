// The Rates page's usability check of a referent-rate table for a cohort database, and its inclusion list: the
// cohort values that no rate grouping covers, each excluded or counted with the rate of a chosen grouping. Value
// texts are compared as integer intervals, so that a wide range costs no more than a narrow one.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/mpsir/referent_rate_tables.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/core/qm_year_code.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"

namespace {

using TInterval = std::pair<int64_t, int64_t>;

// The longest label, in characters, that an inclusion row for an age or year variable shows;
// FillInclusionList cuts longer ones.
constexpr size_t kLabelLimit = 60;
// This name and the next are shown in the cohort variable column and read back from it by
// UpdateIncludeControls to recognise the time variables, so both places must use the same
// constants.
constexpr const char* kAttainedAge = "Attained Age";
constexpr const char* kAttainedYear = "Attained Calendar Year";
// Stands for usage value 0. It is the first item of the "include as" combo, so the index of an
// item there is also its usage value.
constexpr const char* kExcluded = "Excluded";

// The items of a value text, each low-high (high = low without "-").
std::vector<TInterval> ValueItems(const char* values) {
  std::vector<TInterval> items;
  for (const QmString& item : SplitText(values, ',')) {
    int32_t low = 0;
    int32_t high = 0;
    ParseRange(item.GetCString(), low, high);
    // An item whose low end is above its high end is kept as it is; the callers test low <= high
    // before they use it.
    items.emplace_back(low, high);
  }
  return items;
}

// The integers a grouping's value text holds, as intervals.
std::vector<TInterval> GroupingIntervals(const TVariableFormat& grouping) {
  std::vector<TInterval> intervals;
  try {
    const QmFormatLine line(grouping.GetValue(), grouping.GetLabel(), 'I');
    for (int32_t n = 0; n < line.GetNumRanges(); ++n) {
      // A range that holds no integer adds nothing to the result.
      if (const auto held = HeldIntegerRange(line.GetRange(n)); held) {
        intervals.push_back(*held);
      }
    }
  } catch (const QmException&) {
    // A grouping whose value text does not parse holds no integer.
  }
  return intervals;
}

std::vector<std::vector<TInterval>> AllGroupingIntervals(const TSessionVar& variable) {
  std::vector<std::vector<TInterval>> all;
  for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
    // A grouping that holds no integer still gets its empty entry, so the index in the result
    // stays the grouping's index in the variable. FillInclusionList relies on this when it records
    // neighbours.
    all.push_back(GroupingIntervals(*variable.GetFormat(g)));
  }
  return all;
}

// The smallest integer from low to high that a grouping holds; nothing when none does.
std::optional<int64_t> FirstCovered(const std::vector<std::vector<TInterval>>& groupings, int64_t low, int64_t high) {
  std::optional<int64_t> first;
  for (const auto& grouping : groupings) {
    for (const auto& [from, to] : grouping) {
      // The overlap of two intervals starts at the larger low end and exists if that is not past
      // the smaller high end. For 10 to 20, a grouping 15-30 gives 15, and a further grouping 5-12
      // gives 10, which replaces it.
      const int64_t start = std::max(low, from);
      if (start <= std::min(high, to) && (!first || start < *first)) {
        first = start;
      }
    }
  }
  return first;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  // A text of blanks only has no first character to keep and gives an empty string.
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The part of a "~" list's first item before its "~", as the special variables of a session are read.
std::string FirstName(const TSession& session, int32_t index) {
  QmString name;
  session.GetSpecialVariable(index, name);
  return name.GetCString();
}

// The database's "AgeVarValues": its items, each up to a "~" and trimmed.
std::vector<std::string> AgeValues(TObDatabase& database) {
  std::vector<std::string> ages;
  for (const QmString& item : SplitText(database.GetDatabaseKey("AgeVarValues", false).GetCString(), ';')) {
    const std::string text = item.GetCString();
    // Without a "~" the search finds nothing and the whole item is kept.
    ages.push_back(Trimmed(text.substr(0, text.find('~'))));
  }
  return ages;
}

// Whether some integer from low to high, written in decimal, is one of the ages.
bool AnyAgeIn(const std::vector<std::string>& ages, int64_t low, int64_t high) {
  return std::any_of(ages.begin(), ages.end(), [low, high](const std::string& age) {
    if (age.empty()) {
      return false;
    }
    const int64_t value = ReadLeadingNumber(age);
    // The number is written back and compared with the text, so only plain decimal ages count:
    // "85" passes, while "85+" and "05" do not.
    return std::to_string(value) == age && value >= low && value <= high;
  });
}

// A line of the cohort values that the rate groupings leave out, with its neighbouring groupings.
struct TUncovered {
  // The fields below and above are indexes of the nearest groupings under and over the value, with
  // -1 for none. They are filled only for the age and year variables.
  std::string value;
  std::string label;
  int below = -1;
  int above = -1;
};

// The usage value is the one-based number of the rate grouping to use, as text, with "0" for
// excluded; processAs is the label that goes with it.
struct TInclusionRow {
  std::string value;
  std::string label;
  std::string usageValue;
  std::string processAs;
};

// A run's value text in the fewest ranges, or min-max of the run when more than one range remains.
std::string CompressedValues(const std::string& values) {
  QmFormatLine line(values.c_str(), "", 'I');
  // "1,2,3" becomes the single range 1-3. "1,2,5" still has two ranges after compressing and is
  // returned as 1-5, so the result can span values that the run does not hold.
  line.CompressLine('I');
  if (line.GetNumRanges() <= 1) {
    return line.GetValue();
  }
  int32_t low = 0;
  int32_t high = 0;
  line.GetMinValue(&low, 'I');
  line.GetMaxValue(&high, 'I');
  return std::to_string(low) + "-" + std::to_string(high);
}

}  // namespace

// True as soon as one integer of the cohort's value text lies in some grouping of the rate
// variable. A null text counts as empty.
bool TSIRRatesPage::RateVariableHasValue(const TSessionVar& variable, const char* values) {
  std::string text = values != nullptr ? values : "";
  // A cohort value that begins with "*" is compared without its stars, so it can still make a
  // table usable, although FillInclusionList leaves such lines out.
  if (!text.empty() && text.front() == '*') {
    text.erase(std::remove(text.begin(), text.end(), '*'), text.end());
  }
  const auto groupings = AllGroupingIntervals(variable);
  for (const auto& [low, high] : ValueItems(text.c_str())) {
    if (low <= high && FirstCovered(groupings, low, high)) {
      return true;
    }
  }
  return false;
}

// Runs its tests in order and stops at the first that fails, leaving its text in reason; after
// true the reason is empty. The tests on the section come first, and the rate file is opened only
// when they have passed.
bool TSIRRatesPage::CheckRateTable(TObDatabase& database, QmIniSection& section, QmString& reason) {
  reason.Clear();
  try {
    if (section.GetString("Name", "")[0] == '\0') {
      reason = "No Name";
      return false;
    }
    const int32_t id = section.GetInt("ID", 0);
    const QmString included = database.GetDatabaseKey("IncludeRefRateIDs", false);
    // The key limits the standard tables only: IDs above the standard range pass, and so does
    // every table when the key is empty. With "3~7", standard table 7 is allowed and standard
    // table 5 is refused.
    if (!included.IsEmpty() && id <= kLastStandardRateId) {
      bool listed = false;
      for (const QmString& item : SplitText(included.GetCString(), '~')) {
        listed = listed || (!item.IsEmpty() && ReadLeadingNumber(item.GetCString()) == id);
      }
      if (!listed) {
        reason = "Excluded for current standard database";
        return false;
      }
    }
    // The names are numbered from BaseVar1 without gaps, since the first empty one ends the list.
    for (int32_t n = 1;; ++n) {
      const std::string name = section.GetString(("BaseVar" + std::to_string(n)).c_str(), "");
      if (name.empty()) {
        break;
      }
      if (database.GetFormat(name.c_str()) == nullptr) {
        reason = QmString("Rate variable not in cohort database: ") << name.c_str();
        return false;
      }
      if (database.GetFieldByName(name.c_str(), true, false) != nullptr) {
        reason = QmString("Rate variable not a standard field in cohort database: ") << name.c_str();
        return false;
      }
    }
    const std::string path = ReferentRateFilePath(database.GetCatalogue(), id);
    if (path.empty() || !QmIOInterface::Exists(path.c_str())) {
      reason = "Rate file missing";
      return false;
    }
    std::unique_ptr<TSession> referent;
    try {
      referent = ReadReferentRateSession(path);
    } catch (...) {
      reason = "Could not open Rate file";
      return false;
    }
    const TSessionVar* merged = nullptr;
    for (const auto& variable : referent->GetVariables()) {
      if (variable->GetDimension() == TSessionVar::kNotApplicable) {
        continue;
      }
      if (variable->GetOrigin() == TSessionVar::kMerged) {
        // The groupings of a merged variable are search statements over other fields, not value
        // texts, so it is set aside here and checked after the loop.
        merged = variable.get();
        continue;
      }
      const std::shared_ptr<QmFormat> cohort = database.GetFormat(variable->GetBaseName());
      bool matches = false;
      // A variable that the cohort database has no format for never enters this loop, so it counts
      // as unmatched and refuses the table. Otherwise one shared value is enough, and the loop
      // stops there.
      for (int32_t line = 0; cohort != nullptr && line < cohort->GetNumLines() && !matches; ++line) {
        matches = RateVariableHasValue(*variable, cohort->GetLine(line).GetValue());
      }
      if (!matches) {
        reason = QmString(variable->GetType() == TSessionVar::kMpSirEventBase ? "No matching value for event variable: "
                                                                              : "No matching value for variable: ")
                 << variable->GetBaseName();
        return false;
      }
    }
    if (merged != nullptr) {
      // The two tests differ in reach: each field named in any grouping must exist in the cohort
      // database, but only one value in one grouping has to occur. The loops therefore go on after
      // the first match, to find missing fields.
      bool anyMatch = false;
      for (int32_t g = 0; g < merged->GetNumFormats(); ++g) {
        QmSearchStatement statement(merged->GetFormat(g)->GetRawLabel());
        for (int32_t n = 0; n < statement.GetNumLines(); ++n) {
          QmSearchLine& line = statement.GetLine(n);
          const std::shared_ptr<QmFormat> cohort = database.GetFormat(line.GetFieldName());
          if (cohort == nullptr) {
            reason = QmString("Merged variable field missing: ") << line.GetFieldName();
            return false;
          }
          if (!anyMatch) {
            for (const auto& [low, high] : ValueItems(line.BuildValueString().GetCString())) {
              anyMatch = anyMatch || (low <= high && FormatHoldsAnyValue(*cohort, low, high));
            }
          }
        }
      }
      if (!anyMatch) {
        reason = QmString("No matching group for merged variable: ") << merged->GetName();
        return false;
      }
    }
    // Only the first subset of each type is looked at, and one with an empty statement asks for no
    // field.
    for (const int32_t type : {TSubset::kPrimary, TSubset::kSecondary}) {
      const TSubset* subset = referent->GetNumSubsets(type) > 0 ? referent->GetSubset(type, 0) : nullptr;
      if (subset == nullptr || subset->GetStatement()[0] == '\0') {
        continue;
      }
      for (const QmString& field : StatementVariables(subset->GetStatement())) {
        if (database.GetFormat(field.GetCString()) == nullptr) {
          reason = QmString("Selection field missing: ") << field;
          return false;
        }
      }
    }
    const std::string behaviour = referent->GetSpecialString(special_strings::kTumorBehaviorVar);
    if (referent->GetParameter(rate_parameters::kStdSelectionMalignant) != 0 &&
        behaviour.find('~', 1) != std::string::npos) {
      std::string line = behaviour;
      // Turns the "name~values" text into a search statement so that the parser can give the field
      // name: "Behav~3" becomes "Behav} = 3", and the brace added below makes "{Behav} = 3". The
      // search starts at position 1, so a "~" at the very beginning is not taken as the separator.
      line.replace(line.find('~', 1), 1, "} = ");
      QmSearchStatement statement(("{" + line).c_str());
      const char* field = statement.GetNumLines() > 0 ? statement.GetLine(0).GetFieldName() : "";
      if (database.GetFormat(field) == nullptr) {
        reason = QmString("Malignant Behavior field missing: ") << field;
        return false;
      }
    }
    return true;
  } catch (...) {
    // The check never raises: a table it cannot read is a table whose rate file cannot be opened.
    reason = "Could not open Rate file";
    return false;
  }
}

// Rebuilds the list from the cohort formats and the open ratebase, with default choices. A cohort
// line with one integer in some rate grouping is covered and gets no row. Uncovered ages and years
// are joined and given to their nearest groupings; uncovered values of other variables start as
// excluded. Choices made in the old rows are lost, so LoadInclusions has to run after this.
void TSIRRatesPage::FillInclusionList() {
  inclusionList_.DeleteAllItems();
  TObDatabase& database = *GetDatabase();
  const TObRatebase* ratebase = database.GetRatebase();
  if (rateList_.GetSelectedCount() == 1 && ratebase != nullptr) {
    const TSession& referent = ratebase->GetSession();
    const std::vector<std::string> ages = AgeValues(database);
    const std::string ageName = FirstName(referent, special_strings::kAgeVar);
    const std::string yearName = FirstName(referent, special_strings::kYearVar);
    std::vector<std::vector<std::string>> rows;
    for (const auto& pointer : referent.GetVariables()) {
      const TSessionVar& v = *pointer;
      const int32_t dimension = v.GetDimension();
      // Event variables and variables outside the table dimensions have no inclusion rows.
      if (dimension > TSessionVar::kPage || v.GetType() == TSessionVar::kMpSirEventBase) {
        continue;
      }
      const std::shared_ptr<QmFormat> cohort = database.GetFormat(v.GetBaseName());
      if (cohort == nullptr) {
        continue;
      }
      const bool isAge = ageName == v.GetBaseName();
      const bool isYear = !isAge && yearName == v.GetBaseName();
      const std::string display = isAge ? kAttainedAge : isYear ? kAttainedYear : v.GetBaseName();
      int16_t kind = kConversionNone;
      int16_t minimum = 0;
      int16_t maximum = 0;
      int16_t offset = 0;
      // The conversion serves only to show stored year codes as calendar years in the labels; the
      // values in the rows stay as stored. When the field defines no conversion, the offset from
      // the year base is used.
      if (isYear) {
        if (const QmField* field = database.GetFieldByName(v.GetBaseName(), false, false); field != nullptr) {
          offset = ParseFieldConversion(*field, kind, minimum, maximum);
        }
        if (kind == kConversionNone) {
          kind = kConversionOffset;
          offset = -kYearBase;
        }
      }
      const auto groupings = AllGroupingIntervals(v);
      std::vector<TUncovered> other;
      std::vector<TInclusionRow> shown;
      // Both start at -1 for "nothing yet" and widen over all uncovered items of this variable
      // that take part in the neighbour search. They close the open-ended age rows made further
      // down.
      int64_t lowest = -1;
      int64_t highest = -1;
      for (int32_t n = 0; n < cohort->GetNumLines(); ++n) {
        const QmFormatLine& x = cohort->GetLine(n);
        if (x.GetValue()[0] == '*') {
          continue;
        }
        bool found = false;
        bool inAges = false;
        TUncovered uncovered{x.GetValue(), Trimmed(x.GetLabel()), -1, -1};
        int64_t belowHigh = -1;
        int64_t aboveLow = -1;
        for (const auto& [lo, hi] : ValueItems(x.GetValue())) {
          if (found) {
            break;
          }
          // A reversed item is never covered. One covered item settles the whole line, because the
          // loop then ends and the line is dropped.
          const std::optional<int64_t> covered = lo <= hi ? FirstCovered(groupings, lo, hi) : std::nullopt;
          found = covered.has_value();
          if (isAge && !inAges && lo <= hi) {
            inAges = AnyAgeIn(ages, lo, covered ? *covered - 1 : hi);
          }
          // An uncovered age takes part only once one of the database's "AgeVarValues" has been
          // found in the line; years need no such test.
          if ((isAge || isYear) && !found && (!isAge || inAges)) {
            lowest = lowest == -1 || lo < lowest ? lo : lowest;
            highest = highest == -1 || hi > highest ? hi : highest;
            for (size_t j = 0; j < groupings.size(); ++j) {
              for (const auto& [rl, rh] : groupings[j]) {
                // The nearest grouping above is the one with the smallest low end past the item,
                // and below it is the one with the largest high end before it. With groupings 0-4,
                // 5-9 and 15-19, the item 10-14 gets index 1 below and index 2 above.
                if (rl > hi && (aboveLow == -1 || rl < aboveLow)) {
                  aboveLow = rl;
                  uncovered.above = static_cast<int>(j);
                }
                if (rh < lo && (belowHigh == -1 || rh > belowHigh)) {
                  belowHigh = rh;
                  uncovered.below = static_cast<int>(j);
                }
              }
            }
          }
        }
        if (found) {
          continue;
        }
        // These rows have no neighbour to borrow a rate from: ages that the database does not
        // list, and uncovered values of variables other than age and year.
        if ((isAge && !inAges) || (!isAge && !isYear)) {
          shown.push_back({uncovered.value, uncovered.label, "0", kExcluded});
        } else {
          other.push_back(uncovered);
        }
      }
      for (size_t i = 0; i < other.size(); ++i) {
        const TUncovered first = other[i];
        // A run gathers all the remaining lines with the same grouping below, adjacent or not, so
        // that one gap between groupings gives at most two rows: one for each side.
        std::vector<size_t> run{i};
        for (size_t p = i + 1; p < other.size(); ++p) {
          if (other[p].below == first.below) {
            run.push_back(p);
          }
        }
        const size_t k = run.size() - 1;
        std::string lowerValue;
        std::string lowerLabel;
        std::string upperValue;
        std::string upperLabel;
        bool lowerTaken = false;
        for (size_t l = 0; l < run.size(); ++l) {
          const TUncovered& p = other[run[l]];
          const bool lower = first.above == -1 || (first.below != -1 && l <= k / 2);
          if (lower) {
            if (first.above != -1 || isYear) {
              lowerValue += (lowerValue.empty() ? "" : ",") + p.value;
              lowerLabel += (lowerLabel.empty() ? "" : ", ") + p.label;
            } else if (!lowerTaken) {
              lowerValue = p.value + "-" + std::to_string(highest);
              lowerLabel = p.label + " and above";
              lowerTaken = true;
            }
          } else if (first.below != -1 || isYear) {
            upperValue += (upperValue.empty() ? "" : ",") + p.value;
            upperLabel += (upperLabel.empty() ? "" : ", ") + p.label;
          } else {
            upperValue = std::to_string(lowest) + "-" + p.value;
            upperLabel = p.label + " and below";
          }
        }
        // Adds the row for one side of the run, or nothing when that side got no lines. The
        // grouping index becomes the one-based usage value, so -1 for a missing neighbour turns
        // into "0" and the label "Excluded".
        const auto add = [&](const std::string& values, std::string label, int grouping) {
          if (values.empty()) {
            return;
          }
          const std::string compressed = CompressedValues(values);
          if (isYear) {
            // The joined labels are replaced by the compressed values converted to calendar years,
            // so label and value describe the same span.
            QmString years(compressed.c_str());
            label = ConvertValueList(years, 1, kind, offset, minimum, maximum).GetCString();
          }
          if (label.size() > kLabelLimit) {
            label.resize(kLabelLimit);
          }
          const bool valid = grouping >= 0 && grouping < v.GetNumFormats();
          shown.push_back(
              {compressed, label, std::to_string(grouping + 1), valid ? v.GetFormat(grouping)->GetLabel() : kExcluded});
        };
        add(lowerValue, lowerLabel, first.below);
        add(upperValue, upperLabel, first.above);
        // The other members of the run are removed so that the outer loop does not handle them
        // again. Going from the back keeps the earlier indexes valid, and entry i itself stays in
        // place.
        for (size_t r = run.size() - 1; r > 0; --r) {
          other.erase(other.begin() + static_cast<std::ptrdiff_t>(run[r]));
        }
      }
      for (const TInclusionRow& row : shown) {
        const int at = inclusionList_.AddRow(row.value);
        inclusionList_.SetItemText(at, kCohortVariableColumn, display);
        inclusionList_.SetItemText(at, kRateVariableColumn, v.GetName());
        inclusionList_.SetItemText(at, kNotInRatesColumn, row.label);
        inclusionList_.SetItemText(at, kCohortValueColumn, row.value);
        inclusionList_.SetItemText(at, kProcessAsColumn, row.processAs);
        inclusionList_.SetItemText(at, kUsageValueColumn, row.usageValue);
      }
    }
  }
  // The rows and their selection are new, so the combo and its label must be set again, even when
  // the list stayed empty.
  UpdateIncludeControls();
}

// Offers the choices that fit the selected rows. "Excluded" goes in first and the rate groupings
// follow in their own order; CmIncludeAs stores the index of the chosen item as the usage value,
// so this order must not change.
void TSIRRatesPage::UpdateIncludeControls() {
  includeAs_.ClearList();
  includeLabel_.SetText(inclusionList_.GetItemCount() > 0 ? "Select a variable value (above) to modify" : "");
  bool timeVariable = false;
  if (inclusionList_.GetSelectedCount() > 0) {
    includeAs_.AddString(kExcluded);
    std::vector<int> walked;
    bool mixed = false;
    for (int row = inclusionList_.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = inclusionList_.GetNextItem(row, LVNI_SELECTED)) {
      const std::string variable = inclusionList_.GetItemText(row, kCohortVariableColumn);
      timeVariable = timeVariable || variable == kAttainedAge || variable == kAttainedYear;
      // Each row is compared with the one before it, and the first difference ends the walk. A
      // mixed selection is then offered "Excluded" only, since the groupings of one variable mean
      // nothing for another.
      mixed = !walked.empty() && variable != inclusionList_.GetItemText(walked.back(), kCohortVariableColumn);
      walked.push_back(row);
      if (mixed) {
        break;
      }
    }
    if (mixed) {
      includeLabel_.SetText("Rate For All Selected Cohort Values:");
    } else {
      const TObRatebase* ratebase = GetDatabase()->GetRatebase();
      const std::string name = inclusionList_.GetItemText(walked.front(), kRateVariableColumn);
      const TSessionVar* rate = ratebase != nullptr ? ratebase->GetSession().GetVariable(name.c_str()) : nullptr;
      for (int32_t g = 0; rate != nullptr && g < rate->GetNumFormats(); ++g) {
        includeAs_.AddString(rate->GetFormat(g)->GetLabel());
      }
      if (inclusionList_.GetSelectedCount() == 1) {
        const int row = walked.front();
        includeLabel_.SetText("Rate for \"" + Trimmed(inclusionList_.GetItemText(row, kNotInRatesColumn)) + "\":");
        const std::string processAs = inclusionList_.GetItemText(row, kProcessAsColumn);
        // An empty "process as" text, or one that is not in the combo, falls back to item 0,
        // "Excluded".
        const int item = processAs.empty() ? 0 : includeAs_.FindString(processAs, -1);
        includeAs_.SetSelIndex(std::max(item, 0));
      } else {
        includeLabel_.SetText("Rate For Selected Cohort Variable Values:");
      }
    }
  }
  // The rows for attained age and attained calendar year are shown but cannot be changed here;
  // they keep the groupings that were assigned to them.
  includeAs_.EnableWindow(includeAs_.GetCount() > 0 && !timeVariable);
}

void TSIRRatesPage::CmIncludeAs() {
  const int item = includeAs_.GetSelIndex();
  if (inclusionList_.GetSelectedCount() == 0 || item < 0) {
    return;
  }
  const std::string text = includeAs_.GetString(item);
  for (int row = inclusionList_.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = inclusionList_.GetNextItem(row, LVNI_SELECTED)) {
    inclusionList_.SetItemText(row, kProcessAsColumn, text);
    // The index is the usage value itself: 0 for "Excluded", 1 for the first grouping.
    // StoreInclusions reads it back from this column.
    inclusionList_.SetItemText(row, kUsageValueColumn, std::to_string(item));
  }
  SetModified();
}

// One inclusion variable per rate variable, its groupings in the order of the list's rows: the calculation takes
// the first variable of a name, so rows of one rate variable that are not adjacent still join the same variable.
bool TSIRRatesPage::StoreInclusions() {
  const TObRatebase* ratebase = GetDatabase()->GetRatebase();
  // Without a ratebase there is nothing to store, which counts as success.
  if (ratebase == nullptr) {
    return true;
  }
  const TSession& referent = ratebase->GetSession();
  std::vector<TSessionVar> inclusions;
  for (int row = 0; row < inclusionList_.GetItemCount(); ++row) {
    const std::string usage = inclusionList_.GetItemText(row, kUsageValueColumn);
    const int64_t index = ReadLeadingNumber(usage);
    const std::string name = inclusionList_.GetItemText(row, kRateVariableColumn);
    const TSessionVar* rate = referent.GetVariable(name.c_str());
    // Excluded rows have usage 0 and are skipped, so an exclusion is saved by leaving it out of
    // the session. The upper bound keeps the index within the groupings of the rate variable.
    if (usage.empty() || index <= 0 || rate == nullptr || index > rate->GetNumFormats()) {
      continue;
    }
    // LoadInclusions takes this suffix off again to find the rate variable, so the two must agree.
    const std::string inclusionName = name + ".Include";
    auto variable = std::find_if(inclusions.begin(), inclusions.end(),
                                 [&inclusionName](const TSessionVar& v) { return inclusionName == v.GetName(); });
    if (variable == inclusions.end()) {
      TSessionVar made;
      made.SetName(inclusionName.c_str());
      made.SetBaseName(rate->GetBaseName());
      made.SetOrigin(TSessionVar::kUser);
      made.SetType(TSessionVar::kMpSirRateInclusion);
      made.SetDimension(TSessionVar::kNotApplicable);
      inclusions.push_back(std::move(made));
      // Adding to the vector may move its elements, so the iterator is taken anew before it is
      // used below.
      variable = inclusions.end() - 1;
    }
    // Gives a readable text such as "  for  85 and above  use  80-84  rate".
    const std::string raw = "  for  " + inclusionList_.GetItemText(row, kNotInRatesColumn) + "  use  " +
                            inclusionList_.GetItemText(row, kProcessAsColumn) + "  rate";
    // The cohort value goes in as the format's label and the rate grouping's value text as its
    // value; LoadInclusions reads them back in these roles. The usage value counts from one, hence
    // index - 1.
    variable->AddFormat(inclusionList_.GetItemText(row, kCohortValueColumn).c_str(),
                        rate->GetFormat(static_cast<int32_t>(index - 1))->GetValue(), raw.c_str());
  }
  for (const TSessionVar& variable : inclusions) {
    GetSession()->AddVariable(variable);
  }
  return true;
}

// Puts the stored choices into rows that already exist, so FillInclusionList must have run for the
// same ratebase. A stored choice whose rate variable or cohort value is no longer in the list is
// passed over, and rows without a stored choice keep their defaults.
void TSIRRatesPage::LoadInclusions() {
  const TObRatebase* ratebase = GetDatabase()->GetRatebase();
  if (ratebase == nullptr) {
    return;
  }
  const TSession& referent = ratebase->GetSession();
  for (const auto& stored : GetSession()->GetVariables()) {
    if (stored->GetDimension() != TSessionVar::kNotApplicable ||
        stored->GetType() != TSessionVar::kMpSirRateInclusion) {
      continue;
    }
    std::string name = stored->GetName();
    if (name.ends_with(".Include")) {
      // Eight is the length of ".Include", so "Race.Include" leads back to the rate variable
      // "Race".
      name.erase(name.size() - 8);
    }
    const TSessionVar* rate = referent.GetVariable(name.c_str());
    if (rate == nullptr) {
      continue;
    }
    for (int32_t q = 0; q < stored->GetNumFormats(); ++q) {
      const TVariableFormat& grouping = *stored->GetFormat(q);
      for (int row = 0; row < inclusionList_.GetItemCount(); ++row) {
        // A row is recognised by its rate variable and cohort value together, and the search ends
        // at the first such row.
        if (inclusionList_.GetItemText(row, kRateVariableColumn) != rate->GetName() ||
            inclusionList_.GetItemText(row, kCohortValueColumn) != grouping.GetLabel()) {
          continue;
        }
        for (int32_t g = 0; g < rate->GetNumFormats(); ++g) {
          // The grouping is found by its value text and not by a stored number, so the choice
          // survives a change in the order of the groupings. If no grouping has that text, the row
          // keeps its default.
          if (std::string(rate->GetFormat(g)->GetValue()) == grouping.GetValue()) {
            inclusionList_.SetItemText(row, kUsageValueColumn, std::to_string(g + 1));
            inclusionList_.SetItemText(row, kProcessAsColumn, rate->GetFormat(g)->GetLabel());
            break;
          }
        }
        break;
      }
    }
  }
}
