#include "tests/client/sessionui/sir_fixture.h"

#include <memory>

#include "client/dictionary/dictionary_templates.h"
#include "client/sessionui/sir_selection_page.h"
#include "engine/session/session.h"

namespace session_test {

TSIRTestDialog::TSIRTestDialog(const TSession* session, TObData& catalogue, TLog& log)
    : TVELLDialog(nullptr, "SessionBox", session, catalogue) {
  AddPage("Data", std::make_unique<TKindPage>("Data", log));
  AddPage("Rates", std::make_unique<TKindPage>("Rates", log));
  AddPage("Selection", std::make_unique<TSIRSelectionPage>());
  for (const char* title : {"Parameters", "Events", "Statistic", "Table", "Output"}) {
    AddPage(title, std::make_unique<TKindPage>(title, log));
  }
  if (Session.GetParameter(12) == 0) {
    Session.SetStatistic(11);
    Session.SetParameter(16, 3156);
    Session.SetParameter(22, 1);
    Session.SetParameter(23, 12);
    Session.SetParameter(25, 2);
    Session.SetParameter(33, 1);
    Session.SetParameter(36, 1);
    Session.SetParameter(30, 1);
  }
}

SIRFixture::SIRFixture() {
  RegisterDictionaryTemplates();
}

TSIRTestWindow& SIRFixture::SIRWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TSIRTestDialog>(session, catalogue_, log);
  if (dialog->Session.GetParameter(1) == 0) {
    dialog->Session.SetParameter(1, databaseId);
  }
  EXPECT_TRUE(dialog->Database->Open(*catalogue_.GetSectionByID(databaseId, kDatabaseList), 0));
  dialog->DatabaseAvailable = true;
  auto& window = Client().Adopt(std::make_unique<TSIRTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TSession SIRFixture::Stored() {
  TSession session(11);
  session.SetParameter(12, 1);
  session.SetParameter(1, 1);
  return session;
}

}  // namespace session_test
