/*
 * Shows the variables of the session's database in a tree and turns each command into a
 * DictUpdateStruct. Create and Edit fill the request from the selected variable, and Merge starts
 * from an empty one. All three run an editor and, unless it is cancelled, pass the request to
 * Apply, which changes the session, reloads the tree and selects the result. Delete asks first and
 * applies its request without an editor. The buttons follow the selection through UpdateButtons,
 * and the double click and the Delete key rely on their enabled state. Changes to definitions or
 * categories set changed_ for the caller.
 */
#include "client/dictionary/dictionary_dialog.h"

#include <memory>

#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/dictionary/user_var_exchange.h"
#include "client/dictionary/var_category_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/dict_update.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "platform/ui/cursor.h"

namespace {

// The minimum sizes and the title height are unscaled pixels and go through ScaledPixels before
// use.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 450;
constexpr int kTitleHeight = 30;
constexpr const char* kMissingFormat = "ERROR:\n\nCould not find original format.";
// The data files' own categories end eight before the last built-in one.
constexpr int kSystemCategories = 8;

}  // namespace

TDictionaryDialog::TDictionaryDialog(TVELLDialog& session, const TFieldSelection* initial,
                                     const std::string& templateName)
    : TResizeDialog(&session, templateName),
      session_(session),
      tree_(this, kTreeId),
      title_(this, kTitleId),
      databaseLabel_(this, kDatabaseLabelId),
      create_(this, kCreateId),
      edit_(this, kEditId),
      delete_(this, kDeleteId),
      merge_(this, kMergeId),
      export_(this, kExportId),
      import_(this, kImportId),
      categories_(this, kCategoriesId),
      find_(this, kFindId),
      close_(this, IDOK),
      help_(this, kHelpId) {
  // The selection is copied because the tree can use it only in EvInitDialog, when the caller's
  // object need not exist any more.
  if (initial != nullptr) {
    initial_ = *initial;
  }
}

const TResponseTable& TDictionaryDialog::Table() {
  using D = TDictionaryDialog;
  // Close has the id IDOK and needs no entry here, as the base table is chained in front.
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kCreateId, &D::CmCreate), Command(kEditId, &D::CmEdit),
       Command(kDeleteId, &D::CmDelete), Command(kExportId, &D::CmExport), Command(kFindId, &D::CmFind),
       Command(kImportId, &D::CmImport), Command(kMergeId, &D::CmMerge), Command(kCategoriesId, &D::CmCategories),
       Notify(kTreeId, TVN_SELCHANGED, &D::UpdateButtons), Notify(kTreeId, NM_DBLCLK, &D::TreeDoubleClicked),
       Notify(kTreeId, TVN_KEYDOWN, &D::TreeKeyDown)});
  return table;
}

TObDatabase& TDictionaryDialog::Database() const {
  return *session_.Database;
}

bool TDictionaryDialog::EvInitDialog(HWND focus) {
  TResizeDialog::EvInitDialog(focus);
  // The tree must be filled before the initial selection can be looked up in it.
  Refill();
  tree_.SetFocus();
  if (initial_.has_value() && initial_->category >= 0 && !initial_->name.empty()) {
    tree_.SelectField(&*initial_);
  }
  std::string title = Database().GetDisplayName().GetCString();
  // A linked database shows only its own part of the name: "Cases - Linked To Counties" becomes
  // "Cases". A name that starts with the marker is kept whole, so the title never ends up empty
  // through this cut.
  const size_t linked = title.find(" - Linked To");
  if (linked != std::string::npos && linked > 0) {
    title.resize(linked);
  }
  title_.SetText(title);
  UpdateButtons();
  // False tells Windows that the focus has already been set, here to the tree. True would let it
  // move the focus to the default control.
  return false;
}

void TDictionaryDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(kMinWidth), ScaledPixels(kMinHeight)};
}

// The title beside "Database:" across the top, the tree below it up to the button column at the right edge:
// Close and Help, Create, Edit and Delete, Merge, Export, Import and Categories, and Find at the bottom.
void TDictionaryDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows, and then there is nothing to
  // place.
  if (!tree_.GetHandle()) {
    return;
  }
  const TRect client = GetClientRect();
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.smallGap;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  // The title keeps the top left corner it already has and only its size changes. The corner is
  // read in screen coordinates, so it has to be converted before MoveWindow. The rest of the
  // layout hangs from it.
  const TRect titleRect = title_.GetWindowRect();
  TPoint corner{titleRect.left, titleRect.top};
  ScreenToClient(corner);
  title_.MoveWindow(corner.x, corner.y, client.Width() - m - corner.x, ScaledPixels(kTitleHeight));
  const int top = corner.y + ScaledPixels(kTitleHeight) + g;
  const int right = client.Width() - m - bw;
  tree_.MoveWindow(m, top, right - g - m, client.Height() - m - top);
  int y = top;
  // A null entry leaves a gap one button high between groups. With bh 20 and g 5, Close is at top,
  // Help at top + 25 and Create at top + 70, which is two steps of 25 and a gap of 20.
  for (TButton* button : std::initializer_list<TButton*>{&close_, &help_, nullptr, &create_, &edit_, &delete_, nullptr,
                                                         &merge_, &export_, &import_, &categories_}) {
    if (button == nullptr) {
      y += bh;
      continue;
    }
    button->MoveWindow(right, y, bw, bh);
    y += bh + g;
  }
  find_.MoveWindow(right, client.Height() - m - bh, bw, bh);
}

void TDictionaryDialog::Refill() {
  tree_.DeleteAllItems();
  tree_.LoadDatabase(Database());
}

std::optional<TFieldSelection> TDictionaryDialog::Selected(int* number) {
  TFieldSelection selection;
  // The number is handed out even when it is negative, so callers that pass a pointer must still
  // test the optional before they use it.
  const int selected = tree_.GetSelectedField(selection);
  if (number != nullptr) {
    *number = selected;
  }
  if (selected < 0) {
    return std::nullopt;
  }
  return selection;
}

bool TDictionaryDialog::IsSystemVariable(const TFieldSelection& selection, int number) {
  TObDatabase& database = Database();
  // Any one of three tests makes a variable a system one: its category, its being the age
  // override, or the database's own mark. With 20 categories the first test covers the numbers up
  // to 12, as 20 - 8 = 12.
  return selection.category <= database.GetNumCategories(false) - kSystemCategories ||
         selection.name == database.GetAgeOverride().GetCString() ||
         database.IsSystemField(static_cast<uint16_t>(number));
}

// Run this after anything that changes the selection or the set of variables. Without a selected
// variable Create, Edit and Delete are all off, while Export depends on the database alone.
void TDictionaryDialog::UpdateButtons() {
  TObDatabase& database = Database();
  int number = -1;
  const std::optional<TFieldSelection> selected = Selected(&number);
  bool create = false;
  bool editable = false;
  if (selected.has_value()) {
    const bool system = IsSystemVariable(*selected, number);
    const QmField* field = database.GetFieldByName(selected->name.c_str(), false, false);
    // Create is refused only for a system field of type 'N'. A user's own variable can serve as
    // the start of a new one whatever its type.
    create = !(system && field != nullptr && field->GetType() == 'N');
    editable = !system;
  }
  create_.EnableWindow(create);
  edit_.EnableWindow(editable);
  delete_.EnableWindow(editable);
  bool exportable = false;
  // The scan covers the variables numbered after the data fields and stops at the first one that
  // is not calculated, since one is enough to make Export useful.
  for (uint16_t n = database.GetNumDataFields(); n < database.GetNumVariables() && !exportable; ++n) {
    exportable = !database.IsCalculatedVar(database.GetFieldByNumber(n).GetName().GetCString());
  }
  export_.EnableWindow(exportable);
}

// A double click edits a user's variable and creates a new one from a system variable. The command
// is posted, not called, so the modal editor opens after the tree has finished with its
// notification.
void TDictionaryDialog::TreeDoubleClicked() {
  int number = -1;
  const std::optional<TFieldSelection> selected = Selected(&number);
  if (!selected.has_value()) {
    return;
  }
  if (IsSystemVariable(*selected, number)) {
    if (create_.IsWindowEnabled()) {
      PostMessage(WM_COMMAND, kCreateId);
    }
  } else if (edit_.IsWindowEnabled()) {
    PostMessage(WM_COMMAND, kEditId);
  }
}

void TDictionaryDialog::TreeKeyDown(TTwKeyDownNotify& notify) {
  // The key does not pass through the button, so the button's state is tested here to keep system
  // variables from being deleted.
  if (notify.wVKey == VK_DELETE && delete_.IsWindowEnabled()) {
    CmDelete();
  }
}

QmField* TDictionaryDialog::SelectedField(const TFieldSelection& selection) {
  QmField* field = Database().GetFieldByName(selection.name.c_str(), false, false);
  // Both the field and its format must be there, because EditSelected copies the format without
  // another test.
  if (field == nullptr || Database().GetFormat(selection.name.c_str()) == nullptr) {
    MessageBox(kMissingFormat, "Create", MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  return field;
}

bool TDictionaryDialog::RunEditor(DictUpdateStruct& request) {
  if (request.Kind == DictUpdateStruct::kMerged) {
    // Every result except IDCANCEL counts as accepted, so an editor may close with codes other
    // than IDOK.
    return TMergeDialog(this, session_, request).Execute() != IDCANCEL;
  }
  return TEditVariableDialog(this, session_, request).Execute() != IDCANCEL;
}

void TDictionaryDialog::Apply(DictUpdateStruct& request) {
  session_.ApplyUserVariableChange(request);
  Refill();
  // The category codes count back from the last built-in category: with 20 categories a code of 3
  // would select number 17. Age at prevalence is the last one itself. The survival and age tests
  // come before the merged one, so a special category wins over the request's kind.
  const int last = Database().GetNumCategories(false);
  int category = last - static_cast<int>(kUserDefinedCategory);
  if (request.CategoryCode == kSurvivalCategory) {
    category = last - static_cast<int>(kSurvivalCategory);
  } else if (request.CategoryCode == kAgeAtPrevalenceCategory || request.Kind == DictUpdateStruct::kAgeAtPrevalence) {
    category = last;
  } else if (request.Kind == DictUpdateStruct::kMerged) {
    category = last - static_cast<int>(kMergedCategory);
  }
  // The name is read from the request's format and not from Name, so the format must carry the
  // final name by the time the request is applied. The tree has been reloaded by then, so the new
  // variable can be found.
  const TFieldSelection selection{request.Format.GetName(), static_cast<int16_t>(category), ""};
  tree_.SelectField(&selection);
  changed_ = true;
}

void TDictionaryDialog::EditSelected(const TRequestFiller& fill) {
  try {
    const std::optional<TFieldSelection> selected = Selected();
    if (!selected.has_value()) {
      return;
    }
    TWaitCursor wait;
    QmField* field = SelectedField(*selected);
    if (field == nullptr) {
      return;
    }
    // The editor gets a copy of the format, so it does not work on the database's own object. The
    // request is filled before the editor opens, and a QmException from any step, Apply included,
    // ends in the message below.
    QmFormat format = *Database().GetFormat(selected->name.c_str());
    QmFormat base;
    DictUpdateStruct request(format, base);
    fill(*selected, *field, request);
    if (RunEditor(request)) {
      Apply(request);
    }
  } catch (const QmException& error) {
    ShowExceptionDialog(this, error);
  }
}

void TDictionaryDialog::CmCreate() {
  EditSelected([this](const TFieldSelection& selected, const QmField& field, DictUpdateStruct& request) {
    TObDatabase& database = Database();
    const char* name = selected.name.c_str();
    request.Action = DictUpdateStruct::kAdd;
    request.Kind = DictUpdateStruct::kGrouped;
    request.CategoryCode = kUserDefinedCategory;
    const uint32_t flags = field.GetFlags(false);
    const QmString mapped = field.GetMappedFieldName();
    // A mapped name means that the selected variable is itself built on another. The new variable
    // then starts from the same underlying variable and takes over the description. Without a
    // mapping the selected variable becomes the base, and its own format serves as both formats.
    if (!mapped.IsEmpty()) {
      request.BaseName = mapped;
      if (const std::shared_ptr<QmFormat> mappedFormat = database.GetFormat(mapped.GetCString())) {
        request.BaseFormat = *mappedFormat;
      }
      request.Description = database.GetVariableText(name, false, false);
      if ((flags & kFieldCalculatedAge) != 0) {
        request.CategoryCode = kAgeAtPrevalenceCategory;
        request.Kind = DictUpdateStruct::kAgeAtPrevalence;
      }
    } else {
      request.BaseName = name;
      request.BaseFormat = request.Format;
    }
    // This comes after the mapping because a merged variable overrides the kind chosen above, and
    // its BaseFormat holds the merge statements in place of a base variable's format.
    if ((flags & kFieldMerged) != 0) {
      request.Kind = DictUpdateStruct::kMerged;
      if (const std::shared_ptr<QmFormat> statements = database.GetMergedFormat(name)) {
        request.BaseFormat = *statements;
      }
      request.AddOther = (flags & kFieldAddOther) != 0 ? 1 : 0;
    }
  });
}

void TDictionaryDialog::CmEdit() {
  EditSelected([this](const TFieldSelection& selected, const QmField& field, DictUpdateStruct& request) {
    TObDatabase& database = Database();
    const char* name = selected.name.c_str();
    request.Action = DictUpdateStruct::kModify;
    request.Description = database.GetVariableText(name, false, false);
    // Unlike Create, Edit passes the current name and the present Save to Dictionary state, so the
    // editor starts from the variable as it stands.
    request.Name = name;
    request.BaseName = field.GetMappedFieldName();
    if (const std::shared_ptr<QmFormat> baseFormat = database.GetFormat(request.BaseName.GetCString())) {
      request.BaseFormat = *baseFormat;
    }
    const uint32_t flags = field.GetFlags(false);
    request.AddOther = (flags & kFieldAddOther) != 0 ? 1 : 0;
    request.SaveToDictionary = (flags & kFieldUserDefined) != 0 ? 1 : 0;
    request.Kind = DictUpdateStruct::kGrouped;
    if ((flags & kFieldMerged) != 0) {
      request.Kind = DictUpdateStruct::kMerged;
      // The base format loaded above is cleared first, so that it cannot pass for merge statements
      // when the database has none for this variable.
      request.BaseFormat = QmFormat();
      if (const std::shared_ptr<QmFormat> statements = database.GetMergedFormat(name)) {
        request.BaseFormat = *statements;
      }
    }
    request.CategoryCode = kUserDefinedCategory;
    // The first match wins: cause of death, then calculated age, then a user's category. Category
    // numbers above the built-in count are user categories, and the name lookup takes a number one
    // lower: with 20 built-in ones, category 21 is looked up as 20.
    if ((flags & kFieldCauseOfDeath) != 0) {
      request.CategoryCode = kSurvivalCategory;
    } else if ((flags & kFieldCalculatedAge) != 0) {
      request.CategoryCode = kAgeAtPrevalenceCategory;
      request.Kind = DictUpdateStruct::kAgeAtPrevalence;
    } else if (selected.category > database.GetNumCategories(false)) {
      request.Category = database.GetCategoryName(static_cast<uint16_t>(selected.category - 1));
    }
  });
}

void TDictionaryDialog::CmDelete() {
  try {
    const std::optional<TFieldSelection> selected = Selected();
    if (!selected.has_value()) {
      return;
    }
    if (MessageBox("ALERT:\n\nYou are about to remove the field '" + selected->name + "'.\n\nAre you sure?",
                   "Delete Variable", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return;
    }
    TWaitCursor wait;
    const QmField* field = Database().GetFieldByName(selected->name.c_str(), false, false);
    // A field that is not found gives flags of 0, and the request then asks for a grouped,
    // user-defined variable that is not saved in the dictionary.
    const uint32_t flags = field != nullptr ? field->GetFlags(false) : 0;
    QmFormat format;
    QmFormat base;
    DictUpdateStruct request(format, base);
    request.Action = DictUpdateStruct::kDelete;
    request.Name = selected->name.c_str();
    format.SetName(selected->name.c_str());
    request.Kind = (flags & kFieldMerged) != 0 ? DictUpdateStruct::kMerged : DictUpdateStruct::kGrouped;
    request.CategoryCode = kUserDefinedCategory;
    if ((flags & kFieldRatebase) != 0) {
      request.CategoryCode = kSirCategory;
    } else if ((flags & kFieldCalculatedAge) != 0) {
      request.CategoryCode = kAgeAtPrevalenceCategory;
      request.Kind = DictUpdateStruct::kAgeAtPrevalence;
    }
    request.SaveToDictionary = (flags & kFieldUserDefined) != 0 ? 1 : 0;
    session_.ApplyUserVariableChange(request);
    // Only the deleted variable's node is removed, with no reload, so the rest of the tree stays
    // as the user left it. This has to follow the change, since an exception there must leave the
    // node in place.
    tree_.GetSelection().Delete();
    changed_ = true;
    UpdateButtons();
  } catch (const QmException& error) {
    ShowExceptionDialog(this, error);
  }
}

// A merged variable does not start from the selected one, so both formats begin empty and no
// selection is needed.
void TDictionaryDialog::CmMerge() {
  QmFormat format;
  QmFormat base;
  DictUpdateStruct request(format, base);
  request.Action = DictUpdateStruct::kAdd;
  request.Kind = DictUpdateStruct::kMerged;
  request.CategoryCode = kUserDefinedCategory;
  if (RunEditor(request)) {
    TWaitCursor wait;
    Apply(request);
  }
}

void TDictionaryDialog::CmExport() {
  ExportUserVariableFile(this, Database());
}

void TDictionaryDialog::CmImport() {
  // The tree is reloaded only when the import reports a change. The reload drops the selection, so
  // the buttons have to be set again.
  if (ImportUserVariableFile(this, session_)) {
    Refill();
    changed_ = true;
    UpdateButtons();
  }
}

void TDictionaryDialog::CmCategories() {
  if (TVarCategoryDialog(this, session_).Execute() == IDOK) {
    Refill();
    changed_ = true;
    UpdateButtons();
  }
}

void TDictionaryDialog::CmFind() {
  TFindVarDialog dialog(this, Database());
  if (dialog.Execute() == IDOK) {
    // Find changes no definition. It only moves the tree's selection to the variable and category
    // chosen, so changed_ stays as it was.
    const TFieldSelection selection{dialog.GetFieldName().GetCString(), dialog.GetCategoryNumber(), ""};
    tree_.SelectField(&selection);
  }
}

void TDictionaryDialog::CmHelp() {
  ShowHelpTopic(this, "Dictionary_Dialog");
}
