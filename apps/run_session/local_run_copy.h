// The copy of a saved session that runs on this computer, as run-session makes it from its database.
#pragma once

#include <string>

class TPreRunAnswers;
class TSession;

namespace run_session {

// The session set up again from the database of dataFolder (SetSessionFromDataFolder) when one is given, else its
// database opened from the folder its data files came from (OpenStoredDatabase, which refuses a session whose folder
// holds no database.ini); then the engine's copy that runs (MakeRunCopy here), answered by answers. A refusal, a No
// and a value the database cannot hold raise the library's exception.
void MakeLocalRunCopy(TSession& session, const std::string& dataFolder, TPreRunAnswers& answers);

}  // namespace run_session
