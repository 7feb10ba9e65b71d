// TMDISIRSession: the session window of MP-SIR sessions. It makes the MP-SIR session dialog, numbers its untitled
// windows on a counter of its own, and offers nothing in its Session menu beyond Execute and Execute Offline.
#pragma once

#include <memory>
#include <string>

#include "client/sessionui/windows/kind_session_windows.h"

class TSIRDialog;

class TMDISIRSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2400;

  TMDISIRSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDISIRSession"; }
  TSIRDialog& SIR() const;
  // The referent-rate session that the Rates page kept for showing; null without one.
  std::unique_ptr<TSession> TakeOriginalRateSession();

 protected:
  int16_t& UntitledCounter() const override;
};

// The MP-SIR window's menu "SIRSessionMenu": nothing in its Session pop-up beyond Execute and Execute Offline.
void RegisterSIRSessionMenu();
