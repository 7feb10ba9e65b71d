// The rate pre-run checks: matrix size limits, the age variables of age adjustment, merged variables that the
// populations cannot follow, hidden statistics, variables with one grouping or without populations, rate ratios, and
// the rules of rates made for MP-SIR referent use, with the preparation of the non-population variable for it.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/rate/rate_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/calc/matrix_size_limits.h"
#include "engine/calculations/run_preparation.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
// The most formats the non-population variable of MP-SIR rates may have.
constexpr int32_t kMaxMpSirFormats = 2000;
// The file kind of local standard populations.
constexpr uint32_t kStandardPopulationFiles = 8;

using TInterval = std::pair<int64_t, int64_t>;

// Age gets extra rules for these two statistics: VerifyAgeVariables applies to them alone, and
// CheckMergedVariables then allows one age field in the table.
bool IsAgeAdjusted(int32_t statistic) {
  return statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends;
}

// The whole numbers of a value text as sorted, merged intervals.
std::vector<TInterval> ValueIntervals(const char* valueText) {
  // Sorting by the lower end lets one pass do the merging, because a new interval can then touch
  // only the last one kept. The + 1 also joins neighbours: 1 to 4, 3 to 6 and 7 to 9 become 1 to
  // 9. The result is sorted and free of overlaps, which CountOf and SharedCount depend on.
  std::vector<TInterval> intervals = ItemIntervals(valueText);
  std::sort(intervals.begin(), intervals.end());
  std::vector<TInterval> merged;
  for (const TInterval& interval : intervals) {
    if (!merged.empty() && interval.first <= merged.back().second + 1) {
      // The larger end is kept because the new interval may lie inside the last one: 3 to 4 after
      // 1 to 9 must not shorten it to 4.
      merged.back().second = std::max(merged.back().second, interval.second);
    } else {
      merged.push_back(interval);
    }
  }
  return merged;
}

// The intervals of a value text cut to 0 to maximum.
std::vector<TInterval> ClippedIntervals(const char* valueText, int64_t maximum) {
  // With a maximum of 10, the interval 8 to 15 becomes 8 to 10, and 12 to 20 is dropped because
  // its low end 12 lies above the cut high end 10. Cutting keeps the order, so the result still
  // suits SharedCount.
  std::vector<TInterval> clipped;
  for (const TInterval& interval : ValueIntervals(valueText)) {
    const int64_t low = std::max<int64_t>(interval.first, 0);
    const int64_t high = std::min(interval.second, maximum);
    if (low <= high) {
      clipped.emplace_back(low, high);
    }
  }
  return clipped;
}

// Both ends belong to an interval, so 5 to 9 counts as 5 numbers. The intervals must not overlap,
// or shared numbers would be counted twice.
int64_t CountOf(const std::vector<TInterval>& intervals) {
  int64_t count = 0;
  for (const TInterval& interval : intervals) {
    count += interval.second - interval.first + 1;
  }
  return count;
}

// How many whole numbers two sets of merged intervals share.
int64_t SharedCount(const std::vector<TInterval>& a, const std::vector<TInterval>& b) {
  // Walks both lists together and moves on in the one whose current interval ends first. For 0 to
  // 4 and 10 to 14 against 3 to 11, the first step finds 3 to 4, the second 10 to 11, and the
  // result is 4. Both lists must be sorted and free of overlaps.
  int64_t count = 0;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const int64_t low = std::max(a[i].first, b[j].first);
    const int64_t high = std::min(a[i].second, b[j].second);
    if (low <= high) {
      count += high - low + 1;
    }
    (a[i].second < b[j].second ? i : j) += 1;
  }
  return count;
}

// The fields of a session variable: for a merged one those its groupings' statements use (none when the database
// lacks its format), else its base name.
std::vector<std::string> VariableFields(TObDatabase& database, const TSessionVar& variable) {
  std::vector<std::string> names;
  if (variable.GetOrigin() == TSessionVar::kMerged) {
    const std::shared_ptr<QmFormat> format = database.GetFormat(variable.GetName());
    if (format == nullptr) {
      // With no names returned, the checks that go field by field find nothing to object to in
      // this variable.
      return names;
    }
    QmVector<QmString> fields;
    for (const QmString& field : GetVariableFields(fields, variable, *format)) {
      // A field used by several groupings is listed once, so the count of age fields in
      // CheckMergedVariables does not rise with the number of groupings.
      if (std::find(names.begin(), names.end(), field.GetCString()) == names.end()) {
        names.emplace_back(field.GetCString());
      }
    }
    return names;
  }
  names.emplace_back(variable.GetBaseName());
  return names;
}

// A field's name as the checks use it: the name it is mapped to, else its own.
std::string CheckedName(TObDatabase& database, const std::string& name) {
  // A name the database does not know comes back unchanged, so the caller always has a name to
  // test.
  const QmField* field = database.GetFieldByName(name.c_str(), false, false);
  if (field != nullptr && field->GetIsMapped()) {
    return field->GetMappedFieldName().GetCString();
  }
  return field != nullptr ? field->GetName().GetCString() : name;
}

}  // namespace

// The variable lists that the collection step fills.
struct TRateLists {
  // Fields that cannot be used for rates at all. These lists are filled by CollectRateVariables,
  // read by CheckPopulationVariables and CheckMPSIRRules, and last for one run of the checks.
  TVarCounter problem;
  // Fields that may make rates misleading; they lead to a question, not a refusal.
  TVarCounter warning;
  // Fields not allowed in rates for referent use; read in the MP-SIR rates mode only.
  TVarCounter referent;
  TVarCounter single;
  // Population variables on the table whose groupings overlap; collected in the MP-SIR rates mode.
  TVarCounter overlap;
  // Age and population variables with their base names; an entry is marked rejected when its base
  // turns up again.
  TVarCounter base;
  // Merged variables and those whose base is neither an age nor a population variable; the MP-SIR
  // rates mode needs exactly one.
  TVarCounter nonPopulation;
  bool ageInTable = false;
  bool yearInTable = false;
  // Set when a merged table variable uses an age or population field other than the sex field.
  bool mergedHasPopulation = false;
};

namespace {

// Callers pass kind 0 for a plain refusal, where the result does not matter, and kind 2 for a
// question, where they go on only if the result is 1.
int16_t Report(TVarCounter& list, TWindow* owner, const char* heading, const std::string& trailer, int16_t kind) {
  list.Heading() = heading;
  list.Trailer() = trailer.c_str();
  return list.ReportRejected(owner, kCaption, kind, false);
}

}  // namespace

// True when some grouping of the variable holds a part of the values but not all of them. The
// values 5 to 14 are 10 numbers: a grouping 0 to 9 shares 5 of them and gives true, while 0 to 19
// shares all 10 and 20 to 24 shares none, so neither counts.
bool TRateDialog::IsPartiallyContained(const char* valueText, const TSessionVar& variable) {
  const std::vector<TInterval> values = ValueIntervals(valueText);
  const int64_t all = CountOf(values);
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const int64_t shared = SharedCount(values, ValueIntervals(variable.GetFormat(k)->GetValue()));
    if (shared > 0 && shared < all) {
      return true;
    }
  }
  return false;
}

// Compares every later grouping with the first, within 0 to the variable's maximum. With a first
// grouping 0 to 49, a second one of 40 to 59 shares 10 of its 20 numbers: the result is true and
// allContained becomes false. With a first grouping 0 to 99, a second one of 0 to 49 gives true
// and leaves allContained true.
bool TRateDialog::FirstGroupingOverlaps(const TSessionVar& variable, bool& allContained) {
  allContained = true;
  const int64_t maximum = variable.GetMaxValue();
  // Without groupings or a maximum there is nothing to compare, and allContained stays true.
  if (variable.GetNumFormats() == 0 || maximum == 0) {
    return false;
  }
  const std::vector<TInterval> first = ClippedIntervals(variable.GetFormat(0)->GetValue(), maximum);
  bool overlap = false;
  for (int32_t k = 1; k < variable.GetNumFormats(); ++k) {
    for (const TInterval& range : ValueIntervals(variable.GetFormat(k)->GetValue())) {
      // A range that reaches above the maximum counts as not contained, even if its lower part
      // lies in the first grouping. One that starts above the maximum has no part left to compare.
      if (range.second > maximum) {
        allContained = false;
      }
      if (range.first > maximum) {
        continue;
      }
      const std::vector<TInterval> part = {{range.first, std::min(range.second, maximum)}};
      const int64_t shared = SharedCount(part, first);
      overlap = overlap || shared > 0;
      if (shared < CountOf(part)) {
        allContained = false;
      }
    }
  }
  return overlap;
}

bool TRateDialog::VerifyAgeVariables() {
  const int32_t statistic = Session.GetStatistic();
  if (!IsAgeAdjusted(statistic)) {
    return true;
  }
  const TSessionVar* ageVariable = nullptr;
  for (const auto& variable : Session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kOriginalAge) {
      ageVariable = variable.get();
      break;
    }
  }
  // Conflicts are looked for only when the age-adjusting variable is the user's own grouping;
  // otherwise the session passes.
  if (ageVariable == nullptr || !ageVariable->IsUserDefined()) {
    return true;
  }
  TObDatabase& database = *Database;
  for (const auto& variable : Session.GetVariables()) {
    std::string message;
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      // One age field among the groupings is enough to refuse, since no attempt is made to compare
      // a merged variable's groupings with those of the age-adjusting variable.
      for (const std::string& field : VariableFields(database, *variable)) {
        if (database.IsAgeVar(field.c_str(), nullptr)) {
          message = std::string("ALERT:\n\nInvalid combination of age variables.  The merged\ntable variable:\n\n") +
                    variable->GetName() +
                    "\n\ncontains the age variable.\nYou can not use a merged age variable when\nusing a "
                    "user-defined age-adjusting variable.";
          break;
        }
      }
    } else if (variable->IsOnTableAxis() && std::string(variable->GetBaseName()) == ageVariable->GetBaseName()) {
      for (int32_t k = 0; k < ageVariable->GetNumFormats(); ++k) {
        const std::string values = ageVariable->GetFormat(k)->GetValue();
        // A grouping without a dash or comma is skipped, because a single value is either inside a
        // table grouping or outside it. An age-adjusting grouping of 5-14 against a table grouping
        // of 0-9 is partly contained and is refused.
        if (values.find_first_of("-,") != std::string::npos && IsPartiallyContained(values.c_str(), *variable)) {
          message = std::string(
                        "ALERT:\n\nInvalid combination of age variables.  A grouping\ndefined in the table "
                        "variable:\n\n") +
                    variable->GetName() + "\n\ncontains partial grouping(s) defined in the\nage-adjusting variable.";
          break;
        }
      }
    }
    if (!message.empty()) {
      MessageBox(message, kCaption, MB_OK | MB_ICONEXCLAMATION);
      SelectPage(kTableTab);
      return false;
    }
  }
  return true;
}

bool TRateDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    // An exception from any of the checks is shown and refuses the run, so an unfinished check
    // never counts as passed.
    return RunRateChecks();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Returns false in every case, so a check can end with "return Refuse(...)". The tab is chosen
// first, so that the page to correct is shown behind the message; a tab of -1 leaves the current
// page.
bool TRateDialog::Refuse(int tab, const std::string& message) {
  if (tab >= 0) {
    SelectPage(tab);
  }
  MessageBox(message, kCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// True only for Yes. The tab works as in Refuse.
bool TRateDialog::Ask(int tab, const std::string& message) {
  if (tab >= 0) {
    SelectPage(tab);
  }
  return MessageBox(message, kCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool TRateDialog::CheckMatrixSize() {
  // An empty text means that the matrix is within the limits.
  const std::string refusal = MatrixSizeRefusal(Session);
  return refusal.empty() || Refuse(kTableTab, refusal);
}

bool TRateDialog::CheckMergedVariables() {
  TObDatabase& database = *Database;
  const bool ageAdjusted = IsAgeAdjusted(Session.GetStatistic());
  if (ageAdjusted) {
    // Counted over the whole table, not for each variable: an age variable in the rows and a
    // merged variable in the columns that uses an age field make 2 and are refused.
    int ageFields = 0;
    for (const auto& variable : Session.GetVariables()) {
      if (!variable->IsOnTableAxis()) {
        continue;
      }
      for (const std::string& field : VariableFields(database, *variable)) {
        if (database.IsAgeVar(field.c_str(), nullptr) && ++ageFields == 2) {
          return Refuse(kTableTab,
                        "ALERT:\n\nInvalid combination of age variables.  You can not have more\nthan one age "
                        "variable when producing age-adjusted rates/trends.");
        }
      }
    }
  }
  for (const auto& variable : Session.GetVariables()) {
    if (!variable->IsOnTableAxis() || variable->GetOrigin() != TSessionVar::kMerged) {
      continue;
    }
    bool mixedNegation = false;
    bool otherGroup = false;
    // False means there is nothing to object to. Otherwise mixedNegation decides: negation across
    // field types is refused, and what remains is a question about the "other" grouping.
    if (!database.CheckMergedVarNegation(*variable, mixedNegation, otherGroup, ageAdjusted)) {
      continue;
    }
    const std::string head = std::string("ALERT:\n\nThe following merged variable:\n\n") + variable->GetName() + "\n\n";
    if (mixedNegation) {
      return Refuse(kTableTab, head +
                                   "uses the \"NOT\" operator in a grouping that has fields\nof different types (e.g. "
                                   "population and non-population fields).\nTherefore it can not be used when "
                                   "producing the requested rates/trends.\n");
    }
    if (!Ask(kTableTab, head + "can not be used with the \"Include Other Grouping\"\noption when producing the "
                               "requested rates/trends.\nOrbalux can not determine populations or\nstandard "
                               "populations for the \"other\" grouping.\nWould you like to run without the \"other\" "
                               "grouping?")) {
      return false;
    }
    // Changes the dialog's session before the later checks read it. A merged variable with one
    // grouping and "other" counted as two groupings until now; CheckHiding then sees one and
    // reports it.
    variable->SetAddOther(false);
  }
  return true;
}

bool TRateDialog::CheckHiding(bool mpsir) {
  // A database without this entry gives 0 and so demands nothing. If it asks for 16, a session set
  // to 10 is refused and one set to 16 passes.
  const int32_t required = Database->GetSection().GetInt("FreqRateMinCases", 0);
  if (static_cast<int32_t>(Session.GetParameter(rate_parameters::kMinCasesForRate)) < required) {
    return Refuse(kOutputTab,
                  "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of " +
                      std::to_string(required) + " or greater.");
  }
  if (Session.GetParameter(rate_parameters::kUseMinPopulation) != 0 &&
      Session.GetParameter(rate_parameters::kMinPopulation) == 0) {
    return Refuse(kOutputTab,
                  "ALERT:\n\nA value greater than zero is required on the output tab\nto flag statistics for minimum "
                  "population count.");
  }
  TVarCounter single;
  bool lastOnAxis = false;
  for (const auto& variable : Session.GetVariables()) {
    const bool onAxis = variable->IsOnTableAxis();
    // The "other" grouping counts as one, so a variable with a single format plus "other" is not
    // reported. Population variables are included although they may stand outside the table axes.
    if ((onAxis || variable->GetType() == TSessionVar::kPopulation) &&
        variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0) == 1) {
      single.AddVariableInfo(variable->GetName(), nullptr, nullptr, nullptr, nullptr, false);
      // The last variable found decides which tab is shown: Table if it is on an axis, otherwise
      // Statistic.
      lastOnAxis = onAxis;
    }
  }
  // The MP-SIR rates mode skips this question; CheckMPSIRRules has its own rule that the
  // non-population variable needs two groupings.
  if (single.GetNumVariables() > 0 && !mpsir) {
    SelectPage(lastOnAxis ? kTableTab : kStatisticTab);
    if (Report(single, this, "<F> <v> <e><h> only one grouping defined:", "Continue?", 2) != 1) {
      return false;
    }
  }
  return true;
}

// Step 10: the variable lists, nothing shown yet.
void TRateDialog::CollectRateVariables(TRateLists& lists, bool mpsir) {
  TObDatabase& database = *Database;
  const std::string sexField = database.GetSectionValue("SexVar").GetCString();
  const std::string yearField = database.GetDatabaseKey("Yearvar", false).GetCString();
  // Adds the fields of one selection statement to the lists, under the names they are mapped to.
  // With all false, only the referent list is filled. A subset the session does not hold adds
  // nothing.
  const auto statementFields = [&](int32_t subsetType, bool all) {
    const TSubset* subset = Session.GetSubset(subsetType, 0);
    if (subset == nullptr) {
      return;
    }
    QmSearchStatement statement(subset->GetStatement());
    for (int32_t line = 0; line < statement.GetNumLines(); ++line) {
      const std::string name = CheckedName(database, statement.GetLine(line).GetFieldName());
      if (all && database.IsRateProblemVar(name.c_str())) {
        lists.problem.AddVariableInfo(name.c_str(), nullptr, "Selection tab", nullptr, nullptr, false);
      }
      if (all && database.IsRateWarningVar(name.c_str(), nullptr)) {
        lists.warning.AddVariableInfo(name.c_str(), nullptr, "Selection tab", nullptr, nullptr, false);
      }
      if (database.IsRefRateProblemVar(name.c_str())) {
        lists.referent.AddVariableInfo(name.c_str(), nullptr, "Selection tab", nullptr, nullptr, false);
      }
    }
  };
  // Subset type 2 is tested against all three lists, type 1 just for fields unfit for referent
  // rates.
  statementFields(2, true);
  statementFields(1, false);
  for (const auto& variable : Session.GetVariables()) {
    if (!variable->IsOnTableAxis()) {
      continue;
    }
    const char* variableName = variable->GetName();
    const bool merged = variable->GetOrigin() == TSessionVar::kMerged;
    bool hasPopulationField = false;
    for (const std::string& field : VariableFields(database, *variable)) {
      const std::string name = CheckedName(database, field);
      const auto add = [&](TVarCounter& list) {
        list.AddVariableInfo(variableName, name.c_str(), "Table tab", nullptr, nullptr, false);
      };
      if (mpsir && database.IsRefRateProblemVar(name.c_str())) {
        add(lists.referent);
      }
      if (database.IsRateWarningVar(name.c_str(), nullptr)) {
        add(lists.warning);
      }
      // A problem field is listed as such and goes no further. Otherwise an age or population
      // field inside a merged variable is noted for the MP-SIR rules; the sex field is exempt,
      // provided the database names one.
      const bool problem = database.IsRateProblemVar(name.c_str());
      if (problem) {
        add(lists.problem);
      } else if (merged && (sexField.empty() || name != sexField) &&
                 (database.IsAgeVar(name.c_str(), nullptr) || database.IsPopVar(name.c_str(), nullptr))) {
        hasPopulationField = true;
      }
    }
    if (!mpsir) {
      // Everything below serves the MP-SIR rates mode alone.
      continue;
    }
    const char* base = variable->GetBaseName();
    const bool ageBase = database.IsAgeVar(base, nullptr);
    // A merged variable counts as non-population whatever its fields are. If it does use
    // population fields, mergedHasPopulation makes CheckMPSIRRules refuse it later.
    if (merged || (!ageBase && !database.IsPopVar(base, nullptr))) {
      lists.nonPopulation.AddVariableInfo(variableName, nullptr, nullptr, nullptr, nullptr, false);
      lists.mergedHasPopulation = lists.mergedHasPopulation || (merged && hasPopulationField);
      continue;
    }
    // A variable with overlapping groupings does not count as the table's age or year variable.
    // The overlap is refused before the age and year question is reached.
    if (variable->HasOverlappingGroups()) {
      lists.overlap.AddVariableInfo(variableName, nullptr, nullptr, nullptr, nullptr, false);
    } else if (ageBase) {
      lists.ageInTable = true;
    } else if (!yearField.empty() && yearField == base) {
      lists.yearInTable = true;
    }
    // A repeated base marks the entry already listed instead of adding a second one; a single
    // rejected entry is enough for CheckMPSIRRules to refuse.
    const int16_t repeat = lists.base.FindVariable(variableName, base);
    if (repeat >= 0) {
      lists.base.SetRejected(repeat, true);
    } else {
      lists.base.AddVariableInfo(variableName, base, nullptr, nullptr, nullptr, false);
    }
  }
}

// Steps 11 to 14: problem and warning variables, rate ratios.
bool TRateDialog::CheckPopulationVariables(TRateLists& lists, bool mpsir) {
  const int32_t statistic = Session.GetStatistic();
  if (lists.problem.GetNumVariables() > 0) {
    const std::string trailer = "<b> not <a>population <v> and can not be used when calculating rates.";
    // Trends and rates for referent use cannot do with counts alone, so they are refused. Other
    // rates may go on after a Yes, with rates and populations left blank.
    if (mpsir || statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends) {
      Report(lists.problem, this, "<F> <v>:", trailer, 0);
      return false;
    }
    if (Report(lists.problem, this, "<F> <v>:",
               trailer + "\nThe resulting matrix will contain counts only." + "\n\nWould you like to run anyway?",
               2) != 1) {
      return false;
    }
    Session.SetParameter(rate_parameters::kBlankRatesAndPops, 1);
  }
  // Cleared first, so that a Yes given before an earlier run does not carry over to this one.
  Session.SetParameter(session_parameters::kRunWithPopWarning, 0);
  // With problem variables in the table the user has already accepted a matrix of counts only, so
  // a warning about misleading rates is passed over.
  if (lists.warning.GetNumVariables() > 0 && lists.problem.GetNumVariables() == 0) {
    if (Report(lists.warning, this, "<F> <v>:",
               "<b> not <a>population <v> and may cause misleading rates.\n\nWould you like to run anyway?", 2) != 1) {
      return false;
    }
    Session.SetParameter(session_parameters::kRunWithPopWarning, 1);
  }
  return CheckRateRatios();
}

bool TRateDialog::CheckRateRatios() {
  if (Session.GetParameter(rate_parameters::kIncludeRateRatios) == 0) {
    return true;
  }
  const int32_t rows = Session.GetNumVariablesInDimension(TSessionVar::kRow);
  // There is nothing to compare without a row variable; Yes turns the ratios off and the run goes
  // on.
  if (rows == 0) {
    if (!Ask(-1,
             "ALERT:\n\nYou have requested:\n\n\"Include Rate Ratios on the Last Row Variable Groupings\".\n\nThere "
             "are no row variables.  Would you like to run anyway\n(without producing rate ratios)?")) {
      return false;
    }
    Session.SetParameter(rate_parameters::kIncludeRateRatios, 0);
    return true;
  }
  // Positions start at 0, so the last of three row variables is at 2.
  const TSessionVar* last = Session.GetVariableAt(TSessionVar::kRow, static_cast<int16_t>(rows - 1));
  if (last == nullptr) {
    return true;
  }
  // The cases below leave either a question, a refusal or no text. A merged variable is always a
  // question, as its overlap cannot be determined. An overlap is a question unless the normal
  // method is on and a later grouping reaches outside the first: 0 to 49 followed by 40 to 59 is
  // refused, 0 to 99 followed by 0 to 49 is asked. No overlap is refused with the normal method.
  const bool normal = Session.GetParameter(rate_parameters::kNormalRatioIntervals) != 0;
  std::string text;
  int32_t overlapKind = 0;
  bool refused = false;
  bool allContained = true;
  if (last->GetOrigin() == TSessionVar::kMerged) {
    text = std::string("ALERT:\n\nThe last row variable:\n\n") + last->GetName() +
           "\n\nis a merged variable.  Orbalux can not determine\nif merged variables contain overlapping "
           "groupings.\n\n";
    overlapKind = 1;
  } else if (FirstGroupingOverlaps(*last, allContained)) {
    text = std::string("ALERT:\n\nThe first grouping of the last row variable:\n\n") + last->GetName() +
           "\n\noverlaps with one or more of it's subsequent groupings.\nAll subsequent groupings are" +
           (allContained ? "" : " not") + " fully contained in the first grouping.\n\n";
    overlapKind = 2;
    refused = !allContained && normal;
  } else if (normal) {
    text = std::string("ALERT:\n\nThe first grouping of the last row variable:\n\n") + last->GetName() +
           "\n\ndoes not contain all of it's subsequent groupings.\n\n";
    refused = true;
  }
  // Reached without a text when the groupings do not overlap and the normal method is off, which
  // needs no message.
  if (text.empty()) {
    return true;
  }
  if (refused) {
    return Refuse(-1, text +
                          "When the \"Include Rate Ratios\" option is used along with the\n\"Normal Method\", all "
                          "subsequent groupings must be contained in the first.\n");
  }
  if (!Ask(-1, text + "Each subsequent grouping is compared to the first grouping\nwhen the \"Include Rate Ratios\" "
                      "option is used.  The\nalgorithms for the confidence intervals and the significance\ntesting "
                      "assume non-overlapping groups.  Please use caution\nwhen interpreting these results.\n\nWould "
                      "you like to continue?")) {
    return false;
  }
  // Stored only after a Yes: 1 for a merged variable, 2 for an overlap that was found.
  Session.SetParameter(rate_parameters::kRateRatioOverlap, overlapKind);
  return true;
}

// Step 15: the rules of rates made for MP-SIR referent use.
bool TRateDialog::CheckMPSIRRules(TRateLists& lists) {
  // The first rule that fails ends the check, so the user sees one message at a time. Rules that
  // read the collected lists come first, and those that look into the non-population variable
  // follow once it is certain that there is exactly one.
  if (lists.referent.GetNumVariables() > 0) {
    Report(lists.referent, this, "<F> <v>:",
           "<b> based on <a>population <v> that can change for a person\nand can not be used when producing MP-SIR "
           "compatible rates.",
           0);
    return false;
  }
  if (lists.overlap.GetNumVariables() > 0) {
    Report(lists.overlap, this, "<F> <v>:",
           "<b> <a>population <v> with overlapping groupings.\n\nWhen producing MP-SIR compatible rates, "
           "population\nvariables can not have overlapping groupings.\n",
           0);
    return false;
  }
  const int16_t nonPopulation = lists.nonPopulation.GetNumVariables();
  if (nonPopulation != 1) {
    SelectPage(kTableTab);
    if (nonPopulation > 1) {
      Report(lists.nonPopulation, this, "<F> <v>:",
             "are not population variables.\n\n\nWhen producing MP-SIR compatible rates,\nthere must be only one "
             "non-population variable.",
             0);
      return false;
    }
    // The Table page is already shown, hence -1.
    return Refuse(-1,
                  "ALERT:\n\nNo non-population variables have been specified.\nWhen producing MP-SIR compatible "
                  "rates,\none non-population variable is required.\n");
  }
  if (lists.base.GetNumRejected() > 0) {
    SelectPage(kTableTab);
    Report(lists.base, this, "<F> base <v> <b> in the table more than once:",
           "\nWhen producing MP-SIR compatible rates, a base variable\ncan not be used more than once in the table.",
           0);
    return false;
  }
  // CheckHiding has already demanded the database's own minimum. A database that asks for 1 or
  // more therefore cannot pass both checks and cannot be used for these rates.
  if (Session.GetParameter(rate_parameters::kMinCasesForRate) > 0) {
    return Refuse(-1, "ALERT:\n\nWhen producing MP-SIR compatible rates,\nyou can not hide any statistics.");
  }
  // A missing age or year variable is a question and not a refusal; the text names one or both.
  if (!lists.ageInTable || !lists.yearInTable) {
    std::string text = "ALERT:\n\nThe following ";
    text += lists.ageInTable || lists.yearInTable ? "is" : "are";
    text += " not in the table:\n\n";
    if (!lists.ageInTable) {
      text += "\tPopulation Age Variable\n";
    }
    if (!lists.yearInTable) {
      text += "\tPopulation Year Variable\n";
    }
    text +=
        "\nWhen producing MP-SIR compatible rates, it is\nrecommended that the population Age variable\nand Year "
        "variable be included in the table.\nWould you like to run anyway?";
    if (!Ask(kTableTab, text)) {
      return false;
    }
  }
  // The list holds exactly one entry here, so entry 0 is the non-population variable. If the
  // session cannot find it by name, the remaining rules are passed over.
  TSessionVar* variable = Session.GetVariable(lists.nonPopulation.GetVariableName(0).GetCString());
  if (variable == nullptr) {
    return true;
  }
  const std::string head = std::string("\n\n") + variable->GetName() + "\n\n";
  const bool merged = variable->GetOrigin() == TSessionVar::kMerged;
  if (variable->GetNumFormats() < 2) {
    return Refuse(kTableTab, "ALERT:\n\nThe following non-population variable:" + head +
                                 "has only one grouping.  At least two groupings\nare required for use in MP-SIR "
                                 "analyses.\n");
  }
  if (merged && variable->GetAddOther()) {
    return Refuse(kTableTab, "ALERT:\n\nThe following non-population variable:" + head +
                                 "is a merged variable and has the \"Other\" grouping,\ntherefore it cannot be used "
                                 "in MP-SIR analyses.\n");
  }
  if (merged && lists.mergedHasPopulation) {
    return Refuse(kTableTab, "ALERT:\n\nThe following merged (non-population) variable:" + head +
                                 "contains a population variable,\ntherefore it cannot be used in MP-SIR analyses.\n");
  }
  // Comes last, so a variable that breaks one of the rules above is never prepared.
  return PrepareMPSIRVariable(*variable);
}

// Step 15g: the non-population variable made fit for referent use; false (after the message) when it grows past
// 2000 groupings. A user's regrouping whose base the session does not hold takes its base's labels and conversion
// from the database.
bool TRateDialog::PrepareMPSIRVariable(TSessionVar& variable) {
  // Stays empty unless the variable is a user's regrouping, the session lacks its base and the
  // database has the base's format. When it is empty, a null pointer is passed on below.
  std::optional<TSessionVar> base;
  if (variable.GetOrigin() == TSessionVar::kUser && Session.GetVariable(variable.GetBaseName()) == nullptr) {
    if (const std::shared_ptr<QmFormat> format = Database->GetFormat(variable.GetBaseName())) {
      base.emplace(variable.GetBaseName());
      if (const QmField* field = Database->GetFieldByName(variable.GetBaseName(), false, false)) {
        base->SetConversion(field->GetUserDefined().GetCString());
      }
      for (int32_t i = 0; i < format->GetNumLines(); ++i) {
        const QmFormatLine& line = format->GetLine(i);
        base->AddFormat(line.GetLabel(), line.GetValue(), line.GetLabel());
      }
    }
  }
  // A copy of the name, so that the message below does not depend on what the preparation does to
  // the variable.
  const std::string name = variable.GetName();
  // The leading colons choose the engine's function; without them the name would mean this method.
  // It gives the number of groupings: 2000 is accepted and 2001 is refused.
  if (::PrepareMPSIRVariable(Session, name.c_str(), base ? &*base : nullptr) > kMaxMpSirFormats) {
    return Refuse(-1, "ALERT:\n\nThe following (non-population) variable:\n\n" + name +
                          "\n\nwill contain over 2000 formats when ungrouped values are added.\nThe resulting matrix "
                          "will be too large to use for MP-SIR analyses.\n\nUse a merged variable to create desired "
                          "groupings.\n");
  }
  return true;
}

bool TRateDialog::RunRateChecks() {
  const bool mpsir = Session.GetParameter(rate_parameters::kMpSirReferentRates) != 0;
  // The checks run from left to right and stop at the first that fails. Changes accepted on the
  // way, such as a dropped "other" grouping, stay in the dialog's session even when a later check
  // refuses. CheckMergedVariables must run before CheckHiding, which counts that grouping.
  if (!CheckMatrixSize() || !CheckMergedVariables() || !CheckHiding(mpsir) || !VerifyAgeVariables()) {
    return false;
  }
  {
    // The lists live in their own block and are gone before the last two questions. They are
    // collected after the checks above, so they reflect any changes those made.
    TRateLists lists;
    CollectRateVariables(lists, mpsir);
    if (!CheckPopulationVariables(lists, mpsir) || (mpsir && !CheckMPSIRRules(lists))) {
      return false;
    }
  }
  // First-match selection gets a warning and not a refusal; the MP-SIR rates mode adds a second
  // paragraph to it. A false result from the box ends the run.
  if (Session.GetParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch) {
    std::string text =
        "When First Matching Record Selection is used, the population will\n\nnot be adjusted to account for people "
        "who are no longer at risk.\n\nOnce a record is included for a person, that person is no longer at risk.\n";
    if (mpsir) {
      text +=
          "\nThe resulting rates cannot be used for MP-SIR Multiple Event analyses\n\nand may not be appropriate for "
          "any other MP-SIR analyses.";
    }
    if (!ShowRepeatWarning(this, "FirstRecordSelection", kCaption, text.c_str(), nullptr, true)) {
      return false;
    }
  }
  // Asked last, when nothing else stands in the way of the run; its answer is the result of all
  // the checks.
  return ConfirmUploadLocalFiles("Standard Populations", kStandardPopulationFiles);
}
