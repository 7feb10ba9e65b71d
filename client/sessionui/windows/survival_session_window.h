// TMDISurvSession: the session window of survival sessions. Like the other kinds' windows it makes its session
// dialog, installs its menu and icon and numbers its untitled windows on a counter of its own; its Session menu adds
// Case Listing, which switches the survival case listing where the database allows one.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/windows/kind_session_windows.h"

class TSurvivalDialog;

class TMDISurvSession : public TKindSessionWindow {
 public:
  static constexpr int kIcon = 2050;

  TMDISurvSession(TMDIClient& client, const TSession* session, const std::string& fileName, TObData& catalogue);
  const char* GetClassName() const override { return "TMDISurvSession"; }
  TSurvivalDialog& Survival() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int16_t& UntitledCounter() const override;

 private:
  void CmCaseListing();
  // Enabled when the database allows a case listing; checked when it is also on.
  void CeCaseListing(TCommandEnabler& enabler);
};
