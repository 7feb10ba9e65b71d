/*
 * Creates the dictionary dialogs one after another over a generated registry, puts each into a
 * telling state and saves its picture. The first dialogs work on a plain database object; the
 * editors work on a second one owned by a session dialog that is never created as a window and
 * only carries the database. User variables are added to that second database as the pictures go
 * on, so the order of the calls decides what later lists show. Each dialog goes through Save,
 * which also destroys it, so its state must be set between Create and Save.
 */
#include "apps/ui-gallery/dictionary_sample.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/dictionary/add_rest_dialog.h"
#include "client/dictionary/check_event_dialog.h"
#include "client/dictionary/description_dialog.h"
#include "client/dictionary/dictionary_dialog.h"
#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/merge_all_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/dictionary/ob_subset_ui.h"
#include "client/dictionary/search_dlg.h"
#include "client/dictionary/user_var_export_dialog.h"
#include "client/dictionary/var_category_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "platform/ui/application.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_window.h"
#include "platform/ui/modal_host.h"

namespace {

// Delivers waiting messages, so that repaints and updates caused by setting up a dialog are done
// before it is pictured. Without a current application it does nothing.
void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

// A session dialog without pages, over an opened database, for the dialogs that edit its variables.
class TSampleSessionDialog : public TVELLDialog {
 public:
  TSampleSessionDialog(const TSession& session, TObData& catalogue)
      : TVELLDialog(nullptr, "SessionBox", &session, catalogue) {}
  bool VerifySession() override { return true; }
};

// A regrouping of the sex variable in the database's memory, filed under a user category.
void AddSampleVariable(TObDatabase& database, const char* name, const char* category) {
  // The single line of the format puts codes 1 and 2 of Sex into one grouping. An empty category
  // leaves the variable without a user category.
  UserVarStruct definition;
  definition.name = name;
  definition.baseName = "Sex";
  definition.format.SetName(name);
  definition.format.AddLine("1-2", "Both Sexes");
  definition.categoryName = category;
  database.AddUserVariable(definition);
}

// Answers every dialog with OK without showing it (the statement editor a cause-of-death definition opens at
// once) and every box with OK.
class TGalleryModalHost : public TModalHost {
 public:
  // Installing the host returns the one it replaces, and the destructor puts that one back, so the
  // replacement lasts as long as the object. Copying is deleted because a copy's destructor would
  // restore the host a second time.
  TGalleryModalHost() : previous_(SetModalHost(this)) {}
  ~TGalleryModalHost() override { SetModalHost(previous_); }
  TGalleryModalHost(const TGalleryModalHost&) = delete;
  TGalleryModalHost& operator=(const TGalleryModalHost&) = delete;
  int ExecuteDialog(TDialog&) override { return IDOK; }
  int MessageBox(TWindow*, const std::string&, const std::string&, uint32_t) override { return IDOK; }
  // The file, folder, page, font and print choosers answer false, and the popup menu answers 0, as
  // if the user had cancelled, so their output arguments stay untouched.
  bool OpenFileDialog(TWindow*, TOpenSaveData&) override { return false; }
  bool SaveFileDialog(TWindow*, TOpenSaveData&) override { return false; }
  bool BrowseForFolder(TWindow*, const std::string&, std::string&) override { return false; }
  bool PageSetupDialog(TWindow*, TPageSetupData&) override { return false; }
  bool ChooseFontDialog(TWindow*, TChooseFontData&) override { return false; }
  bool PrintDialog(TWindow*, TPrintDialogData&) override { return false; }
  uint32_t TrackPopupMenu(TWindow*, TPopupMenu&, const TPoint&, uint32_t) override { return 0; }

 private:
  // The host to put back; it is not owned here.
  TModalHost* previous_;
};

// A merged variable's two formats from its groupings' names and statements as entered, each converted for the
// database.
void StoreSampleGroupings(TObDatabase& database, const char* name,
                          const std::vector<std::pair<const char*, const char*>>& groupings, QmFormat& format,
                          QmFormat& statements) {
  std::vector<TMergedGrouping> merged;
  for (const auto& [grouping, entered] : groupings) {
    TObSubset subset;
    QmString message;
    // Validation has to come first: the statement as entered and its converted form are both read
    // from the subset afterwards. The subset is new for each grouping, so nothing carries over
    // from the one before.
    subset.ValidateStatement(&database, entered, "", message);
    merged.push_back(
        {grouping, subset.GetStatement().GetSearchStatement(), subset.GetConvertedStatement().GetSearchStatement()});
  }
  StoreMergedGroupings(merged, name, format, statements);
}

// Pictures a created dialog and ends it. Messages are pumped before the grab so that the picture
// shows the final state. The pixmap holds its own image, so the dialog can be destroyed before the
// file is written; the caller must not use its window after this call.
bool Save(TDialog& dialog, const QString& folder, const char* name) {
  Pump();
  const QPixmap picture = dialog.GetWidget()->grab();
  dialog.Destroy();
  return SavePicture(picture, folder, name);
}

// The editor on the age variable with indented groupings, and the event dialog of an MP-SIR event variable.
bool WriteEditorPictures(TVELLDialog& owner, const QString& folder) {
  // Without the age variable neither editor picture is made, and the false result reaches the
  // caller's flag.
  const std::shared_ptr<QmFormat> ages = owner.Database->GetFormat("Age at Diagnosis");
  if (ages == nullptr) {
    return false;
  }
  QmFormat format;
  format.SetName("Age Groups");
  format.SetDataType('I');
  format.AddLine("0-14", "Children");
  // The two leading spaces are part of the label and make the indent. The ranges nest as well: 0-4
  // and 5-14 together make up the 0-14 of the line above.
  format.AddLine("0-4", "  Under 5");
  format.AddLine("5-14", "  5-14");
  format.AddLine("15-49", "Adults under 50");
  format.AddLine("50-110", "50 and over");
  // A copy, so that the request refers to a format of its own and not to the one shared with the
  // database.
  QmFormat base = *ages;
  DictUpdateStruct request(format, base);
  request.Action = DictUpdateStruct::kModify;
  request.Name = "Age Groups";
  request.BaseName = "Age at Diagnosis";
  TEditVariableDialog editor(nullptr, owner, request);
  editor.Create();
  if (auto* list = dynamic_cast<TListWindow*>(editor.ChildWithId(TEditVariableDialog::kGroupingsId))) {
    // The second argument is the new state and the third the mask of bits to change. Rows count
    // from 0, so this selects the second one. If the control is not a list window, the picture is
    // taken without a selection.
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  bool written = Save(editor, folder, "edit-variable.png");

  QmFormat eventFormat;
  QmFormat events;
  events.SetName("Events");
  for (const char* site :
       {"Oral Cavity~{main.Primary Site}=1", "Stomach~{main.Primary Site}=2", "Colon~{main.Primary Site}=3",
        "Pancreas~{main.Primary Site}=4", "Lung~{main.Primary Site}=5"}) {
    // The line count is read before the line is added, so the codes run from 1 for Oral Cavity to
    // 5 for Lung. The text holds the label, a tilde and the statement.
    events.AddLine(std::to_string(events.GetNumLines() + 1).c_str(), site);
  }
  DictUpdateStruct eventRequest(eventFormat, events);
  eventRequest.Kind = DictUpdateStruct::kMerged;
  eventRequest.CategoryCode = kSirCategory;
  // By the codes given above, 1-3 and 5 stand for Oral Cavity, Stomach, Colon and Lung, while 4,
  // Pancreas, is left out.
  eventRequest.Category = "1-3,5";
  TCheckEventDialog eventDialog(nullptr, owner, eventRequest);
  eventDialog.Create();
  // The name is set after Create, because the control does not exist before it.
  eventDialog.SetDlgItemText(TCheckEventDialog::kNameId, "Digestive and Lung");
  written = Save(eventDialog, folder, "event-variable.png") && written;
  return written;
}

// The export/import dialog (the export of the database's extra variables, two of them chosen) and the chooser of
// Add All Merged Groupings with three variables chosen.
bool WriteExchangePictures(TObDatabase& database, const QString& folder) {
  QmFormatDict formats(nullptr, false, 'I');
  TUserVarExportDialog exporter(nullptr, database, formats, TUserVarExportDialog::kExportMode);
  exporter.Create();
  exporter.SetDlgItemText(TUserVarExportDialog::kFileNameId, "/home/epidemiologist/Documents/screening.fmx");
  if (auto* list = dynamic_cast<TListBox*>(exporter.ChildWithId(TUserVarExportDialog::kVariablesId))) {
    for (int i = 0; i < list->GetCount(); ++i) {
      // Sets or clears every row by a case-sensitive search. Of the variables the caller adds,
      // "Sex For Screening" and "Sex Screened Twice" match, while "Sex Both" and "Sex For
      // Follow-Up" do not.
      list->SetSel(i, list->GetString(i).find("Screen") != std::string::npos);
    }
    // Selecting rows from code does not make a list box notify its parent, so the notification is
    // sent by hand to let the dialog react to the new selection.
    exporter.SendMessage(WM_COMMAND, MAKEWPARAM(TUserVarExportDialog::kVariablesId, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list->GetHandle()));
  }
  bool written = Save(exporter, folder, "export-variables.png");
  TMergeAllDialog chooser(nullptr, database);
  chooser.Create();
  if (auto* chosen = dynamic_cast<TListBox*>(chooser.ChildWithId(TMergeAllDialog::kChosenId))) {
    for (const char* name : {"Sex", "Race", "Stage"}) {
      chosen->AddString(name);
    }
    chosen->SetSel(1, true);
    // Sent by hand for the same reason as in the export dialog above.
    chooser.SendMessage(WM_COMMAND, MAKEWPARAM(TMergeAllDialog::kChosenId, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(chosen->GetHandle()));
  }
  return Save(chooser, folder, "merge-all.png") && written;
}

// The dictionary over user-defined variables of each kind (a merged one selected), the merged-variable editor with
// three groupings, and the cause-of-death definition.
bool WriteMergedPictures(TVELLDialog& owner, const QString& folder) {
  TObDatabase& database = *owner.Database;
  // Stays installed until the function returns, so it is in place when the cause-of-death
  // definition at the end opens its statement editor, which would otherwise wait for a user.
  const TGalleryModalHost host;
  UserVarStruct merged;
  merged.name = "Stage by Sex";
  merged.variableKind = UserVarStruct::kMergedKind;
  merged.saveToFile = true;
  const std::vector<std::pair<const char*, const char*>> groupings = {
      {"Distant Females", "{Tumour.Stage} = 'Distant'\r\nAND {Demographics.Sex} = 'Female'"},
      {"Distant Males", "{Tumour.Stage} = 'Distant'\r\nAND {Demographics.Sex} = 'Male'"},
      {"Localized", "{Tumour.Stage} = 'Localized','Regional'"}};
  // Fills both formats of the variable, which must happen before it is added to the database.
  StoreSampleGroupings(database, "Stage by Sex", groupings, merged.format, merged.mergedFormat);
  database.AddUserVariable(merged);
  // Built after the variable is added, so that the dictionary can find it by name under the
  // built-in category for merged variables.
  const TFieldSelection selection{"Stage by Sex",
                                  static_cast<int16_t>(BuiltInCategoryNumber(database, kMergedCategory)), ""};
  TDictionaryDialog dictionary(owner, &selection);
  dictionary.Create();
  bool written = Save(dictionary, folder, "dictionary.png");

  // The editor gets copies, which keeps the definition that was added to the database apart from
  // whatever the request changes.
  QmFormat format = merged.format;
  QmFormat statements = merged.mergedFormat;
  DictUpdateStruct request(format, statements);
  request.Action = DictUpdateStruct::kModify;
  request.Kind = DictUpdateStruct::kMerged;
  request.Name = "Stage by Sex";
  request.AddOther = 1;
  TMergeDialog editor(nullptr, owner, request);
  editor.Create();
  if (auto* list = dynamic_cast<TListWindow*>(editor.ChildWithId(TMergeDialog::kMergedGroupingsId))) {
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  written = Save(editor, folder, "merged-variable.png") && written;

  QmFormat death;
  QmFormat deathStatements;
  StoreSampleGroupings(database, "Cancer Death", {{"Dead", "{Follow-up.Cause of Death} = 'Dead of this cancer'"}},
                       death, deathStatements);
  DictUpdateStruct deathRequest(death, deathStatements);
  deathRequest.Action = DictUpdateStruct::kModify;
  deathRequest.Kind = DictUpdateStruct::kMerged;
  // This category is what sets the definition apart from the merged variable above, which uses the
  // same dialog and the same kind of request.
  deathRequest.CategoryCode = kSurvivalCategory;
  deathRequest.Name = "Cancer Death";
  TMergeDialog causeOfDeath(nullptr, owner, deathRequest);
  causeOfDeath.Create();
  return Save(causeOfDeath, folder, "cause-of-death.png") && written;
}

}  // namespace

bool WriteDictionaryPictures(const QString& folder) {
  // Declared first and so destroyed last: the folder outlives the catalogue and the databases
  // opened from it.
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  TObData catalogue;
  if (!OpenSampleRegistry(temp.path().toStdString(), 200, 1, catalogue)) {
    return false;
  }
  // Both database objects are opened from this section, so the catalogue must not be cleared until
  // they are closed.
  QmIniSection* section = catalogue.GetSectionByID(1, kDatabaseList);
  TObDatabase database(catalogue);
  if (section == nullptr || !database.Open(*section, 0)) {
    return false;
  }
  // Has to run before the first dialog is created, since the dialogs are built from these
  // templates.
  RegisterDictionaryTemplates();
  bool written = true;
  {
    TFindVarDialog find(nullptr, database);
    find.Create();
    find.SetDlgItemText(TFindVarDialog::kSearchId, "lung");
    written = Save(find, folder, "find-variable.png") && written;
  }
  {
    TObSubsetUI subset;
    // The two line breaks make three lines. The parentheses close at the end of the second, so the
    // condition on sex applies to both alternatives.
    subset.SetStatements(&database, TObSubset::kListingSelection,
                         "({Tumour.Primary Site} = 'Lung and Bronchus'\r\nOR {Tumour.Stage} = 'Distant')\r\n"
                         "AND {Demographics.Sex} = 'Female'",
                         "", false);
    subset.Init(nullptr, "Case Selection", 0, true, true, true);
    TSearchDlg editor(nullptr, subset);
    editor.Create();
    if (auto* statements = dynamic_cast<TListBox*>(editor.ChildWithId(TSearchDlg::kStatementId))) {
      // Rows count from 0, so 2 is the last line, the condition on sex. The notification that
      // follows lets the editor react to the selection.
      statements->SetSel(2, true);
      editor.SendMessage(WM_COMMAND, MAKEWPARAM(TSearchDlg::kStatementId, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(statements->GetHandle()));
    }
    written = Save(editor, folder, "selection-statement.png") && written;
  }
  {
    const TSession session(statistic_codes::kCrudeRates);
    TSampleSessionDialog owner(session, catalogue);
    // A second object on the same section. The user variables go into this one, and the database
    // used by the dialogs above stays without them.
    owner.Database = std::make_unique<TObDatabase>(catalogue);
    if (owner.Database->Open(*section, 0)) {
      // One variable without a category, one under Follow-Up and two under Screening give the
      // dialog two user categories of different sizes.
      AddSampleVariable(*owner.Database, "Sex Both", "");
      AddSampleVariable(*owner.Database, "Sex For Follow-Up", "Follow-Up");
      AddSampleVariable(*owner.Database, "Sex For Screening", "Screening");
      AddSampleVariable(*owner.Database, "Sex Screened Twice", "Screening");
      TVarCategoryDialog categories(nullptr, owner);
      categories.Create();
      if (auto* list = dynamic_cast<TListWindow*>(categories.ChildWithId(TVarCategoryDialog::kCategoriesId))) {
        // A state of 0 with the selected bit in the mask clears row 0, so that only row 2 is
        // picked by the next call.
        list->SetItemState(0, 0, LVIS_SELECTED);
        list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
      written = Save(categories, folder, "variable-categories.png") && written;
      // The export picture relies on the Screening variables added above. The merged pictures come
      // last because they add another variable to the database, which the earlier dialogs would
      // otherwise see.
      written = WriteEditorPictures(owner, folder) && written;
      written = WriteExchangePictures(*owner.Database, folder) && written;
      written = WriteMergedPictures(owner, folder) && written;
      owner.Database->Close();
    }
  }
  {
    TDescriptionDialog description(nullptr, QmString("Both sexes together, for tables that need one row per registry."),
                                   false);
    description.Create();
    written = Save(description, folder, "description-box.png") && written;
  }
  {
    TAddRestDialog addRest(nullptr, true);
    addRest.Create();
    written = Save(addRest, folder, "add-rest.png") && written;
  }
  // Closed before the catalogue that it was built on is emptied.
  database.Close();
  catalogue.Clear();
  return written;
}
