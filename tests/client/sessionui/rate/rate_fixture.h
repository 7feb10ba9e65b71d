// What the rate dialog tests share: a rate session window on the generated registry database.
#pragma once

#include <memory>

#include "client/sessionui/rate/rate_dialog.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

// A session window of the rate kind.
class TRateTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDIRateSession"; }
  TRateDialog& Rate() const { return static_cast<TRateDialog&>(Dialog()); }
};

class RateFixture : public SessionFixture {
 protected:
  RateFixture();
  ~RateFixture() override { CloseSessionWindows(); }

  // A created rate session window on the session (a new session when null); the dialog's database is the one of
  // that ID.
  TRateTestWindow& RateWindow(const TSession* session, int32_t databaseId = 1);
};

}  // namespace session_test
