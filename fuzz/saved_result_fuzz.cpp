// A saved result opened as run-session opens it (a matrix file, or a case-listing table file), then exported: its
// cells, the data file, dictionary and SAS program of the export with the stored export settings, and the MP-SIR
// referent-rate table of a rate result. An opened result exports twice to the same bytes; a referent-rate table
// that is written opens again as a table file of a rate session, and its table file opens once more as written.
// The refusals are what run-session takes as one, the library's exceptions: anything else ends run-session.
#include <filesystem>
#include <memory>
#include <string>

#include "apps/run_session/session_result.h"
#include "engine/export/export_settings.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/incidence_folder.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_progress.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using orbalux_fuzz::ReadFile;

// The export into the files named after stem (written over); the data, dictionary and SAS program end to end, or
// nothing when the export was refused.
std::string Exported(run_session::SessionResult& result, const TSession& session, const std::string& stem) {
  const TExportSettings settings;
  run_session::ExportRequest request;
  request.settings = &settings;
  request.data = stem + ".txt";
  request.dictionary = stem + ".dic";
  request.sas = stem + ".sas";
  request.resultFile = "result";
  QmNullProgress progress;
  bool finished = false;
  if (!Accepts([&] { finished = result.Export(request, session, progress, nullptr); })) {
    return "";
  }
  Check(finished, "an export that nothing cancelled did not finish");
  std::string files;
  for (const std::string& name : {request.data, request.dictionary, request.sas}) {
    if (std::filesystem::exists(name)) {
      files += name.substr(stem.size()) + '\0' + ReadFile(name) + '\0';
    }
  }
  return files;
}

std::string Cells(run_session::SessionResult& result) {
  QmMemoryStream stream;
  result.WriteCellLines(stream);
  return record_test::BytesOf(stream);
}

void CheckReferentRates(run_session::SessionResult& result, const TSession& session) {
  const std::filesystem::path table = orbalux_fuzz::ScratchFolder() / "rates" / "referent.vlm";
  QmNullProgress progress;
  bool written = false;
  if (!Accepts([&] { written = result.ExportReferentRates(table.c_str(), session, progress); }) || !written) {
    return;
  }
  TSession rates;
  std::unique_ptr<run_session::SessionResult> opened;
  Check(Accepts([&] { opened = run_session::OpenSavedResult(table.c_str(), rates); }) && opened != nullptr,
        "a written referent-rate table does not open");
  Check(rates.GetSessionType() == TSession::kRate, "a written referent-rate table holds no rate session");
  const std::string cells = Cells(*opened);
  const std::filesystem::path again = orbalux_fuzz::ScratchFolder() / "again.vlm";
  opened->WriteResultFile(again.c_str(), rates);
  TSession reread;
  const std::unique_ptr<run_session::SessionResult> copy = run_session::OpenSavedResult(again.c_str(), reread);
  Check(copy != nullptr && Cells(*copy) == cells, "a referent-rate table saved again opens with other cells");
}

}  // namespace

ORBALUX_FUZZ_TARGET(saved_result) {
  orbalux_fuzz::UseOwnProfile();
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string file = (folder / "result").string();
  orbalux_fuzz::WriteFile(file, input);
  TSession session;
  std::unique_ptr<run_session::SessionResult> result;
  if (!Accepts([&] { result = run_session::OpenSavedResult(file.c_str(), session); }) || result == nullptr) {
    return;
  }
  std::string cells;
  if (!Accepts([&] {
        result->FirstPageText(session);
        cells = Cells(*result);
      })) {
    return;
  }
  const std::string stem = (folder / "export").string();
  const std::string once = Exported(*result, session, stem);
  Check(Exported(*result, session, stem) == once, "the same result exports again to other bytes");
  Check(Cells(*result) == cells, "an export changed the result's cells");
  CheckReferentRates(*result, session);
}
