// What the session dialog and window tests share: a test session kind whose pages note what the dialog asks of
// them and can refuse to store, hold invalid data or refuse to load; a generated registry database in a catalogue
// of its own; and the program's application object with its scripted boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/session_templates.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "tests/client/shell/shell_fixture.h"

namespace session_test {

using TLog = std::vector<std::string>;

// A merged session variable whose groupings are the statements given (label, statement with lines joined by "~"),
// and the database's merged variable of the same name and groupings.
TSessionVar MergedVariable(const std::string& name, int32_t dimension,
                           const std::vector<std::pair<std::string, std::string>>& groupings);
void AddMergedVariable(TObDatabase& database, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& groupings);

class TKindPage : public TVELLPage {
 public:
  TKindPage(std::string name, TLog& log) : TVELLPage("KindPage"), name_(std::move(name)), log_(log) {}

  bool refuse = false;
  bool invalid = false;
  bool loads = true;
  // Runs while the page loads, and while it stores.
  std::function<void()> whileLoading;
  std::function<void()> whileStoring;

  bool SaveToSession() override {
    Note(std::string("store") + (QuietStore ? " quiet" : ""));
    GetSession()->AddTitleLine(name_.c_str());
    if (whileStoring) {
      whileStoring();
    }
    return !refuse;
  }
  void ShowHelp() override { Note("help"); }
  bool LoadFromSession() override {
    Note("load");
    if (whileLoading) {
      whileLoading();
    }
    return loads;
  }
  bool IsValid(bool show) override {
    if (invalid && show) {
      Note("reports");
    }
    return !invalid;
  }
  void DatabaseChanged() override { Note(std::string("database changed") + (QuietStore ? " quiet" : "")); }
  bool ShowsVariables() const override { return true; }

  using TVELLPage::GetListVariable;

 private:
  void Note(const std::string& what) { log_.push_back(name_ + " " + what); }

  std::string name_;
  TLog& log_;
};

class TKindDialog : public TVELLDialog {
 public:
  TKindDialog(TWindow* parent, const TSession* session, TObData& catalogue, TLog& log, int pages)
      : TVELLDialog(parent, "SessionBox", session, catalogue) {
    for (int n = 0; n < pages; ++n) {
      const std::string name = "Page" + std::to_string(n);
      AddPage(name, std::make_unique<TKindPage>(name, log));
    }
  }

  TKindPage& Page(int index) const { return static_cast<TKindPage&>(*GetPage(index)); }
};

// The window a dialog sits in; notes when a page asks it to close.
class THostWindow : public TWindow {
 public:
  THostWindow() : TWindow(nullptr, "Host") {}
  void CloseWindow(int) override { ++closeRequests; }
  int closeRequests = 0;
};

// A session window of the test kind.
class TTestSessionWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDITestSession"; }
  using TMDISession::EvGetMinMaxInfo;
  using TMDISession::ReportOfflineSubmission;
  TKindDialog& KindDialog() const { return static_cast<TKindDialog&>(Dialog()); }
};

class SessionFixture : public shell_test::ShellFixture {
 protected:
  SessionFixture();
  ~SessionFixture() override;

  // The dialog of the test kind in the host window on the generated database; created (its pages with it) unless
  // the test sets its pages up first.
  TKindDialog& MakeDialog(int pages, const TSession* session = nullptr, bool create = true);
  // The pages selected in this order.
  void Show(TKindDialog& dialog, const std::vector<int>& order);
  std::vector<std::string> Titles(const TSession& session) const;
  // A created session window of the test kind (two pages) on the generated database (or the catalogue's database
  // of that ID), which it offers.
  TTestSessionWindow& SessionWindow(int32_t statistic = statistic_codes::kFrequency, int32_t databaseId = 1);
  // Closes the session windows' databases and every window.
  void CloseSessionWindows();
  // Edits the generated location's database.ini (its sections "Database 1", "Database 2", ... ) and reloads the
  // catalogue from it; before any dialog is made.
  void ExtendCatalogue(const std::function<void(QmIniFile&)>& edit);
  // The generated database laid out as the layout says, in place of the generated location's; before any dialog is
  // made.
  void UseLayout(const synthetic_registry::DatabaseLayout& layout);
  // A database section added to the file: a copy of source ("Database 2", the patient database, whose files exist,
  // unless another is named) with the ID, the name and the lines given.
  static QmIniSection& AddDatabaseSection(QmIniFile& ini, int32_t id, const char* name,
                                          const std::vector<std::pair<std::string, std::string>>& lines,
                                          const char* source = "Database 2");

  // A user regrouping of base, its lines value -> label, added to the opened database in memory.
  static void AddRegrouping(TObDatabase& database, const char* name, const char* base,
                            const std::vector<std::pair<std::string, std::string>>& lines);

  TObData catalogue_;
  std::unique_ptr<THostWindow> host_;
  std::vector<std::unique_ptr<TKindDialog>> dialogs_;
  TLog log;
};

}  // namespace session_test
