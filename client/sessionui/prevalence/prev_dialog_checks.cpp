// The prevalence pre-run checks: output chosen, matrix size limits, the variables of the selection and the table
// against the populations and the survival cohorts, the cohorts themselves, the display-time cut points, the
// confidence level and minimum values, the multiple-primary notes, the prevalence date and the upload notice.
#include <cmath>
#include <string>

#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/prevalence/prev_session_rules.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/values/cell_count.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
constexpr const char* kCohortHelp = "Considerations_for_Survival_Cohort_Definitions";
// The limit itself is still accepted, because the comparison in ReportCohorts is a strict
// greater-than.
constexpr double kMaxCohorts = 100000;
// The file kind of local expected rates.
constexpr uint32_t kExpectedRateFiles = 16;
// The report's Yes/No box with the question icon, and the warning box with OK, Cancel and a link.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kWarningReport = 4;
// Used where the run is refused anyway: those callers ignore the answer and return false.
constexpr int16_t kAlertReport = 0;

// A variable with three formats counts as 3 groupings, or as 4 when GetAddOther is set.
int32_t GroupingCount(const TSessionVar& variable) {
  return variable.GetNumFormats() + (variable.GetAddOther() ? 1 : 0);
}

// Shows the list (by display text, or by list text); true for Yes or OK.
bool Report(TVarCounter& list, TWindow* owner, const char* heading, const std::string& trailer, int16_t kind,
            bool displayForm) {
  list.Heading() = heading;
  list.Trailer() = trailer.c_str();
  return list.ReportRejected(owner, kCaption, kind, displayForm) == 1;
}

// A special string up to its first "~".
std::string FirstName(const TSession& session, int32_t index) {
  const std::string text = session.GetSpecialString(index);
  // Without a "~" find returns npos and substr keeps the whole text. An empty special string stays
  // empty, which ReportCohorts uses to leave unused rate variables out of its list.
  return text.substr(0, text.find('~'));
}

}  // namespace

// The variable lists of the variable rules.
struct TPrevLists {
  // The database's AgeVar setting. When it is empty the age tests are skipped, so nothing reaches
  // the age list.
  std::string ageName;
  TVarCounter age;
  // Fields that stop the run when percents are calculated; those on the warning list can be
  // accepted by the user.
  TVarCounter problem;
  TVarCounter warning;
  TVarCounter single;
  TVarCounter overlapping;
  TVarCounter merged;
  TVarCounter uncovered;
  // The product of the grouping counts of the cohort variables, starting at 1 so that no cohort
  // variable means one cohort. A double holds products that an int32_t could not: eight variables
  // of 20 groupings give 25,600,000,000.
  double cohorts = 1;
  // The tab of the last variable found with a single grouping; ReportVariables opens it after the
  // question.
  int singleTab = TPrevDialog::kTableTab;
  // The last calculated age on a table axis that the cohorts do not cover; empty leaves the advice
  // about age out of the cohort warning.
  std::string uncoveredAge;

  // Puts a field on the age, problem or warning list by what it is for the populations.
  void Classify(TObDatabase& database, const char* name, const char* usedIn, const char* usage) {
    // The age test comes first, so the age variable gets its own message even if the database also
    // counts it as a problem or warning field. A field lands on at most one list per call.
    if (!ageName.empty() && ageName == name) {
      age.AddVariableInfo(usedIn, name, usage, nullptr, nullptr, false);
    } else if (database.IsRateProblemVar(name)) {
      problem.AddVariableInfo(usedIn, name, usage, nullptr, nullptr, false);
    } else if (database.IsRateWarningVar(name, nullptr)) {
      warning.AddVariableInfo(usedIn, name, usage, nullptr, nullptr, false);
    }
  }
};

// Runs the checks under a wait cursor. A QmException from a check is shown and counts as a
// refusal; other exceptions pass through to the caller.
bool TPrevDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    return RunPrevalenceChecks();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TPrevDialog::RunPrevalenceChecks() {
  // The order matters: evaluation stops at the first check that returns false, so the user sees
  // one refusal at a time and later checks run on a session that passed the earlier ones.
  if (!CheckOutputAndMethod() || !CheckMatrixSize() || !CheckVariables() || !CheckDisplayTime() || !CheckNumbers()) {
    return false;
  }
  // These notes inform and cannot stop the run, so they wait until the checks above have passed.
  ShowMultiplePrimaryNotes();
  TPrevStatisticPage* statistic = GetStatisticPage();
  // A missing Statistic page also stops the run, since the prevalence date is verified by that
  // page.
  if (statistic == nullptr || !statistic->VerifyPrevalenceDate()) {
    return false;
  }
  return CheckAgeAdjustedCoverage() && ConfirmUploadLocalFiles("Expected Rates", kExpectedRateFiles);
}

// Returns false in all cases, so a check can end with "return Refuse(...)". A negative tab leaves
// the current page in place.
bool TPrevDialog::Refuse(int tab, const std::string& message) {
  if (tab >= 0) {
    SelectPage(tab);
  }
  MessageBox(message, kCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool TPrevDialog::CheckOutputAndMethod() {
  // The rule itself lives in prev_rules and knows settings, not pages; kRefusalTabs translates the
  // refused setting into the tab to open. An empty result means the check passed.
  const TSessionCheck refusal = prev_rules::OutputAndMethod(Session);
  return !refusal || Refuse(kRefusalTabs.TabOf(refusal->setting), refusal->message);
}

bool TPrevDialog::CheckMatrixSize() {
  const bool summary = Session.GetParameter(prevalence_parameters::kSurvivalSummary) != 0;
  const bool detailed = Session.GetParameter(prevalence_parameters::kDetailedSurvival) != 0;
  const double cells = ComputeCellCount(Session);
  const double rows = Session.GetDimensionSize(TSessionVar::kRow);
  const double columns = Session.GetDimensionSize(TSessionVar::kColumn);
  double pages = Session.GetDimensionSize(TSessionVar::kPage);
  if (summary) {
    pages += 1;
  }
  // Without a duration stored (below one month) no detailed pages are counted.
  const double intervals = std::trunc(Session.GetParameter(prevalence_parameters::kMaxIntervals));
  // The test for at least one interval also keeps the division below from dividing by zero.
  if (detailed && intervals >= 1) {
    const double perInterval = Session.GetParameter(prevalence_parameters::kSurvivalMethod) != 0 ? 11 : 7;
    // The size of the not-applicable dimension is divided by the values it holds per page. With 12
    // intervals and a survival method of 0, a size of 840 adds 840 / (12 * 7) = 10 pages.
    pages += Session.GetDimensionSize(TSessionVar::kNotApplicable) / (intervals * perInterval);
  }
  const char* what = nullptr;
  std::string refusal = MatrixFiguresRefusal(cells, rows, columns, pages, &what);
  if (refusal.empty()) {
    return true;
  }
  // Read only after the early return above, because what starts as null and a std::string must not
  // be built from a null pointer.
  const std::string word = what;
  // The hint appears only when the figure over its limit is one the survival displays add to. The
  // summary alone adds a single page, so too many pages bring the hint only with the detailed
  // tables; rows and columns never do.
  if ((word == "cells" && (summary || detailed)) || (word == "pages" && detailed)) {
    refusal += std::string("\n\nYou may want to consider turning off the display\nof ") +
               (word == "cells" ? "survival tables." : "the detailed survival tables.");
  }
  return Refuse(kTableTab, refusal);
}

bool TPrevDialog::CheckVariables() {
  // Both marks are cleared before the lists are built, so an answer from an earlier run does not
  // linger. ReportVariables sets them again once the user accepts the matching warning.
  Session.SetParameter(prevalence_parameters::kRunWithAgeDx, 0);
  Session.SetParameter(session_parameters::kRunWithPopWarning, 0);
  TPrevLists lists;
  lists.ageName = Database->GetSectionValue("AgeVar").GetCString();
  CollectSelectionFields(lists);
  for (const auto& variable : Session.GetVariables()) {
    // Calculated variables are skipped, and so are those that are neither on a table axis nor a
    // cohort. The rest go through ExamineVariable, which fills the lists.
    if (variable->GetOrigin() == TSessionVar::kCalculated ||
        !(variable->IsOnTableAxis() || variable->GetType() == TSessionVar::kCohort)) {
      continue;
    }
    // A merged variable with mixed negation is refused at once, before the collected lists are
    // shown.
    if (!ExamineVariable(*variable, lists)) {
      return false;
    }
  }
  // The variable questions come first; the cohort questions are not asked if the user declines or
  // percents are refused.
  return ReportVariables(lists) && ReportCohorts(lists);
}

// Sorts the fields of the Selection tab's statement into the age, problem and warning lists. The
// statistic is not considered here: ReportVariables leaves these lists unreported for counts.
void TPrevDialog::CollectSelectionFields(TPrevLists& lists) {
  const TSubset* subset = Session.GetSubset(TSubset::kSecondary, 0);
  if (subset == nullptr) {
    return;
  }
  TObDatabase& database = *Database;
  QmSearchStatement statement(subset->GetDisplay());
  for (int32_t line = 0; line < statement.GetNumLines(); ++line) {
    const char* fieldName = statement.GetLine(line).GetFieldName();
    const QmField* field = database.GetFieldByName(fieldName, false, false);
    const std::string own = field != nullptr ? field->GetName().GetCString() : fieldName;
    // A mapped field is judged by the field it maps to but listed under its own name, which is the
    // one the user sees in the statement. A field the database does not find is judged by the name
    // in the statement.
    const std::string taken = field != nullptr && field->GetIsMapped() ? field->GetMappedFieldName().GetCString() : own;
    // Same precedence as in Classify: age, then problem, then warning.
    if (!lists.ageName.empty() && taken == lists.ageName) {
      lists.age.AddVariableInfo(own.c_str(), taken.c_str(), "Selection tab", nullptr, nullptr, false);
    } else if (database.IsRateProblemVar(taken.c_str())) {
      lists.problem.AddVariableInfo(own.c_str(), nullptr, "Selection tab", nullptr, nullptr, false);
    } else if (database.IsRateWarningVar(taken.c_str(), nullptr)) {
      lists.warning.AddVariableInfo(own.c_str(), nullptr, "Selection tab", nullptr, nullptr, false);
    }
  }
}

// Tests one table or cohort variable and adds it to the lists for the later reports. The result is
// false only for a merged variable refused for its negation; single groupings, overlaps and the
// like are only collected.
bool TPrevDialog::ExamineVariable(const TSessionVar& variable, TPrevLists& lists) {
  TObDatabase& database = *Database;
  const bool cohort = variable.GetType() == TSessionVar::kCohort;
  bool mixedNegation = false;
  bool otherGroup = false;
  bool passes = true;
  if (database.CheckMergedVarNegation(variable, mixedNegation, otherGroup, false)) {
    // A variable without a table dimension is a cohort variable, so the page opened is the one
    // where the user can change it.
    passes = Refuse(variable.GetDimension() == TSessionVar::kNotApplicable ? kCohortsTab : kTableTab,
                    std::string("ALERT:\n\nThe following merged variable:\n\n") + variable.GetName() + "\n\n" +
                        "uses the \"NOT\" operator in a grouping that has fields\nof different types (e.g. "
                        "population and non-population fields)." +
                        "\nTherefore it can not be used when producing the requested rates/trends.\n");
  }
  // The coverage call has to stand before the origin test: it receives the uncovered list and must
  // run for each table variable, while the name is kept just for calculated ages.
  if (!cohort && !IsVariableInCohorts(variable, lists.uncovered) &&
      variable.GetOrigin() == TSessionVar::kCalculatedAge) {
    lists.uncoveredAge = variable.GetName();
  }
  if (GroupingCount(variable) == 1) {
    lists.single.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
    lists.singleTab = variable.GetDimension() == TSessionVar::kNotApplicable ? kCohortsTab : kTableTab;
  }
  if (cohort) {
    // Each cohort variable multiplies the count: variables of 3 and 4 groupings give 12 cohorts.
    lists.cohorts *= GroupingCount(variable);
    // Merged cohorts are listed without an overlap test, and the user is asked about them. Other
    // cohorts with overlapping groups are refused in ReportCohorts.
    if (variable.GetOrigin() == TSessionVar::kMerged) {
      lists.merged.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
    } else if (variable.HasOverlappingGroups()) {
      lists.overlapping.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
    }
  } else if (Session.GetStatistic() != statistic_codes::kPrevalenceCounts &&
             variable.GetOrigin() != TSessionVar::kCalculatedAge) {
    // A merged variable whose format the database lacks has no fields; the database checks report it.
    if (const std::shared_ptr<QmFormat> format = database.GetFormat(variable.GetName())) {
      QmVector<QmString> fields;
      // A merged variable can draw on several fields, so each is classified separately and listed
      // with the variable that uses it.
      for (const QmString& field : GetVariableFields(fields, variable, *format)) {
        lists.Classify(database, field.GetCString(), variable.GetName(), "Table tab");
      }
    }
  }
  return passes;
}

// Steps of the single groupings, problem, age-at-diagnosis and warning variables.
bool TPrevDialog::ReportVariables(TPrevLists& lists) {
  // Counts need no population, so the problem, age and warning lists are ignored for them even
  // when the selection has filled them.
  const bool percents = Session.GetStatistic() != statistic_codes::kPrevalenceCounts;
  if (lists.single.GetNumVariables() > 0) {
    const bool proceed =
        Report(lists.single, this, "<F> <v> <e><h> only one grouping defined:", "Continue?", kQuestionReport, false);
    // The page is opened whichever answer was given, so a user who declines lands on the variable
    // in question.
    SelectPage(lists.singleTab);
    if (!proceed) {
      return false;
    }
  }
  // Problem fields end the run before the age and warning questions, which would be pointless once
  // percents are impossible.
  if (percents && lists.problem.GetNumVariables() > 0) {
    Report(lists.problem, this,
           "<F> <v> <b> not <a>population <v> and can not be used when\ncalculating percentages:", "", kAlertReport,
           true);
    return false;
  }
  if (percents && lists.age.GetNumVariables() > 0) {
    QmString display;
    lists.age.GetDisplayText(display, 0);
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
    if (TWarningRepeatDlg(this, kCaption, message.c_str(), "Using_Age_at_Diagnosis_in_Selection_and_Table_Tabs", false,
                          true)
            .Execute() != IDOK) {
      return false;
    }
    // Set only after the user pressed OK, so the session records that it was run with this
    // warning.
    Session.SetParameter(prevalence_parameters::kRunWithAgeDx, 1);
  }
  if (percents && lists.warning.GetNumVariables() > 0) {
    if (!Report(lists.warning, this, "<F> <v> <b> not <a>population <v> and may produce misleading results:",
                "Would you like to run anyway?", kQuestionReport, true)) {
      return false;
    }
    Session.SetParameter(session_parameters::kRunWithPopWarning, 1);
  }
  return true;
}

// Steps of the overlapping and merged cohorts, the uncovered variables and the number of cohorts.
bool TPrevDialog::ReportCohorts(TPrevLists& lists) {
  const std::string overlapNote =
      "\n\nEach record needs to match one and only one grouping for\neach survival cohort variable.";
  // A known overlap cannot be accepted by the user: a record matching two groupings would belong
  // to two cohorts of the same variable.
  if (lists.overlapping.GetNumVariables() > 0) {
    SelectPage(kCohortsTab);
    Report(lists.overlapping, this, "<F> <v>:",
           "<b> <a>survival cohort <v> containing overlapping groupings,\nand can not be used for survival "
           "calculations." +
               overlapNote,
           kAlertReport, false);
    return false;
  }
  // Whether a merged variable overlaps is not determined here, so the user is asked to vouch for
  // it and No ends the run.
  if (lists.merged.GetNumVariables() > 0 &&
      !Report(lists.merged, this, "<F> <v>:",
              "<b> <a>merged survival cohort <v>.  Orbalux can not\ndetermine if merged variables contain "
              "overlapping groupings." +
                  overlapNote + "  If overlapping groupings exist,\n" +
                  "each record will only count in the first grouping it matches." +
                  "\n\nPlease verify that you do not have overlapping groupings\nin your merged variable(s) before "
                  "proceeding.  Continue?",
              kQuestionReport, false)) {
    return false;
  }
  if (lists.uncovered.GetNumVariables() > 0) {
    SelectPage(kTableTab);
    std::string tail = std::string("might not be represented in the survival cohorts.  This may cause\n") +
                       "misleading results if survival differs for <t> <v>.";
    // Calculated ages cannot be chosen as cohorts, so the text points to variables based on the
    // database's own age variable instead.
    if (!lists.uncoveredAge.empty()) {
      tail += std::string("\n\nPrevalence age variables are not available on the survival cohort\n") +
              "tab.  To account for survival differences by age, use any variable\n" + "based on \"" + lists.ageName +
              "\".";
    }
    // With the profile method the warning also names the variables of the expected rate table.
    // Year and age are listed in any case, the others only when their special string gives a name.
    if (Session.GetParameter(prevalence_parameters::kSurvivalMethod) == 1) {
      tail += std::string("\n\nYou have selected the profile method which does take the fields\n") +
              "in the expected rate table (listed below) into account for other\n" +
              "cause mortality, but not cancer mortality." + "\n\n\t" + FirstName(Session, special_strings::kYearVar) +
              "\n\t" + FirstName(Session, special_strings::kAgeVar);
      for (const int32_t index : special_strings::kOtherRateVars) {
        if (const std::string name = FirstName(Session, index); !name.empty()) {
          tail += "\n\t" + name;
        }
      }
    }
    tail += "\n\nPress OK to continue executing.";
    lists.uncovered.HelpText() = kCohortHelp;
    if (!Report(lists.uncovered, this, "<F> <v>:", tail, kWarningReport, true)) {
      return false;
    }
  }
  // Tested last, on the product built by ExamineVariable: 50 * 50 * 40 = 100,000 cohorts pass, 50
  // * 50 * 50 = 125,000 are refused.
  if (lists.cohorts > kMaxCohorts) {
    return Refuse(kCohortsTab, "ALERT:\n\nThe requested calculation requires " + MatrixCountText(lists.cohorts) +
                                   " survival cohorts.\n\nThe maximum allowed is " + MatrixLimitText(kMaxCohorts) +
                                   ".");
  }
  return true;
}

// True only for OK; closing or cancelling the warning stops the run. Shared by the checks that
// find the year or age variable outside the cohorts.
bool TPrevDialog::WarnCohorts(const std::string& message) {
  return TWarningRepeatDlg(this, kCaption, message.c_str(), kCohortHelp, false, true).Execute() == IDOK;
}

bool TPrevDialog::CheckDisplayTime() {
  // The cut points and the year cohort matter only when prevalence is displayed by time prior to
  // the date, so a leftover invalid interval does not block other sessions.
  if (Session.GetParameter(prevalence_parameters::kDisplayByTimePrior) == 0) {
    return true;
  }
  int32_t largest = 0;
  bool charactersValid = true;
  // Both results are needed: the list may parse and still report invalid characters. The largest
  // value is required by the call but not used here.
  if (!ParseNumberList(Session.GetInterval(), largest, charactersValid) || !charactersValid) {
    return Refuse(kStatisticTab, "ALERT:\n\nInvalid Display Time Cut-Point.");
  }
  const std::string year = Session.GetSpecialString(special_strings::kYearVar);
  // A year variable among the cohort fields needs no warning; otherwise the user may still go on
  // with OK.
  if (IsCohortField(year.c_str())) {
    return true;
  }
  return WarnCohorts("The Year variable,  \"" + year + "\",  might not be\nrepresented in the survival cohort table." +
                     "  This may produce\nmisleading results when displaying by time prior to prevalence date." +
                     "\n\nPress OK to continue executing.");
}

bool TPrevDialog::CheckNumbers() {
  const TSessionCheck refusal = prev_rules::Numbers(Session);
  return !refusal || Refuse(kRefusalTabs.TabOf(refusal->setting), refusal->message);
}

void TPrevDialog::ShowMultiplePrimaryNotes() {
  const int32_t option = Session.IntParameter(prevalence_parameters::kMultiplePrimaryType);
  // Option 1 has two notes: the long one when the session names person ID variables, and the next
  // branch when that string is empty and each record stands for a person. Values other than 1 and
  // 2 show nothing.
  if (option == 1 && *Session.GetSpecialString(special_strings::kPersonIdVars) != '\0') {
    const std::string text = std::string("\"All Tumors Matching the Selection Criteria\" has been selected.\n") +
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
                             "\"Display By Time Prior to Prevalence Date\".";
    ShowRepeatWarning(this, "AllMatchingRecords", "All Tumors Matching Selection Criteria", text.c_str(),
                      "Using_All_Tumors_Matching_Selection_Criteria", false);
  } else if (option == 1) {
    ShowRepeatWarning(this, "AllMatchingRecordsNoID", "Multiple Primary Selection Option",
                      "There are no person identifying variables in this database.\nEvery record is assumed to be "
                      "for a unique person.",
                      nullptr, false);
  } else if (option == 2) {
    const std::string text = std::string("\"First Primary Matching Selection Criteria\" has been selected.\n") +
                             "Note, the \"Selection Criteria\" are defined by the statements on\n" +
                             "the selection tab, and the prevalence date and duration\n" +
                             "specified on the statistic tab.\n";
    ShowRepeatWarning(this, "FirstPrimaryMatching", "First Primary Matching Selection Criteria", text.c_str(),
                      "Multiple_Primary_Selections_for_Limited-Duration_Prevalence_Sessions", false);
  }
}

bool TPrevDialog::CheckAgeAdjustedCoverage() {
  // Age adjustment weights results by age, so only that statistic asks whether survival was
  // estimated by age. Crude percents and counts pass without a question.
  if (Session.GetStatistic() != statistic_codes::kAgeAdjustedPrevalence) {
    return true;
  }
  const std::string age = Session.GetSpecialString(special_strings::kAgeVar);
  if (IsCohortField(age.c_str())) {
    return true;
  }
  return WarnCohorts("The Age variable,  \"" + age + "\", might not be\n" +
                     "represented in the survival cohort table.  This may produce\n" +
                     "misleading results when creating age-adjusted percents.\n\n" + "Press OK to continue executing.");
}
