// The frequency pre-run checks: matrix size limits, the "other" grouping of merged variables with trends, the
// database's minimum of cases, variables of one grouping, and percentages that the table's variables cannot give.
#include <cmath>
#include <string>

#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/shell/exception_dialog.h"
#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kCaption = "Execute";
constexpr int32_t kPercentagesParameter = 20;
constexpr int32_t kMinCasesParameter = 29;
constexpr int32_t kTrendsParameter = 36;
constexpr int32_t kRowPercentages = 1;
// The report's Yes/No form with the question icon, and its Yes.
constexpr int16_t kQuestionReport = 2;
constexpr int16_t kReportYes = 1;

bool Report(TVarCounter& list, TWindow* owner, const char* heading, const std::string& trailer) {
  list.Heading() = heading;
  list.Trailer() = trailer.c_str();
  return list.ReportRejected(owner, kCaption, kQuestionReport, false) == kReportYes;
}

void Note(TVarCounter& list, const TSessionVar& variable) {
  list.AddVariableInfo(variable.GetName(), nullptr, nullptr, nullptr, nullptr, false);
}

}  // namespace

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
  if (const std::string refusal = MatrixSizeRefusal(Session); !refusal.empty()) {
    return Refuse(kTableTab, refusal);
  }
  return CheckOtherGroupings() && CheckMinimumCases() && CheckSingleGroupings() && CheckPercentages();
}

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
  if (Session.GetParameter(kTrendsParameter) == 0) {
    return true;
  }
  TObDatabase& database = *Database;
  for (const auto& variable : Session.GetVariables()) {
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
    if (MessageBox(question, kCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      return false;
    }
    variable->SetAddOther(false);
  }
  return true;
}

bool TFreqDialog::CheckMinimumCases() {
  const auto required = static_cast<int16_t>(Database->GetSection().GetInt("FreqRateMinCases", 0));
  if (std::trunc(Session.GetParameter(kMinCasesParameter)) >= required) {
    return true;
  }
  return Refuse(kOutputTab, "ALERT:\n\nFor this database, you must specify a number of cases for hiding statistics of " +
                                std::to_string(required) + " or greater.");
}

bool TFreqDialog::CheckSingleGroupings() {
  TVarCounter single;
  bool lastOnAxis = false;
  for (const auto& variable : Session.GetVariables()) {
    const bool onAxis = variable->IsOnTableAxis();
    if ((onAxis || variable->GetType() == TSessionVar::kPopulation) &&
        variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0) == 1) {
      Note(single, *variable);
      lastOnAxis = onAxis;
    }
  }
  if (single.GetNumVariables() == 0) {
    return true;
  }
  const bool proceed = Report(single, this, "<F> <v> <e><h> only one grouping defined:", "Continue?");
  SelectPage(lastOnAxis ? kTableTab : kStatisticTab);
  return proceed;
}

bool TFreqDialog::CheckPercentages() {
  const auto percentages = static_cast<int32_t>(Session.GetParameter(kPercentagesParameter));
  if (percentages == 0) {
    return true;
  }
  const bool rowPercentages = percentages == kRowPercentages;
  const int32_t needed = rowPercentages ? TSessionVar::kColumn : TSessionVar::kRow;
  const std::string neededWord = rowPercentages ? "column" : "row";
  TVarCounter merged;
  TVarCounter overlapping;
  int counted = 0;
  for (const auto& variable : Session.GetVariables()) {
    if (variable->GetDimension() != needed) {
      continue;
    }
    ++counted;
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      Note(merged, *variable);
    } else if (variable->HasOverlappingGroups()) {
      Note(overlapping, *variable);
    }
  }
  if (overlapping.GetNumVariables() > 0) {
    if (!Report(overlapping, this, "<F> <v>:",
                "<b> <a>" + neededWord + " <v> containing overlapping groupings.\n" +
                    "Percentages can not be calculated based on <t> <v>." + "\n\nTurn percentages off and continue?")) {
      return false;
    }
    TurnPercentagesOff();
  }
  if (counted == 0) {
    const std::string question = std::string("ALERT:\n\nYou have requested ") + (rowPercentages ? "row" : "column") +
                                 " percentages.\n" + "However, there are no " + neededWord + " variables\n" +
                                 "specified on the table tab.\n\n" + "Turn percentages off and continue?";
    if (MessageBox(question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return false;
    }
    TurnPercentagesOff();
  }
  if (merged.GetNumVariables() > 0 && counted > 0) {
    return Report(merged, this, "<F> <v>:",
                  "<b> <a>merged <v> (" + neededWord +
                      ").  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\n"
                      "Overlapping groupings would produce percentages with incorrect\ndenominators and totals.  "
                      "Please verify that you do not have\noverlapping groupings in <t> <v> before continuing.\n\n"
                      "Would you like to continue?");
  }
  return true;
}

void TFreqDialog::TurnPercentagesOff() {
  if (TFreqStatisticPage* statistic = GetStatisticPage(); statistic != nullptr && statistic->IsWindow()) {
    statistic->TurnPercentagesOff();
  } else {
    Session.SetParameter(kPercentagesParameter, 0);
  }
}
