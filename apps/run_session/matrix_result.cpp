/*
 * Serves a result matrix as a session result, whether it comes from a calculation's output or from
 * a saved matrix file. The two functions at the end pick the constructor that fills the matrix;
 * page text, cell lines, saving and export then all work on that one object. The matrix goes on
 * reading pages from its file, so the files' lifetimes are tied to it. Export picks the exporter
 * by the session's type.
 */
#include <memory>

#include "apps/run_session/file_copy.h"
#include "apps/run_session/matrix_text.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/standard_streams.h"
#include "apps/run_session/temporary_file.h"
#include "engine/export/column_name_set.h"
#include "engine/export/export_matrix.h"
#include "engine/export/export_mpsir_rates.h"
#include "engine/export/export_prev_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/export/export_sir_matrix.h"
#include "engine/export/export_surv_matrix.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "MatrixResult";

class MatrixResult : public SessionResult {
 public:
  // The matrix stream of a calculation's output file, which the matrix deletes with itself.
  explicit MatrixResult(const char* outputFile) {
    // The file is handed over before it is opened and read, so that it is also deleted when the
    // reading raises: the matrix member is already built and is destroyed with its file.
    matrix_.SetTempFile(outputFile);
    QmIO stream(outputFile, QM_IO_READ);
    matrix_.Read(stream);
  }
  // The matrix of a matrix file.
  MatrixResult(const char* matrixFile, TSession& session) { ReadMatrixFile(matrixFile, session, matrix_); }

  std::string FirstPageText(const TSession&) override { return MatrixPageText(matrix_, 0); }
  void WriteCellLines(QmOutputStreamInterface& stream) override { WriteMatrixCellLines(matrix_, stream); }
  // The matrix file is written into a private file first (the matrix then reads its pages from it), then copied.
  void WriteResultStream(QmOutputStreamInterface& stream, const TSession& session) override {
    // The new file stays in a local until the matrix is written. If the writing raises, the new
    // file goes, and a file from an earlier save, which the matrix may still be reading, stays in
    // place.
    auto written = std::make_unique<TemporaryFile>();
    WriteNewMatrixFile(written->Name().c_str(), matrix_, session);
    // Only now may the file of an earlier save be removed, since the matrix has gone over to the
    // new one. A stop during the copy below leaves the matrix with a complete file to read.
    written_ = std::move(written);
    CopyFile(written_->Name().c_str(), stream);
  }
  bool ExportReferentRates(const char* tableFile, const TSession& session, QmProgressInterface& progress) override {
    // The exporter passes the text first and the caption second; the line shows them the other way
    // round, as "caption: text".
    const auto message = [](const char* text, const char* caption) { PrintMessage("%s: %s\n", caption, text); };
    return ExportMPSIRRates(progress, message, matrix_, session, tableFile);
  }
  bool Export(const ExportRequest& request, const TSession& session, QmProgressInterface& progress,
              QmFileReplacements* together) override {
    // The same switch as in the page text decides here: with bit 0x1000 set the exporters are told
    // that the symbols are not shown.
    const bool flagsShown = (matrix_.GetFlags() & kSymbolsHidden) == 0;
    if (session.GetSessionType() == TSession::kSurvival) {
      return ExportSurvMatrix(progress, matrix_, *request.settings, session, request.data.c_str(),
                              request.dictionary.c_str(), request.sas.c_str(), request.resultFile.c_str(), flagsShown,
                              together);
    }
    if (session.GetSessionType() == TSession::kMpSir) {
      return ExportSIRMatrix(progress, matrix_, *request.settings, session, request.data.c_str(),
                             request.dictionary.c_str(), request.sas.c_str(), request.resultFile.c_str(), flagsShown,
                             together);
    }
    if (session.GetSessionType() == TSession::kPrevalence) {
      return ExportPrevMatrix(progress, matrix_, *request.settings, session, request.data.c_str(),
                              request.dictionary.c_str(), request.sas.c_str(), request.resultFile.c_str(), flagsShown,
                              together);
    }
    // Session types other than the three above end here. The set is declared outside the condition
    // because the export call below takes its address, and it is filled only when the settings ask
    // for column variables.
    TColumnNameSet columnNames;
    if (request.settings->GetColumnVars()) {
      columnNames = BuildColumnNameSet(matrix_, session);
    }
    // Without column variables the exporter gets a null pointer, not the address of an empty set.
    return ExportMatrix(progress, matrix_, *request.settings, session, request.data.c_str(), request.dictionary.c_str(),
                        request.sas.c_str(), request.resultFile.c_str(), flagsShown,
                        request.settings->GetColumnVars() ? &columnNames : nullptr, together);
  }

 private:
  // The result file last written, which the matrix reads; declared first, so that it goes after the matrix.
  std::unique_ptr<TemporaryFile> written_;
  VellMatrix3 matrix_;
};

}  // namespace

// The output file belongs to the result from here on, also when reading it fails, and is deleted
// with it.
std::unique_ptr<SessionResult> ReadMatrixResult(const char* outputFile) try {
  return std::make_unique<MatrixResult>(outputFile);
}
QM_TRAIL("ReadMatrixResult()", kClassName)

std::unique_ptr<SessionResult> OpenMatrixFile(const char* fileName, TSession& session) try {
  return std::make_unique<MatrixResult>(fileName, session);
}
QM_TRAIL("OpenMatrixFile()", kClassName)

}  // namespace run_session
