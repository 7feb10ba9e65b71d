// The frequency pre-run checks: matrix size limits, the "other" grouping of merged variables with trends, the
// database's minimum of cases, variables of one grouping, and percentages that the table's variables cannot give.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/frequency_rate_checks.h"
#include "engine/prerun/matrix_size_check.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/percentage_checks.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"

namespace {

using TForm = TPreRunBox::TForm;
constexpr TPercentageAxes kPercentageAxes{1, TSessionVar::kColumn, TSessionVar::kRow, " "};

// Whether a grouping of the merged variable selects on a population field (the age or a population variable) and
// on another field together, so that no population follows its "other" grouping.
bool MixesPopulationFields(TObDatabase& database, const TSessionVar& variable) {
  const QmFormat groupings = GetMergedGroupingsFormat(database, variable);
  QmVector<QmString> fields;
  for (int32_t line = 0; line < groupings.GetNumLines(); ++line) {
    bool population = false;
    bool other = false;
    for (const QmString& field : CollectSelectionFields(fields, groupings, line)) {
      const char* name = field.GetCString();
      (database.IsAgeVar(name, nullptr) || database.IsPopVar(name, nullptr) ? population : other) = true;
    }
    if (population && other) {
      return true;
    }
  }
  return false;
}

// With trends, the "other" grouping of such a merged variable is dropped on Yes.
bool CheckOtherGroupings(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  if (session.GetParameter(frequency_parameters::kTrendsOnFrequencies) == 0) {
    return true;
  }
  for (const auto& variable : session.GetVariables()) {
    if (!variable->IsOnTableAxis() || variable->GetOrigin() != TSessionVar::kMerged || !variable->GetAddOther() ||
        !MixesPopulationFields(database, *variable)) {
      continue;
    }
    const std::string question = std::string("ALERT:\n\nThe following merged variable:\n\n") + variable->GetName() +
                                 "\n\n" +
                                 "can not be used with the \"Include Other Grouping\"\n"
                                 "option when producing the requested trends.\n"
                                 "Orbalux can not determine populations or\n"
                                 "standard populations for the \"other\" grouping.\n"
                                 "Would you like to run without the \"other\" grouping?";
    if (!answers.Ask(pre_run::Box(TForm::kQuestion, TRefusedSetting::kTable, question,
                                  {pre_run::VariablePlace(session, *variable, "AddOther"),
                                   pre_run::ParameterPlace(session, frequency_parameters::kTrendsOnFrequencies)}))) {
      return false;
    }
    variable->SetAddOther(false);
  }
  return true;
}

bool CheckMinimumCases(const TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  const auto required = static_cast<int16_t>(DatabaseRateMinCases(database));
  if (std::trunc(session.GetParameter(frequency_parameters::kMinCasesForRate)) >= required) {
    return true;
  }
  return pre_run::Refused(answers, pre_run::MinimumCasesRefusal(session, database, required));
}

// Variables of one grouping on the table, or of the Population type, are asked about; the tab follows the box.
bool CheckSingleGroupings(const TSession& session, TPreRunAnswers& answers) {
  std::optional<TPreRunBox> box = pre_run::SingleGroupingsQuestion(session);
  if (!box) {
    return true;
  }
  box->settingAfterBox = true;
  return answers.Ask(*box);
}

}  // namespace

bool CheckFrequencyBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  return CheckMatrixSize(session, answers) && CheckOtherGroupings(session, database, answers) &&
         CheckMinimumCases(session, database, answers) && CheckSingleGroupings(session, answers) &&
         CheckPercentages(session, frequency_parameters::kPercentagesDimension, kPercentageAxes, answers);
}
