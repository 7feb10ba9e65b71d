#include "apps/run_session/session_run.h"

#include <cstdio>
#include <string>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/server_session_run.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/stop_signals.h"
#include "apps/run_session/temporary_file.h"
#include "engine/catalog/session_database_setup.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSession";

// A stop signal that comes while the file is written leaves it as it was.
void WriteWholeFile(const std::string& fileName, const std::string& text) {
  QmFileReplacement replacement(fileName.c_str());
  replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
  StopIfRequested();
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

// A stop signal ends the showing before the next output; a result file being written is finished first.
void ShowSessionResult(const RunSessionCommand& command, const char* outputFile, const TSession& session) {
  const std::unique_ptr<SessionResult> result = ReadSessionResult(outputFile, session);
  const std::string page = result->FirstPageText();
  StopIfRequested();
  if (std::fputs(page.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    QmException::ThrowWithSystemError("The result could not be written to the standard output -- ", false, kClassName);
  }
  if (!command.cells.empty()) {
    StopIfRequested();
    WriteWholeFile(command.cells, result->CellLines());
  }
  if (!command.out.empty()) {
    StopIfRequested();
    result->WriteResultFile(command.out.c_str(), session);
  }
  StopIfRequested();
}

}  // namespace run_session
