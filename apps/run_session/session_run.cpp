#include "apps/run_session/session_run.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/pre_run_answers.h"
#include "apps/run_session/server_session_run.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/standard_streams.h"
#include "apps/run_session/stop_signals.h"
#include "apps/run_session/temporary_file.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_settings.h"
#include "engine/prerun/stored_sections.h"
#include "engine/session/session.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_file_replacement.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSession";
// The code of a run that the user cancelled.
constexpr int32_t kCancelled = 55;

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
  void SetMessage(const char* text, int16_t) override { WriteProgressLine(std::string("[export] ") + text + "\n"); }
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

// Writes the export's files into the set; 55 when Ctrl-C cancelled it (the set then goes with them).
int32_t ExportResult(SessionResult& result, const TSession& session, const ExportRequest& request,
                     QmFileReplacements& outputs) {
  ExportProgress progress;
  const int32_t code = RunCancellable(
      [&] { return result.Export(request, session, progress, &outputs) ? 0 : kCancelled; }, [&] { progress.Cancel(); });
  if (code == kCancelled) {
    WriteMessage("run-session: the export was cancelled; no file was changed\n");
  }
  return code;
}

// The folder of a referent-rate table that the run wrote, removed with the table unless the run keeps it.
class NewTableFolder {
 public:
  explicit NewTableFolder(const std::string& table) : folder_(QmFileName(table.c_str()).GetLocation().GetCString()) {}
  NewTableFolder(const NewTableFolder&) = delete;
  NewTableFolder& operator=(const NewTableFolder&) = delete;
  ~NewTableFolder() {
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  void Keep() noexcept { kept_ = true; }

 private:
  std::string folder_;
  bool kept_ = false;
};

// The rate result as a referent-rate table: 55 when Ctrl-C cancelled it, 1 when invalid rates stopped it (the
// message is on the standard error); neither leaves the table or its folder.
int32_t ExportReferentRates(SessionResult& result, const TSession& session, const std::string& table) {
  ExportProgress progress;
  const int32_t code = RunCancellable(
      [&] { return result.ExportReferentRates(table.c_str(), session, progress) ? 0 : 1; }, [&] { progress.Cancel(); });
  return code != 0 && !progress.ShouldContinue() ? kCancelled : code;
}

// The result's first page on the standard output and the files the command asks for, all or none: every file is
// written beside its target (the export's and the referent-rate table's checks and refusals among them) and the
// page printed before the first target is replaced; the files then replace their targets together. A stop signal
// until then ends the run with every target as it was (and ends every wait of an output for its reader); one that
// comes later finds the outputs whole, and the run ends as if it had not come.
int32_t ShowResult(const RunSessionCommand& command, SessionResult& result, const TSession& session) {
  const std::string page = result.FirstPageText(session);
  QmFileReplacements outputs;
  if (!command.cells.empty()) {
    StopIfRequested();
    result.WriteCellLines(outputs.Add(command.cells.c_str()).GetStream());
  }
  if (!command.out.empty()) {
    StopIfRequested();
    result.WriteResultStream(outputs.Add(command.out.c_str()).GetStream(), session);
  }
  if (const std::unique_ptr<PlannedExport> planned = PlanExport(command)) {
    StopIfRequested();
    if (const int32_t code = ExportResult(result, session, planned->request, outputs); code != 0) {
      return code;
    }
  }
  std::optional<NewTableFolder> table;
  if (!command.referentRates.empty()) {
    StopIfRequested();
    if (const int32_t code = ExportReferentRates(result, session, command.referentRates); code != 0) {
      return code;
    }
    table.emplace(command.referentRates);
  }
  StopIfRequested();
  WriteToStandardOutput(page);
  StopIfRequested();
  outputs.CommitTogether();
  if (table) {
    table->Keep();
  }
  return 0;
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
  // The program's Execute road: the session's database opened as the program opens it for the run (over the server
  // for --server), and the copy that runs made from it.
  if (!command.server.empty()) {
    return RunSessionOnServer(command, session);
  }
  PreRunAnswers answers;
  TStoredSections sections(session);
  MakeLocalRunCopy(session, command.data, answers);
  sections.Freeze();
  // The check of the session for its run is the calculation's own set-up, whose files the run then reads; what it
  // refuses is named as the session file holds it.
  std::unique_ptr<SessionCalculation> calculation;
  try {
    calculation = MakeSessionCalculation(session, true);
    RunCancellable(
        [&] {
          calculation->Prepare();
          return 0;
        },
        [&] { calculation->Cancel(); });
  } catch (QmException& refusal) {
    refusal.SetErrorMessage(sections.InGivenTerms(refusal.GetErrorMessage()).c_str());
    throw;
  }
  answers.StateNotes();
  const TemporaryFile output;
  const int32_t code =
      RunCancellable([&] { return calculation->Calculate(output.Name().c_str()); }, [&] { calculation->Cancel(); });
  if (code == kCancelled) {
    WriteCancelled();
    return code;
  }
  if (code != 0) {
    PrintMessage("run-session: %s\n", calculation->ErrorText().c_str());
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
