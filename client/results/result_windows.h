// The result-matrix windows behind the shell: MakeMatrixWindow makes the window of the session's kind (survival,
// MP-SIR, prevalence, else rate and frequency), a job's fresh result is marked modified, MakeTableWindow makes the
// case-listing window, and the stored grid preferences become the matrix grid's and the record grid's defaults. The
// shell's other windows stay those installed before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/shell/shell_windows.h"

class TResultWindows : public TShellWindows {
 public:
  // Over the windows installed now, which make every other window.
  explicit TResultWindows(TShellWindows& others) : others_(others) {}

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
};

// Registers the result windows' resources and installs TResultWindows over the windows installed now (once).
void InstallResultWindows();
