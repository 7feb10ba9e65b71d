// The rate pre-run checks: matrix size limits, the age variables of age adjustment, merged variables that the
// populations cannot follow, hidden statistics, variables with one grouping or without populations, rate ratios, the
// rules of rates made for MP-SIR referent use, the first-matching-record notice and the upload of local standard
// populations.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/prerun/frequency_rate_checks.h"
#include "engine/prerun/local_files_notice.h"
#include "engine/prerun/matrix_size_check.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/prerun/rate_groupings.h"
#include "engine/prerun/rate_pre_run_lists.h"
#include "engine/prerun/statistic_offer.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"

namespace {

using TForm = TPreRunBox::TForm;
using rate_pre_run::TPlacedList;
using rate_pre_run::TRateLists;
constexpr auto& kKeys = session_text::kVariableKeys;

// The fields of a session variable: for a merged one those its groupings' statements use; else its base name.
std::vector<std::string> VariableFields(TObDatabase& database, const TSessionVar& variable) {
  std::vector<std::string> names;
  QmVector<QmString> fields;
  for (const QmString& field : GetVariableFields(fields, database, variable)) {
    names.emplace_back(field.GetCString());
  }
  return names;
}

// A field's name as the checks use it: the name it is mapped to, else its own.
std::string CheckedName(TObDatabase& database, const std::string& name) {
  const QmField* field = database.GetFieldByName(name.c_str(), false, false);
  // The later questions about age, population and problem fields are put for the mapped name, so a
  // mapped field is judged as the field it stands for.
  if (field != nullptr && field->GetIsMapped()) {
    return field->GetMappedFieldName().GetCString();
  }
  // A name the database does not know is kept unchanged, so the caller always has a name to ask
  // about and to report.
  return field != nullptr ? field->GetName().GetCString() : name;
}

// The report of a list with its places.
TPreRunBox Report(TPlacedList& placed, const char* heading, const std::string& trailer, int16_t kind,
                  TRefusedSetting setting = TRefusedSetting::kNone) {
  return pre_run::ReportBox(placed.list, heading, trailer, kind, false, setting, placed.places);
}

TPreRunBox Alert(TRefusedSetting setting, std::string text, std::vector<TSessionPlace> places) {
  return pre_run::Box(TForm::kAlert, setting, std::move(text), std::move(places));
}

// One age field on the table for age adjustment, and merged variables whose groupings the populations
// can follow (the "other" grouping dropped on Yes).
bool CheckMergedVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  const bool ageAdjusted = IsAgeAdjusted(session.GetStatistic());
  if (ageAdjusted) {
    // Fields are counted, not variables, and the count runs across the whole table: one merged
    // variable using two age fields is refused just as two variables with one each.
    int ageFields = 0;
    std::vector<TSessionPlace> ageVariables;
    for (const auto& variable : session.GetVariables()) {
      if (!variable->IsOnTableAxis()) {
        continue;
      }
      for (const std::string& field : VariableFields(database, *variable)) {
        if (!database.IsAgeVar(field.c_str(), nullptr)) {
          continue;
        }
        const TSessionPlace place = pre_run::VariablePlace(session, *variable, kKeys.dimension);
        // The fields of one variable are read in a row, so comparing with the last place is enough
        // to list a variable once.
        if (ageVariables.empty() || ageVariables.back() != place) {
          ageVariables.push_back(place);
        }
        // The second age field ends the search, so the box names two places at most.
        if (++ageFields == 2) {
          return pre_run::Refused(
              answers, Alert(TRefusedSetting::kTable,
                             "ALERT:\n\nInvalid combination of age variables.  You can not have more\nthan one age "
                             "variable when producing age-adjusted rates/trends.",
                             ageVariables));
        }
      }
    }
  }
  for (const auto& variable : session.GetVariables()) {
    if (!variable->IsOnTableAxis() || variable->GetOrigin() != TSessionVar::kMerged) {
      continue;
    }
    bool mixedNegation = false;
    bool otherGroup = false;
    // A true answer means the populations cannot follow the variable. The age adjustment is passed
    // along, as the answer may differ when standard populations are needed too.
    if (!database.CheckMergedVarNegation(*variable, mixedNegation, otherGroup, ageAdjusted)) {
      continue;
    }
    const std::string head = std::string("ALERT:\n\nThe following merged variable:\n\n") + variable->GetName() + "\n\n";
    // Mixed negation is tested first because dropping the "other" grouping would not mend it, so
    // there is nothing to offer.
    if (mixedNegation) {
      return pre_run::Refused(
          answers, Alert(TRefusedSetting::kTable,
                         head + "uses the \"NOT\" operator in a grouping that has fields\nof different types (e.g. "
                                "population and non-population fields).\nTherefore it can not be used when producing "
                                "the requested rates/trends.\n",
                         {pre_run::VariablePlace(session, *variable, kKeys.origin)}));
    }
    const TPreRunBox question = pre_run::Box(
        TForm::kQuestion, TRefusedSetting::kTable,
        head +
            "can not be used with the \"Include Other Grouping\"\noption when producing the requested "
            "rates/trends.\nOrbalux can not determine populations or\nstandard populations for the \"other\" "
            "grouping.\nWould you like to run without the \"other\" grouping?",
        {pre_run::VariablePlace(session, *variable, "AddOther")});
    if (!answers.Ask(question)) {
      return false;
    }
    // The change is made in the session at once, so the checks that follow see the variable
    // without its "other" grouping. The loop then goes on, and a second such variable brings its
    // own question.
    variable->SetAddOther(false);
  }
  return true;
}

// The database's minimum of cases, the minimum population, and variables of one grouping (not asked
// about in the MP-SIR rates mode).
bool CheckHiding(TSession& session, TObDatabase& database, bool mpsir, TPreRunAnswers& answers) {
  const int32_t required = DatabaseRateMinCases(database);
  // The refusal applies below the database's minimum only; a session value equal to it passes.
  if (static_cast<int32_t>(session.GetParameter(rate_parameters::kMinCasesForRate)) < required) {
    return pre_run::Refused(answers, pre_run::MinimumCasesRefusal(session, database, required));
  }
  // The minimum population counts only when its option is on. A zero would then leave the option
  // with no limit to flag by, so both parameters are named in the refusal.
  if (session.GetParameter(rate_parameters::kUseMinPopulation) != 0 &&
      session.GetParameter(rate_parameters::kMinPopulation) == 0) {
    return pre_run::Refused(answers, Alert(TRefusedSetting::kOutput,
                                           "ALERT:\n\nA value greater than zero is required on the output tab\nto "
                                           "flag statistics for minimum population count.",
                                           {pre_run::ParameterPlace(session, rate_parameters::kUseMinPopulation),
                                            pre_run::ParameterPlace(session, rate_parameters::kMinPopulation)}));
  }
  // In the MP-SIR mode the question is passed over, as CheckNonPopulationVariable later refuses a
  // non-population variable with fewer than two groupings outright. Elsewhere a No ends the
  // checks.
  const std::optional<TPreRunBox> single = pre_run::SingleGroupingsQuestion(session);
  return !single || mpsir || answers.Ask(*single);
}

// A user-defined age-adjusting variable refuses a merged variable on the age field and a table variable of
// its base that splits one of its groupings.
bool VerifyAgeVariables(const TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  if (!IsAgeAdjusted(session.GetStatistic())) {
    return true;
  }
  const TSessionVar* ageVariable = session.GetVariableOfType(TSessionVar::kOriginalAge);
  // Only a user-defined age variable can bring groupings that clash with the table; without one
  // there is nothing to compare.
  if (ageVariable == nullptr || !ageVariable->IsUserDefined()) {
    return true;
  }
  for (const auto& variable : session.GetVariables()) {
    std::string message;
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      for (const std::string& field : VariableFields(database, *variable)) {
        // One age field among those of the merged variable is enough, so the search stops at the
        // first.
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
        // A grouping of one value cannot be split, so only texts with a range or a list are
        // compared. An age-adjusting "0-4" against a table grouping "3-7" shares 3 and 4 of its
        // five values and is refused; a table grouping "0-9" holds all five and passes.
        if (values.find_first_of("-,") != std::string::npos && IsPartiallyContained(values.c_str(), *variable)) {
          message = std::string(
                        "ALERT:\n\nInvalid combination of age variables.  A grouping\ndefined in the table "
                        "variable:\n\n") +
                    variable->GetName() + "\n\ncontains partial grouping(s) defined in the\nage-adjusting variable.";
          break;
        }
      }
    }
    // The message doubles as the verdict: still empty means this variable passed. The first
    // variable with a message ends the check, so one box is shown even when several variables
    // clash.
    if (!message.empty()) {
      TPreRunBox box = Alert(TRefusedSetting::kTable, message,
                             {pre_run::VariablePlace(session, *variable, kKeys.dimension),
                              pre_run::VariablePlace(session, *ageVariable, kKeys.type)});
      box.settingAfterBox = true;
      return pre_run::Refused(answers, box);
    }
  }
  return true;
}

// The variable lists the later checks report, nothing shown yet.
void CollectRateVariables(const TSession& session, TObDatabase& database, bool mpsir, TRateLists& lists) {
  const std::string sexField = database.GetSectionValue("SexVar").GetCString();
  const std::string yearField = database.GetDatabaseKey("Yearvar", false).GetCString();
  // Reads one subset's statement line by line. With all set, its fields are tested for the problem
  // and warning lists too, otherwise for the referent list only. The referent list is filled in
  // every mode here, which has no effect outside the MP-SIR mode because only CheckMpSirRules
  // reads it.
  const auto statementFields = [&](int32_t subsetType, bool all) {
    const TSubset* subset = session.GetSubset(subsetType, 0);
    if (subset == nullptr) {
      return;
    }
    QmSearchStatement statement(subset->GetStatement());
    for (int32_t line = 0; line < statement.GetNumLines(); ++line) {
      const char* fieldName = statement.GetLine(line).GetFieldName();
      const std::string name = CheckedName(database, fieldName);
      // The place is sought by the field name as the statement writes it, while the lists carry
      // the checked name, which differs for a mapped field.
      const TSessionPlace place = pre_run::SubsetLinePlace(session, *subset, fieldName);
      if (all && database.IsRateProblemVar(name.c_str())) {
        lists.problem.Add(name.c_str(), nullptr, "Selection tab", place);
      }
      if (all && database.IsRateWarningVar(name.c_str(), nullptr)) {
        lists.warning.Add(name.c_str(), nullptr, "Selection tab", place);
      }
      if (database.IsRefRateProblemVar(name.c_str())) {
        lists.referent.Add(name.c_str(), nullptr, "Selection tab", place);
      }
    }
  };
  // The secondary subset can bring problem and warning fields; the primary one is looked at only
  // for fields that can change for a person.
  statementFields(TSubset::kSecondary, true);
  statementFields(TSubset::kPrimary, false);
  for (const auto& variable : session.GetVariables()) {
    if (!variable->IsOnTableAxis()) {
      continue;
    }
    const char* variableName = variable->GetName();
    const bool merged = variable->GetOrigin() == TSessionVar::kMerged;
    const TSessionPlace place = pre_run::VariablePlace(session, *variable, kKeys.dimension);
    bool hasPopulationField = false;
    // A merged variable can bring several fields, and each is judged on its own. The same variable
    // can therefore reach a list once per field, and one field can be in both the warning and the
    // problem list.
    for (const std::string& field : VariableFields(database, *variable)) {
      const std::string name = CheckedName(database, field);
      const auto add = [&](TPlacedList& list) { list.Add(variableName, name.c_str(), "Table tab", place); };
      if (mpsir && database.IsRefRateProblemVar(name.c_str())) {
        add(lists.referent);
      }
      if (database.IsRateWarningVar(name.c_str(), nullptr)) {
        add(lists.warning);
      }
      if (database.IsRateProblemVar(name.c_str())) {
        add(lists.problem);
      } else if (merged && (sexField.empty() || name != sexField) &&
                 (database.IsAgeVar(name.c_str(), nullptr) || database.IsPopVar(name.c_str(), nullptr))) {
        // Reached only for a merged variable's age or population field that is not a problem
        // field. The database's sex field is left out, so merging on sex does not count as holding
        // a population variable; if the database names no sex field, nothing is left out.
        hasPopulationField = true;
      }
    }
    // The lists below serve the MP-SIR rules alone, so other runs are done with the variable here.
    if (!mpsir) {
      continue;
    }
    const char* base = variable->GetBaseName();
    const bool ageBase = database.IsAgeVar(base, nullptr);
    // A merged variable counts as non-population whatever its fields are; mergedHasPopulation
    // keeps the note that it uses a population field. Any other variable is judged by its base
    // name.
    if (merged || (!ageBase && !database.IsPopVar(base, nullptr))) {
      lists.nonPopulation.Add(variableName, nullptr, nullptr, place);
      lists.mergedHasPopulation = lists.mergedHasPopulation || (merged && hasPopulationField);
      continue;
    }
    // An overlapping age or year variable is not noted as being in the table. That changes nothing
    // for the user, since CheckMpSirRules refuses the overlap before it asks about a missing age
    // or year.
    if (variable->HasOverlappingGroups()) {
      lists.overlap.Add(variableName, nullptr, nullptr, pre_run::VariablePlace(session, *variable, "Value1"));
    } else if (ageBase) {
      lists.ageInTable = true;
    } else if (!yearField.empty() && yearField == base) {
      lists.yearInTable = true;
    }
    const TSessionPlace basePlace = pre_run::VariablePlace(session, *variable, kKeys.baseName);
    // An index of zero or more means the base is already listed; a negative one means this is its
    // first use.
    const int16_t repeat = lists.base.list.FindVariable(variableName, base);
    if (repeat >= 0) {
      // The earlier entry is marked instead of adding a second one, and CheckMpSirRules refuses as
      // soon as one entry is marked.
      lists.base.list.SetRejected(repeat, true);
      const TSessionVar* first = session.GetVariable(lists.base.list.GetVariableName(repeat));
      // Both the first user of the base and this variable are pointed at. With a third variable on
      // the same base, the first one's place is found already listed and only the new one is
      // added. If the first cannot be looked up, this variable's place stands in and is still
      // listed once.
      for (const TSessionPlace& repeated :
           {first != nullptr ? pre_run::VariablePlace(session, *first, kKeys.baseName) : basePlace, basePlace}) {
        if (std::find(lists.base.places.begin(), lists.base.places.end(), repeated) == lists.base.places.end()) {
          lists.base.places.push_back(repeated);
        }
      }
    } else {
      // No place is stored at the first use, so the base places hold only variables whose base is
      // repeated.
      lists.base.list.AddVariableInfo(variableName, base, nullptr, nullptr, nullptr, false);
    }
  }
}

// Problem variables (refused, or asked about and the rates blanked on Yes) and warning variables.
bool CheckPopulationVariables(TSession& session, bool mpsir, TRateLists& lists, TPreRunAnswers& answers) {
  const int32_t statistic = session.GetStatistic();
  if (lists.problem.list.GetNumVariables() > 0) {
    const std::string trailer = "<b> not <a>population <v> and can not be used when calculating rates.";
    // Trends and MP-SIR rates are refused, while other statistics may go on as counts only.
    if (mpsir || statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends) {
      TPreRunBox box = Report(lists.problem, "<F> <v>:", trailer, pre_run::kOkReport);
      // The last place names what rules the variables out: the mode when it is on, else the chosen
      // statistic.
      box.places.push_back(mpsir ? rate_pre_run::ModePlace(session)
                                 : pre_run::ParameterPlace(session, session_parameters::kStatistic));
      return pre_run::Refused(answers, box);
    }
    if (!answers.Ask(
            Report(lists.problem, "<F> <v>:",
                   trailer + "\nThe resulting matrix will contain counts only." + "\n\nWould you like to run anyway?",
                   pre_run::kQuestionReport))) {
      return false;
    }
    // A Yes is recorded in the session, which is how the run learns to leave rates and populations
    // blank.
    session.SetParameter(rate_parameters::kBlankRatesAndPops, 1);
  }
  // Cleared before the warnings are looked at, so a 1 from an earlier check does not remain when
  // there is nothing to warn of now.
  session.SetParameter(session_parameters::kRunWithPopWarning, 0);
  // With problem variables present the user has by now agreed to a matrix of counts only, so a
  // warning about misleading rates would be pointless.
  if (lists.warning.list.GetNumVariables() > 0 && lists.problem.list.GetNumVariables() == 0) {
    if (!answers.Ask(Report(lists.warning, "<F> <v>:",
                            "<b> not <a>population <v> and may cause misleading rates.\n\nWould you like to run "
                            "anyway?",
                            pre_run::kQuestionReport))) {
      return false;
    }
    session.SetParameter(session_parameters::kRunWithPopWarning, 1);
  }
  return true;
}

// Rate ratios compare the later groupings of the last row variable with its first.
bool CheckRateRatios(TSession& session, TPreRunAnswers& answers) {
  if (session.GetParameter(rate_parameters::kIncludeRateRatios) == 0) {
    return true;
  }
  const TSessionPlace ratios = pre_run::ParameterPlace(session, rate_parameters::kIncludeRateRatios);
  const int32_t rows = session.GetNumVariablesInDimension(TSessionVar::kRow);
  if (rows == 0) {
    TPreRunBox question = pre_run::Box(TForm::kQuestion, TRefusedSetting::kNone,
                                       "ALERT:\n\nYou have requested:\n\n\"Include Rate Ratios on the Last Row "
                                       "Variable Groupings\".\n\nThere are no row variables.  Would you like to run "
                                       "anyway\n(without producing rate ratios)?",
                                       {ratios});
    // Names the same change that a Yes makes below: the rate ratios are switched off and the run
    // goes on without them.
    question.mend = TPreRunMend::kRateRatiosOff;
    if (!answers.Ask(question)) {
      return false;
    }
    session.SetParameter(rate_parameters::kIncludeRateRatios, 0);
    return true;
  }
  // Positions count from 0, so with three row variables the last is at position 2.
  const TSessionVar* last = session.GetVariableAt(TSessionVar::kRow, static_cast<int16_t>(rows - 1));
  if (last == nullptr) {
    return true;
  }
  // The method for the intervals decides between a question and a refusal. A merged variable is
  // always asked about. Overlapping groupings are asked about unless the normal method is used and
  // some values lie outside the first. Groupings without overlap are refused by the normal method
  // and pass silently otherwise.
  const bool normal = session.GetParameter(rate_parameters::kNormalRatioIntervals) != 0;
  std::string text;
  int32_t overlapKind = 0;
  bool refused = false;
  bool allContained = true;
  std::vector<TSessionPlace> places = {ratios};
  if (last->GetOrigin() == TSessionVar::kMerged) {
    text = std::string("ALERT:\n\nThe last row variable:\n\n") + last->GetName() +
           "\n\nis a merged variable.  Orbalux can not determine\nif merged variables contain overlapping "
           "groupings.\n\n";
    // The groupings of a merged variable cannot be compared by value, so it has its own kind and
    // FirstGroupingOverlaps is not called for it.
    overlapKind = 1;
    places.push_back(pre_run::VariablePlace(session, *last, kKeys.origin));
  } else if (FirstGroupingOverlaps(*last, allContained)) {
    text = std::string("ALERT:\n\nThe first grouping of the last row variable:\n\n") + last->GetName() +
           "\n\noverlaps with one or more of it's subsequent groupings.\nAll subsequent groupings are" +
           (allContained ? "" : " not") + " fully contained in the first grouping.\n\n";
    overlapKind = 2;
    // With a first grouping of 0-9, a later 5-14 overlaps but has 10-14 outside: the normal method
    // refuses it, any other asks. A later 2-4 lies inside and is asked about under either.
    refused = !allContained && normal;
    places.push_back(pre_run::VariablePlace(session, *last, "Value1"));
  } else if (normal) {
    text = std::string("ALERT:\n\nThe first grouping of the last row variable:\n\n") + last->GetName() +
           "\n\ndoes not contain all of it's subsequent groupings.\n\n";
    refused = true;
    places.push_back(pre_run::VariablePlace(session, *last, "Value1"));
  }
  // No text means that the groupings do not overlap and the normal method is not in use, so there
  // is nothing to ask.
  if (text.empty()) {
    return true;
  }
  if (refused) {
    // The interval method is named too, because every refusal here depends on it: without the
    // normal method the same table would be asked about or pass.
    places.push_back(pre_run::ParameterPlace(session, rate_parameters::kNormalRatioIntervals));
    return pre_run::Refused(answers,
                            Alert(TRefusedSetting::kNone,
                                  text + "When the \"Include Rate Ratios\" option is used along with the\n"
                                         "\"Normal Method\", all subsequent groupings must be contained in the "
                                         "first.\n",
                                  places));
  }
  if (!answers.Ask(pre_run::Box(TForm::kQuestion, TRefusedSetting::kNone,
                                text +
                                    "Each subsequent grouping is compared to the first grouping\nwhen the \"Include "
                                    "Rate Ratios\" option is used.  The\nalgorithms for the confidence intervals and "
                                    "the significance\ntesting assume non-overlapping groups.  Please use caution\n"
                                    "when interpreting these results.\n\nWould you like to continue?",
                                places))) {
    return false;
  }
  // The kind is recorded only after a Yes: 1 for a merged variable, 2 for groupings that overlap.
  session.SetParameter(rate_parameters::kRateRatioOverlap, overlapKind);
  return true;
}

// First matching record selection does not take persons out of the populations at risk.
bool WarnOfFirstMatchingRecord(const TSession& session, bool mpsir, TPreRunAnswers& answers) {
  if (session.GetParameter(session_parameters::kSelectionType) != selection_type::kFirstMatch) {
    return true;
  }
  std::string text =
      "When First Matching Record Selection is used, the population will\n\nnot be adjusted to account for people "
      "who are no longer at risk.\n\nOnce a record is included for a person, that person is no longer at risk.\n";
  // The MP-SIR mode adds its own consequence to the same warning rather than showing a second box.
  if (mpsir) {
    text +=
        "\nThe resulting rates cannot be used for MP-SIR Multiple Event analyses\n\nand may not be appropriate for "
        "any other MP-SIR analyses.";
  }
  TPreRunBox box = pre_run::Box(TForm::kRepeatWarning, TRefusedSetting::kNone, text,
                                {pre_run::ParameterPlace(session, session_parameters::kSelectionType)});
  // The name identifies this warning among the repeating ones, and with cancelling allowed its
  // answer can still stop the run.
  box.warningName = "FirstRecordSelection";
  box.cancel = true;
  return answers.Ask(box);
}

}  // namespace

namespace rate_pre_run {

// Each call is passed on to the list, but a place is kept once. A merged variable with two problem
// fields is thus reported with both fields and one place to go to.
void TPlacedList::Add(const char* name, const char* alternative, const char* usage, const TSessionPlace& place) {
  list.AddVariableInfo(name, alternative, usage, nullptr, nullptr, false);
  if (std::find(places.begin(), places.end(), place) == places.end()) {
    places.push_back(place);
  }
}

TSessionPlace ModePlace(const TSession& session) {
  return pre_run::ParameterPlace(session, rate_parameters::kMpSirReferentRates);
}

}  // namespace rate_pre_run

// Puts the checks in a fixed order and stops at the first that fails, so a true answer means that
// all passed. The session is changed on the way: dropped "other" groupings, blanked rates,
// switched-off rate ratios and the prepared non-population variable. A check placed earlier or
// later would therefore judge a different session.
bool CheckRateBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  const bool mpsir = session.GetParameter(rate_parameters::kMpSirReferentRates) != 0;
  if (!CheckMatrixSize(session, answers) || !CheckMergedVariables(session, database, answers) ||
      !CheckHiding(session, database, mpsir, answers) || !VerifyAgeVariables(session, database, answers)) {
    return false;
  }
  {
    // The lists are gathered once, after the checks that may change the merged variables, and are
    // shared by the two steps that report from them.
    TRateLists lists;
    CollectRateVariables(session, database, mpsir, lists);
    // The MP-SIR rules come last of the three: CheckPopulationVariables has by then refused
    // problem variables in that mode, and the preparation at the end of the rules should not run
    // for a session that rate ratios would still stop.
    if (!CheckPopulationVariables(session, mpsir, lists, answers) || !CheckRateRatios(session, answers) ||
        (mpsir && !rate_pre_run::CheckMpSirRules(session, database, lists, answers))) {
      return false;
    }
  }
  // The standard populations of the file kind 8 (TObDatabase::kStdPopElsewhere).
  return WarnOfFirstMatchingRecord(session, mpsir, answers) &&
         ConfirmUploadLocalFiles(database, "Standard Populations", TObDatabase::kStdPopElsewhere, answers);
}
