/*
 * Routes the text exports of three kinds of matrix through one replaceable object.
 * GetMatrixExporters answers the installed object or, while none is set, a default whose methods
 * unpack the request and call the engine's functions.
 */
#include "client/results/matrix_exporters.h"

#include "client/results/mdi_matrix.h"
#include "engine/export/export_prev_matrix.h"
#include "engine/export/export_sir_matrix.h"
#include "engine/export/export_surv_matrix.h"

namespace {

// Holds the pointer in a function static, so it is ready whenever first asked for; it does not own
// the object, which has to outlive its installation.
TMatrixExporters*& Installed() {
  static TMatrixExporters* exporters = nullptr;
  return exporters;
}

}  // namespace

bool TMatrixExporters::ExportSurvMatrix(QmProgressInterface& progress, VellMatrix3& matrix,
                                        const TExportSettings& settings, const TSession& session,
                                        const TMatrixExportRequest& request) {
  // The leading :: is needed: inside the class the plain name finds the method itself, which takes
  // other arguments.
  return ::ExportSurvMatrix(progress, matrix, settings, session, request.dataFile.c_str(),
                            request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                            request.flagsShown);
}

bool TMatrixExporters::ExportSIRMatrix(QmProgressInterface& progress, VellMatrix3& matrix,
                                       const TExportSettings& settings, const TSession& session,
                                       const TMatrixExportRequest& request) {
  return ::ExportSIRMatrix(progress, matrix, settings, session, request.dataFile.c_str(),
                           request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                           request.flagsShown);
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

// Passing the answer back in a second call restores the earlier state, also when it is null, since
// null selects the default object.
TMatrixExporters* SetMatrixExporters(TMatrixExporters* exporters) {
  TMatrixExporters* previous = Installed();
  Installed() = exporters;
  return previous;
}
