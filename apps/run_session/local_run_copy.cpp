#include "apps/run_session/local_run_copy.h"

#include <filesystem>

#include "engine/prerun/run_copy.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"

namespace run_session {

void MakeLocalRunCopy(TSession& session, const std::string& dataFolder, TPreRunAnswers& answers) {
  const auto make = [&session, &answers](TObDatabase& database) {
    MakeRunCopyOrRaise(session, database, answers, TRunPlace::kHere, TSessionForm::kSaved);
  };
  if (dataFolder.empty()) {
    OpenStoredDatabase(session, make);
  } else {
    // A folder named from the working folder names the database's files from the root, as a data location does.
    OpenDataFolderDatabase(session, std::filesystem::absolute(dataFolder).lexically_normal().c_str(), make);
  }
}

}  // namespace run_session
