#include "apps/run_session/session_run.h"

#include <cstdio>
#include <string>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/server_session_run.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/temporary_file.h"
#include "engine/catalog/session_database_setup.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSession";

// The cell lines into the file, replaced whole once they are all written.
void WriteCellsFile(const std::string& fileName, SessionResult& result) {
  QmFileReplacement replacement(fileName.c_str());
  result.WriteCellLines(replacement.GetStream());
  replacement.Commit();
}

}  // namespace

int32_t RunSession(const RunSessionCommand& command) try {
  TSession session;
  ReadSessionFile(command.session.c_str(), session);
  if (!command.server.empty()) {
    return RunSessionOnServer(command, session);
  }
  if (!command.data.empty()) {
    SetSessionFromDataFolder(session, command.data.c_str());
  }
  const std::unique_ptr<SessionCalculation> calculation = MakeSessionCalculation(session, true);
  const TemporaryFile output;
  const int32_t code =
      RunCancellable([&] { return calculation->Calculate(output.Name().c_str()); }, [&] { calculation->Cancel(); });
  if (code != 0) {
    std::fprintf(stderr, "run-session: %s\n", calculation->ErrorText().c_str());
    return code;
  }
  ShowSessionResult(command, output.Name().c_str(), session);
  return 0;
}
QM_TRAIL("RunSession()", kClassName)

void ShowSessionResult(const RunSessionCommand& command, const char* outputFile, const TSession& session) {
  const std::unique_ptr<SessionResult> result = ReadSessionResult(outputFile, session);
  std::fputs(result->FirstPageText().c_str(), stdout);
  std::fflush(stdout);
  if (!command.cells.empty()) {
    WriteCellsFile(command.cells, *result);
  }
  if (!command.out.empty()) {
    result->WriteResultFile(command.out.c_str(), session);
  }
}

}  // namespace run_session
