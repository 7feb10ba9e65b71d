#include "apps/run_session/session_run.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/server_session_run.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/stop_signals.h"
#include "apps/run_session/temporary_file.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_settings.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_stop_wait.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSession";
// The code of a run that the user cancelled.
constexpr int32_t kCancelled = 55;

// The cell lines into the file, replaced whole once they are all written; a stop signal that comes while the file is
// written leaves it as it was.
void WriteCellsFile(const std::string& fileName, SessionResult& result) {
  QmFileReplacement replacement(fileName.c_str());
  result.WriteCellLines(replacement.GetStream());
  StopIfRequested();
  replacement.Commit();
}

bool EndsWithGZip(const std::string& name) {
  return name.size() >= 3 && CompareNoCase(std::string_view(name).substr(name.size() - 3), ".gz") == 0;
}

// The name with its extension (what follows the last "." of its last part) replaced.
std::string WithExtension(const std::string& name, const char* extension) {
  const size_t part = name.find_last_of('/') + 1;
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot < part ? name : name.substr(0, dot)) + extension;
}

// The export's texts on the standard error; Ctrl-C (Cancel) makes its continue test say stop.
class ExportProgress : public QmNullProgress {
 public:
  void SetMessage(const char* text, int16_t) override { std::fprintf(stderr, "[export] %s\n", text); }
  bool SetPercentComplete(int16_t) override { return ShouldContinue(); }
  // A stop signal not yet taken counts as well: an export's last test before it ends must see every stop sent.
  bool ShouldContinue() override { return !cancelled_.load() && !StopRequested(); }
  void Cancel() noexcept { cancelled_.store(true); }

 private:
  std::atomic<bool> cancelled_{false};
};

// The settings of the export: the stored defaults, gzip as the data file's name says, then the options given.
TExportSettings ExportSettings(const RunSessionCommand& command) {
  TExportSettings settings;
  settings.SetSaveAsGZip(EndsWithGZip(command.exportData));
  for (const auto& [name, value] : command.exportOptions) {
    if (!settings.SetByValueName(name.c_str(), value)) {
      QmException::ThrowFormatted("Unknown export option \"%s\"", kClassName, name.c_str());
    }
  }
  return settings;
}

// The settings and files of an export, and the result's own file name.
struct PlannedExport {
  TExportSettings settings;
  ExportRequest request;
};

// The export the command asks for, or none; unknown settings and names that are not unique are refused.
std::unique_ptr<PlannedExport> PlanExport(const RunSessionCommand& command) {
  if (command.exportData.empty()) {
    return nullptr;
  }
  auto planned = std::make_unique<PlannedExport>(PlannedExport{ExportSettings(command), ExportRequest()});
  ExportRequest& request = planned->request;
  request.settings = &planned->settings;
  request.data = command.exportData;
  request.dictionary = command.dictionary.empty() ? WithExtension(command.exportData, ".dic") : command.dictionary;
  request.sas = command.sas;
  request.resultFile = command.out.empty() ? command.session : command.out;
  if (const char* error = GetExportNamesError(request.data.c_str(), request.dictionary.c_str(), request.sas.c_str());
      error != nullptr) {
    QmException::Throw(error, kClassName);
  }
  return planned;
}

int32_t ExportResult(SessionResult& result, const TSession& session, const ExportRequest& request) {
  ExportProgress progress;
  const int32_t code = RunCancellable([&] { return result.Export(request, session, progress) ? 0 : kCancelled; },
                                      [&] { progress.Cancel(); });
  if (code == kCancelled) {
    std::fputs("run-session: the export was cancelled; no file was changed\n", stderr);
  }
  return code;
}

// The rate result as a referent-rate table: 55 when Ctrl-C cancelled it, 1 when invalid rates stopped it (the
// message is on the standard error); neither leaves the table or its folder.
int32_t ExportReferentRates(SessionResult& result, const TSession& session, const std::string& table) {
  ExportProgress progress;
  const int32_t code = RunCancellable(
      [&] { return result.ExportReferentRates(table.c_str(), session, progress) ? 0 : 1; }, [&] { progress.Cancel(); });
  return code != 0 && !progress.ShouldContinue() ? kCancelled : code;
}

// The page on the standard output; a stop signal ends a wait for a full pipe.
void WriteToStandardOutput(const std::string& page) {
  if (std::fflush(stdout) != 0 || !QmWriteAll(STDOUT_FILENO, page.data(), page.size())) {
    if (errno == ECANCELED) {
      throw RunStopped();
    }
    QmException::ThrowWithSystemError("The result could not be written to the standard output -- ", false, kClassName);
  }
}

// The result's first page on the standard output, the files the command asks for and its export. A stop signal
// ends the showing before the next output, and ends every wait of an output for its reader; a result file being
// written is otherwise finished first.
int32_t ShowResult(const RunSessionCommand& command, SessionResult& result, const TSession& session) {
  const std::string page = result.FirstPageText();
  StopIfRequested();
  WriteToStandardOutput(page);
  if (!command.cells.empty()) {
    StopIfRequested();
    WriteCellsFile(command.cells, result);
  }
  if (!command.out.empty()) {
    StopIfRequested();
    result.WriteResultFile(command.out.c_str(), session);
  }
  const std::unique_ptr<PlannedExport> planned = PlanExport(command);
  int32_t code = planned != nullptr ? ExportResult(result, session, planned->request) : 0;
  StopIfRequested();
  // The table's export sees a stop until its last test; one that comes later finds the table whole.
  if (code == 0 && !command.referentRates.empty()) {
    code = ExportReferentRates(result, session, command.referentRates);
  }
  return code;
}

}  // namespace

int32_t RunSession(const RunSessionCommand& command) try {
  // The export is checked before anything is calculated.
  PlanExport(command);
  TSession session;
  if (const std::unique_ptr<SessionResult> saved = OpenSavedResult(command.session.c_str(), session)) {
    if (!command.data.empty() || !command.server.empty()) {
      QmException::ThrowFormatted("%s is a saved result: --data and --server need a session", kClassName,
                                  command.session.c_str());
    }
    return ShowResult(command, *saved, session);
  }
  ReadSessionFile(command.session.c_str(), session);
  // What the kind's dialog offers only from the database's lists is refused before anything is read.
  if (!command.data.empty() && command.server.empty()) {
    SetSessionFromDataFolder(session, command.data.c_str(),
                             [&session](TObDatabase& database) { CheckSessionDatabaseValues(session, database); });
  } else if (command.server.empty()) {
    CheckSessionStoredDatabaseValues(session);
  }
  // What the program's Execute settles without asking.
  PrepareSessionForRun(session);
  if (!command.server.empty()) {
    return RunSessionOnServer(command, session);
  }
  const std::unique_ptr<SessionCalculation> calculation = MakeSessionCalculation(session, true);
  const TemporaryFile output;
  const int32_t code =
      RunCancellable([&] { return calculation->Calculate(output.Name().c_str()); }, [&] { calculation->Cancel(); });
  if (code != 0) {
    std::fprintf(stderr, "run-session: %s\n", calculation->ErrorText().c_str());
    return code;
  }
  return ShowSessionResult(command, output.Name().c_str(), session);
}
QM_TRAIL("RunSession()", kClassName)

int32_t ShowSessionResult(const RunSessionCommand& command, const char* outputFile, const TSession& session) {
  const std::unique_ptr<SessionResult> result = ReadSessionResult(outputFile, session);
  return ShowResult(command, *result, session);
}

}  // namespace run_session
