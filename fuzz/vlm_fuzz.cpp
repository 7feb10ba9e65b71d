// Case-listing table files written with their session (.vlm). An accepted file gives a session and the table's
// records: every record's values and display texts are read, and the session written and read back writes the same
// bytes again (a write-read-write fixed point).
#include <string>

#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "fuzz/cbf_tables.h"
#include "fuzz/fuzz_target.h"
#include "library/drivers/cbf_file.h"
#include "tests/engine/support/stream_bytes.h"

namespace {

using orbalux_fuzz::Check;

// The header's result, or -1 when the reader refused the file: the library's exceptions and the session's own.
int32_t ReadHeader(const std::string& path, TSession& session, CBFFile& file) {
  try {
    return ReadCaseListMatrixHeader(path.c_str(), session, file);
  } catch (const QmException&) {
  } catch (const TSession::xInvalidFile&) {
  } catch (const TSession::xWrongVersion&) {
  } catch (const TSession::xOutOfRange&) {
  }
  return -1;
}

std::string SessionBytes(const TSession& session) {
  return record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
}

}  // namespace

ORBALUX_FUZZ_TARGET(vlm) {
  const std::string path = (orbalux_fuzz::ScratchFolder() / "table.vlm").string();
  orbalux_fuzz::WriteFile(path, input);
  TSession session;
  CBFFile file;
  if (ReadHeader(path, session, file) != kCaseListOpened) {
    return;
  }
  orbalux_fuzz::RecordContents(file);
  const std::string written = SessionBytes(session);
  TSession reread;
  orbalux_fuzz::ReadWhole(written, [&](QmMemoryStream& stream) { reread.Read(stream); });
  Check(SessionBytes(reread) == written, "the session written, read and written again differs");
}
