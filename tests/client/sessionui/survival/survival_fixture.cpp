/*
 * Builds survival dialogs and sessions for the tests and acts on them as a user would. A session,
 * made by hand or by Stored, goes into SurvivalWindow, which wraps it in a dialog and a created
 * window; ChangeDatabase then works on that dialog. Databases added with AddCaseDatabase have to
 * be in the catalogue before that, since the dialog is constructed on it.
 */
#include "tests/client/sessionui/survival/survival_fixture.h"

#include "client/dictionary/dictionary_templates.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/common/data_page.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_file.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {

SurvivalFixture::SurvivalFixture() {
  RegisterDictionaryTemplates();
  // The month names of the Parameters page's cut-off dates, which the program registers at start-up.
  RegisterPrintingTemplates();
}

std::vector<std::pair<std::string, std::string>> Groupings(const TSessionVar& variable) {
  std::vector<std::pair<std::string, std::string>> groupings;
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    groupings.emplace_back(variable.GetFormat(i)->GetLabel(), variable.GetFormat(i)->GetValue());
  }
  return groupings;
}

TSurvivalTestWindow& SurvivalFixture::SurvivalWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TSurvivalDialog>(nullptr, session, catalogue_);
  // Only a missing ID is filled in. A session from Stored already has database 1, so a test that
  // wants another one must set kDatabaseId itself; the argument alone would change nothing.
  if (dialog->Session.GetParameter(survival_parameters::kDatabaseId) == 0) {
    dialog->Session.SetParameter(survival_parameters::kDatabaseId, databaseId);
  }
  // The window takes over the dialog and the client takes over the window, so the returned
  // reference is good only until the window is closed.
  auto& window = Client().Adopt(std::make_unique<TSurvivalTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TSession SurvivalFixture::Stored(int32_t statistic) {
  TSession session(statistic);
  session.SetParameter(survival_parameters::kDatabaseId, 1);
  // Without this mark the dialog would treat the session as new and put its defaults over the
  // values below.
  session.SetParameter(survival_parameters::kModified, 1);
  for (const auto& [index, value] :
       {std::pair{survival_parameters::kIntervalCount, 60.0}, std::pair{survival_parameters::kMonthsPerInterval, 1.0},
        std::pair{survival_parameters::kCumulativeSummary, 1.0}, std::pair{survival_parameters::kCumObserved, 1.0},
        std::pair{survival_parameters::kMinimumCases, 25.0}, std::pair{survival_parameters::kPeriodIntervalYears, 3.0},
        std::pair{survival_parameters::kPeriodMaxYears, 5.0}}) {
    session.SetParameter(index, value);
  }
  session.SetMatrixInterval("12,24");
  return session;
}

void SurvivalFixture::AddCaseDatabase(int32_t id, const char* name,
                                      const std::vector<std::pair<std::string, std::string>>& lines) {
  ExtendCatalogue([&](QmIniFile& ini) { AddDatabaseSection(ini, id, name, lines, "Database 1"); });
}

void SurvivalFixture::ChangeDatabase(TSurvivalDialog& dialog, int32_t id) {
  TDataPage& data = *dialog.GetDataPage();
  // Clicks the row instead of setting the parameter, so that the other pages react to the change.
  TDialogDriver(data).ClickRow(TDataPage::kListId, data.GetList().FindByID(id, false));
}

TSessionVar CauseVariable(const std::string& name, const std::string& base, int cause) {
  TSessionVar variable(base.c_str(), TSessionVar::kNotApplicable, 1, TSessionVar::kCauseOfDeath);
  variable.SetName(name.c_str());
  variable.SetOrigin(TSessionVar::kMerged);
  // With the default arguments the grouping's value reads "{main.Cause of Death} = 1".
  variable.AddFormat("Dead", "1", ("{main." + base + "} = " + std::to_string(cause)).c_str());
  return variable;
}

}  // namespace session_test
