// What the survival dialog tests share: a survival session window on the generated registry database.
#pragma once

#include <memory>

#include "client/sessionui/survival_dialog.h"
#include "tests/client/sessionui/session_fixture.h"

namespace session_test {

// A session window of the survival kind.
class TSurvivalTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDISurvSession"; }
  TSurvivalDialog& Survival() const { return static_cast<TSurvivalDialog&>(Dialog()); }
};

class SurvivalFixture : public SessionFixture {
 protected:
  SurvivalFixture();
  ~SurvivalFixture() override { CloseSessionWindows(); }

  // A created survival session window on the session (a new session when null); the dialog's database is the one
  // of that ID (the generated case database by default).
  TSurvivalTestWindow& SurvivalWindow(const TSession* session, int32_t databaseId = 1);
};

}  // namespace session_test
