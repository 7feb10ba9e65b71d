// What the MP-SIR page tests share: an MP-SIR session window on a copy of the sample database, whose referent
// rate table the dialog's database opens as its rate base.
#pragma once

#include <cstdint>
#include <functional>

#include "client/sessionui/vell_dialog.h"
#include "engine/catalog/database_services.h"
#include "tests/client/sessionui/session_fixture.h"

class QmIniFile;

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

// Reads a referent rate table as the result windows do.
class TContainerRateReader : public TRateTableReader {
 public:
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override;
};

class SIRFixture : public SessionFixture {
 protected:
  static constexpr int32_t kSampleDatabase = 1;
  static constexpr int32_t kReferentTable = 1000;

  SIRFixture();
  ~SIRFixture() override;

  // A created MP-SIR session window on the session (a new one when null), on the database of that ID, with the
  // session's referent rate table (the sample's when parameter 20 is 0) opened as the rate base.
  TSIRTestWindow& SIRWindow(const TSession* session, int32_t databaseId = kSampleDatabase);
  // A stored MP-SIR session (edited, so that the defaults stay away) on the sample database.
  static TSession Stored();
  // Edits the copy's database.ini and reloads the catalogue from it; before any dialog is made.
  void ExtendSample(const std::function<void(QmIniFile&)>& edit);
  // The database of the dialog replaced by the catalogue's database of the ID; the pages follow.
  void ChangeDatabase(TVELLDialog& dialog, int32_t id);

 private:
  TContainerRateReader reader_;
};

}  // namespace session_test
