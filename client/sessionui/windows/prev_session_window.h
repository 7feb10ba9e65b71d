// TMDIPrevSession: the session window of limited-duration prevalence sessions. It makes the prevalence dialog,
// installs its menu ("PrevSessionMenu": Execute and Execute Offline) and icon, and numbers its untitled windows on
// a counter of its own.
#pragma once

#include <string>

#include "client/sessionui/windows/kind_session_windows.h"

class TPrevDialog;

class TMDIPrevSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2500;

  TMDIPrevSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDIPrevSession"; }
  TPrevDialog& Prev() const;

 protected:
  int16_t& UntitledCounter() const override;
};

// The prevalence session window's menu.
void RegisterPrevSessionMenu();
