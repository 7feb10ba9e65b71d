// The text exporters of the survival, MP-SIR and prevalence result windows. The windows call them through
// TMatrixExporters, which tests replace; the default runs the engine's exporters.
#pragma once

#include <cstdint>

class QmProgressInterface;
class TExportSettings;
class TSession;
class VellMatrix3;
struct TMatrixExportRequest;

class TMatrixExporters {
 public:
  virtual ~TMatrixExporters() = default;

  // Each exports the matrix of the session into the request's files; true when the export ran to its end, false
  // when it was cancelled. Raise QmException on failure.
  virtual bool ExportSurvMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                                const TSession& session, const TMatrixExportRequest& request);
  virtual bool ExportSIRMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                               const TSession& session, const TMatrixExportRequest& request);
  virtual bool ExportPrevMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                                const TSession& session, const TMatrixExportRequest& request);
};

// The installed exporters (the default ones unless set).
TMatrixExporters& GetMatrixExporters();
// Installs exporters (null: the default) and answers the ones replaced (null for the default).
TMatrixExporters* SetMatrixExporters(TMatrixExporters* exporters);
