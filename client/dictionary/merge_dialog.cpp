/*
 * Edits a variable whose groupings are each defined by a search statement. statements_ runs
 * parallel to the rows of the base class's grouping list, entry i belonging to row i, so a method
 * that adds, deletes or moves rows has to change both alike. EvInitDialog fills the two from the
 * request's formats, the commands work on them, and CmOk has BuildFormats check the statements and
 * build the formats anew. For a cause-of-death definition the dialog is reduced to a single
 * statement, whose editor a posted message opens at the start.
 */
#include "client/dictionary/merge_dialog.h"

#include <algorithm>
#include <memory>

#include "client/dictionary/merge_all_dialog.h"
#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/subset/dict_update.h"
#include "engine/subset/merged_combinations.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/subset/statement_text.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kClass = "TMergeDialog";
constexpr int kMinWidth = 424;
constexpr int kMinHeight = 482;
constexpr int kRowHeight = 14;
// The variables a merged grouping may not use: merged (0x80) and calculated age variables (0x800), and those of
// related files only.
constexpr uint32_t kHiddenMask = 0x880;
constexpr const char* kRelated = "Related";
// Posted by the opening of a cause-of-death definition: its statement editor opens once the dialog shows.
constexpr uint32_t kStartMessage = WM_USER + 56;

// Text of blanks only comes back empty; without that test substr would get npos as its start and
// throw. With two leading blanks, "a b" has its first character at 2 and its last at 4, so 4 - 2 +
// 1 = 3 characters are kept.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TMergeDialog::TMergeDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                           const std::string& templateName)
    : TBaseEditVariableDialog(parent, session, request, templateName, kDescriptionId, kMergedGroupingsId),
      editDescription_(this, kEditDescriptionId),
      edit_(this, kEditId),
      add_(this, kAddId),
      addAll_(this, kAddAllId),
      delete_(this, kDeleteId),
      rename_(this, kRenameId),
      up_(this, kUpId),
      down_(this, kDownId),
      other_(this, kOtherId),
      save_(this, kSaveId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      definition_(this, kDefinitionId),
      nameLabel_(this, 124),
      descriptionLabel_(this, 125),
      groupingsLabel_(this, 126),
      definitionLabel_(this, 127) {
  name_.LimitText(kNameLimit - 1);
}

const TResponseTable& TMergeDialog::Table() {
  using D = TMergeDialog;
  static const TResponseTableFor<D> table(
      TBaseEditVariableDialog::Table(),
      {Command(kAddId, &D::CmAdd), Command(kAddAllId, &D::CmAddAll), Command(kEditId, &D::CmEdit),
       Command(kDeleteId, &D::CmDelete), Command(kRenameId, &D::CmRename), Command(kUpId, &D::CmUp),
       Command(kDownId, &D::CmDown), Command(kEditDescriptionId, &D::CmEditDescription), Command(kHelpId, &D::CmHelp),
       Notify(kMergedGroupingsId, LVN_ENDLABELEDIT, &D::LvnEndLabelEdit),
       Notify(kMergedGroupingsId, LVN_ITEMCHANGED, &D::UpdateButtons),
       Notify(kMergedGroupingsId, NM_DBLCLK, &D::GroupingDoubleClicked), Message(kStartMessage, &D::EvStart)});
  return table;
}

// An added definition has no row yet and gets one made; an existing one is edited in the row
// EvInitDialog selected. Cancelling the editor at this point cancels the whole dialog in both
// cases. Cancelling a later edit does not, as CmEdit only sets the flag that is read here.
TResult TMergeDialog::EvStart(WPARAM, LPARAM) {
  if (request_.Action == DictUpdateStruct::kAdd) {
    CreateCauseOfDeath();
  } else {
    CmEdit();
    if (definitionCancelled_ != 0) {
      CmCancel();
    }
  }
  return 0;
}

bool TMergeDialog::IsCauseOfDeath() const {
  return request_.CategoryCode == kSurvivalCategory;
}

bool TMergeDialog::EvInitDialog(HWND focus) try {
  const bool result = TBaseEditVariableDialog::EvInitDialog(focus);
  TObDatabase& database = Database();
  groupings_.InsertColumn(0, {"Grouping", 183});
  SetCaption(IsCauseOfDeath() ? "Survival Specific Cause of Death Definition" : "Edit Merged Variable");
  name_.SetText(request_.Format.GetName());
  ShowDescription();
  if (request_.Format.GetNumLines() > 0) {
    VerifyMergedVariable(database, this, request_.Format, request_.BaseFormat);
    FillMergeGroupings();
  }
  ShowSaveToDictionary(save_);
  name_.EnableWindow(request_.Action == DictUpdateStruct::kAdd);
  other_.SetCheck(request_.AddOther != 0 ? BF_CHECKED : BF_UNCHECKED);
  if (IsCauseOfDeath()) {
    for (TWindow* control :
         std::initializer_list<TWindow*>{&other_, &addAll_, &add_, &rename_, &delete_, &up_, &down_}) {
      control->ShowWindow(SW_HIDE);
    }
    if (GroupingCount() > 0) {
      // CmEdit returns at once when no row is selected, so the selection must be made before
      // EvStart runs.
      SelectGrouping(0, true);
    }
    // A direct call would run the statement editor before the buttons, the column and the size
    // below are set.
    PostMessage(kStartMessage);
  }
  UpdateButtons();
  ResizeColumn();
  WatchGroupingKeys();
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}
QM_TRAIL("EvInitDialog()", kClass)

void TMergeDialog::FillMergeGroupings() try {
  std::vector<std::string> names;
  for (const TMergedGrouping& grouping : ReadMergedGroupings(request_.Format, &request_.BaseFormat)) {
    bool truncated = false;
    AppendMerged(GetUniqueGroupingName(grouping.name.GetCString(), nullptr, truncated),
                 QmSearchStatement(grouping.entered.GetCString()));
  }
}
QM_TRAIL("FillMergeGroupings()", kClass)

void TMergeDialog::AppendMerged(const std::string& name, const QmSearchStatement& statement) {
  // A merged grouping's content lies in its statement, so the base class's data for the row stays
  // empty. Row and statement both go to the end, which keeps their indexes equal.
  InsertGrouping(-1, name, TGrouping());
  statements_.push_back(statement);
}

// The argument gives for each new row the old row it came from: {1, 0, 2} turns the statements A,
// B, C into B, A, C. It has to name every row once, as a row left out would lose its statement.
void TMergeDialog::GroupingsMoved(const std::vector<int>& order) {
  std::vector<QmSearchStatement> moved;
  moved.reserve(order.size());
  for (const int row : order) {
    moved.push_back(statements_[static_cast<size_t>(row)]);
  }
  statements_ = std::move(moved);
}

// Only the returned copy is trimmed; the stored statement keeps its blanks.
std::string TMergeDialog::StatementText(int row) {
  return Trimmed(statements_[static_cast<size_t>(row)].GetSearchStatement());
}

void TMergeDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TBaseEditVariableDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(kMinWidth), ScaledPixels(kMinHeight)};
}

// The name and the description across the top, the groupings' list with the button column on its right, the
// definition below them, the two boxes and OK, Cancel and Help along the bottom.
void TMergeDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TBaseEditVariableDialog::EvSize(sizeType, size);
  if (!ok_.GetHandle()) {
    return;
  }
  const TRect client = GetClientRect();
  const int width = client.Width();
  const int height = client.Height();
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.smallGap;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int row = ScaledPixels(kRowHeight);
  const int inner = width - 2 * m;
  nameLabel_.MoveWindow(m, m, inner - bw - g, row);
  name_.MoveWindow(m, m + row, inner - bw - g, bh);
  int y = m + row + bh + g;
  descriptionLabel_.MoveWindow(m, y, inner - bw - g, row);
  description_.MoveWindow(m, y + row, inner - bw - g, row);
  editDescription_.MoveWindow(width - m - bw, y, bw, bh);
  y += 2 * row + g;
  // From here the layout runs upwards from the lower edge, and the list gets the height left over.
  // With a margin of 10, a gap of 5, a button height of 25 and rows of 14, a client height of 480
  // puts the buttons at 445, the boxes at 412, the definition at 351 and the list's lower edge at
  // 332.
  const int bottom = height - m - bh;
  const int boxes = bottom - g - 2 * row;
  const int definitionHeight = 4 * row;
  const int definitionTop = boxes - g - definitionHeight;
  // The cause-of-death definition's one button keeps its place beside the list.
  const int listWidth = IsCauseOfDeath() ? ScaledPixels(305) - g - m : inner - bw - g;
  groupingsLabel_.MoveWindow(m, y, listWidth, row);
  groupings_.MoveWindow(m, y + row, listWidth, definitionTop - g - row - y - row);
  int buttonY = y + row;
  for (TButton* button : {&add_, &addAll_, &edit_, &delete_, &rename_, &up_, &down_}) {
    button->MoveWindow(width - m - bw, buttonY, bw, bh);
    buttonY += bh + g;
  }
  // The loop above has put Edit into the button column, so this has to come after it. The other
  // six buttons of the column are hidden in this mode.
  if (IsCauseOfDeath()) {
    edit_.MoveWindow(ScaledPixels(305), ScaledPixels(106), ScaledPixels(75), ScaledPixels(23));
  }
  definitionLabel_.MoveWindow(m, definitionTop - row, inner, row);
  definition_.MoveWindow(m, definitionTop, inner, definitionHeight);
  other_.MoveWindow(m, boxes, inner, row);
  save_.MoveWindow(m, boxes + row, inner, row);
  int x = width - m - 3 * bw - 2 * g;
  for (TButton* button : {&ok_, &cancel_, &help_}) {
    button->MoveWindow(x, bottom, bw, bh);
    x += bw + g;
  }
}

// Relies on the selected rows being in ascending order: the first decides whether they can move
// up, the last whether they can move down. With rows 0 and 1 of four selected, Up is disabled and
// Down enabled. The definition shown is that of the last selected row, the row CmEdit also takes.
void TMergeDialog::UpdateButtons() {
  const std::vector<int> selected = SelectedGroupings();
  const int count = GroupingCount();
  const bool any = !selected.empty();
  const bool causeOfDeath = IsCauseOfDeath();
  add_.EnableWindow(!causeOfDeath);
  edit_.EnableWindow(selected.size() == 1);
  delete_.EnableWindow(any && !causeOfDeath);
  rename_.EnableWindow(selected.size() == 1 && !causeOfDeath);
  up_.EnableWindow(count > 1 && any && selected.front() != 0);
  down_.EnableWindow(count > 1 && any && selected.back() != count - 1);
  definition_.SetText(any ? StatementText(selected.back()) : "");
}

// The key obeys the same conditions as the Delete button, so it cannot remove a cause-of-death
// row.
bool TMergeDialog::GroupingKey(uint32_t key) {
  if (key == VK_DELETE && groupings_.GetSelectedCount() > 0 && !IsCauseOfDeath()) {
    CmDelete();
    return true;
  }
  return false;
}

// Hides the fields not named by the entries CODVar1, CODVar2 and so on. The first empty entry ends
// the reading, so a gap in the numbering cuts off what follows it, and without CODVar1 every field
// is hidden. Nothing is made visible here; EditStatement makes the call while its
// THiddenFieldsScope exists.
void TMergeDialog::HideAllButCauseOfDeath() {
  TObDatabase& database = Database();
  std::vector<std::string> names;
  for (int n = 1;; ++n) {
    const std::string value = database.GetSectionValue(("CODVar" + std::to_string(n)).c_str()).GetCString();
    if (value.empty()) {
      break;
    }
    // The name ends at the first '~'; without one, find returns npos and substr takes the whole
    // value.
    names.push_back(value.substr(0, value.find('~')));
  }
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    QmField& field = database.GetFieldByNumber(n);
    // A mapped field beyond the data fields is judged by the name of the field it maps to, so it
    // is left alone when that field is listed.
    const std::string name = field.GetIsMapped() && n >= database.GetNumDataFields()
                                 ? field.GetMappedFieldName().GetCString()
                                 : field.GetName().GetCString();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      field.SetHidden(true);
    }
  }
}

// The text is both the statement to start from and the result: it changes only when the editor is
// accepted, and a return of false leaves it as it was. An empty name stands for a new grouping in
// the title.
bool TMergeDialog::EditStatement(std::string& text, const std::string& name) {
  TObDatabase& database = Database();
  std::string title = name.empty() ? "New Merged Grouping" : "Edit Merged Grouping - " + name;
  if (IsCauseOfDeath()) {
    title = "Definition of Cause of Death";
  }
  const TSession& session = session_.Session;
  const bool referentRates =
      session.GetSessionType() == TSession::kRate && session.IntParameter(rate_parameters::kMpSirReferentRates) != 0;
  // The object must live in this scope, as its lifetime has to span the editor's run. It stands
  // before the calls below, which adjust the visible fields further.
  const THiddenFieldsScope hidden(database, referentRates ? "Related~Popvars" : kRelated, kHiddenMask);
  if (referentRates) {
    database.ShowFields(0, "SexVar", false);
  }
  if (IsCauseOfDeath()) {
    HideAllButCauseOfDeath();
  }
  TObSubsetUI subset;
  subset.Init(this, title.c_str(), 0, true, false, true);
  subset.SetStatements(&database, TObSubset::kStandAlone, text.c_str(), text.c_str(), IsCauseOfDeath());
  if (!subset.Edit()) {
    return false;
  }
  text = subset.GetStatement().GetSearchStatement();
  return true;
}

// Filling the list to exactly kMaxMergedGroupings is allowed. The 64-bit count makes the sum
// 64-bit too, so a large number of combinations is compared without being cut to an int.
bool TMergeDialog::RoomFor(int64_t count) {
  if (GroupingCount() + count <= kMaxMergedGroupings) {
    return true;
  }
  MessageBox(
      "ERROR:\n\nToo many groupings.  A maximum of " + std::to_string(kMaxMergedGroupings) + " groupings are allowed.",
      "Add", MB_OK | MB_ICONSTOP);
  return false;
}

void TMergeDialog::CmAdd() try {
  std::string text;
  if (EditStatement(text, "") && RoomFor(1)) {
    bool truncated = false;
    AppendMerged(GetUniqueGroupingName("Untitled", nullptr, truncated), QmSearchStatement(text.c_str()));
    // The new row alone is to be selected, since Edit and Rename are enabled for a single row
    // only.
    for (const int other : SelectedGroupings()) {
      SelectGrouping(other, false);
    }
    const int row = GroupingCount() - 1;
    groupings_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ResizeColumn();
    StartRename(row);
  }
  UpdateButtons();
}
QM_TRAIL("AddGrouping()", kClass)

void TMergeDialog::CreateCauseOfDeath() try {
  std::string text;
  if (!EditStatement(text, "")) {
    CmCancel();
    return;
  }
  bool truncated = false;
  // Row and statement both go to the front, which keeps the two parallel even if there are rows
  // already.
  InsertGrouping(0, GetUniqueGroupingName("Dead", nullptr, truncated), TGrouping());
  statements_.insert(statements_.begin(), QmSearchStatement(text.c_str()));
  SelectGrouping(0, true);
  ResizeColumn();
  UpdateButtons();
}
QM_TRAIL("CreateCauseOfDeath()", kClass)

void TMergeDialog::CmEdit() {
  const std::vector<int> selected = SelectedGroupings();
  if (selected.empty()) {
    return;
  }
  const int row = selected.back();
  std::string text = StatementText(row);
  if (EditStatement(text, GroupingName(row))) {
    statements_[static_cast<size_t>(row)] = QmSearchStatement(text.c_str());
  } else if (IsCauseOfDeath()) {
    definitionCancelled_ = 1;
  }
  UpdateButtons();
}

void TMergeDialog::GroupingDoubleClicked() {
  if (edit_.IsWindowEnabled()) {
    CmEdit();
  }
}

void TMergeDialog::CmDelete() {
  TWaitCursor wait;
  const std::vector<int> selected = SelectedGroupings();
  // Goes from the last row to the first, so that rows still to be deleted keep their indexes. Each
  // row goes before its statement, so statements_ is not shorter than the list if a list
  // notification brings UpdateButtons in between.
  for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
    DeleteGrouping(*row);
    statements_.erase(statements_.begin() + *row);
  }
  ResizeColumn();
  UpdateButtons();
}

void TMergeDialog::CmRename() {
  const std::vector<int> selected = SelectedGroupings();
  if (selected.size() == 1) {
    StartRename(selected.front());
  }
}

void TMergeDialog::CmUp() {
  MoveGroupings(true, false);
  UpdateButtons();
}

void TMergeDialog::CmDown() {
  MoveGroupings(false, false);
  UpdateButtons();
}

void TMergeDialog::CmAddAll() {
  TObDatabase& database = Database();
  // Painting of the list is off while rows are added. The success path turns it on before its
  // message, the catch block does so for a QmException, and the last line covers a cancelled
  // choice and too many combinations.
  groupings_.SendMessage(WM_SETREDRAW, 0);
  try {
    std::vector<std::string> chosen;
    {
      // The inner block ends this scope as soon as the chooser has closed, before the chosen
      // variables are looked up.
      const THiddenFieldsScope hidden(database, kRelated, kHiddenMask);
      TMergeAllDialog dialog(this, database);
      if (dialog.Execute() == IDOK) {
        chosen = dialog.GetChosenNames();
      }
    }
    if (!chosen.empty()) {
      std::vector<TCombinedVariable> variables;
      std::vector<size_t> counts;
      for (const std::string& name : chosen) {
        const std::shared_ptr<QmFormat> format = database.GetFormat(name.c_str());
        QmField* field = database.GetFieldByName(name.c_str(), false, true);
        TCombinedVariable variable{database.GetFieldCategoryName(*field), field->GetName().GetCString(), {}};
        for (int32_t line = 0; format != nullptr && line < format->GetNumLines(); ++line) {
          variable.labels.emplace_back(format->GetLine(line).GetLabel());
        }
        counts.push_back(variable.labels.size());
        variables.push_back(std::move(variable));
      }
      // Checked on the label counts alone, before any combination is built, because the number
      // grows as a product: 2, 5 and 9 labels make 90.
      if (RoomFor(CombinationCount(counts, kMaxMergedGroupings))) {
        TWaitCursor wait;
        std::vector<std::string> present;
        for (int row = 0; row < GroupingCount(); ++row) {
          present.push_back(GroupingName(row));
        }
        // Sorted because upper_bound below can find the place for a new name only in a sorted
        // list.
        std::sort(present.begin(), present.end());
        const std::vector<TMergedCombination> combinations = MergedCombinations(variables);
        bool truncated = false;
        // Each name is made unique against the present ones; only when two new names meet (labels that repeat)
        // is each made unique against every name before it as well.
        const auto uniqueNames = [&](bool againstNew) {
          std::vector<std::string> sorted = present;
          std::vector<std::string> names;
          names.reserve(combinations.size());
          for (const TMergedCombination& combination : combinations) {
            names.push_back(GetUniqueGroupingName(combination.name, &sorted, truncated));
            if (againstNew) {
              sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), names.back()), names.back());
            }
          }
          return names;
        };
        std::vector<std::string> names = uniqueNames(false);
        // The sort works on a copy, since the names have to stay in the order of the combinations.
        // Equal names become neighbours: b, a, b sorts to a, b, b, which adjacent_find detects.
        std::vector<std::string> check = names;
        std::sort(check.begin(), check.end());
        if (std::adjacent_find(check.begin(), check.end()) != check.end()) {
          names = uniqueNames(true);
        }
        statements_.reserve(statements_.size() + combinations.size());
        // The statements go in before the rows and in the same order as the names, so each new row
        // finds its statement at its own index.
        for (const TMergedCombination& combination : combinations) {
          statements_.emplace_back(combination.statement.c_str());
        }
        AppendGroupings(names, std::vector<TGrouping>(names.size()));
        groupings_.SendMessage(WM_SETREDRAW, 1);
        ResizeColumn();
        groupings_.SetFocus();
        UpdateButtons();
        if (truncated) {
          MessageBox(
              "ALERT:\n\nOne or more grouping names truncated to " + std::to_string(kMaxGroupingName) + " characters.",
              "Add All Merged Groupings", MB_OK | MB_ICONEXCLAMATION);
        }
      }
    }
  } catch (QmException& error) {
    groupings_.SendMessage(WM_SETREDRAW, 1);
    error.AddCallpath("CmAddAll()", kClass);
    throw;
  }
  groupings_.SendMessage(WM_SETREDRAW, 1);
}

void TMergeDialog::CmEditDescription() {
  EditDescription(true);
}

void TMergeDialog::CmHelp() {
  ShowHelpTopic(this, IsCauseOfDeath() ? "Definition_of_Cause_of_Death" : "Edit_Merged_Variable_Dialog");
}

bool TMergeDialog::BuildFormats(const std::string& name) {
  TWaitCursor wait;
  TObDatabase& database = Database();
  // Both formats are built afresh on each OK, so nothing of an earlier attempt stays in them.
  request_.Format = QmFormat();
  request_.BaseFormat = QmFormat();
  request_.Format.SetName(name.c_str());
  request_.BaseFormat.SetName((QmString("MergedVar~") << name.c_str()));
  std::vector<TMergedGrouping> groupings;
  bool rewritten = false;
  for (int row = 0; row < GroupingCount(); ++row) {
    QmString text = statements_[static_cast<size_t>(row)].GetSearchStatement();
    TObSubset subset;
    QmString message;
    // The conversion stands left of || so that it runs for every row; the other way round it would
    // be skipped once one row had been rewritten. It works on a copy, so statements_ keeps the
    // text as entered.
    rewritten = subset.ConvertUserVariables(&database, text, message) || rewritten;
    if (!message.IsEmpty()) {
      MessageBox(message.GetCString(), "Merge User Variable Conversion Error", MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (!subset.ValidateStatement(&database, text.GetCString(), "", message)) {
      MessageBox(message.GetCString(), "Merge Variable Conversion Error", MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    groupings.push_back({GroupingName(row).c_str(), subset.GetStatement().GetSearchStatement(),
                         subset.GetConvertedStatement().GetSearchStatement()});
  }
  // Reached only when every row has passed, so one failing statement means that no groupings are
  // stored.
  StoreMergedGroupings(groupings, name.c_str(), request_.Format, request_.BaseFormat);
  if (rewritten) {
    MessageBox("The user-defined variable(s) in\n\"" + name + "\"\nwas/were converted to the base variable(s).",
               "Merge Variable Conversion", MB_OK | MB_ICONEXCLAMATION);
  }
  return true;
}

void TMergeDialog::CmOk() try {
  std::string name;
  // The name is validated first because BuildFormats gives it to both formats. If either step
  // fails, the dialog stays open with its rows intact.
  if (!ValidateVariable(name) || !BuildFormats(name)) {
    return;
  }
  request_.Name = request_.Format.GetName();
  StoreDescription();
  request_.AddOther = other_.GetCheck() == BF_CHECKED ? 1 : 0;
  if (save_.GetCheck() == BF_CHECKED) {
    request_.SaveToDictionary = 1;
  }
  // BuildFormats reads statements_, so the clearing has to wait until it has succeeded.
  statements_.clear();
  groupingData_.clear();
  TBaseEditVariableDialog::CmOk();
}
QM_TRAIL("CmOk()", kClass)
