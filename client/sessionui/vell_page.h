// TVELLPage: the base of every page of the session dialogs. It reaches the session dialog that holds it, the session
// that dialog edits and the dialog's opened database; it keeps the page's changed flag and its quiet-store flag, and
// it names the operations through which the dialog and the session window drive all pages alike.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/property_page.h"
#include "client/shell/field_trees.h"

class QmIniSection;
class QmString;
class TListBox;
class TObDatabase;
class TSession;
class TVELLDialog;

// Raised by a page or report while a session's database is being changed, to undo the change; caught by the Data
// page, which restores the previous session.
class xCancelDatabaseChange {};

class TVELLPage : public TPropertyPageImp {
 public:
  explicit TVELLPage(const std::string& templateName);

  // The page's store into the session; false refuses (the page reports its own problem). The strip's Apply is it.
  virtual bool SaveToSession() = 0;
  bool Apply() final { return SaveToSession(); }

  virtual void DatabaseChanged() {}
  virtual void SetDefaults() {}
  virtual void ShowHelp() = 0;
  virtual bool IsModified() { return changed_; }
  // False: the page cannot work with this session, and its session window closes when the page is first shown.
  virtual bool LoadFromSession() = 0;
  virtual bool IsValid(bool /*show*/) { return true; }
  // The one selected item of a multiple-selection list of field names, looked up among the database's fields;
  // false (category -1) with none, several or an unknown one.
  virtual bool GetListVariable(TListBox& list, TFieldSelection& selection);
  virtual bool GetSelectedVariable(TFieldSelection& selection);

  // The dialog that holds the page, null when it is another kind of dialog.
  TVELLDialog* GetSessionDialog() const;
  TSession* GetSession() const;
  TObDatabase* GetDatabase() const;
  QmIniSection* GetDatabaseSection() const;

  // Look-ups of the database: a standard variable of kind (HasSpecialVar, trends for statistic 0), a field's
  // original name, the age and population classification.
  bool DatabaseHasVariable(int32_t kind) const;
  const char* GetOriginalFieldName(const char* name, QmString& buffer) const;
  bool IsAgeVariable(const char* name, const char* fieldName) const;
  bool IsPopulationVariable(const char* name, const char* fieldName) const;
  // Session parameter 4 from "Populations" (1), "StandardPops" (2), "ExpectedRates" (3), "Accounting" (4), letter
  // case aside; 0 for any other text.
  void SetPrimaryDataTypeFromText(const char* text);

  // The database's data files of a kind (1 case files, 3 summary files) into the session.
  void UpdateSessionFiles(int32_t fileType);

  // Changed flag set and the session marked edited (parameter 12), every time.
  void SetModified();
  // Changed flag cleared; the session's parameter 12 stays.
  void ClearModified() { changed_ = false; }

  // True from construction; the dialog clears it on every created page during a validated store and during the
  // reload after a cancelled change of database.
  bool QuietStore = true;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  // Enter and Escape inside a page do nothing.
  void CmIgnore() {}

  bool changed_ = false;
};
