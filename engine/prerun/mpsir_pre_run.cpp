// The MP-SIR pre-run checks: referent rates and the event variable with its events, the matrix size limits, the
// time and event variables of the table with the study time they need, the confidence level, the counted events,
// events of interest and percentages of a frequency table, merged variables of a listing, the uniquely named event
// variable, and the notices that follow: early exits without criteria, the historic compatibility and referent rates
// sent to a server.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/local_files_notice.h"
#include "engine/prerun/matrix_size_check.h"
#include "engine/prerun/percentage_checks.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/sir/sir_events_of_interest.h"
#include "engine/sir/sir_session_rules.h"
#include "engine/sir/sir_time_intervals.h"
#include "library/core/qm_string.h"

namespace {

using TForm = TPreRunBox::TForm;
using namespace mpsir_parameters;

constexpr int32_t kStandardOutput = 0;
constexpr int32_t kCaseListingOutput = 1;
constexpr TPercentageAxes kPercentageAxes{1, TSessionVar::kAltColumn, TSessionVar::kAltRow, "\n"};

// What the scan of the session's variables finds.
struct TScan {
  const TSessionVar* eventVariable = nullptr;
  // A variable named like the event variable that is not of the event type; null while the name is unique.
  const TSessionVar* namesake = nullptr;
  // The merged event variable of a standard table while no "Selected Events" stands on an axis.
  const TSessionVar* mergedEvent = nullptr;
  // The time variables whose cut points the session holds while none of them stands on an axis.
  bool latency = false;
  bool attainedAge = false;
  bool attainedYear = false;
  TVarCounter eventCount;
  TVarCounter noIntervals;
  TVarCounter single;
};

int32_t Output(const TSession& session) {
  return session.IntParameter(kOutputTableType);
}

bool HasText(const TSession& session, int32_t index) {
  return session.GetSpecialString(index)[0] != '\0';
}

// The table's axes of the output: Row, Column and Page, or for frequencies their alternatives.
TTableAxes TableAxes(const TSession& session) {
  if (Output(session) == kFrequencyOutput) {
    return {TSessionVar::kAltRow, TSessionVar::kAltColumn, TSessionVar::kAltPage};
  }
  return kTableAxes;
}

bool IsTableVariable(const TSession& session, const TSessionVar& variable) {
  const TTableAxes axes = TableAxes(session);
  return std::ranges::find(axes, variable.GetDimension()) != axes.end();
}

void Note(TVarCounter& list, const TSessionVar& variable) {
  list.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
}

TPreRunBox Report(TVarCounter& list, const char* trailer, int16_t kind, TRefusedSetting setting,
                  std::vector<TSessionPlace> places) {
  return pre_run::ReportBox(list, "<F> <v>:", trailer, kind, false, setting, std::move(places));
}

TPreRunBox Captioned(TPreRunBox box, const char* caption) {
  box.caption = caption;
  return box;
}

// Referent rates chosen, an event variable named, and its events chosen.
bool CheckEventsAndRates(const TSession& session, TPreRunAnswers& answers) {
  if (const TSessionCheck refusal = sir_rules::ReferentRates(session)) {
    return pre_run::Refused(answers, pre_run::RefusalBox(*refusal));
  }
  const TSessionVar* event = session.GetVariableOfType(TSessionVar::kMpSirEvent);
  if (event == nullptr || !HasText(session, special_strings::kMpSirEventVar)) {
    return pre_run::Refused(
        answers, pre_run::Box(TForm::kStop, TRefusedSetting::kNone, "ERROR:\n\nThe Event Variable was not defined.\n",
                              {pre_run::SpecialStringPlace(special_strings::kMpSirEventVar)}));
  }
  if (const TSessionCheck refusal = sir_rules::SelectedEvents(session)) {
    return pre_run::Refused(answers, pre_run::RefusalBox(*refusal));
  }
  return true;
}

// The visit of the table's variables: the event variable's namesake, the time variables on an axis, the event
// counts, calculated variables without intervals and population variables of one grouping.
void ScanTableVariables(const TSession& session, TScan& scan) {
  if (Output(session) == kStandardOutput && scan.eventVariable->GetOrigin() == TSessionVar::kMerged) {
    scan.mergedEvent = scan.eventVariable;
  }
  scan.latency = HasText(session, special_strings::kLatency);
  scan.attainedAge = HasText(session, special_strings::kAttainedAge);
  scan.attainedYear = HasText(session, special_strings::kAttainedYears);
  const std::string eventName = scan.eventVariable->GetName();
  for (const auto& pointer : session.GetVariables()) {
    const TSessionVar& variable = *pointer;
    const bool tableVariable = IsTableVariable(session, variable);
    if (scan.namesake == nullptr && eventName == variable.GetName() && variable.GetType() != TSessionVar::kMpSirEvent &&
        (variable.GetDimension() == TSessionVar::kNotApplicable || tableVariable)) {
      scan.namesake = &variable;
    }
    if (!tableVariable) {
      continue;
    }
    const std::string name = variable.GetName();
    if (variable.GetOrigin() != TSessionVar::kCalculated) {
      if (variable.GetType() == TSessionVar::kPopulation &&
          variable.GetNumFormats() + (variable.GetAddOther() ? 1 : 0) == 1) {
        Note(scan.single, variable);
      }
    } else if (variable.GetType() != TSessionVar::kMpSirEvent && variable.GetNumFormats() == 0) {
      Note(scan.noIntervals, variable);
    } else if (name == "Latency" && scan.latency) {
      scan.latency = false;
    } else if (name == "Attained Age" && scan.attainedAge) {
      scan.attainedAge = false;
    } else if (name == "Attained Calendar Year" && scan.attainedYear) {
      scan.attainedYear = false;
    } else if (name == "Selected Events") {
      Note(scan.eventCount, variable);
      scan.mergedEvent = nullptr;
    } else if (name == "Event Number") {
      Note(scan.eventCount, variable);
    }
  }
}

// The cut points of a time variable on the table become its format; a latency cut point within the exclusion
// period is told to be left out.
bool CheckCutPoints(const TSession& session, TObDatabase& database, const sir_intervals::TTimeVariable& variable,
                    TPreRunAnswers& answers) {
  using TFault = sir_intervals::TCutPoints::TFault;
  const sir_intervals::TCutPoints cutPoints =
      sir_intervals::BuildIntervals(session, database, variable, session.GetSpecialString(variable.specialString));
  std::vector<TSessionPlace> places = {pre_run::SpecialStringPlace(variable.specialString)};
  if (cutPoints.skipped) {
    places.push_back(pre_run::ParameterPlace(session, kLatencyMonths));
  }
  switch (cutPoints.fault) {
    case TFault::kNoFormat:
      return pre_run::Refused(
          answers, Captioned(pre_run::Box(TForm::kStop, TRefusedSetting::kNone, cutPoints.message, std::move(places)),
                             "Verify Interval Format"));
    case TFault::kInvalidPiece:
      return pre_run::Refused(answers, Captioned(pre_run::Box(TForm::kAlert, TRefusedSetting::kParameters,
                                                              cutPoints.message, std::move(places)),
                                                 "Verify Interval"));
    case TFault::kNoIntervals:
      return pre_run::Refused(
          answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kNone, cutPoints.message, std::move(places)));
    case TFault::kNone:
      break;
  }
  if (cutPoints.skipped) {
    answers.Tell(Captioned(pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                        sir_intervals::SkippedWarning(cutPoints.range.lo), std::move(places)),
                           "Latency Interval"));
  }
  return true;
}

// The study time: a latency exclusion given, the cut points of the time variables on the table, and the end of the
// study after its start.
bool CheckStudyTime(const TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  // The Parameters page stores a latency below 0 for a run when its latency exclusion is left empty.
  if (session.GetParameter(kLatencyMonths) < 0) {
    const TSessionCheck refusal =
        RefuseParameter(TRefusedSetting::kNone, "A value must be provided for \"Latency Exclusion Period (Months)\".",
                        session, kLatencyMonths, "a whole number from 0 on");
    return pre_run::Refused(answers,
                            Captioned(pre_run::RefusalBox(*refusal, {pre_run::ParameterPlace(session, kLatencyMonths)}),
                                      "Verify Latency Period"));
  }
  for (const sir_intervals::TTimeVariable& variable : sir_intervals::kTimeVariables) {
    const TSessionVar* tabled = session.GetVariable(variable.name);
    if (tabled != nullptr && tabled->GetDimension() <= TSessionVar::kPage &&
        !CheckCutPoints(session, database, variable, answers)) {
      return false;
    }
  }
  const int64_t end = session.IntParameter(kCutoffMonth) + 12LL * session.IntParameter(kCutoffYear);
  const int64_t start = session.IntParameter(kStudyStartMonth) + 12LL * session.IntParameter(kStudyStartYear);
  if (end - start >= 1) {
    return true;
  }
  return pre_run::Refused(answers, Captioned(pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                                                          "ERROR\n\nThe End Date must be later than the Start Date.",
                                                          {pre_run::ParameterPlace(session, kStudyStartMonth),
                                                           pre_run::ParameterPlace(session, kStudyStartYear),
                                                           pre_run::ParameterPlace(session, kCutoffMonth),
                                                           pre_run::ParameterPlace(session, kCutoffYear)}),
                                             "Verify Dates"));
}

// Population variables of one grouping (asked), calculated variables without intervals and a merged event variable
// without "Selected Events".
bool CheckTableLists(const TSession& session, TScan& scan, TPreRunAnswers& answers) {
  if (scan.single.GetNumVariables() > 0 &&
      !answers.Ask(Report(scan.single, "<e><h> only one grouping defined.  Continue?", pre_run::kQuestionReport,
                          TRefusedSetting::kTable, pre_run::ListedVariablePlaces(session, scan.single, "Value1")))) {
    return false;
  }
  if (scan.noIntervals.GetNumVariables() > 0) {
    return pre_run::Refused(
        answers, Report(scan.noIntervals, "<e><h> no intervals defined in the parameters.", pre_run::kOkReport,
                        TRefusedSetting::kTable, pre_run::ListedVariablePlaces(session, scan.noIntervals, "Value1")));
  }
  if (scan.mergedEvent != nullptr) {
    return pre_run::Refused(
        answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kTable,
                              std::string("ALERT:\n\nThe event variable:\n\n") + scan.mergedEvent->GetName() +
                                  "\n\nis a merged variable.  \"Selected Events\" must be included\n"
                                  "in the table when the event variable is a merged variable.",
                              {pre_run::VariablePlace(session, *scan.mergedEvent, "Origin")}));
  }
  return true;
}

// Cut points of time variables that no axis of a standard table holds: a warning that may be switched off.
bool CheckIntervalsInTable(const TScan& scan, TPreRunAnswers& answers) {
  const struct {
    bool set;
    const char* name;
    int32_t specialString;
  } flags[] = {{scan.latency, "Latency", special_strings::kLatency},
               {scan.attainedAge, "Attained Age", special_strings::kAttainedAge},
               {scan.attainedYear, "Attained Calendar Year", special_strings::kAttainedYears}};
  std::string names;
  std::vector<TSessionPlace> places;
  for (const auto& flag : flags) {
    if (flag.set) {
      names += std::string("\t") + flag.name + "\n";
      places.push_back(pre_run::SpecialStringPlace(flag.specialString));
    }
  }
  if (places.empty()) {
    return true;
  }
  const bool several = places.size() > 1;
  TPreRunBox box = pre_run::Box(TForm::kRepeatWarning, TRefusedSetting::kNone,
                                std::string("The following variable") + (several ? "s" : "") + ":\n\n" + names +
                                    (several ? "\neach have" : "\nhas") + " intervals defined in the parameters\nbut " +
                                    (several ? "are" : "it is") + " not included in the table.",
                                std::move(places));
  box.warningName = "IntervalsNoTableVar";
  box.cancel = true;
  return answers.Ask(box);
}

// The events of interest of a frequency table that counts the event records, read as the run reads them.
bool CheckEventsOfInterest(const TSession& session, TPreRunAnswers& answers) {
  const std::string text = session.GetSpecialString(special_strings::kMpSirFrequencyEventVar);
  const sir_events::TEventsOfInterest reading = sir_events::ReadEventsOfInterest(text);
  if (reading.valid) {
    return true;
  }
  std::vector<TSessionPlace> places = {pre_run::SpecialStringPlace(special_strings::kMpSirFrequencyEventVar)};
  TPreRunBox box =
      text.empty()
          ? Captioned(pre_run::Box(TForm::kAlert, TRefusedSetting::kStatistic,
                                   "No Events of Interest specified for the table variable, Event Number.",
                                   std::move(places)),
                      "Events of Interest")
          : Captioned(pre_run::Box(TForm::kAlert, TRefusedSetting::kStatistic,
                                   "The value \"" + text + "\" is not a valid list of Events of Interest." +
                                       (reading.overlapping ? "\nThe list can not include overlapping values." : ""),
                                   std::move(places)),
                      "Invalid Events of Interest");
  box.settingAfterBox = true;
  box.sentence = sir_events::EventsOfInterestSentence(session);
  return pre_run::Refused(answers, box);
}

// The confidence level of a standard table; the counted events, events of interest and percentages of a frequency
// table.
bool CheckStatisticRules(TSession& session, TObDatabase& database, TScan& scan, TPreRunAnswers& answers) {
  if (Output(session) == kStandardOutput) {
    const TSessionCheck refusal = sir_rules::ConfidenceLevel(session);
    return !refusal || pre_run::Refused(answers, pre_run::RefusalBox(
                                                     *refusal, {pre_run::ParameterPlace(session, kConfidenceLevel)}));
  }
  const bool eventRecords = session.GetParameter(kEventRecordsForFrequency) != 0;
  if (scan.eventCount.GetNumVariables() > 0 && !eventRecords && !database.IsEventDateSeparate()) {
    std::vector<TSessionPlace> places = pre_run::ListedVariablePlaces(session, scan.eventCount, "Dimension");
    places.push_back(pre_run::ParameterPlace(session, kEventRecordsForFrequency));
    return pre_run::Refused(answers,
                            Report(scan.eventCount, "can not be used in the table when Event Records are not counted.",
                                   pre_run::kOkReport, TRefusedSetting::kTable, std::move(places)));
  }
  if (eventRecords && !CheckEventsOfInterest(session, answers)) {
    return false;
  }
  return CheckPercentages(session, kPercentagesDimension, kPercentageAxes, answers);
}

// A listing's scan: the event variable's namesake among its columns, and its merged columns (asked).
bool CheckListingVariables(const TSession& session, TScan& scan, TPreRunAnswers& answers) {
  const std::string eventName = scan.eventVariable->GetName();
  TVarCounter merged;
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    const bool listing = dimension == TSessionVar::kCaseListing || dimension == TSessionVar::kCaseListingSpecial;
    if (scan.namesake == nullptr && eventName == variable->GetName() &&
        variable->GetType() != TSessionVar::kMpSirEvent && (listing || dimension == TSessionVar::kNotApplicable)) {
      scan.namesake = variable.get();
    }
    if ((listing || variable->GetType() == TSessionVar::kMpSirEvent) && variable->GetOrigin() == TSessionVar::kMerged) {
      Note(merged, *variable);
    }
  }
  return merged.GetNumVariables() == 0 ||
         answers.Ask(Report(merged,
                            (std::string(pre_run::kMergedFirstGroupingTrailer) + "Would you like to continue?").c_str(),
                            pre_run::kQuestionReport, TRefusedSetting::kNone,
                            pre_run::ListedVariablePlaces(session, merged, "Origin")));
}

bool CheckUniqueEventName(const TSession& session, const TScan& scan, TPreRunAnswers& answers) {
  if (scan.namesake == nullptr) {
    return true;
  }
  QmString name;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, name);
  return pre_run::Refused(
      answers, pre_run::Box(TForm::kStop, TRefusedSetting::kNone,
                            std::string("ERROR:\n\nThe session contains a variable\n\t") + name.GetCString() +
                                "\nwhich has the same name as the true event variable.\n"
                                "The event variable (named in this way) must have a unique name.",
                            {pre_run::VariablePlace(session, *scan.namesake, "Name"),
                             pre_run::SpecialStringPlace(special_strings::kMpSirEventVar)}));
}

// The notices of an early exit without criteria and of the historic compatibility.
void TellNotices(const TSession& session, TPreRunAnswers& answers) {
  if (session.GetParameter(kStopAtMatchingRecord) != 0 && session.GetNumSubsets(TSubset::kSirExit) == 0) {
    answers.Tell(pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                              "ALERT:\n\nBecause you have selected the\n\n"
                              "  \"Early Exit At Next Record Matching the Following Criteria\"\n\n"
                              "but have not specified any criteria, the system will automatically\n"
                              "exit individuals at the next record following their index record.",
                              {pre_run::ParameterPlace(session, kStopAtMatchingRecord)}));
  }
  if (session.GetParameter(kHistoricCompatibility) != 0) {
    answers.Tell(pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                              "ALERT:\n\nYou have selected the Historic Compatiblity Option.\n"
                              "This option only exists to match analyses pre-dating\n"
                              "the release of MP-SIR.\n",
                              {pre_run::ParameterPlace(session, kHistoricCompatibility)}));
  }
}

}  // namespace

bool CheckMpSirBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  if (!CheckEventsAndRates(session, answers)) {
    return false;
  }
  TScan scan;
  scan.eventVariable = session.GetVariableOfType(TSessionVar::kMpSirEvent);
  if (Output(session) != kCaseListingOutput) {
    if (!CheckMatrixSize(session, answers, TableAxes(session))) {
      return false;
    }
    ScanTableVariables(session, scan);
    if (!CheckStudyTime(session, database, answers) || !CheckTableLists(session, scan, answers) ||
        (Output(session) == kStandardOutput && !CheckIntervalsInTable(scan, answers)) ||
        !CheckStatisticRules(session, database, scan, answers)) {
      return false;
    }
  } else if (!CheckListingVariables(session, scan, answers)) {
    return false;
  }
  if (!CheckUniqueEventName(session, scan, answers)) {
    return false;
  }
  TellNotices(session, answers);
  return ConfirmUploadLocalFiles(database, "Referent Rates", TObDatabase::kReferentRatesElsewhere, answers,
                                 {pre_run::ParameterPlace(session, kRateTableId)});
}
