/*
 * Prepares a prevalence window in a fixed order: the constructor registers the dictionary
 * templates and marks the catalogue's database, then a dialog is built on that catalogue and moved
 * into the window that owns it.
 */
#include "tests/client/sessionui/prevalence/prev_fixture.h"

#include "client/dictionary/dictionary_templates.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"

namespace session_test {

PrevFixture::PrevFixture() {
  RegisterDictionaryTemplates();
  // A local database offers the prevalence kind only when it says so.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("Prevalence", "true"); });
}

TPrevTestWindow& PrevFixture::PrevWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TPrevDialog>(nullptr, session, catalogue_);
  // Only a given session whose database ID is 0 gets the ID, written to the dialog's Session
  // because the caller's is const.
  if (session != nullptr && session->GetParameter(prevalence_parameters::kDatabaseId) == 0) {
    dialog->Session.SetParameter(prevalence_parameters::kDatabaseId, databaseId);
  }
  auto& window = Client().Adopt(std::make_unique<TPrevTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TSession PrevFixture::Stored(int32_t statistic) {
  TSession session(statistic);
  session.SetParameter(prevalence_parameters::kDatabaseId, 1);
  session.SetParameter(prevalence_parameters::kModified, 1);
  return session;
}

}  // namespace session_test
