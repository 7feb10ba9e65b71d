/*
 * Builds the window the rate dialog tests drive: the dialog is made on a session, wrapped in a
 * window that the client adopts, and created last.
 */
#include "tests/client/sessionui/rate/rate_fixture.h"

#include "client/dictionary/dictionary_templates.h"
#include "engine/session/rate_parameters.h"

namespace session_test {

RateFixture::RateFixture() {
  RegisterDictionaryTemplates();
}

TRateTestWindow& RateFixture::RateWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TRateDialog>(nullptr, session, catalogue_);
  // A database ID already stored in the session wins over the argument.
  if (session != nullptr && session->GetParameter(rate_parameters::kDatabaseId) == 0) {
    dialog->Session.SetParameter(rate_parameters::kDatabaseId, databaseId);
  }
  auto& window = Client().Adopt(std::make_unique<TRateTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

}  // namespace session_test
