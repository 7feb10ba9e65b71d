#include "client/results/matrix_exporters.h"

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "TMatrixExporters";

TMatrixExporters*& Installed() {
  static TMatrixExporters* exporters = nullptr;
  return exporters;
}

[[noreturn]] void Unavailable(const char* kind) {
  QmException::ThrowFormatted("The text export of %s results is not available in this version.", kClass, kind);
}

}  // namespace

bool TMatrixExporters::ExportSurvMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                                        const TMatrixExportRequest&) {
  Unavailable("survival");
}

bool TMatrixExporters::ExportSIRMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                                       const TMatrixExportRequest&) {
  Unavailable("MP-SIR");
}

bool TMatrixExporters::ExportPrevMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                                        const TMatrixExportRequest&) {
  Unavailable("prevalence");
}

TMatrixExporters& GetMatrixExporters() {
  static TMatrixExporters defaults;
  return Installed() != nullptr ? *Installed() : defaults;
}

TMatrixExporters* SetMatrixExporters(TMatrixExporters* exporters) {
  TMatrixExporters* previous = Installed();
  Installed() = exporters;
  return previous;
}
