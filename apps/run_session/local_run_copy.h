// The copy of a saved session that runs on this computer, as run-session makes it from its database.
#pragma once

#include <string>

class TPreRunAnswers;
class TSession;

namespace run_session {

// The session's database opened from dataFolder (OpenDataFolderDatabase) when one is given, else from the data
// location where the saved session found it (OpenStoredDatabase, which looks from the folder of its case file up);
// then the engine's copy that runs (MakeRunCopy here, of a saved session: the database's store first), answered by
// answers. A refusal, a No and a value the database cannot hold raise the library's exception.
void MakeLocalRunCopy(TSession& session, const std::string& dataFolder, TPreRunAnswers& answers);

}  // namespace run_session
