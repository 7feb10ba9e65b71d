// A whole session calculation as run-session makes it: the input is a session file in its text form, set up from
// a small synthetic registry database (made once, with its sample referent-rate table) and checked against it as
// run-session --data checks it, completed as the session pages complete it when they store it, prepared as the
// program prepares it, its calculation set up (the check of the session for its run) and calculated. After a zero
// byte the input may go on with an ini document whose keys are set into the database's database.ini (in a copy of the
// database whose data files are links to the fixed ones). A session the
// set-up accepted runs to its end (accepted_run.h: no result code but 0, no refusal but that of a prevalence's lost
// case outside every survival cohort) and leaves a result that reads, whose cells are written, and which saved as a
// result file and opened again gives the same session kind and the same cells. Besides the changes of its bytes, the
// fuzz program sets variables' MaxValue to large and odd values and puts broken selection statements into subset
// sections of the session text (session_mutations.h).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "apps/run_session/pre_run_answers.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/prerun/page_completions.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "fuzz/accepted_run.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "fuzz/session_mutations.h"
#include "library/core/qm_memory_stream.h"

namespace {

using orbalux_fuzz::AcceptsSession;
using orbalux_fuzz::Check;

// The database's folder (made once).
const std::string& Database() {
  return orbalux_fuzz::TheSampleRegistry().folder;
}

std::string Cells(run_session::SessionResult& result) {
  QmMemoryStream stream;
  result.WriteCellLines(stream);
  return record_test::BytesOf(stream);
}

}  // namespace

ORBALUX_FUZZ_TARGET(session_calculation) {
  const size_t end = input.find('\0');
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string sessionFile = (folder / "session").string();
  orbalux_fuzz::WriteFile(sessionFile, input.substr(0, end));
  std::string database = Database();
  TSession session;
  std::unique_ptr<run_session::SessionCalculation> calculation;
  if (!AcceptsSession([&] {
        if (end != std::string_view::npos) {
          const std::filesystem::path copy = orbalux_fuzz::RegistryWithOwnFile("database.ini");
          orbalux_fuzz::SetIniKeys(copy / "database.ini", input.substr(end + 1));
          database = copy.string();
        }
        run_session::ReadSessionFile(sessionFile.c_str(), session);
        // As run-session --data: a name the database does not hold is the session's fault, not the calculation's;
        // then what the session pages complete when they store it (a refusal of theirs raises its line).
        SetSessionFromDataFolder(session, database.c_str(), [&session](TObDatabase& opened) {
          CheckSessionAgainstDatabase(session, opened);
          run_session::PreRunAnswers answers;
          Check(CompleteAsPagesStore(session, opened, answers), "the completions refused without a refusal");
        });
        PrepareSessionForRun(session);
        calculation = run_session::MakeSessionCalculation(session, false);
        calculation->Prepare();
      })) {
    return;
  }
  const std::string output = (folder / "output").string();
  if (!orbalux_fuzz::RunFinishes(*calculation, session, output)) {
    return;
  }
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), session);
  result->FirstPageText();
  const std::string cells = Cells(*result);
  const std::string saved = (folder / "saved").string();
  result->WriteResultFile(saved.c_str(), session);
  TSession reread;
  const std::unique_ptr<run_session::SessionResult> opened = run_session::OpenSavedResult(saved.c_str(), reread);
  Check(opened != nullptr, "a saved result does not open");
  Check(reread.GetSessionType() == session.GetSessionType(), "a saved result opens with another session kind");
  Check(Cells(*opened) == cells, "a saved result opens with other cells");
}

ORBALUX_FUZZ_MUTATOR(session_calculation) {
  const size_t end = input.find('\0');
  std::string changed = orbalux_fuzz::ChangedSessionText(input.substr(0, end), pick);
  if (end != std::string_view::npos) {
    changed += input.substr(end);
  }
  return changed;
}
