// TVELLDialog: the base of the six session dialogs, the tabbed dialog that fills a session window. It holds the copy
// of the session that the pages edit and the opened database, rebuilds the session from its pages, saves it, and
// runs the checks every session kind shares before a run. Each kind adds its pages and its own pre-run check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/sessionui/property_dialog.h"
#include "engine/catalog/database_services.h"
#include "engine/session/session.h"

class TObData;
class TObDatabase;
class TVELLPage;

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
  // The session kind's pre-run check (size limits, variable rules); false stops the run.
  virtual bool VerifySession() = 0;

  bool IsModified() const;
  // Rebuilds the session from the pages; false when a page refused (validated stores only).
  bool StorePages(bool validate);
  // Writes the session (the ini text form, or the binary record that also joins the recent files and clears the
  // pages' changed flags); false when nothing was written.
  bool SaveSession(const char* fileName, bool asText);
  // The default parameters of rate and frequency sessions.
  void SetIncidenceDefaults();
  // The notice that local files of the flag's kind go to the server; false when the user cancelled it.
  bool ConfirmUploadLocalFiles(const char* kindText, uint32_t flag);
  // A list such as "1-5,8,10-12": largest becomes its greatest number. charactersValid is only ever cleared, when a
  // character other than digits, "-" and "," occurs.
  static bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid);
  // The database's variable rules of database.ini and the dictionary's variable messages; false stops the run.
  bool CheckDatabaseRequirements();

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
};
