#include <memory>
#include <string>
#include <vector>

#include "apps/run_session/case_listing_text.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/temporary_file.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "CaseListingResult";
constexpr uint32_t kCopyBlock = 1 << 16;

// Writes the case-listing table file: the signature, the version, the session, then the table the calculation wrote
// (its descriptor and records), replacing the file whole.
void WriteTableFile(const char* fileName, const TSession& session, const std::string& table) {
  QmFileReplacement replacement(fileName);
  QmIO& stream = replacement.GetStream();
  stream.Write(kCaseListSignature, sizeof kCaseListSignature);
  stream.WriteShort(kCaseListVersion);
  session.Write(stream);
  QmIO source(table.c_str(), QM_IO_READ);
  std::vector<char> block(kCopyBlock);
  for (uint32_t got; (got = source.Read(block.data(), kCopyBlock, false)) > 0;) {
    stream.Write(block.data(), got);
  }
  replacement.Commit();
}

// The table the calculation wrote, put into a table file with the session and opened again through its reader, as
// the result window opens it. The calculation's file and the table file go with the result.
class CaseListingResult : public SessionResult {
 public:
  CaseListingResult(const char* outputFile, const TSession& session)
      : table_(outputFile), container_(table_.Name() + ".vlm") {
    WriteTableFile(container_.Name().c_str(), session, table_.Name());
    TSession read;
    if (ReadCaseListMatrixHeader(container_.Name().c_str(), read, file_) != kCaseListOpened) {
      QmException::ThrowFormatted("The case listing %s does not open again", kClassName, container_.Name().c_str());
    }
  }

  std::string FirstPageText() override { return CaseListingPageText(file_); }
  void WriteCellLines(QmOutputStreamInterface& stream) override { WriteCaseListingCellLines(file_, stream); }

  void WriteResultFile(const char* fileName, const TSession& session) override {
    WriteTableFile(fileName, session, table_.Name());
  }

 private:
  // Declared before the table file, so that it is closed before they are removed.
  TemporaryFile table_;
  TemporaryFile container_;
  CBFFile file_;
};

}  // namespace

std::unique_ptr<SessionResult> ReadCaseListingResult(const char* outputFile, const TSession& session) try {
  return std::make_unique<CaseListingResult>(outputFile, session);
}
QM_TRAIL("ReadCaseListingResult()", kClassName)

}  // namespace run_session
