// TVELLPage: the base of every page of the session dialogs. It reaches the session dialog that holds it, the session
// that dialog edits and the dialog's opened database; it keeps the page's changed flag and its quiet-store flag, and
// it names the operations through which the dialog and the session window drive all pages alike.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "client/sessionui/common/property_page.h"
#include "client/shell/field_trees.h"

class QmField;
class QmFormat;
class QmIniSection;
class QmString;
class TComboBox;
class TEdit;
class TListBox;
class TObDatabase;
class TObSubset;
class TSession;
class TSessionVar;
class TStatisticPage;
class TVarCounter;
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
  // Whether the page shows the database's variables: it follows changes of the dictionary.
  virtual bool ShowsVariables() const { return false; }
  virtual void SetDefaults() {}
  virtual void ShowHelp() = 0;
  virtual bool IsModified() { return changed_; }
  // False: the page cannot work with this session, and its session window closes when the page is first shown.
  virtual bool LoadFromSession() = 0;
  virtual bool IsValid(bool /*show*/) { return true; }
  // Whether the survival dialog that holds the page is to produce a case listing; no other dialog does.
  virtual bool IsSurvivalCaseListing() const;
  // The one selected item of a multiple-selection list of field names, looked up among the database's fields;
  // false (category -1) with none, several or an unknown one.
  virtual bool GetListVariable(TListBox& list, TFieldSelection& selection);
  virtual bool GetSelectedVariable(TFieldSelection& selection);

  // The dialog that holds the page, null when it is another kind of dialog.
  TVELLDialog* GetSessionDialog() const;
  TSession* GetSession() const;
  TObDatabase* GetDatabase() const;
  QmIniSection* GetDatabaseSection() const;
  // Page 1 of the page's own dialog as a Statistic page; null when that page is of another class or missing.
  TStatisticPage* GetStatisticPage() const;

  // Look-ups of the database: a standard variable of kind (HasSpecialVar, trends for statistic 0), a field's
  // original name, the age and population classification.
  bool DatabaseHasVariable(int32_t kind) const;
  const char* GetOriginalFieldName(const char* name, QmString& buffer) const;
  bool IsAgeVariable(const char* name, const char* fieldName) const;
  bool IsPopulationVariable(const char* name, const char* fieldName) const;
  // session_parameters::kPrimaryDataType from "Populations" (1), "StandardPops" (2), "ExpectedRates" (3), "Accounting"
  // (4), letter case aside; 0 for any other text.
  void SetPrimaryDataTypeFromText(const char* text);

  // Whether the database has a standard population and an age variable (a local one: or the user's own).
  bool CanAgeAdjust() const;
  // Whether the database's population header file can be opened.
  bool HasPopulationHeader() const;

  // Session variables built from the database's fields (vell_page_variables.cpp). Each shows its own error and
  // answers false; a library exception passes on.
  // A Not Applicable variable of type (8: Not Special, classified when the session's statistic is not 0 and
  // skipClassify is false); the original name and format default to the database's.
  bool AddVariable(const char* name, const char* originalName, const QmFormat* format, int32_t type, bool skipClassify);
  // A variable on a table dimension; with hasPrefix the name may begin with a record-type prefix.
  bool AddDimensionVariable(const char* name, int32_t dimension, int32_t type, bool checkSummary, bool classify,
                            bool hasPrefix);
  // Completes a prepared variable from its field (origin, description, conversion, groupings, largest value) and
  // inserts a copy; false when a merged variable's check failed (it is inserted all the same).
  bool AddSessionVariable(TSessionVar& variable, const QmFormat& format, QmField& field, bool checkSummary,
                          bool classify);
  // The age variable as Original Age and, extended by the single ages its groups leave out, as Population.
  bool AddAgeVariable(const char* name);
  // Adds to format a single-value line for every value of the source's ranges that no group of name covers.
  void AddUngroupedValues(QmFormat& format, const char* name, const char* source);
  // The variables named by special string index (a "~" list, or its first name), each unless present.
  bool AddSpecialVariables(int32_t index, int32_t dimension, bool matchDimension, bool isList);
  // A case-listing column of the name (null: special string index's variable) unless a table already has it.
  bool AddListingVariable(int32_t index, const char* name);
  // A calculated case-listing column copied from the special variable of index, grouped by format when given.
  void AddCalculatedListingVariable(int32_t index, const char* name, bool giveMaximum, const QmFormat* format);
  // Verifies the statements, each with its context text, in one variable list, and shows the rejected-variables
  // dialog when the list holds any variable; true when all verify (a library exception is shown).
  bool VerifySubsets(std::initializer_list<std::pair<TObSubset*, const char*>> subsets);
  // Hides, for a statement editor, every field not hidden now that passes refuses. A field defined by selection
  // statements over other fields (0x80) is judged, when mergedByUsedFields, by the fields its statements use, in
  // order until the first that fails (one without used fields passes); passes gets the used field (null when the
  // database does not know the name) and its name. Any other field is judged by itself and its mapped name, else
  // its own. The caller puts the marks back (THiddenFieldsScope).
  void HideFieldsFailing(const std::function<bool(const QmField* field, const char* name)>& passes,
                         bool mergedByUsedFields);
  // Verifies one selection statement (reporting rejected variables unless storing quietly), stores its two texts
  // into the session and brings in the user and merged variables it uses (vell_page_subset.cpp); false when the
  // statement is not valid for the database.
  bool SaveSubset(TObSubset& subset, TVarCounter& counter);
  // Checks a selection statement against the database and the session and shows the variables found wanting in
  // the rejected-variables dialog, captioned invalidCaption when one is rejected, else caption; a library
  // exception is shown. True when the statement is valid.
  bool VerifySubsetShown(TObSubset& subset, const char* context, const char* invalidCaption, const char* caption);
  // session_parameters::kFileLinkType (0 none, 1 search, 2 table, 3 both) from the linked fields the session uses.
  void UpdateFileLinkType();
  // Checks a session variable against the dictionary; an unknown name is noted invalid in the counter.
  bool AddDictionaryVariable(const char* name, TVarCounter& counter, const char* usage);
  // Whether a variable (sessionName: its name with any record-type prefix) can be used with the database; a name not
  // yet in the counter is checked and noted there, valid or rejected, one already there answers its valid bit.
  bool IsVariableUsable(const char* name, const char* sessionName, TVarCounter& counter, const char* usage);
  // Deletes, from the last item back, the list's variables that the database cannot use.
  void VerifyFieldExistence(TListBox& list, TVarCounter& counter, bool hasPrefix, const char* tabName);
  // Reports the variables removed; a Cancel (offered unless files are opened for a second instance) raises
  // xCancelDatabaseChange.
  void ReportInvalidVariables(TVarCounter& counter, bool causeOfDeath);

  // Helpers for the pages' controls (vell_page_lists.cpp).
  // The session's title lines, joined by CR LF, as the edit's text.
  void LoadTitles(TEdit& edit) const;
  // The edit's non-empty lines as the session's title lines; a library exception is shown and answers false.
  bool SaveTitles(TEdit& edit);
  // EvVKeyToItem's answers for the pages' lists: the key handled, or the list's own handling.
  static constexpr int kKeyHandled = -2;
  static constexpr int kListHandles = -1;
  // Deletes the list's selected items, from the last up.
  void RemoveSelectedItems(TListBox& list);
  // Moves the selected items step places (they stay selected), unless one would leave the list; with
  // keepItemData their item data moves with them.
  void MoveSelectedItems(TListBox& list, int step, bool keepItemData);
  // Whether an item's data equals the value (its low 16 bits, sign-extended).
  static bool ListHasItemData(const TListBox& list, int32_t value);
  // The whole number at the start of the selected item (0 without one) / of the control's text into the
  // session's parameter of that index.
  void SaveComboNumber(const TComboBox& combo, int32_t index);
  void SaveEditNumber(int controlId, int32_t index);
  void SaveChildEditNumber(const TWindow& control, int32_t index) { SaveEditNumber(control.GetId(), index); }
  // The database key's warning ("message~second text"; nothing when empty) unless the user switched it off.
  void ShowStandardSelectionNag(const char* key, const char* warningName, const char* caption);
  // Moves the field selected in the tree, or every shown field of the selected category, into the list (with the
  // record type's prefix when recordType is above 0) unless there already; false when the list held maximum items
  // before a field could be added. Case-listing columns (maximum 250 or more) and event variables (a record type)
  // refuse calculated user variables, with one alert.
  bool AddListVariables(TListBox& list, TCategoryFldListBox& tree, int32_t maximum, int32_t recordType);
  // The find-variable dialog on the database; on OK its variable is selected in the tree.
  void FindVariableIn(TCategoryFldListBox& tree);
  // Places the page's control at (left, top), keeping its size.
  void MoveControl(int controlId, int left, int top);
  // The title edit of an Output page below its label, across the page's width, 88 units high.
  void PlaceTitleEdit(TWindow& title, const TWindow& label, const TSize& size);
  // Moves the controls as one, keeping their places from the template, so that the control topId tops them just
  // below the control above.
  void MoveRowsBelow(const TWindow& above, int topId, std::initializer_list<int> ids);
  // The dialog's dictionary on the variable, or on the current page's selected one when it is null.
  void ShowDictionary(const TFieldSelection* variable);

  // The choice lists that depend on the database (vell_page_choices.cpp).
  // The expected-rate tables whose variables the database can classify (item data: the table's ID); the table
  // whose ID is session parameter index is selected.
  void FillExpectedRateList(TComboBox& list, int32_t index);
  // The database's standard populations, then the user's (" - User"), the session's chosen (ListStandardPopulations);
  // item data 0x10000 + the population's number.
  void FillStandardPopulationList(TComboBox& combo);
  // The population selected in the list stored into the session with its files; nothing with none selected.
  void StoreStandardPopulation(const TComboBox& combo);
  // The database's default population, without a label, into the session.
  void SetDefaultStandardPopulation();
  // The database's age variable and the user's age variables; a remembered choice that is gone gives the default
  // and, with alert, a message and the page changed.
  void UpdateAgeVar(TComboBox& combo, bool alert);
  // Whether a whole number of the value list ("1-5,9") lies in a line of the format.
  static bool FormatContainsValue(const QmFormat& format, const char* values);

  // The database's data files of a kind (1 case files, 3 summary files) into the session.
  void UpdateSessionFiles(int32_t fileType);

  // LoadFromSession, as the framework loads a page when its window is made and when it reloads the pages: text that
  // the page puts into its edits meanwhile is not an edit.
  bool LoadPage();
  // Changed flag set and the session marked edited (session_parameters::kModified), every time.
  void SetModified();
  // Changed flag cleared; the session's kModified stays.
  void ClearModified() { changed_ = false; }

  // True from construction; the dialog clears it on every created page during a validated store and during the
  // reload after a cancelled change of database.
  bool QuietStore = true;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  // Link labels (TURLStatic) are painted as the program's other link labels.
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;
  // Changed flag set; the session's kModified stays.
  void MarkChanged() { changed_ = true; }
  // The handler of a text change in an edit: SetModified, unless the page is loading.
  void EnTextChanged();

 private:
  bool SessionHasVariable(const char* name) const;
  // Enter and Escape inside a page do nothing.
  void CmIgnore() {}

  bool changed_ = false;
  bool loading_ = false;
};
