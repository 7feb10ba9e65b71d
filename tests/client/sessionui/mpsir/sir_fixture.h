// What the MP-SIR dialog tests share: MP-SIR session windows over the sample database and its referent-rate table,
// with further data locations that hold users' tables.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/windows/sir_session_window.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

class SIRFixture : public SessionFixture {
 protected:
  // The sample database's ID and its referent-rate table's.
  static constexpr int32_t kSampleDatabaseId = 1;
  static constexpr int32_t kSampleTableId = 1000;

  SIRFixture();
  ~SIRFixture() override { CloseSessionWindows(); }

  // A created MP-SIR session window on the session (a new session when null).
  TMDISIRSession& SIRWindow(const TSession* session);
  // The sample MP-SIR session.
  static TSession SampleSession();
  // A window on the sample session switched by the Statistic page's button to an output type; its Table page holds
  // frequency variables (the index record's sex, the reason for exit), sort variables (the patient on the index
  // record, race on the first event) and listing columns (sex, race, year of diagnosis).
  TSIRDialog& SampleOfOutputType(int statisticButton);
  // The test's copy of the sample database: its own database.ini (the database offered to MP-SIR sessions), the
  // sample's files linked.
  std::string SampleFolder() const { return sampleFolder_; }
  // Edits the copy's database.ini; then UseLocations.
  void EditSampleIni(const std::function<void(QmIniFile&)>& edit);
  // Replaces the lines (value, label) of a format of the copy's registry.fmt; then UseLocations.
  void EditCohortFormat(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines);
  // Reloads the catalogue from the sample copy and the folders given.
  void UseLocations(const std::vector<std::string>& folders);
  // Edits the copy's registry.fmt; then UseLocations.
  void EditSampleFormats(const std::function<void(QmIniFile&)>& edit);
  // Copies of the sample database under the IDs given, each with its keys changed (an empty value: not defined).
  void AddSampleDatabaseCopies(
      const std::vector<std::pair<int32_t, std::vector<std::pair<std::string, std::string>>>>& copies);
  // A stored MP-SIR session (edited, so that the defaults stay away) on the database of that ID with the sample's
  // referent-rate table.
  static TSession Stored(int32_t databaseId = kSampleDatabaseId);
  // A new MP-SIR session (nobody edited it: the dialog gives it the defaults) on the database of that ID.
  static TSession NewSession(int32_t databaseId);
  // The database of the dialog replaced by the catalogue's database of the ID, as the Data page replaces it; the
  // created pages follow.
  void ChangeDatabase(TSIRDialog& dialog, int32_t id);
  // A folder location (ending in "/") of users' tables: each (ID, name) a copy of the sample rate file registered in
  // its database.ini; with edit, the copies' sessions edited first.
  std::string UserLocation(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& tables,
                           const std::function<void(TSession&)>& edit = nullptr);
  // The sample rate file.
  static std::string SampleRateFile();
  // The groupings (value, label) of a variable of a table's session made anew.
  static void SetGroupings(TSession& session, const char* name,
                           const std::vector<std::pair<std::string, std::string>>& groupings);

 private:
  std::string sampleFolder_;
};

}  // namespace session_test
