// Matrix files (.vfm, .vim, .vsm, .vpm, .vmm): the signature and version, the session record and the result matrix.
// An accepted file whose pages all read is written anew: the new file reads back with the same session record and
// the same pages, and written once more it gives the same bytes (a write-read-write fixed point).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/matrix_file_reads.h"
#include "fuzz/matrix_pages.h"

namespace {

using orbalux_fuzz::Check;

// Matrices of more pages are only read; checking their copies would only repeat the same checks.
constexpr int32_t kMaxCheckedPages = 256;

std::string Record(const TSession& session) {
  return record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
}

}  // namespace

ORBALUX_FUZZ_TARGET(zmx) {
  const std::filesystem::path path = orbalux_fuzz::ScratchFolder() / "result.vrm";
  orbalux_fuzz::WriteFile(path, input);
  TSession session;
  VellMatrix3 matrix;
  if (!orbalux_fuzz::ReadsMatrixFile(path, session, matrix) || matrix.GetNumPages() > kMaxCheckedPages) {
    return;
  }
  const std::optional<std::vector<std::string>> pages = orbalux_fuzz::PageForms(matrix);
  if (!pages) {
    return;
  }
  const std::filesystem::path copyPath = orbalux_fuzz::ScratchFolder() / "copy.vrm";
  WriteNewMatrixFile(copyPath.c_str(), matrix, session);
  TSession copySession;
  VellMatrix3 copy;
  Check(orbalux_fuzz::ReadsMatrixFile(copyPath, copySession, copy), "a matrix file written anew is refused");
  Check(Record(copySession) == Record(session), "a matrix file written anew holds another session");
  Check(orbalux_fuzz::PageForms(copy) == pages, "a matrix file written anew holds other pages");
  const std::filesystem::path againPath = orbalux_fuzz::ScratchFolder() / "again.vrm";
  WriteNewMatrixFile(againPath.c_str(), copy, copySession);
  Check(orbalux_fuzz::ReadFile(againPath) == orbalux_fuzz::ReadFile(copyPath),
        "a matrix file written, read and written again differs");
}
