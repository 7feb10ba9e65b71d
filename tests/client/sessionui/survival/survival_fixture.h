// What the survival dialog tests share: a survival session window on the generated registry database.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/survival/survival_dialog.h"
#include "tests/client/sessionui/common/session_fixture.h"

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
  // A stored survival session of the statistic (edited, so the defaults stay away) on database 1, with the cells
  // the checks ask for: 60 monthly intervals and their cumulative summary.
  static TSession Stored(int32_t statistic);
  // A copy of the generated case database's section ("Database 1") with the ID, the name and the lines given (an
  // empty value blanks the key); before any dialog is made.
  void AddCaseDatabase(int32_t id, const char* name, const std::vector<std::pair<std::string, std::string>>& lines);
  // Changes the dialog's database on its Data page.
  static void ChangeDatabase(TSurvivalDialog& dialog, int32_t id);
};

// A variable's groupings: label and value of each.
std::vector<std::pair<std::string, std::string>> Groupings(const TSessionVar& variable);

// A cause-of-death definition as a session keeps it: a merged variable of special type 9 on the database's cause of
// death whose one grouping is "Dead" for the cause given.
TSessionVar CauseVariable(const std::string& name, const std::string& base = "Cause of Death", int cause = 1);

}  // namespace session_test
