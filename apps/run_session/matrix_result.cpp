#include <memory>

#include "apps/run_session/matrix_text.h"
#include "apps/run_session/session_result.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

class MatrixResult : public SessionResult {
 public:
  explicit MatrixResult(const char* outputFile) {
    matrix_.SetTempFile(outputFile);
    QmIO stream(outputFile, QM_IO_READ);
    matrix_.Read(stream);
  }

  std::string FirstPageText() override { return MatrixPageText(matrix_, 0); }
  void WriteCellLines(QmOutputStreamInterface& stream) override { WriteMatrixCellLines(matrix_, stream); }
  void WriteResultFile(const char* fileName, const TSession& session) override {
    WriteNewMatrixFile(fileName, matrix_, session);
  }

 private:
  VellMatrix3 matrix_;
};

}  // namespace

std::unique_ptr<SessionResult> ReadMatrixResult(const char* outputFile) try {
  return std::make_unique<MatrixResult>(outputFile);
}
QM_TRAIL("ReadMatrixResult()", "MatrixResult")

}  // namespace run_session
