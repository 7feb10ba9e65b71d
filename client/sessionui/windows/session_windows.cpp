/*
 * Puts a layer over the shell's installed window factory. Session windows of six kinds are made
 * here on the shared catalogue, and a waiting rate session is taken from an MP-SIR window
 * directly; other requests pass unchanged to the factory below. Installation registers the menus
 * before the layer goes in, so that a window's menu name is known by the time one is made.
 */
#include "client/sessionui/windows/session_windows.h"

#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/prev_session_window.h"
#include "client/sessionui/windows/sir_session_window.h"
#include "client/sessionui/windows/survival_session_window.h"
#include "engine/catalog/ob_data.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/files/qm_file.h"
#include "platform/ui/mdi.h"

TMDIChild& TSessionWindows::MakeMatrixWindow(TMDIClient& client, const TSession& session,
                                             std::unique_ptr<VellMatrix3> matrix, const std::string& path) {
  return others_.MakeMatrixWindow(client, session, std::move(matrix), path);
}

TMDIChild& TSessionWindows::MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                                            const std::string& path) {
  return others_.MakeTableWindow(client, session, std::move(file), path);
}

TMDIChild& TSessionWindows::MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                                              const std::string& path) {
  // Each new window is handed to the client, which returns the reference passed on to the caller.
  // A kind not listed goes to the factory below with its arguments untouched.
  switch (kind) {
    case TSession::kRate:
      return client.Adopt(std::make_unique<TMDIRateSession>(client, session, path, catalogue_));
    case TSession::kFrequency:
      return client.Adopt(std::make_unique<TMDIFreqSession>(client, session, path, catalogue_));
    case TSession::kCaseListing:
      return client.Adopt(std::make_unique<TMDICaseSession>(client, session, path, catalogue_));
    case TSession::kPrevalence:
      return client.Adopt(std::make_unique<TMDIPrevSession>(client, session, path, catalogue_));
    case TSession::kSurvival:
      return client.Adopt(std::make_unique<TMDISurvSession>(client, session, path, catalogue_));
    case TSession::kMpSir:
      return client.Adopt(std::make_unique<TMDISIRSession>(client, session, path, catalogue_));
    default:
      return others_.MakeSessionWindow(client, kind, session, path);
  }
}

void TSessionWindows::ClearModified(TMDIChild& window) {
  others_.ClearModified(window);
}

void TSessionWindows::SetModified(TMDIChild& window) {
  others_.SetModified(window);
}

std::unique_ptr<TSession> TSessionWindows::TakeWaitingRateSession(TMDIChild& window) {
  // The window's actual type decides: only a TMDISIRSession is asked here, and ownership of what
  // it gives up moves to the caller.
  if (auto* sir = dynamic_cast<TMDISIRSession*>(&window); sir != nullptr) {
    return sir->TakeOriginalRateSession();
  }
  return others_.TakeWaitingRateSession(window);
}

bool TSessionWindows::HasLoadedSession(TMDIChild& window) {
  return others_.HasLoadedSession(window);
}

void TSessionWindows::SetGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders) {
  others_.SetGridDefaults(fontName, pointSize, printGrayHeaders);
}

void InstallSessionWindows() {
  RegisterSessionMenus();
  RegisterPrevSessionMenu();
  RegisterSIRSessionMenu();
  InstallRateTableReader();
  // The static is built on the first call only, and before SetShellWindows, so others_ refers to
  // the factory installed until then. Built afterwards it would refer to itself and forwarding
  // would never end. Being static, it also outlives this call, as the pointer handed over
  // requires.
  static TSessionWindows windows(GetShellWindows(), GetObData());
  // On a repeated call the layer is already in place and is not installed again.
  if (&GetShellWindows() != &windows) {
    SetShellWindows(&windows);
  }
}
