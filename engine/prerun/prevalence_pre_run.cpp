// The limited-duration prevalence checks before a run: output chosen, matrix size limits, the variables of the
// selection and the table against the populations and the survival cohorts, the cohorts themselves, the display-time
// cut points, the confidence level and minimum values, the multiple-primary notes, the prevalence date and the
// notice that local expected rates go to the server.
#include "engine/prerun/prevalence_pre_run.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/prefs/program_texts.h"
#include "engine/prerun/local_files_notice.h"
#include "engine/prerun/matrix_size_check.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/prevalence/prev_session_rules.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/values/cell_count.h"
#include "engine/values/value_range.h"
#include "library/core/qm_year_code.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"

namespace {

using TForm = TPreRunBox::TForm;
using pre_run::ParameterPlace;
using pre_run::SpecialStringPlace;
using pre_run::VariablePlace;

// Runs the checks of a prevalence session one after another and ends at the first stage that
// answers false. The variable stage gathers its findings from the selection and from the variables
// in one TPrevLists and reports them only afterwards, in a fixed order, so that several variables
// share one box. Every box goes out through the answers object: a refusal ends the run, a question
// ends it on No, and the multiple-primary notes never do. Besides the boxes, the stage leaves two
// flags in the session that tell whether a doubtful run was accepted.
constexpr const char* kCohortHelp = "Considerations_for_Survival_Cohort_Definitions";
constexpr double kMaxCohorts = 100000;
constexpr int32_t kJuly = 7;

// The fields a variable stands for: a merged variable's statements' fields, any other its base name.
std::vector<std::string> StandsFor(const TSessionVar& variable) {
  // The fields text of a merged variable is asked for with "~" between the fields, the same
  // character the split below uses; the two must stay alike.
  const QmString text = variable.GetOrigin() == TSessionVar::kMerged ? GetVariableFieldsText(variable, "~")
                                                                     : QmString(variable.GetBaseName());
  std::vector<std::string> pieces;
  for (const QmString& piece : SplitText(text, '~')) {
    // Empty pieces are dropped, so a variable without any name yields an empty list: as a cohort
    // it then matches no field, and as a table variable IsVariableInCohorts finds nothing missing.
    if (!piece.IsEmpty()) {
      pieces.emplace_back(piece.GetCString());
    }
  }
  return pieces;
}

// The "other" grouping counts as one more: three groupings plus "other" make 4. A result of
// exactly 1 puts the variable on the single list, and for cohort variables the results are
// multiplied into the number of cohorts.
int32_t GroupingCount(const TSessionVar& variable) {
  return variable.GetNumFormats() + (variable.GetAddOther() ? 1 : 0);
}

// Where the session holds the fields a variable stands for: a merged variable's groupings, any other's base field.
TSessionPlace FieldsPlace(const TSession& session, const TSessionVar& variable) {
  return VariablePlace(session, variable, variable.GetOrigin() == TSessionVar::kMerged ? "Origin" : "BaseName");
}

// Where the session holds a variable's groupings: its first one, or its "other" grouping when it has none else.
TSessionPlace GroupingsPlace(const TSession& session, const TSessionVar& variable) {
  return VariablePlace(session, variable, variable.GetNumFormats() == 0 ? "AddOther" : "Value1");
}

// A special string up to its first "~".
std::string FirstName(const TSession& session, int32_t index) {
  const std::string text = session.GetSpecialString(index);
  // Without a "~", find returns npos and substr keeps the whole text. An empty special string
  // stays empty, which ReportCohorts uses to leave unset rate variables out of its text.
  return text.substr(0, text.find('~'));
}

// The box offers Cancel, so an answer of false from Ask is possible, and the callers pass it on to
// end the run.
TPreRunBox WarningBox(std::string text, const char* helpTopic, std::vector<TSessionPlace> places) {
  TPreRunBox box = pre_run::Box(TForm::kWarning, TRefusedSetting::kNone, std::move(text), std::move(places));
  box.helpTopic = helpTopic;
  box.cancel = true;
  return box;
}

// A list of variables of a report and where the session holds each.
struct TListed {
  TVarCounter list;
  // Runs in step with the list: each name added gets one place. Add does both, but the uncovered
  // list is filled by IsVariableInCohorts, so ExamineVariable has to push that place itself.
  std::vector<TSessionPlace> places;

  void Add(const char* name, const char* alternative, const char* usage, TSessionPlace place) {
    list.AddVariableInfo(name, alternative, usage, nullptr, nullptr, false);
    places.push_back(std::move(place));
  }
  bool IsEmpty() const { return list.GetNumVariables() == 0; }
  // The box of the list's report, with the heading and trailer given.
  TPreRunBox Report(const char* heading, const std::string& trailer, int16_t kind, bool displayForm,
                    TRefusedSetting setting) {
    return pre_run::ReportBox(list, heading, trailer, kind, displayForm, setting, places);
  }
};

// The variable lists of the variable rules.
struct TPrevLists {
  // The AgeVar entry of the database's section. When it is empty no field is put on the age list,
  // and an age field is judged like any other by the problem and warning rules.
  std::string ageName;
  TListed age;
  TListed problem;
  TListed warning;
  TListed single;
  TListed overlapping;
  TListed merged;
  TListed uncovered;
  // The product of the cohort variables' grouping counts, so it starts at 1: variables with 5, 10
  // and 20 groupings make 1000 cohorts. As a double it can grow far past the limit without integer
  // overflow.
  double cohorts = 1;
  std::vector<TSessionPlace> cohortPlaces;
  // The tab for the single-grouping question. Each variable put on the single list overwrites it,
  // so the last one examined decides.
  TRefusedSetting singleSetting = TRefusedSetting::kTable;
  // Set when a calculated age variable is uncovered. ReportCohorts only asks whether it is empty,
  // to decide if the advice on age belongs in the warning.
  std::string uncoveredAge;

  // Puts a field a table variable refers to on the age, problem or warning list by what it is for the populations.
  void Classify(TObDatabase& database, const char* field, const char* variable, const TSessionPlace& place) {
    // The first match wins, so a field goes on one list at most: the age field is never tested as
    // a problem or warning variable, and a problem field is not listed again as a warning. A field
    // that fits none of the three leaves no trace.
    if (!ageName.empty() && ageName == field) {
      age.Add(variable, field, "Table tab", place);
    } else if (database.IsRateProblemVar(field)) {
      problem.Add(variable, field, "Table tab", place);
    } else if (database.IsRateWarningVar(field, nullptr)) {
      warning.Add(variable, field, "Table tab", place);
    }
  }
};

bool CheckOutputAndMethod(const TSession& session, TPreRunAnswers& answers) {
  // The rules in prev_rules give back a refusal or nothing. The output rule comes first, so the
  // rate table and survival method are looked at only once it has passed.
  if (const TSessionCheck refusal = prev_rules::Output(session)) {
    return pre_run::Refused(
        answers,
        pre_run::RefusalBox(*refusal, {ParameterPlace(session, prevalence_parameters::kStandardPrevalenceTable),
                                       ParameterPlace(session, prevalence_parameters::kSurvivalSummary),
                                       ParameterPlace(session, prevalence_parameters::kDetailedSurvival)}));
  }
  if (const TSessionCheck refusal = prev_rules::ProfileRates(session)) {
    return pre_run::Refused(
        answers, pre_run::RefusalBox(*refusal, {ParameterPlace(session, prevalence_parameters::kRateTableId),
                                                ParameterPlace(session, prevalence_parameters::kSurvivalMethod)}));
  }
  return true;
}

// The size limits of the table, its survival tables' cells and pages counted in; the box names the variables of the
// axes whose size it refuses and the survival tables that add to it.
bool CheckPrevalenceMatrixSize(const TSession& session, TPreRunAnswers& answers) {
  const bool summary = session.GetParameter(prevalence_parameters::kSurvivalSummary) != 0;
  const bool detailed = session.GetParameter(prevalence_parameters::kDetailedSurvival) != 0;
  const double cells = ComputeCellCount(session);
  const double rows = session.GetDimensionSize(TSessionVar::kRow);
  const double columns = session.GetDimensionSize(TSessionVar::kColumn);
  double pages = session.GetDimensionSize(TSessionVar::kPage);
  if (summary) {
    // The summary survival table takes one page of its own, whatever its size.
    pages += 1;
  }
  // Without a duration stored (below one month) no detailed pages are counted.
  const double intervals = std::trunc(session.GetParameter(prevalence_parameters::kMaxIntervals));
  if (detailed && intervals >= 1) {
    const double perInterval = session.GetParameter(prevalence_parameters::kSurvivalMethod) != 0 ? 11 : 7;
    // The off-axis size is shared out over what one detailed page holds. With a size of 8400, 60
    // intervals and 7 values for each, that is 8400 / 420 = 20 pages. The division is in doubles,
    // so a part page stays a fraction.
    pages += session.GetDimensionSize(TSessionVar::kNotApplicable) / (intervals * perInterval);
  }
  const char* what = nullptr;
  // Along with the text, the call reports through what which figure broke a limit; the places and
  // the advice below depend on that word.
  std::string refusal = MatrixFiguresRefusal(cells, rows, columns, pages, &what);
  if (refusal.empty()) {
    return true;
  }
  // Must stay after the early return: what starts as null, and building a std::string from a null
  // pointer is undefined. It relies on a refusal having set it.
  const std::string word = what;
  std::vector<TSessionPlace> places = MatrixSizePlaces(session, what, kTableAxes);
  // The survival tables add their cells, and their pages.
  if (word == "cells" || word == "pages") {
    for (const int32_t index : {prevalence_parameters::kSurvivalSummary, prevalence_parameters::kDetailedSurvival}) {
      if (session.GetParameter(index) != 0) {
        places.push_back(ParameterPlace(session, index));
      }
    }
  }
  // Both kinds of survival table are behind the advice for cells. For pages only the detailed
  // tables are, since turning off the summary would save a single page.
  if ((word == "cells" && (summary || detailed)) || (word == "pages" && detailed)) {
    refusal += std::string("\n\nYou may want to consider turning off the display\nof ") +
               (word == "cells" ? "survival tables." : "the detailed survival tables.");
  }
  return pre_run::Refused(answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kTable, refusal, std::move(places)));
}

// Lists the fields named in the session's first secondary subset; a session without that subset
// adds nothing. The statistic is not looked at here, so the lists can hold selection fields even
// for a run of counts, and ReportVariables has to test the statistic itself.
void CollectSelectionFields(const TSession& session, TObDatabase& database, TPrevLists& lists) {
  const TSubset* subset = session.GetSubset(TSubset::kSecondary, 0);
  if (subset == nullptr) {
    return;
  }
  QmSearchStatement statement(subset->GetDisplay());
  for (int32_t line = 0; line < statement.GetNumLines(); ++line) {
    const char* fieldName = statement.GetLine(line).GetFieldName();
    const QmField* field = database.GetFieldByName(fieldName, false, false);
    // A field the database does not know keeps the name written in the statement and is judged by
    // it.
    const std::string own = field != nullptr ? field->GetName().GetCString() : fieldName;
    // A mapped field is judged by the field it maps to but listed under its own name, because that
    // is the name the user sees in the selection. If field X maps to the age field, X goes on the
    // age list with the age field as its alternative.
    const std::string taken = field != nullptr && field->GetIsMapped() ? field->GetMappedFieldName().GetCString() : own;
    const TSessionPlace place = pre_run::SubsetLinePlace(session, *subset, fieldName);
    // Same order of tests as TPrevLists::Classify, so selection and table fields are sorted alike;
    // a change to one order belongs in the other too.
    if (!lists.ageName.empty() && taken == lists.ageName) {
      lists.age.Add(own.c_str(), taken.c_str(), "Selection tab", place);
    } else if (database.IsRateProblemVar(taken.c_str())) {
      lists.problem.Add(own.c_str(), nullptr, "Selection tab", place);
    } else if (database.IsRateWarningVar(taken.c_str(), nullptr)) {
      lists.warning.Add(own.c_str(), nullptr, "Selection tab", place);
    }
  }
}

// Examines one table or cohort variable; false when it refused.
bool ExamineVariable(const TSession& session, TObDatabase& database, const TSessionVar& variable, TPrevLists& lists,
                     TPreRunAnswers& answers) {
  const bool cohort = variable.GetType() == TSessionVar::kCohort;
  // Variables off the table axes belong to the Cohorts tab. This only picks the tab to select;
  // whether the variable is a cohort is decided by its type.
  const bool onCohortsTab = variable.GetDimension() == TSessionVar::kNotApplicable;
  bool mixedNegation = false;
  bool otherGroup = false;
  bool passes = true;
  // A true answer means the merged variable mixes fields of different types under NOT, which is
  // refused whatever the statistic is.
  if (database.CheckMergedVarNegation(variable, mixedNegation, otherGroup, false)) {
    passes = pre_run::Refused(
        answers,
        pre_run::Box(TForm::kAlert, onCohortsTab ? TRefusedSetting::kCohorts : TRefusedSetting::kTable,
                     std::string("ALERT:\n\nThe following merged variable:\n\n") + variable.GetName() + "\n\n" +
                         "uses the \"NOT\" operator in a grouping that has fields\nof different types (e.g. "
                         "population and non-population fields)." +
                         "\nTherefore it can not be used when producing the requested rates/trends.\n",
                     {VariablePlace(session, variable, "Origin")}));
  }
  // Cohort variables are left out, since they are what the others are compared with. When the test
  // fails it has already put the variable on the uncovered list, so only the place is added here,
  // which keeps the two in step.
  if (!cohort && !prev_pre_run::IsVariableInCohorts(session, variable, lists.uncovered.list)) {
    lists.uncovered.places.push_back(FieldsPlace(session, variable));
    if (variable.GetOrigin() == TSessionVar::kCalculatedAge) {
      lists.uncoveredAge = variable.GetName();
    }
  }
  // Exactly one grouping, whether a format or the "other" one, divides nothing. A variable without
  // any grouping is not listed.
  if (GroupingCount(variable) == 1) {
    lists.single.Add(variable.GetName(), nullptr, nullptr, GroupingsPlace(session, variable));
    lists.singleSetting = onCohortsTab ? TRefusedSetting::kCohorts : TRefusedSetting::kTable;
  }
  if (cohort) {
    lists.cohorts *= GroupingCount(variable);
    lists.cohortPlaces.push_back(GroupingsPlace(session, variable));
    // Merged comes before the overlap test because overlaps in a merged variable cannot be
    // determined. Such a cohort leads to a question in ReportCohorts, whereas a cohort with known
    // overlaps is refused.
    if (variable.GetOrigin() == TSessionVar::kMerged) {
      lists.merged.Add(variable.GetName(), nullptr, nullptr, VariablePlace(session, variable, "Origin"));
    } else if (variable.HasOverlappingGroups()) {
      lists.overlapping.Add(variable.GetName(), nullptr, nullptr, GroupingsPlace(session, variable));
    }
  } else if (session.GetStatistic() != statistic_codes::kPrevalenceCounts &&
             variable.GetOrigin() != TSessionVar::kCalculatedAge) {
    QmVector<QmString> fields;
    // A merged variable is judged field by field, so it can land on several lists at once: with
    // one problem field and one warning field it is on both, each time under its own name.
    for (const QmString& field : GetVariableFields(fields, database, variable)) {
      lists.Classify(database, field.GetCString(), variable.GetName(), FieldsPlace(session, variable));
    }
  }
  return passes;
}

// The single groupings, problem, age-at-diagnosis and warning variables.
bool ReportVariables(TSession& session, TPrevLists& lists, TPreRunAnswers& answers) {
  // Decides whether the population findings matter. The test is needed although ExamineVariable
  // already skips counts, because CollectSelectionFields fills the same lists for every statistic.
  const bool percents = session.GetStatistic() != statistic_codes::kPrevalenceCounts;
  if (!lists.single.IsEmpty()) {
    TPreRunBox box = lists.single.Report("<F> <v> <e><h> only one grouping defined:", "Continue?",
                                         pre_run::kQuestionReport, false, lists.singleSetting);
    // The tab is selected after the box here, so the user reads the question before the dialog
    // changes page.
    box.settingAfterBox = true;
    if (!answers.Ask(box)) {
      return false;
    }
  }
  // The refusal comes before the two warnings, so nobody is asked to accept misleading figures for
  // a run that cannot be done anyway.
  if (percents && !lists.problem.IsEmpty()) {
    return pre_run::Refused(
        answers, lists.problem.Report("<F> <v> <b> not <a>population <v> and can not be used when\ncalculating "
                                      "percentages:",
                                      "", pre_run::kOkReport, true, TRefusedSetting::kNone));
  }
  if (percents && !lists.age.IsEmpty()) {
    QmString display;
    lists.age.list.GetDisplayText(display, 0);
    const std::string message = std::string("The following variable:\n\n     ") + display.GetCString() +
                                "\n\nis not a population variable for prevalence.  When used as a" +
                                "\nselection or table variable to calculate limited-duration" +
                                "\nit might generate cells with zero or small values.  Although" +
                                "\nthey represent what can be observed given the limited range of" +
                                "\nyear of diagnosis from Vell, the meaning of these cells might" +
                                "\nbe misleading. Populations are based on age at prevalence" +
                                "\nincluding more cohorts than those used to generate limited" +
                                "\nduration prevalence for a limited selection of age at diagnosis." +
                                "\nFor correct interpretation of these cells please see help." +
                                "\n\nPress OK to continue executing.";
    // The text speaks of one variable, so the box gets only the first place. Taking front is valid
    // because Add stores a place with every name and the list was just found not to be empty.
    if (!answers.Ask(
            WarningBox(message, "Using_Age_at_Diagnosis_in_Selection_and_Table_Tabs", {lists.age.places.front()}))) {
      return false;
    }
    // Set only after OK, and cleared at the start of CheckVariables, so a 1 means that the warning
    // was accepted in this round of checks. The warning flag below works the same way.
    session.SetParameter(prevalence_parameters::kRunWithAgeDx, 1);
  }
  if (percents && !lists.warning.IsEmpty()) {
    if (!answers.Ask(lists.warning.Report(
            "<F> <v> <b> not <a>population <v> and may produce misleading results:", "Would you like to run anyway?",
            pre_run::kQuestionReport, true, TRefusedSetting::kNone))) {
      return false;
    }
    session.SetParameter(session_parameters::kRunWithPopWarning, 1);
  }
  return true;
}

// The overlapping and merged cohorts, the uncovered variables and the number of cohorts.
bool ReportCohorts(const TSession& session, TPrevLists& lists, TPreRunAnswers& answers) {
  const std::string overlapNote =
      "\n\nEach record needs to match one and only one grouping for\neach survival cohort variable.";
  // Known overlaps are refused before the question on merged cohorts, since a record that matches
  // two groupings would break the rule that it belongs to exactly one.
  if (!lists.overlapping.IsEmpty()) {
    return pre_run::Refused(answers, lists.overlapping.Report(
                                         "<F> <v>:",
                                         "<b> <a>survival cohort <v> containing overlapping groupings,\nand can not be "
                                         "used for survival calculations." +
                                             overlapNote,
                                         pre_run::kOkReport, false, TRefusedSetting::kCohorts));
  }
  // Ask is reached only when there is a merged cohort. Yes goes on to the checks below, No ends
  // the run.
  if (!lists.merged.IsEmpty() &&
      !answers.Ask(lists.merged.Report(
          "<F> <v>:",
          "<b> <a>merged survival cohort <v>.  Orbalux can not\ndetermine if merged variables contain "
          "overlapping groupings." +
              overlapNote + "  If overlapping groupings exist,\n" +
              "each record will only count in the first grouping it matches." +
              "\n\nPlease verify that you do not have overlapping groupings\nin your merged variable(s) before "
              "proceeding.  Continue?",
          pre_run::kQuestionReport, false, TRefusedSetting::kNone))) {
    return false;
  }
  if (!lists.uncovered.IsEmpty()) {
    std::string tail = std::string("might not be represented in the survival cohorts.  This may cause\n") +
                       "misleading results if survival differs for <t> <v>.";
    // A calculated age variable cannot be put on the cohort tab, so the user is pointed to
    // variables based on the database's age field instead.
    if (!lists.uncoveredAge.empty()) {
      tail += std::string("\n\nPrevalence age variables are not available on the survival cohort\n") +
              "tab.  To account for survival differences by age, use any variable\n" + "based on \"" + lists.ageName +
              "\".";
    }
    // The profile method already takes the fields of the expected rate table into account for
    // other-cause mortality. The fields are listed so that the user can judge which uncovered
    // variables still matter for cancer mortality.
    if (session.GetParameter(prevalence_parameters::kSurvivalMethod) == 1) {
      tail += std::string("\n\nYou have selected the profile method which does take the fields\n") +
              "in the expected rate table (listed below) into account for other\n" +
              "cause mortality, but not cancer mortality." + "\n\n\t" + FirstName(session, special_strings::kYearVar) +
              "\n\t" + FirstName(session, special_strings::kAgeVar);
      for (const int32_t index : special_strings::kOtherRateVars) {
        // Rate variables without a name are skipped, otherwise the list would show blank lines.
        if (const std::string name = FirstName(session, index); !name.empty()) {
          tail += "\n\t" + name;
        }
      }
    }
    tail += "\n\nPress OK to continue executing.";
    // The help topic is stored in the list itself and must be set before Report builds the box
    // from it.
    lists.uncovered.list.HelpText() = kCohortHelp;
    if (!answers.Ask(
            lists.uncovered.Report("<F> <v>:", tail, pre_run::kCancelWarningReport, true, TRefusedSetting::kTable))) {
      return false;
    }
  }
  // The limit itself is allowed: 100 by 1000 groupings make 100000 cohorts and pass, 101 by 1000
  // make 101000 and are refused. The places name every cohort variable, since each is a factor of
  // the product.
  if (lists.cohorts > kMaxCohorts) {
    return pre_run::Refused(
        answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kCohorts,
                              "ALERT:\n\nThe requested calculation requires " + MatrixCountText(lists.cohorts) +
                                  " survival cohorts.\n\nThe maximum allowed is " + MatrixLimitText(kMaxCohorts) + ".",
                              lists.cohortPlaces));
  }
  return true;
}

bool CheckVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  // Both flags are cleared before anything can refuse or ask, so an acceptance stored by an
  // earlier run does not carry over when the variables have changed since.
  session.SetParameter(prevalence_parameters::kRunWithAgeDx, 0);
  session.SetParameter(session_parameters::kRunWithPopWarning, 0);
  TPrevLists lists;
  lists.ageName = database.GetSectionValue("AgeVar").GetCString();
  CollectSelectionFields(session, database, lists);
  for (const auto& variable : session.GetVariables()) {
    // Plain calculated variables are skipped even on an axis. Calculated age variables have an
    // origin of their own and are examined.
    if (variable->GetOrigin() == TSessionVar::kCalculated ||
        !(variable->IsOnTableAxis() || variable->GetType() == TSessionVar::kCohort)) {
      continue;
    }
    // A refused variable ends the stage at once; the findings gathered so far are not reported.
    if (!ExamineVariable(session, database, *variable, lists, answers)) {
      return false;
    }
  }
  // The variable reports come before the cohort reports, and a refusal or No in the first keeps
  // the second from being shown.
  return ReportVariables(session, lists, answers) && ReportCohorts(session, lists, answers);
}

bool CheckDisplayTime(const TSession& session, TPreRunAnswers& answers) {
  // The cut points matter only when the display is by time prior to the prevalence date, so an
  // invalid list left in the session does no harm while the option is off.
  if (session.GetParameter(prevalence_parameters::kDisplayByTimePrior) == 0) {
    return true;
  }
  int32_t largest = 0;
  bool charactersValid = true;
  // The call has to stand left of the test of charactersValid, because it is the call that sets
  // it. Either a failed parse or a bad character gives the same refusal.
  if (!ParseNumberList(session.GetInterval(), largest, charactersValid) || !charactersValid) {
    return pre_run::Refused(
        answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kStatistic, "ALERT:\n\nInvalid Display Time Cut-Point.",
                              {pre_run::SessionPlace("Interval")}));
  }
  const std::string year = session.GetSpecialString(special_strings::kYearVar);
  // One cohort variable that stands for the year field is enough, and a merged cohort that
  // includes it counts too.
  if (prev_pre_run::IsCohortField(session, year.c_str())) {
    return true;
  }
  return answers.Ask(WarningBox("The Year variable,  \"" + year +
                                    "\",  might not be\nrepresented in the survival "
                                    "cohort table." +
                                    "  This may produce\nmisleading results when displaying by time prior to "
                                    "prevalence date." +
                                    "\n\nPress OK to continue executing.",
                                kCohortHelp,
                                {SpecialStringPlace(special_strings::kYearVar),
                                 ParameterPlace(session, prevalence_parameters::kDisplayByTimePrior)}));
}

// The confidence level is tested before the minimum values, and only the first refusal is shown.
// No places are handed over here, unlike for the rules of CheckOutputAndMethod.
bool CheckNumbers(const TSession& session, TPreRunAnswers& answers) {
  if (const TSessionCheck refusal = prev_rules::ConfidenceLevel(session)) {
    return pre_run::Refused(answers, pre_run::RefusalBox(*refusal));
  }
  if (const TSessionCheck refusal = prev_rules::Minimums(session)) {
    return pre_run::Refused(answers, pre_run::RefusalBox(*refusal));
  }
  return true;
}

TPreRunBox NoteBox(const char* warningName, const char* caption, std::string text, const char* helpTopic,
                   std::vector<TSessionPlace> places) {
  TPreRunBox box = pre_run::Box(TForm::kRepeatWarning, TRefusedSetting::kNone, std::move(text), std::move(places));
  box.caption = caption;
  // The note is switched off under this name, so each note needs its own: sharing one would
  // silence two notes at once, and renaming one would bring back a note already switched off.
  box.warningName = warningName;
  box.helpTopic = helpTopic;
  return box;
}

// The notes on the multiple-primary option; they never refuse.
void TellMultiplePrimaryNotes(const TSession& session, TPreRunAnswers& answers) {
  const int32_t option = session.IntParameter(prevalence_parameters::kMultiplePrimaryType);
  const TSessionPlace optionPlace = ParameterPlace(session, prevalence_parameters::kMultiplePrimaryType);
  // For option 1 the note depends on whether the database's person identifying variables are
  // named. With them, the text explains how one person's tumors are counted; without them, it
  // warns that each record counts as a person. Options other than 1 and 2 get no note.
  if (option == 1 && *session.GetSpecialString(special_strings::kPersonIdVars) != '\0') {
    answers.Tell(NoteBox("AllMatchingRecords", "All Tumors Matching Selection Criteria",
                         std::string("\"All Tumors Matching the Selection Criteria\" has been selected.\n") +
                             "Note, each prevalence statistic will still be person prevalence.\n" +
                             "That is, a person will not contribute more than one tumor diagnosis\n" +
                             "to any single prevalence estimate.\n\n" +
                             "The first tumor for an individual matching the combination\n" +
                             "of table variables will contribute toward that statistic's known\n" +
                             "alive or lost estimated alive.  For example, consider a person with a\n" +
                             "breast cancer diagnosis in 1980 and a lung cancer diagnosis in 1990.\n" +
                             "If prevalence is displayed by site (All sites, Breast, Lung) then\n" +
                             "the breast cancer would contribute to the \"All sites\" and \"Breast\"\n" +
                             "estimates, and the lung cancer would contribute to the \"Lung\" estimate.\n\n" +
                             "The first tumor for an individual matching each survival cohort\n" +
                             "will contribute to that survival estimate.\n\n" +
                             "Please refer to the help system for additional examples, including examples\n" +
                             "using \"All Tumors Matching Selection Criteria\" with the option to\n" +
                             "\"Display By Time Prior to Prevalence Date\".",
                         "Using_All_Tumors_Matching_Selection_Criteria", {optionPlace}));
  } else if (option == 1) {
    answers.Tell(NoteBox("AllMatchingRecordsNoID", "Multiple Primary Selection Option",
                         "There are no person identifying variables in this database.\nEvery record is assumed to be "
                         "for a unique person.",
                         "", {optionPlace, SpecialStringPlace(special_strings::kPersonIdVars)}));
  } else if (option == 2) {
    answers.Tell(NoteBox("FirstPrimaryMatching", "First Primary Matching Selection Criteria",
                         std::string("\"First Primary Matching Selection Criteria\" has been selected.\n") +
                             "Note, the \"Selection Criteria\" are defined by the statements on\n" +
                             "the selection tab, and the prevalence date and duration\n" +
                             "specified on the statistic tab.\n",
                         "Multiple_Primary_Selections_for_Limited-Duration_Prevalence_Sessions", {optionPlace}));
  }
}

// Only age-adjusted prevalence depends on age in this way; other statistics pass at once. A
// missing age variable leads to a warning rather than a refusal, so the user may still go on.
bool CheckAgeAdjustedCoverage(const TSession& session, TPreRunAnswers& answers) {
  if (session.GetStatistic() != statistic_codes::kAgeAdjustedPrevalence) {
    return true;
  }
  const std::string age = session.GetSpecialString(special_strings::kAgeVar);
  if (prev_pre_run::IsCohortField(session, age.c_str())) {
    return true;
  }
  return answers.Ask(WarningBox(
      "The Age variable,  \"" + age + "\", might not be\n" +
          "represented in the survival cohort table.  This may produce\n" +
          "misleading results when creating age-adjusted percents.\n\n" + "Press OK to continue executing.",
      kCohortHelp,
      {SpecialStringPlace(special_strings::kAgeVar), ParameterPlace(session, session_parameters::kStatistic)}));
}

}  // namespace

namespace prev_pre_run {

bool IsCohortField(const TSession& session, const char* name) {
  // A null name is replaced first, since building a std::string from null is undefined. The
  // comparison below is of whole names and sensitive to case.
  const std::string wanted = name != nullptr ? name : "";
  return std::ranges::any_of(session.GetVariables(), [&wanted](const auto& variable) {
    // Variables that are not cohorts give an empty list and so never match; without this a table
    // variable would count as covering itself.
    const std::vector<std::string> fields =
        variable->GetType() == TSessionVar::kCohort ? StandsFor(*variable) : std::vector<std::string>();
    return std::ranges::find(fields, wanted) != fields.end();
  });
}

// Every field the variable stands for must be covered, though different cohort variables may cover
// them. The first one missing is listed and ends the search, so a variable is entered once: if it
// merges A and B and only A is a cohort field, it is listed with B.
bool IsVariableInCohorts(const TSession& session, const TSessionVar& variable, TVarCounter& list) {
  for (const std::string& field : StandsFor(variable)) {
    if (!IsCohortField(session, field.c_str())) {
      list.AddVariableInfo(variable.GetName(), field.c_str(), "Table tab", nullptr, nullptr, false);
      return false;
    }
  }
  return true;
}

bool CheckPrevalenceDate(const TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  // Collects the results instead of returning at once, so a session with both a late month and a
  // wrong duration shows both boxes. Only the population check at the end is left out after a
  // failure.
  bool ok = true;
  QmIniSection& section = database.GetSection();
  const int32_t month = session.IntParameter(prevalence_parameters::kPrevalenceMonth);
  const int32_t year = session.IntParameter(prevalence_parameters::kPrevalenceYear);
  const TSessionPlace monthPlace = ParameterPlace(session, prevalence_parameters::kPrevalenceMonth);
  const TSessionPlace yearPlace = ParameterPlace(session, prevalence_parameters::kPrevalenceYear);
  const TSessionPlace durationPlace = ParameterPlace(session, prevalence_parameters::kDurationYears);
  // The Statistic page lists the years the database offers and shows the session's; one it does not list leaves
  // the last one shown.
  const auto [first, last] = PrevalenceYears(database);
  // A first year of 0 means that the database offers no years; the count is then 0 and shown
  // becomes -1. Years 1990 to 2015 make a count of 26.
  const int64_t count = first != 0 ? last - first + 1 : 0;
  // The position in the list, counted from 0: with 1990 to 2015, the year 2010 is at 20, and a
  // year outside the list is taken as the last one, at 25.
  const int64_t shown = first != 0 && year >= first && year <= last ? year - first : count - 1;
  // Without the key every month of the last year is allowed.
  const std::string cutMonthText = section.GetString("StudyCutMonth", "");
  const int64_t cutMonth = cutMonthText.empty() ? 12 : ReadLeadingNumber(cutMonthText);
  // The cutoff month limits only the last year on the list. With a cutoff of 7 and a last year of
  // 2015, August 2015 is refused and August 2014 passes. The test for 0 or more keeps a database
  // without years out.
  if (shown >= 0 && shown == count - 1 && month > cutMonth) {
    ok = pre_run::Refused(
        answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                              "ALERT:\n\nPrevalence Date cannot be later than the database's study cutoff date (" +
                                  cutMonthText + "/" + std::to_string(year) + ").",
                              {monthPlace, yearPlace, pre_run::DatabasePlace(database, "StudyCutMonth")}));
  }
  const int64_t duration = session.IntParameter(prevalence_parameters::kDurationYears);
  const int64_t inconsistent = section.GetInt("NumInconsistentYearsForGeoAreas", 0);
  // The number of listed years up to and including the one shown, which is the longest duration
  // the data can fill: position 20 gives 21 years.
  const int64_t n = shown + 1;
  // Kept at 0 or above when more years are inconsistent than available. With n at 21 and 5
  // inconsistent years it is 16: a duration of 16 passes, 17 to 21 lead to the question, and 22 is
  // refused above it.
  const int64_t recommended = std::max<int64_t>(n - inconsistent, 0);
  if (n < duration) {
    ok = pre_run::Refused(
        answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                              "ALERT:\n\nThe maximum Prevalence Duration for the selected\nPrevalence Date and "
                              "database is " +
                                  std::to_string(n) + " years.\n\nThe selected Prevalence Duration (" +
                                  std::to_string(duration) + " years) is not valid.",
                              {durationPlace, yearPlace}));
  } else if (recommended < duration) {
    const std::string question =
        std::string("ALERT:\n\n") + "The maximum recommended Prevalence Duration for the selected\n" +
        "Prevalence Date and database is " + std::to_string(recommended) + " years due to inconsistent registry\n" +
        "start dates, that is, the date that a each registry joined the Vell program.\n" +
        "Please visit the Vell Web site (" + DataProgrammeWebSite() + ") for the registry start dates.\n\n" +
        "The selected Prevalence Duration (" + std::to_string(duration) +
        " years) exceeds the recommended\nvalue and may cause misleading results.  Continue?";
    if (!answers.Ask(
            pre_run::Box(TForm::kQuestion, TRefusedSetting::kNone, question,
                         {durationPlace, pre_run::DatabasePlace(database, "NumInconsistentYearsForGeoAreas")}))) {
      ok = false;
    }
  } else if (duration == 0) {
    // Zero needs a test of its own, because with n and recommended at 0 or more it passes both
    // comparisons above.
    ok = pre_run::Refused(answers,
                          pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                       "ALERT:\n\nThe Prevalence Duration Limit cannot be zero.", {durationPlace}));
  }
  // Counts do not divide by populations, so the population years matter only for the other
  // statistics.
  if (ok && session.GetStatistic() != statistic_codes::kPrevalenceCounts) {
    const std::shared_ptr<QmFormat> format =
        database.GetFormat(session.GetSpecialString(special_strings::kBeginYearVar));
    int32_t largest = 0;
    int32_t smallest = 0;
    // Without a format both years stay 0 and are then raised to kYearBase below, so a prevalence
    // year after that is refused for want of populations.
    if (format != nullptr) {
      format->GetMaxValue(&largest, 'I');
      format->GetMinValue(&smallest, 'I');
    }
    // Years may be held as offsets from kYearBase: a largest value of 115 stands for kYearBase +
    // 115. The largest value alone decides, and both are shifted together so that they stay on the
    // same scale.
    if (largest < kYearBase) {
      largest += kYearBase;
      smallest += kYearBase;
    }
    const bool midYear = section.GetBool("MidYearPopulations", false);
    // With populations for 1990 to 2015, any date in 2016 is refused. July 2015 passes only when
    // the populations are mid-year ones, and January 1990 only when they are not.
    if (year > largest || (year == largest && month == kJuly && !midYear) ||
        (year == smallest && month == 1 && midYear)) {
      ok = pre_run::Refused(
          answers,
          pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                       "ALERT:\n\nDatabase does not contain sufficient populations for the selected prevalence date.",
                       {yearPlace, monthPlace, SpecialStringPlace(special_strings::kBeginYearVar)}));
    }
  }
  return ok;
}

}  // namespace prev_pre_run

// The order decides which box a user meets first, as each check runs only when those before it
// passed. The cheap tests of output and size come before the variables are gathered.
bool CheckPrevalenceBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  if (!CheckOutputAndMethod(session, answers) || !CheckPrevalenceMatrixSize(session, answers) ||
      !CheckVariables(session, database, answers) || !CheckDisplayTime(session, answers) ||
      !CheckNumbers(session, answers)) {
    return false;
  }
  // Told only once the checks above have passed, so the notes do not appear for a session those
  // checks refuse. They cannot stop the run, hence no result is tested.
  TellMultiplePrimaryNotes(session, answers);
  // The local rate files come last, so that the user is not troubled with sending them to the
  // server for a session that fails on its date or is cancelled at the age warning.
  return prev_pre_run::CheckPrevalenceDate(session, database, answers) && CheckAgeAdjustedCoverage(session, answers) &&
         ConfirmUploadLocalFiles(database, "Expected Rates", TObDatabase::kExpectedRatesElsewhere, answers,
                                 {ParameterPlace(session, prevalence_parameters::kRateTableId)});
}
