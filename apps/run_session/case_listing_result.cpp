#include <memory>
#include <optional>
#include <string>

#include "apps/run_session/case_listing_text.h"
#include "apps/run_session/file_copy.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/temporary_file.h"
#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_header.h"
#include "engine/export/export_case_matrix.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "CaseListingResult";

// Writes the bytes of a case-listing table file: the signature, the version, the session, then the table the
// calculation wrote (its descriptor and records).
void WriteTableFile(QmOutputStreamInterface& stream, const TSession& session, const std::string& table) {
  stream.Write(kCaseListSignature, sizeof kCaseListSignature);
  stream.WriteShort(kCaseListVersion);
  session.Write(stream);
  CopyFile(table.c_str(), stream);
}

// A case-listing table, opened over its records in place: the table a calculation wrote (which goes with the
// result), or a saved table file that its reader has opened, as the result window opens it. A table file with the
// session is written only when the result is saved.
class CaseListingResult : public SessionResult {
 public:
  // The file a calculation wrote, which the result removes with itself; a saved table file is named by a string.
  struct CalculationOutput {
    const char* fileName;
  };

  explicit CaseListingResult(CalculationOutput output) : table_(output.fileName) {
    QmIO stream(table_->Name().c_str(), QM_IO_READ);
    OpenCaseListTable(table_->Name().c_str(), stream, file_);
  }
  // A saved table file that ReadCaseListMatrixHeader has opened into file.
  explicit CaseListingResult(std::string savedFile) : saved_(std::move(savedFile)) {}

  CBFFile& File() noexcept { return file_; }

  std::string FirstPageText(const TSession& session) override { return CaseListingPageText(file_, session); }
  void WriteCellLines(QmOutputStreamInterface& stream) override { WriteCaseListingCellLines(file_, stream); }

  void WriteResultStream(QmOutputStreamInterface& stream, const TSession& session) override {
    if (table_) {
      WriteTableFile(stream, session, table_->Name());
    } else {
      CopyFile(saved_.c_str(), stream);
    }
  }

  bool Export(const ExportRequest& request, const TSession& session, QmProgressInterface& progress,
              QmFileReplacements* together) override {
    const TCaseListColumns columns = GetCaseListColumns(file_, session);
    return ExportCaseMatrix(progress, file_, *request.settings, session, columns.fields, columns.variables,
                            request.data.c_str(), request.dictionary.c_str(), request.sas.c_str(),
                            request.resultFile.c_str(), together);
  }

 private:
  // Declared before the table file, so that it is closed before it is removed.
  std::optional<TemporaryFile> table_;
  std::string saved_;
  CBFFile file_;
};

}  // namespace

std::unique_ptr<SessionResult> ReadCaseListingResult(const char* outputFile) try {
  return std::make_unique<CaseListingResult>(CaseListingResult::CalculationOutput{outputFile});
}
QM_TRAIL("ReadCaseListingResult()", kClassName)

std::unique_ptr<SessionResult> OpenTableFile(const char* fileName, TSession& session) try {
  auto result = std::make_unique<CaseListingResult>(std::string(fileName));
  switch (ReadCaseListMatrixHeader(fileName, session, result->File())) {
    case kCaseListOpened:
      return result;
    case kCaseListWrongVersion:
      QmException::ThrowFormatted("%s: Unable to read matrix.", kClassName, fileName);
    default:
      return nullptr;
  }
}
QM_TRAIL("OpenTableFile()", kClassName)

}  // namespace run_session
