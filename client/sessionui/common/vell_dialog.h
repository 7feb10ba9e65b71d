// TVELLDialog: the base of the six session dialogs, the tabbed dialog that fills a session window. It holds the copy
// of the session that the pages edit and the opened database, rebuilds the session from its pages, saves it, and
// runs the checks every session kind shares before a run. Each kind adds its pages and its own pre-run check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/property_dialog.h"
#include "client/sessionui/common/refusal_tabs.h"
#include "engine/catalog/database_services.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session.h"

class TDataPage;
class TMDIClient;
class TObData;
class TObDatabase;
class TObRatebase;
class TVELLPage;
struct DictUpdateStruct;
struct TFieldSelection;
struct UserVarStruct;

class TVELLDialog : public TPropertyDialog, public TVELLDialogInterface {
 public:
  // psPaddedTabs, psResizeWithDialog, psButtonsRight and psFocusPageControl.
  static constexpr uint32_t kSessionStyle = 0x40700;

  // A copy of session (a new session of statistic 0 without one) and an empty database of the catalogue.
  TVELLDialog(TWindow* parent, const std::string& templateName, const TSession* session, TObData& catalogue);
  ~TVELLDialog() override;

  TWindow* GetWindow() override { return this; }
  TSession& GetSession() override { return Session; }
  void SetPagesModified() override;

  bool IdleAction(long idleCount) override;
  // The strip always fills the client area less its margins.
  void AdjustForButtons(TRect&) override {}
  // The session kind's pre-run checks (size limits, variable rules), the engine's shown in the dialog's boxes with the
  // kind's tabs; a Yes mends the session copy as the question says. False stops the run.
  virtual bool VerifySession();
  // The kind's tabs of the settings a check is about.
  virtual TRefusalTabs RefusalTabs() const { return {}; }
  // After a check's Yes or notice changed what a page of the kind shows (its percentages, its estimate years).
  virtual void ApplyPreRunMend(TPreRunMend) {}

  bool IsModified() const;
  // Rebuilds the session from the pages; false when a page refused (validated stores only).
  bool StorePages(bool validate);
  // The session copy as Execute runs it: the pages stored (validated), then the engine's copy that runs
  // (MakeRunCopy: checked against the database, completed, the variables only a run needs added, the kind's pre-run
  // checks and the database's variable rules passed in the dialog's boxes, settled). False when a page, check or rule
  // stopped the run; a value the database cannot hold is raised as the library's exception before any box.
  bool StoreForRun();
  // Whether the pages store for a run (StoreForRun): a page may then store an edit left empty as nothing entered,
  // which the checks refuse, where a saved session keeps the edit's default.
  bool IsStoringForRun() const noexcept { return storingForRun_; }
  // Writes the session (the ini text form, or the binary record that also joins the recent files and clears the
  // pages' changed flags); false when nothing was written. A session the writer refuses, or a file that cannot be
  // written, is reported in the box "Save Session" with the writer's sentence; the pages stay changed.
  bool SaveSession(const char* fileName, bool asText);
  // The default parameters of rate and frequency sessions.
  void SetIncidenceDefaults();
  // A list such as "1-5,8,10-12": largest becomes its greatest number. charactersValid is only ever cleared, when a
  // character other than digits, "-" and "," occurs.
  static bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid);
  // The database's variable rules of database.ini and the dictionary's variable messages (the engine's, shown in the
  // dialog's boxes); false stops the run.
  bool CheckDatabaseRequirements();

  // The dictionary and user-variable commands (vell_dialog_dictionary.cpp). Every open session dialog on the same
  // database stores its pages before an editor's change and shows the changed variables after it.
  // The dictionary, on the variable given or else on the current page's selected one.
  void ShowDictionary(const TFieldSelection* variable);
  // Creates (mode 0, no name), modifies (1) or deletes (2) a variable of the database (inDatabase) or of the MP-SIR
  // referent rate base; with causeOfDeath a survival cause-of-death definition of the database. False when the
  // editor was cancelled or the variable's format is missing.
  bool EditUserVariable(const char* name, int32_t mode, bool inDatabase, bool causeOfDeath = false);
  // Applies a dictionary editor's request as EditUserVariable applies its editor's change: its DatabaseId becomes
  // this dialog's database, or for an MP-SIR event variable the referent-rate base; saved to the dictionary it
  // reaches every open session dialog of that identity, else only this one. False when an event variable's request
  // finds no referent-rate base.
  bool ApplyUserVariableChange(DictUpdateStruct& request);
  // The apply step of both: every session dialog on the database stores its pages, then the change reaches the open
  // session dialogs of the database (with a rate base: of the rate base) when saved to the dictionary, else this
  // dialog's database or rate base alone.
  void ApplyUserVariable(const UserVarStruct& update, TObRatebase* ratebase);
  // The identity of an opened database: its data location and ID, alike for every description of it.
  static std::string DatabaseKey(const TObDatabase& database);
  // The key of the database's referent rate base; empty without one.
  static std::string RatebaseKey(const TObDatabase& database);
  // The open session dialogs (those of the MDI client's session windows, and this one).
  std::vector<TVELLDialog*> SessionDialogs();
  // The MDI client of the program's main window; null without one.
  static TMDIClient* ProgramClient();
  // After the rate base's event variables changed (the MP-SIR kind's Events and Table pages follow them).
  virtual void RatebaseVariablesUpdated() {}
  // After a variable of the database changed in this dialog alone (the survival kind's Statistic page follows it).
  virtual void DatabaseVariableUpdated() {}
  // Whether the dialog is a survival dialog that is to produce a case listing; no other dialog is.
  virtual bool IsSurvivalCaseListing() const { return false; }

  // The walks of the dictionary commands over one session dialog; key is a DatabaseKey or RatebaseKey.
  // StorePages unvalidated on the same database, or an MP-SIR dialog whose rate base has the key.
  static void StoreSessionPages(TVELLDialog& dialog, const std::string& key);
  // The pages that show variables run DatabaseChanged, not quietly.
  static void RefreshSessionVariables(TVELLDialog& dialog, const std::string& key);
  static void UpdateSessionsUserVariable(TVELLDialog& dialog, const std::string& key, const UserVarStruct& update);
  static void UpdateSessionsCategory(TVELLDialog& dialog, const std::string& key, const UserVarStruct& change);

  // The catalogue whose data locations the session's database comes from.
  TObData& Catalogue;
  TSession Session;
  std::unique_ptr<TObDatabase> Database;
  // The Data page offered at least one database: enables Dictionary, Execute and Execute Offline.
  bool DatabaseAvailable = false;
  // The Data page replaced a missing database while loading: pages created later owe a DatabaseChanged.
  bool DatabaseChangePending = false;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // Every created page (one with a window), and every page object.
  void ForEachCreatedPage(const std::function<void(TVELLPage&)>& action) const;
  TVELLPage* FirstSessionPageThat(const std::function<bool(TVELLPage&)>& test) const;
  // The current page as a session page; null without one.
  TVELLPage* CurrentPage() const;
  // Page 0, the Data page; null when the dialog has none.
  TDataPage* GetDataPage() const;

 private:
  // The stored session written in the form; false, after the box, when the writer refused it.
  bool WriteSession(const char* fileName, bool asText);

  bool storingForRun_ = false;
};
