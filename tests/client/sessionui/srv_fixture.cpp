/*
 * Builds a survival dialog on the given or a new session, sets its database ID only where
 * parameter 1 is zero, and hands it to a window the client adopts before it is created.
 */
#include "tests/client/sessionui/srv_fixture.h"

#include "client/dictionary/dictionary_templates.h"

namespace session_test {

SurvivalFixture::SurvivalFixture() {
  RegisterDictionaryTemplates();
}

TSurvivalTestWindow& SurvivalFixture::SurvivalWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TSurvivalDialog>(nullptr, session, catalogue_);
  if (dialog->Session.GetParameter(1) == 0) {
    dialog->Session.SetParameter(1, databaseId);
  }
  auto& window = Client().Adopt(std::make_unique<TSurvivalTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

}  // namespace session_test
