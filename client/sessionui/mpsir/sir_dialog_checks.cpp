// The MP-SIR pre-run checks: referent rates and the event variable with its events, the matrix size limits, the
// time and event variables of the table, the confidence level, the counted events and percentages of a frequency
// table, merged variables of a listing, the uniquely named event variable, and the notices that follow.
#include <string>

#include "client/sessionui/common/percentage_check.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/sir/sir_session_rules.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

// What the variable scan finds.
struct TSIRChecks {
  // Points at a variable held by the session's own list, so nothing here owns it. RunSIRChecks
  // refuses the run on null before the scans start, which is why they dereference it without a
  // test.
  TSessionVar* eventVariable = nullptr;
  // Starts true and is cleared by either scan at the first clash. RunSIRChecks turns it into a
  // refusal once the checks for the output type have passed.
  bool uniqueEventName = true;
  // The merged event variable's name while no "Selected Events" variable is on an axis.
  std::string mergedEventName;
  // Each of these three is set when the session holds text for that interval variable, and cleared
  // when ScanTableVariables accepts its calculated variable on an axis. One that is still true
  // afterwards means intervals were defined that the table does not use.
  bool latency = false;
  bool attainedAge = false;
  bool attainedYear = false;
  // Each of the three counters gathers names for one message: event variables that depend on
  // counted Event Records, calculated variables without formats, and population variables with a
  // single grouping.
  TVarCounter eventCount;
  TVarCounter noIntervals;
  TVarCounter single;
};

namespace {

constexpr const char* kCaption = "Execute";
constexpr int32_t kStandardOutput = 0;
constexpr int32_t kCaseListingOutput = 1;
constexpr int32_t kFrequencyOutput = 2;
// The alternate axes are named here because the percentage check comes after the standard-output
// return in CheckStatisticRules, and frequency tables place their variables on the kAlt
// dimensions.
constexpr TPercentageAxes kPercentageAxes{1, TSessionVar::kAltColumn, TSessionVar::kAltRow, "\n"};
// The report's Yes/No form with the question icon and its Yes; any other kind is the OK form.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kOkReport = 0;
constexpr int16_t kReportYes = 1;

// Heading and trailer are set here just before the list is shown, so the scans need only collect
// names. Callers compare the result with kReportYes for the question kind and ignore it for the OK
// kind.
int16_t Report(TVarCounter& list, TWindow* owner, const char* heading, const char* trailer, int16_t kind) {
  list.Heading() = heading;
  list.Trailer() = trailer;
  return list.ReportRejected(owner, kCaption, kind, false);
}

void Note(TVarCounter& list, const TSessionVar& variable) {
  list.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
}

// A frequency table reads the kAlt dimensions and other outputs the plain ones. A variable placed
// for one kind of table is therefore passed over when the other kind is run.
bool IsTableVariable(const TSessionVar& variable, int32_t output) {
  const int32_t dimension = variable.GetDimension();
  if (output == kFrequencyOutput) {
    return dimension == TSessionVar::kAltRow || dimension == TSessionVar::kAltColumn ||
           dimension == TSessionVar::kAltPage;
  }
  return dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage;
}

}  // namespace

// A QmException from a check is shown and then counts as a failed verification, so the caller sees
// false both for a refusal and for an error.
bool TSIRDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    return RunSIRChecks();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Stops at the first failure, so the order decides which message the user meets. Checks that need
// the event variable follow the one that proves it exists, and the notices wait until the refusals
// above them have passed.
bool TSIRDialog::RunSIRChecks() {
  if (const TSessionCheck refusal = sir_rules::ReferentRates(Session)) {
    return Refuse(kRefusalTabs.TabOf(refusal->setting), refusal->message);
  }
  TSIRChecks checks;
  checks.eventVariable = FindEventVariable();
  // Both halves are required: a variable of the event type in the session, and a non-empty special
  // string that names it. The scans below read the variable's name, so this test must stay ahead
  // of them.
  if (checks.eventVariable == nullptr || Session.GetSpecialString(special_strings::kMpSirEventVar)[0] == '\0') {
    return Refuse(-1, "ERROR:\n\nThe Event Variable was not defined.\n", true);
  }
  if (const TSessionCheck refusal = sir_rules::SelectedEvents(Session)) {
    return Refuse(kEventsTab, refusal->message);
  }
  const auto output = static_cast<int32_t>(Session.GetParameter(mpsir_parameters::kOutputTableType));
  // A case listing skips the matrix limits, the interval flags and the statistic rules, and goes
  // through ScanListingVariables instead.
  if (output != kCaseListingOutput) {
    if (const std::string refusal = MatrixSizeRefusal(Session, output == kFrequencyOutput); !refusal.empty()) {
      return Refuse(kTableTab, refusal);
    }
    // Armed for standard output alone. The scan empties the name again if it meets "Selected
    // Events" on an axis, and CheckTableLists refuses the run if a name is left, so this has to be
    // set before the scan.
    if (output == kStandardOutput && checks.eventVariable->GetOrigin() == TSessionVar::kMerged) {
      checks.mergedEventName = checks.eventVariable->GetName();
    }
    checks.latency = Session.GetSpecialString(special_strings::kLatency)[0] != '\0';
    checks.attainedAge = Session.GetSpecialString(special_strings::kAttainedAge)[0] != '\0';
    checks.attainedYear = Session.GetSpecialString(special_strings::kAttainedYears)[0] != '\0';
    // The scan must run first, because CheckTableLists judges the counters and the merged name
    // that it leaves in checks.
    if (!ScanTableVariables(checks) || !CheckTableLists(checks)) {
      return false;
    }
    if (output == kStandardOutput && !CheckIntervalsInTable(checks)) {
      return false;
    }
    if (!CheckStatisticRules(checks)) {
      return false;
    }
  } else if (!ScanListingVariables(checks)) {
    return false;
  }
  // Held back to this point so that the table and listing branches share one message. Tab -1
  // leaves the current page in view.
  if (!checks.uniqueEventName) {
    QmString name;
    Session.GetSpecialVariable(special_strings::kMpSirEventVar, name);
    return Refuse(-1,
                  std::string("ERROR:\n\nThe session contains a variable\n\t") + name.GetCString() +
                      "\nwhich has the same name as the true event variable.\n"
                      "The event variable (named in this way) must have a unique name.",
                  true);
  }
  ShowNotices();
  return ConfirmUploadLocalFiles("Referent Rates", TObDatabase::kReferentRatesElsewhere);
}

// The result is false in every case, so a check can show its message and fail in a single return
// statement. A negative tab keeps the current page, and stop selects the stop icon instead of the
// exclamation mark.
bool TSIRDialog::Refuse(int tab, const std::string& message, bool stop) {
  if (tab >= 0) {
    SelectPage(tab);
  }
  MessageBox(message, kCaption, MB_OK | (stop ? MB_ICONSTOP : MB_ICONEXCLAMATION));
  return false;
}

// Returns the first variable of the event type, or null when there is none. The pointer is
// borrowed from the session and lasts no longer than its entry there.
TSessionVar* TSIRDialog::FindEventVariable() const {
  for (const auto& variable : Session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kMpSirEvent) {
      return variable.get();
    }
  }
  return nullptr;
}

// One pass over the variables fills every finding without showing a message. The return value
// reflects only the parameters page, and a page that does not exist counts as verified.
bool TSIRDialog::ScanTableVariables(TSIRChecks& checks) {
  const auto output = static_cast<int32_t>(Session.GetParameter(mpsir_parameters::kOutputTableType));
  const std::string eventName = checks.eventVariable->GetName();
  for (const auto& pointer : Session.GetVariables()) {
    const TSessionVar& variable = *pointer;
    const bool tableVariable = IsTableVariable(variable, output);
    // The true event variable is recognised by its type, so another type under the same name is a
    // clash. Variables placed on the axes of the other kind of table do not count.
    if (checks.uniqueEventName && eventName == variable.GetName() && variable.GetType() != TSessionVar::kMpSirEvent &&
        (variable.GetDimension() == TSessionVar::kNotApplicable || tableVariable)) {
      checks.uniqueEventName = false;
    }
    if (!tableVariable) {
      continue;
    }
    const std::string name = variable.GetName();
    if (variable.GetOrigin() == TSessionVar::kCalculated) {
      // A calculated variable needs at least one format unless it is of the event type. Without
      // one it goes to noIntervals, and CheckTableLists then stops the run.
      if (variable.GetType() == TSessionVar::kMpSirEvent || variable.GetNumFormats() > 0) {
        if (name == "Latency" && checks.latency) {
          checks.latency = false;
        } else if (name == "Attained Age" && checks.attainedAge) {
          checks.attainedAge = false;
        } else if (name == "Attained Calendar Year" && checks.attainedYear) {
          checks.attainedYear = false;
        } else if (name == "Selected Events") {
          Note(checks.eventCount, variable);
          checks.mergedEventName.clear();
        } else if (name == "Event Number") {
          Note(checks.eventCount, variable);
        }
      } else {
        Note(checks.noIntervals, variable);
      }
    } else if (variable.GetType() == TSessionVar::kPopulation &&
               variable.GetNumFormats() + (variable.GetAddOther() ? 1 : 0) == 1) {
      // The "other" grouping counts as one. One format without it, or no formats with it, gives 1
      // and is noted here; one format with it gives 2 and passes.
      Note(checks.single, variable);
    }
  }
  TSIRParametersPage* parameters = GetParametersPage();
  return parameters == nullptr || parameters->VerifyParameters();
}

// Only the single-grouping list can be accepted by the user. Missing intervals or a leftover
// merged event name end the run, whatever was answered before.
bool TSIRDialog::CheckTableLists(TSIRChecks& checks) {
  if (checks.single.GetNumVariables() > 0) {
    SelectPage(kTableTab);
    if (Report(checks.single, this, "<F> <v>:", "<e><h> only one grouping defined.  Continue?", kQuestionReport) !=
        kReportYes) {
      return false;
    }
  }
  if (checks.noIntervals.GetNumVariables() > 0) {
    SelectPage(kTableTab);
    Report(checks.noIntervals, this, "<F> <v>:", "<e><h> no intervals defined in the parameters.", kOkReport);
    return false;
  }
  if (!checks.mergedEventName.empty()) {
    return Refuse(kTableTab, "ALERT:\n\nThe event variable:\n\n" + checks.mergedEventName +
                                 "\n\nis a merged variable.  \"Selected Events\" must be included\n"
                                 "in the table when the event variable is a merged variable.");
  }
  return true;
}

// Returns true at once when no flag is left; otherwise the repeat warning decides. With latency
// and attainedYear still set, count is 2, so the text lists both names and takes the plural
// wording.
bool TSIRDialog::CheckIntervalsInTable(const TSIRChecks& checks) {
  const std::pair<bool, const char*> flags[] = {{checks.latency, "Latency"},
                                                {checks.attainedAge, "Attained Age"},
                                                {checks.attainedYear, "Attained Calendar Year"}};
  std::string names;
  int count = 0;
  for (const auto& [set, name] : flags) {
    if (set) {
      names += std::string("\t") + name + "\n";
      ++count;
    }
  }
  if (count == 0) {
    return true;
  }
  const bool several = count > 1;
  const std::string text = std::string("The following variable") + (several ? "s" : "") + ":\n\n" + names +
                           (several ? "\neach have" : "\nhas") + " intervals defined in the parameters\nbut " +
                           (several ? "are" : "it is") + " not included in the table.";
  return ShowRepeatWarning(this, "IntervalsNoTableVar", kCaption, text.c_str(), nullptr, true);
}

// Standard output is judged by its confidence level alone and returns early. The event and
// percentage rules below it apply to frequency tables.
bool TSIRDialog::CheckStatisticRules(TSIRChecks& checks) {
  const auto output = static_cast<int32_t>(Session.GetParameter(mpsir_parameters::kOutputTableType));
  if (output == kStandardOutput) {
    const TSessionCheck refusal = sir_rules::ConfidenceLevel(Session);
    return !refusal || Refuse(kRefusalTabs.TabOf(refusal->setting), refusal->message);
  }
  // All three conditions must hold to refuse: such a variable is in the table, event records are
  // not counted, and the database has no separate event date.
  if (checks.eventCount.GetNumVariables() > 0 &&
      Session.GetParameter(mpsir_parameters::kEventRecordsForFrequency) == 0 && !Database->IsEventDateSeparate()) {
    SelectPage(kTableTab);
    Report(checks.eventCount, this, "<F> <v>:", "can not be used in the table when Event Records are not counted.",
           kOkReport);
    return false;
  }
  if (Session.GetParameter(mpsir_parameters::kEventRecordsForFrequency) != 0) {
    TSIRStatisticPage* statistic = GetStatisticPage();
    if (statistic != nullptr && !statistic->VerifyEventsOfInterest()) {
      return false;
    }
  }
  return ::CheckPercentages(this, Session,
                            static_cast<int32_t>(Session.GetParameter(mpsir_parameters::kPercentagesDimension)),
                            kPercentageAxes, [this] { TurnPercentagesOff(); });
}

// Handed to CheckPercentages as its callback. The session parameter is cleared even when the
// statistic page does not exist, and the page is told as well so that the two agree.
void TSIRDialog::TurnPercentagesOff() {
  if (TSIRStatisticPage* statistic = GetStatisticPage(); statistic != nullptr) {
    statistic->TurnPercentagesOff();
  }
  Session.SetParameter(mpsir_parameters::kPercentagesDimension, 0);
}

// The listing's counterpart of ScanTableVariables. It records a name clash in checks for the
// caller to report, and returns false only if the user declines the question about merged
// variables.
bool TSIRDialog::ScanListingVariables(TSIRChecks& checks) {
  const std::string eventName = checks.eventVariable->GetName();
  TVarCounter merged;
  for (const auto& variable : Session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    const bool listing = dimension == TSessionVar::kCaseListing || dimension == TSessionVar::kCaseListingSpecial;
    if (checks.uniqueEventName && eventName == variable->GetName() && variable->GetType() != TSessionVar::kMpSirEvent &&
        (listing || dimension == TSessionVar::kNotApplicable)) {
      checks.uniqueEventName = false;
    }
    // The event variable is examined even when it is not part of the listing; other variables must
    // be in it.
    if ((listing || variable->GetType() == TSessionVar::kMpSirEvent) && variable->GetOrigin() == TSessionVar::kMerged) {
      Note(merged, *variable);
    }
  }
  if (merged.GetNumVariables() == 0) {
    return true;
  }
  return Report(merged, this, "<F> <v>:",
                "<b> <a>merged <v>.  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\n"
                "For each merged variable, Orbalux will use the\nfirst grouping that the record matches.  For "
                "example,\nif the first grouping is \"Total\", every record will\nhave \"Total\" as the value for "
                "the variable.\n\nWould you like to continue?",
                kQuestionReport) == kReportYes;
}

// Neither message can stop the run, as the answers are not read. The first one appears when early
// exit at a matching record is on but no subset of criteria is stored.
void TSIRDialog::ShowNotices() {
  if (Session.GetParameter(mpsir_parameters::kStopAtMatchingRecord) != 0 &&
      Session.GetNumSubsets(TSubset::kSirExit) == 0) {
    MessageBox(
        "ALERT:\n\nBecause you have selected the\n\n"
        "  \"Early Exit At Next Record Matching the Following Criteria\"\n\n"
        "but have not specified any criteria, the system will automatically\n"
        "exit individuals at the next record following their index record.",
        kCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  if (Session.GetParameter(mpsir_parameters::kHistoricCompatibility) != 0) {
    MessageBox(
        "ALERT:\n\nYou have selected the Historic Compatiblity Option.\n"
        "This option only exists to match analyses pre-dating\n"
        "the release of MP-SIR.\n",
        kCaption, MB_OK | MB_ICONEXCLAMATION);
  }
}
