// A whole session calculation as run-session makes it: the input is a session file in its text form, set up from
// a small synthetic registry database (made once, with its sample referent-rate table), prepared as the program
// prepares it and calculated. After a zero byte the input may go on with an ini document whose keys are set into
// the database's database.ini (in a copy of the database whose data files are links to the fixed ones). A
// calculation that ends with its own result code has refused the session; one that finishes leaves a result that
// reads, whose cells are written, and which saved as a result file and opened again gives the same session kind and
// the same cells.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "engine/calculations/run_preparation.h"
#include "engine/catalog/database_ini.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "library/core/qm_memory_stream.h"
#include "library/io/qm_ini_file.h"

namespace {

using orbalux_fuzz::AcceptsSession;
using orbalux_fuzz::Check;

// The database's folder (made once).
const std::string& Database() {
  return orbalux_fuzz::TheSampleRegistry().folder;
}

// The database with the keys of the document set into its database.ini: a folder of links to the fixed database's
// files beside a database.ini of its own.
std::string DatabaseWithKeys(std::string_view keys) {
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder() / "registry";
  std::filesystem::copy(Database(), folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
  const std::filesystem::path iniFile = folder / "database.ini";
  std::filesystem::remove(iniFile);
  std::filesystem::copy_file(std::filesystem::path(Database()) / "database.ini", iniFile);
  const std::filesystem::path keysFile = orbalux_fuzz::ScratchFolder() / "keys.ini";
  orbalux_fuzz::WriteFile(keysFile, keys);
  QmIniFile added(keysFile.c_str(), true, false, QM_IO_READ);
  QmIniFile ini(iniFile.c_str(), true, false, kCatalogIniOpenMode);
  for (int32_t i = 0; i < added.GetNumSections(); ++i) {
    QmIniSection& section = *added.GetSection(i);
    for (int32_t k = 0; k < section.GetNumLines(); ++k) {
      ini.GetSection(added.GetSectionName(i))->SetString(section.GetLine(k).GetKey(), section.GetLine(k).GetValue());
    }
  }
  ini.Write(true, kCatalogIniOpenMode);
  return folder.string();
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
          database = DatabaseWithKeys(input.substr(end + 1));
        }
        run_session::ReadSessionFile(sessionFile.c_str(), session);
        SetSessionFromDataFolder(session, database.c_str());
        PrepareSessionForRun(session);
        calculation = run_session::MakeSessionCalculation(session, false);
      })) {
    return;
  }
  const std::string output = (folder / "output").string();
  if (calculation->Calculate(output.c_str()) != 0) {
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
