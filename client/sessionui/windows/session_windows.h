// The session windows behind the shell: MakeSessionWindow makes the rate, frequency, case-listing, prevalence and
// MP-SIR windows on the program's catalogue, and an MP-SIR window gives up the referent-rate session its Rates page
// kept; the other kinds' session windows, the result windows and everything else stay those installed before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/shell/shell_windows.h"

class TObData;

class TSessionWindows : public TShellWindows {
 public:
  // Over the windows installed now, which make every other window; the dialogs open databases of catalogue.
  TSessionWindows(TShellWindows& others, TObData& catalogue) : others_(others), catalogue_(catalogue) {}

  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                              const std::string& path) override;
  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                             const std::string& path) override;
  TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                               const std::string& path) override;
  void ClearModified(TMDIChild& window) override;
  void SetModified(TMDIChild& window) override;
  std::unique_ptr<TSession> TakeWaitingRateSession(TMDIChild& window) override;
  bool HasLoadedSession(TMDIChild& window) override;
  void SetGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders) override;

 private:
  TShellWindows& others_;
  TObData& catalogue_;
};

// Registers the session windows' menus, installs the reader of referent-rate tables and TSessionWindows over the
// windows installed now (once).
void InstallSessionWindows();
