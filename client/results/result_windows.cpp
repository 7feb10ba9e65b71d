/*
 * Makes the matrix and table windows itself and hands other requests to the shell windows it was
 * built over. Each new window is given to the MDI client, which adopts it and returns the
 * reference passed on to the caller. Installation registers the templates first, then puts the one
 * static instance in front of the windows installed at that moment.
 */
#include "client/results/result_windows.h"

#include "client/results/incidence_matrix.h"
#include "client/results/matrix_grid_defaults.h"
#include "client/results/mdi_table.h"
#include "client/results/page_kind_matrices.h"
#include "client/results/record_grid_defaults.h"
#include "client/results/result_templates.h"
#include "client/results/table_templates.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/files/qm_file.h"

TMDIChild& TResultWindows::MakeMatrixWindow(TMDIClient& client, const TSession& session,
                                            std::unique_ptr<VellMatrix3> matrix, const std::string& path) {
  switch (session.GetSessionType()) {
    case TSession::kSurvival:
      return client.Adopt(std::make_unique<TMDISurvivalMatrix>(client, session, std::move(matrix), path));
    case TSession::kMpSir:
      return client.Adopt(std::make_unique<TMDISIRMatrix>(client, session, std::move(matrix), path));
    case TSession::kPrevalence:
      return client.Adopt(std::make_unique<TMDIPrevMatrix>(client, session, std::move(matrix), path));
    // Any session type not named above gets the incidence window, so a new type needs its own case
    // to have another one.
    default:
      return client.Adopt(std::make_unique<TMDIIncidenceMatrix>(client, session, std::move(matrix), path));
  }
}

TMDIChild& TResultWindows::MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                                           const std::string& path) {
  return client.Adopt(std::make_unique<TMDITable>(client, session, std::move(file), path));
}

TMDIChild& TResultWindows::MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                                             const std::string& path) {
  return others_.MakeSessionWindow(client, kind, session, path);
}

void TResultWindows::ClearModified(TMDIChild& window) {
  others_.ClearModified(window);
}

void TResultWindows::SetModified(TMDIChild& window) {
  // A matrix window keeps its modified mark in its grid; windows of other classes, tables
  // included, go to others_.
  if (auto* matrix = dynamic_cast<TMDIMatrix*>(&window)) {
    matrix->Grid().SetModified(true);
    return;
  }
  others_.SetModified(window);
}

std::unique_ptr<TSession> TResultWindows::TakeWaitingRateSession(TMDIChild& window) {
  return others_.TakeWaitingRateSession(window);
}

bool TResultWindows::HasLoadedSession(TMDIChild& window) {
  return others_.HasLoadedSession(window);
}

void TResultWindows::SetGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders) {
  // An empty name or a size of 0 or less leaves the matrix grid's default as it is, while the
  // calls at the end receive the values unfiltered.
  if (!fontName.empty()) {
    MatrixSetDefaultFont(fontName.c_str());
  }
  if (pointSize > 0) {
    MatrixSetDefaultPointSize(static_cast<int16_t>(pointSize));
  }
  MatrixSetPrintGrayHeaders(printGrayHeaders);
  SetRecordGridDefaults(fontName, pointSize, printGrayHeaders);
  others_.SetGridDefaults(fontName, pointSize, printGrayHeaders);
}

void InstallResultWindows() {
  RegisterResultTemplates();
  RegisterTableTemplates();
  // Bound on the first call only, before the instance is installed; bound to itself, it would
  // forward calls to itself without end.
  static TResultWindows windows(GetShellWindows());
  if (&GetShellWindows() != &windows) {
    SetShellWindows(&windows);
  }
}
