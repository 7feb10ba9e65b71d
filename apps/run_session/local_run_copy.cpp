#include "apps/run_session/local_run_copy.h"

#include "engine/prerun/run_copy.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"

namespace run_session {

void MakeLocalRunCopy(TSession& session, const std::string& dataFolder, TPreRunAnswers& answers) {
  const auto make = [&session, &answers](TObDatabase& database) {
    MakeRunCopyOrRaise(session, database, answers, TRunPlace::kHere);
  };
  if (dataFolder.empty()) {
    OpenStoredDatabase(session, make);
  } else {
    SetSessionFromDataFolder(session, dataFolder.c_str(), make);
  }
}

}  // namespace run_session
