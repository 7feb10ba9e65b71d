#include "client/results/matrix_exporters.h"

#include "client/results/mdi_matrix.h"
#include "engine/export/export_prev_matrix.h"
#include "engine/export/export_surv_matrix.h"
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

bool TMatrixExporters::ExportSurvMatrix(QmProgressInterface& progress, VellMatrix3& matrix,
                                        const TExportSettings& settings, const TSession& session,
                                        const TMatrixExportRequest& request) {
  return ::ExportSurvMatrix(progress, matrix, settings, session, request.dataFile.c_str(),
                            request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                            request.flagsShown);
}

bool TMatrixExporters::ExportSIRMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                                       const TMatrixExportRequest&) {
  Unavailable("MP-SIR");
}

bool TMatrixExporters::ExportPrevMatrix(QmProgressInterface& progress, VellMatrix3& matrix,
                                        const TExportSettings& settings, const TSession& session,
                                        const TMatrixExportRequest& request) {
  return ::ExportPrevMatrix(progress, matrix, settings, session, request.dataFile.c_str(),
                            request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                            request.flagsShown);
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
