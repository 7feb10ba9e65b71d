// TDataPage: the first tab of every session dialog. It lists the databases that the catalogue offers for the
// session's kind, lets the user choose one (and, where it links to several, its linked database) and shows the
// chosen database's suggested citation. Choosing a database reopens the dialog's database description, rewrites the
// session's database entries and makes every other page check itself again; a cancelled change restores the
// session as it was. Each session kind derives its own Data page (its help topic and small extras).
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/database_list.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"

class TSession;

class TDataPage : public TVELLPage {
 public:
  static constexpr int kListId = 100;
  static constexpr int kCitationId = 101;
  static constexpr int kOriginalSortId = 102;
  static constexpr int kChangeLinkedId = 103;

  TDataPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;

  // Exactly one row is selected.
  bool HasOneDatabaseSelected() const;
  // Stores the list's sort and the widths of its columns from "Database Name" on as the preference of the
  // session's kind, unless the window is minimised.
  void SaveColumnWidths();
  // Opens the selected row's database (and its linked database) in the dialog's description; false after an
  // unexpected failure.
  bool UpdateData();
  // A row was selected: changes the session's database, or undoes the change when a page or warning cancels it.
  void DatabaseSelectionChanged();
  // Writes the row's link whose ID is linkId (0: the first) into the selected row; false when there is none.
  bool ShowLinkedDatabase(int32_t linkId);

  TDatabaseList& GetList() noexcept { return list_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Whether a new session may start on the row's database; every row fits here (the MP-SIR kind asks for a
  // fitting referent-rate table).
  virtual bool HasReferentRateMatch(int /*row*/) { return true; }

  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The databases offered for the session's kind, in the order and with the widths the user left them.
  void FillDatabaseList();
  // The columns that the data location adds, as title~key~width triples.
  std::string ExtraColumns(QmIniSection* columns) const;
  void RestoreListState();
  // The database's warning (and its linked database's); a cancelled warning with Cancel offered raises
  // xCancelDatabaseChange.
  void ShowDatabaseWarning(bool withCancel);
  void ShowLinkedDatabaseWarning(bool withCancel);
  void ShowCitation();
  // The session back from the copy, the row of its database selected, every created page loaded again.
  void RestoreSession(const TSession& copy, bool pagesWereModified);
  void ReloadCreatedPages();
  void EnableLinkedChoice();
  QmIniSection* SelectedSection() const;

  void CmOriginalSortOrder();
  void CmChangeLinkedDatabase();
  void EvColumnClick(TLwNotify& notify);
  void EvItemChanged(TLwNotify& notify);
  TResult EvListSelected(WPARAM wParam, LPARAM lParam);

  TNoEscapeEdit citation_;
  TDatabaseList list_;
  TButton originalSort_;
  TButton changeLinked_;
  // The column of "Pop Variables", which does not sort; -1 without one.
  int populationColumn_ = -1;
};
