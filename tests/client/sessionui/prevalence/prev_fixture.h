// What the prevalence dialog tests share: a prevalence session window on the generated registry database.
#pragma once

#include <memory>

#include "client/sessionui/prevalence/prev_dialog.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

// A session window of the prevalence kind.
class TPrevTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDIPrevSession"; }
  TPrevDialog& Prev() const { return static_cast<TPrevDialog&>(Dialog()); }
};

class PrevFixture : public SessionFixture {
 protected:
  PrevFixture();
  ~PrevFixture() override { CloseSessionWindows(); }

  // A created prevalence session window on the session (a new session when null); the dialog's database is the
  // one of that ID.
  TPrevTestWindow& PrevWindow(const TSession* session, int32_t databaseId = 1);
  // A stored prevalence session of the statistic (edited, so the defaults stay away) on database 1.
  static TSession Stored(int32_t statistic = statistic_codes::kCrudePrevalence);
};

}  // namespace session_test
