// What the MP-SIR page tests share: an MP-SIR session window on the generated registry database.
#pragma once

#include <cstdint>

#include "client/sessionui/vell_dialog.h"
#include "tests/client/sessionui/session_fixture.h"

namespace session_test {

// The MP-SIR tab order with the pages under test in their tabs.
class TSIRTestDialog : public TVELLDialog {
 public:
  TSIRTestDialog(const TSession* session, TObData& catalogue, TLog& log);
  bool VerifySession() override { return true; }
};

class TSIRTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDISIRSession"; }
  TVELLDialog& SIR() const { return Dialog(); }
};

class SIRFixture : public SessionFixture {
 protected:
  SIRFixture();
  ~SIRFixture() override { CloseSessionWindows(); }

  // A created MP-SIR session window on the session (a new one when null), on the database of that ID.
  TSIRTestWindow& SIRWindow(const TSession* session, int32_t databaseId = 1);
  // A stored MP-SIR session (edited, so that the defaults stay away) on database 1.
  static TSession Stored();
};

}  // namespace session_test
