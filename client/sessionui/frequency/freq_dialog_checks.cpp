// The frequency pre-run checks: matrix size limits, the "other" grouping of merged variables with trends, the
// database's minimum of cases, variables of one grouping, and percentages that the table's variables cannot give.
#include <cmath>
#include <string>

#include "client/sessionui/common/percentage_check.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/shell/exception_dialog.h"
#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
constexpr TPercentageAxes kPercentageAxes{1, TSessionVar::kColumn, TSessionVar::kRow, " "};
// The report's Yes/No form with the question icon, and its Yes.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

// Puts the heading and trailer on the list and shows it as a question; true only for Yes.
bool Report(TVarCounter& list, TWindow* owner, const char* heading, const std::string& trailer) {
  list.Heading() = heading;
  list.Trailer() = trailer.c_str();
  return list.ReportRejected(owner, kCaption, kQuestionReport, false) == kReportYes;
}

void Note(TVarCounter& list, const TSessionVar& variable) {
  list.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
}

}  // namespace

// Gives the go-ahead for a run. An exception from a check is shown and counts as a refusal, so a
// run does not start on a half-checked session.
bool TFreqDialog::VerifySession() {
  const TWaitCursor wait;
  try {
    return RunFrequencyChecks();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TFreqDialog::RunFrequencyChecks() {
  // An empty text means that the matrix fits; otherwise the text is the message to show.
  if (const std::string refusal = MatrixSizeRefusal(Session); !refusal.empty()) {
    return Refuse(kTableTab, refusal);
  }
  // The checks run in this order and stop at the first refusal, so later questions are not asked
  // in vain. The order matters too because a check may change the session for the next one.
  return CheckOtherGroupings() && CheckMinimumCases() && CheckSingleGroupings() &&
         CheckPercentages(this, Session,
                          static_cast<int32_t>(Session.GetParameter(rate_parameters::kPercentagesDimension)),
                          kPercentageAxes, [this] { TurnPercentagesOff(); });
}

// Returns false in all cases so that a check can refuse and leave in one statement. A negative tab
// keeps the current page in front.
bool TFreqDialog::Refuse(int tab, const std::string& message) {
  if (tab >= 0) {
    SelectPage(tab);
  }
  MessageBox(message, kCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Populations cannot be found for the "other" grouping of a merged variable one of whose groupings selects on a
// population field and on another field together.
bool TFreqDialog::CheckOtherGroupings() {
  if (Session.GetParameter(rate_parameters::kTrendsOnFrequencies) == 0) {
    return true;
  }
  TObDatabase& database = *Database;
  for (const auto& variable : Session.GetVariables()) {
    // Only merged variables on a table axis with the "other" grouping switched on are concerned.
    if (!variable->IsOnTableAxis() || variable->GetOrigin() != TSessionVar::kMerged || !variable->GetAddOther()) {
      continue;
    }
    // A merged variable whose format the database lacks has no fields; the database checks report it.
    const std::shared_ptr<QmFormat> format = database.GetFormat(variable->GetName());
    if (format == nullptr) {
      continue;
    }
    bool unusable = false;
    QmVector<QmString> fields;
    for (int32_t line = 0; line < format->GetNumLines() && !unusable; ++line) {
      // The flags start afresh for each grouping, as only a mix within one grouping matters. A
      // grouping on age and a non-population field together sets both flags; age in one grouping
      // and that field in another does not.
      bool population = false;
      bool other = false;
      for (const QmString& field : CollectSelectionFields(fields, *format, line)) {
        const char* name = field.GetCString();
        (database.IsAgeVar(name, nullptr) || database.IsPopVar(name, nullptr) ? population : other) = true;
      }
      unusable = population && other;
    }
    if (!unusable) {
      continue;
    }
    SelectPage(kTableTab);
    const std::string question = std::string("ALERT:\n\nThe following merged variable:\n\n") + variable->GetName() +
                                 "\n\n" +
                                 "can not be used with the \"Include Other Grouping\"\n"
                                 "option when producing the requested trends.\n"
                                 "Orbalux can not determine populations or\n"
                                 "standard populations for the \"other\" grouping.\n"
                                 "Would you like to run without the \"other\" grouping?";
    // Any answer but Yes stops the run, with the table tab already in front for the user to change
    // the variable.
    if (MessageBox(question, kCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      return false;
    }
    // Changes the dialog's session at once, so CheckSingleGroupings later counts without it: a
    // variable with one format and "other" had two groupings and now has one, and is listed there.
    variable->SetAddOther(false);
  }
  return true;
}

bool TFreqDialog::CheckMinimumCases() {
  // A database without this setting yields 0.
  const auto required = static_cast<int16_t>(Database->GetSection().GetInt("FreqRateMinCases", 0));
  // Fractions are dropped before comparing: with 10 required, 9.9 becomes 9 and is refused.
  if (std::trunc(Session.GetParameter(rate_parameters::kMinCasesForRate)) >= required) {
    return true;
  }
  return Refuse(kOutputTab,
                "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of " +
                    std::to_string(required) + " or greater.");
}

bool TFreqDialog::CheckSingleGroupings() {
  TVarCounter single;
  bool lastOnAxis = false;
  for (const auto& variable : Session.GetVariables()) {
    const bool onAxis = variable->IsOnTableAxis();
    // Population variables are checked even off the table axes. The "other" grouping counts as one
    // more, so one format plus "other" makes two and is not listed.
    if ((onAxis || variable->GetType() == TSessionVar::kPopulation) &&
        variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0) == 1) {
      Note(single, *variable);
      // Keeps the place of the last variable listed, which picks the tab shown after the question.
      lastOnAxis = onAxis;
    }
  }
  if (single.GetNumVariables() == 0) {
    return true;
  }
  const bool proceed = Report(single, this, "<F> <v> <e><h> only one grouping defined:", "Continue?");
  // The tab is selected whatever the answer, after the report has closed.
  SelectPage(lastOnAxis ? kTableTab : kStatisticTab);
  return proceed;
}

void TFreqDialog::TurnPercentagesOff() {
  // With its window open the page makes the change through its own controls; otherwise the
  // parameter is cleared directly in the session.
  if (TFreqStatisticPage* statistic = GetStatisticPage(); statistic != nullptr && statistic->IsWindow()) {
    statistic->TurnPercentagesOff();
  } else {
    Session.SetParameter(rate_parameters::kPercentagesDimension, 0);
  }
}
