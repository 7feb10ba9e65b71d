#include "engine/calculations/session_database_checks.h"

#include <filesystem>
#include <system_error>

#include "engine/catalog/ob_database.h"
#include "engine/prevalence/prev_session_rules.h"
#include "engine/session/session.h"
#include "engine/sir/sir_session_rules.h"
#include "engine/subset/session_database_setup.h"
#include "engine/survival/surv_session_rules.h"

namespace {

constexpr const char* kClassName = "SessionDatabaseChecks";

}  // namespace

void CheckSessionDatabaseValues(const TSession& session, TObDatabase& database) {
  TSessionCheck refusal;
  switch (session.GetSessionType()) {
    case TSession::kSurvival:
      refusal = surv_rules::DatabaseValues(session, database);
      break;
    case TSession::kPrevalence:
      refusal = prev_rules::DatabaseValues(session, database);
      break;
    case TSession::kMpSir:
      refusal = sir_rules::DatabaseValues(session, database);
      break;
    default:
      break;
  }
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

void CheckSessionStoredDatabaseValues(const TSession& session) {
  const int32_t kind = session.GetSessionType();
  if (kind != TSession::kSurvival && kind != TSession::kPrevalence && kind != TSession::kMpSir) {
    return;
  }
  const std::string folder = SessionDataFolder(session);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_regular_file(folder + "database.ini", error)) {
    return;
  }
  OpenDataFolderDatabase(session, folder.c_str(),
                         [&session](TObDatabase& database) { CheckSessionDatabaseValues(session, database); });
}
