/*
 * Runs the dialog that turns a base variable's codes into named groupings. The constructor reads
 * the event marks or the code conversion, EvInitDialog fills the controls from the request, the
 * command handlers change the groupings, and CmOk writes the result back into the request. A row
 * of groupings_ and the entry of groupingData_ at the same index belong together, so rows and data
 * must be added, moved and deleted in step. Selection changes arrive at LvnItemChanged, where
 * refresh_ decides whether a newly selected row loads its codes into the value controls. Handlers
 * that select rows themselves set refresh_ first.
 */
#include "client/dictionary/edit_variable_dialog.h"

#include <algorithm>

#include "client/dictionary/check_event_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/subset/dict_update.h"
#include "engine/subset/statement_text.h"
#include "engine/values/value_conversion.h"
#include "library/core/qm_set.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "platform/ui/cursor.h"
#include "platform/ui/picture_validator.h"
#include "platform/ui/window_handles.h"

namespace {

constexpr const char* kClass = "TEditVariableDialog";
constexpr int kMinWidth = 542;
constexpr int kMinHeight = 402;
constexpr int kRowHeight = 14;
constexpr int kCategoryLimit = 41;
constexpr const char* kAgeAtPrevalence = "Age at Prevalence Date (Calculated)";

// A name of nothing but blanks counts its full length, and an empty name gives 0, so the result is
// never past the end of the name.
int LeadingBlanks(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  return static_cast<int>(first == std::string::npos ? name.size() : first);
}

}  // namespace

// Besides binding the controls, this settles what EvInitDialog relies on later: the picture for
// typed codes depends on conversionType_, and FillGroupings takes over pendingMarks_.
TEditVariableDialog::TEditVariableDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                                         const std::string& templateName)
    : TBaseEditVariableDialog(parent, session, request, templateName, kDescriptionId),
      selected_(this, kSelectedId),
      values_(this, kValuesId),
      category_(this, kCategoryId),
      save_(this, kSaveId),
      update_(this, kUpdateId),
      add_(this, kAddId),
      up_(this, kUpId),
      down_(this, kDownId),
      indent_(this, kIndentId),
      unindent_(this, kUnindentId),
      rename_(this, kRenameId),
      delete_(this, kDeleteId),
      addAll_(this, kAddAllId),
      addRest_(this, kAddRestId),
      editDescription_(this, kEditDescriptionId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      count_(this, kCountId),
      range_(this, kRangeId),
      rangeLabel_(this, kRangeLabelId),
      selectedLabel_(this, kSelectedLabelId),
      unlabeledGroup_(this, kUnlabeledGroupId),
      nameLabel_(this, 124),
      categoryLabel_(this, 125),
      descriptionLabel_(this, 126),
      groupingsLabel_(this, 128),
      valuesLabel_(this, 129) {
  name_.LimitText(kNameLimit - 1);
  // Only an existing event variable being modified brings marks along. In that case the conversion
  // members stay at their zero defaults, because the field is looked up in the other branch alone.
  if (request_.CategoryCode == kSirCategory && request_.Action == DictUpdateStruct::kModify) {
    keepsMarks_ = true;
    marks_.clear();
    const int32_t lines = request_.Format.GetNumLines();
    QmSet marked(lines);
    TObRatebase* ratebase = Database().GetRatebase();
    QmString entry = ratebase != nullptr ? ratebase->GetEventLinks().GetString(request_.Name, "") : "";
    // An absent entry, an absent ratebase and the text "true" come to the same thing here: each
    // line of the format starts out marked.
    if (entry.IsEmpty() || entry == "true") {
      marked.AllRecords();
    } else {
      ConvertSetText(marked, entry, false);
    }
    for (int32_t line = 0; line < lines; ++line) {
      pendingMarks_.push_back(marked.GetIsInSet(line + 1));
    }
  } else if (QmField* field = Database().GetFieldByName(request_.BaseName.GetCString(), false, false)) {
    // Type, minimum and maximum come back through the arguments, the offset as the result. Convert
    // needs the four together.
    conversionOffset_ = ParseFieldConversion(*field, conversionType_, conversionMin_, conversionMax_);
  }
}

const TResponseTable& TEditVariableDialog::Table() {
  using D = TEditVariableDialog;
  // Built once, on the first call, on top of the base dialog's table. A change of the value
  // selection and a change of the typed text lead to the same handler, since either one can supply
  // codes for Add and Update.
  static const TResponseTableFor<D> table(
      TBaseEditVariableDialog::Table(),
      {Command(kAddId, &D::CmAdd), Command(kUpdateId, &D::CmUpdate), Command(kAddAllId, &D::CmAddAll),
       Command(kAddRestId, &D::CmAddRest), Command(kUpId, &D::CmUp), Command(kDownId, &D::CmDown),
       Command(kIndentId, &D::CmIndent), Command(kUnindentId, &D::CmUnindent), Command(kRenameId, &D::CmRename),
       Command(kDeleteId, &D::CmDelete), Command(kEditDescriptionId, &D::CmEditDescription),
       Command(kHelpId, &D::CmHelp), Notify(kGroupingsId, LVN_ITEMCHANGED, &D::LvnItemChanged),
       Notify(kValuesId, LBN_SELCHANGE, &D::UpdateAddButtons), Notify(kSelectedId, EN_CHANGE, &D::UpdateAddButtons)});
  return table;
}

// The order matters: the base format's first line decides whether codes can be typed, that decides
// the validator and the visible controls, and the values must be listed before the groupings that
// refer to them.
bool TEditVariableDialog::EvInitDialog(HWND focus) try {
  const bool result = TBaseEditVariableDialog::EvInitDialog(focus);
  TObDatabase& database = Database();
  SetCaption(std::string("Edit Variable - ") +
             (request_.Kind == DictUpdateStruct::kAgeAtPrevalence ? kAgeAtPrevalence : request_.BaseFormat.GetName()));
  name_.SetText(request_.Format.GetName());
  name_.EnableWindow(request_.Action == DictUpdateStruct::kAdd);
  ShowDescription();
  ShowSaveToDictionary(save_);
  category_.ClearList();
  const int base = database.GetNumCategories(false);
  // Category codes count backwards from the end of the first group of categories: with a base of
  // 5, code 0 reads index 4 and code 2 reads index 2. The result becomes entry 0 of the combo box,
  // ahead of the categories numbered from base upwards.
  category_.AddString(
      database.GetCategoryName(static_cast<uint16_t>(base - static_cast<int>(request_.CategoryCode) - 1)));
  for (int index = base; index < database.GetNumCategories(true); ++index) {
    category_.AddString(database.GetCategoryName(static_cast<uint16_t>(index)));
  }
  // Entry 0 stays chosen when the request's category is not in the list. The search starts at 1
  // because entry 0 is the category derived from the code.
  int chosen = 0;
  if (request_.CategoryCode == kUserDefinedCategory && !request_.Category.IsEmpty()) {
    for (int index = 1; index < category_.GetCount(); ++index) {
      if (category_.GetString(index) == request_.Category.GetCString()) {
        chosen = index;
      }
    }
  }
  category_.SetSelIndex(chosen);
  category_.EnableWindow(request_.CategoryCode == kUserDefinedCategory);
  groupings_.InsertColumn(0, {"Grouping", 183});
  if (request_.BaseFormat.GetNumLines() > 0) {
    const QmFormatLine& first = request_.BaseFormat.GetLine(0);
    const std::string label = first.GetLabel();
    // For the label "* 000-127" the text kept is "000-127" and the code width 3. The ranges come
    // from the line's value instead, which holds the stored codes.
    if (label.rfind("* ", 0) == 0) {
      allValues_ = label.substr(2);
      allRanges_ = MergeCodeRanges(ReadCodeRanges(first.GetValue()));
      codeWidth_ = LeadingDigits(allValues_);
    }
  }
  if (HasAllValues()) {
    // In picture syntax the star repeats a group of alternatives, # is a digit and ;, a literal
    // comma, so "1-3,7" can be typed. The picture limits the characters only; ValidateSelectedText
    // checks their order and the ranges.
    const char* picture = "*{#,-,;,}";
    if (conversionType_ == kConversionBase11) {
      picture = "*{#,_,-,;,}";
    } else if (conversionType_ == kConversionBase26_11) {
      picture = "*{#,&,_,-,;,}";
    }
    selected_.SetValidator(std::make_unique<TPXPictureValidator>(picture));
  } else {
    // Without an all-values line no code can be typed, so these controls are hidden and EvSize
    // gives their space to the values list.
    for (TWindow* control :
         std::initializer_list<TWindow*>{&unlabeledGroup_, &rangeLabel_, &range_, &selectedLabel_, &selected_}) {
      control->ShowWindow(SW_HIDE);
    }
  }
  // Has to run before FillGroupings: CreateValueArray turns codes into list positions through
  // labelled_, which is assigned here.
  FillValues();
  groupings_.DeleteAllItems();
  groupingData_.clear();
  FillGroupings();
  range_.SetText(allValues_);
  ResizeColumn();
  UpdateButtons();
  WatchGroupingKeys();
  // Asks for a 1 by 1 window, which Windows raises to the minimum from EvGetMinMaxInfo. The dialog
  // thus opens at its smallest size, and the size change brings on the layout in EvSize.
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}
QM_TRAIL("EvInitDialog()", kClass)

bool TEditVariableDialog::GroupingKey(uint32_t key) {
  // Delete answers true even when no row is selected, as Ctrl+A does on an empty list; other keys
  // answer false.
  if (key == VK_DELETE) {
    if (groupings_.GetSelectedCount() > 0) {
      CmDelete();
    }
    return true;
  }
  // GetKeyState returns a negative number while the key is held down, and the virtual key for a
  // letter is its capital, whatever the Shift state.
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
    for (int row = 0; row < GroupingCount(); ++row) {
      SelectGrouping(row, true);
    }
    return true;
  }
  return false;
}

void TEditVariableDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TBaseEditVariableDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(kMinWidth), ScaledPixels(kMinHeight)};
}

// The name and the category share the top row, the description spans the width below them; the groupings take
// the left half with their buttons under them, the values the right half with the typed codes under them; Save
// to Dictionary and OK, Cancel and Help along the bottom.
void TEditVariableDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TBaseEditVariableDialog::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows; there is nothing to lay out
  // until then.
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
  // Two equal columns with one gap between them: a width of 542, a margin of 10 and a gap of 6
  // give 258 each, and the right column starts at 274.
  const int half = (width - 2 * m - g) / 2;
  const int right = m + half + g;
  nameLabel_.MoveWindow(m, m, half, row);
  name_.MoveWindow(m, m + row, half, bh);
  categoryLabel_.MoveWindow(right, m, half, row);
  category_.MoveWindow(right, m + row, half, bh);
  int y = m + row + bh + g;
  descriptionLabel_.MoveWindow(m, y, width - 2 * m - bw - g, row);
  description_.MoveWindow(m, y + row, width - 2 * m - bw - g, row);
  editDescription_.MoveWindow(width - m - bw, y, bw, bh);
  y += 2 * row + g;
  const int bottom = height - m - bh;
  // Zero when no code can be typed, which lets the values list reach down to the gap above the
  // bottom row.
  const int typedHeight = HasAllValues() ? 2 * row + bh + 2 * g : 0;
  const int buttonRows = 3;
  // Worked out from the bottom upwards: three button rows, each with its gap, are reserved first
  // and the groupings list takes what is left. A further row of buttons needs buttonRows raised,
  // or it would run into the bottom row.
  const int listBottom = bottom - g - buttonRows * (bh + g);
  groupingsLabel_.MoveWindow(m, y, half, row);
  groupings_.MoveWindow(m, y + row, half, listBottom - y - row);
  // Four buttons share the column with three gaps between them: a half of 258 and a gap of 6 make
  // each 60 wide.
  const int small = (half - 3 * g) / 4;
  int buttonY = listBottom + g;
  int x = m;
  for (TButton* button : {&up_, &down_, &unindent_, &indent_}) {
    button->MoveWindow(x, buttonY, small, bh);
    x += small + g;
  }
  buttonY += bh + g;
  x = m;
  for (TButton* button : {&rename_, &delete_, &add_, &update_}) {
    button->MoveWindow(x, buttonY, small, bh);
    x += small + g;
  }
  buttonY += bh + g;
  const int wide = (half - g) / 2;
  addAll_.MoveWindow(m, buttonY, wide, bh);
  addRest_.MoveWindow(m + wide + g, buttonY, wide, bh);
  valuesLabel_.MoveWindow(right, y, half - bw, row);
  count_.MoveWindow(right + half - bw, y, bw, row);
  const int valuesBottom = bottom - g - typedHeight;
  values_.MoveWindow(right, y + row, half, valuesBottom - y - row);
  if (HasAllValues()) {
    const int top = valuesBottom + g;
    unlabeledGroup_.MoveWindow(right, top, half, typedHeight - g);
    rangeLabel_.MoveWindow(right + g, top + row, bw, row);
    range_.MoveWindow(right + g + bw, top + row, half - 2 * g - bw, row);
    selectedLabel_.MoveWindow(right + g, top + 2 * row + g / 2, bw, row);
    selected_.MoveWindow(right + g + bw, top + 2 * row, half - 2 * g - bw, bh);
  }
  save_.MoveWindow(m, bottom, half, bh);
  x = width - m - 3 * bw - 2 * g;
  for (TButton* button : {&ok_, &cancel_, &help_}) {
    button->MoveWindow(x, bottom, bw, bh);
    x += bw + g;
  }
}

// Each call with false needs a later one with true on every way out, or both lists stop
// repainting. This is why AddAllOrRest switches it on again in its exception handler.
void TEditVariableDialog::SetRedraw(bool redraw) {
  groupings_.SendMessage(WM_SETREDRAW, redraw ? 1 : 0);
  values_.SendMessage(WM_SETREDRAW, redraw ? 1 : 0);
}

void TEditVariableDialog::UpdateButtons() {
  const std::vector<int> selected = SelectedGroupings();
  const int count = GroupingCount();
  if (selected.empty()) {
    selected_.SetText("");
  }
  // The value selection mirrors one grouping's codes, so it is dropped as soon as no row or
  // several rows are selected.
  if (selected.size() != 1) {
    values_.SetSelIndex(-1);
  }
  // The values stay usable with no row selected, for Add, and with one, for Update.
  values_.EnableWindow(selected.size() < 2);
  const bool any = !selected.empty();
  // Looks at the outermost selected rows: with rows 1 and 3 of 4 selected, Up is enabled and Down
  // is not, since row 3 is the last.
  up_.EnableWindow(any && selected.front() != 0);
  down_.EnableWindow(any && selected.back() != count - 1);
  unindent_.EnableWindow(any);
  indent_.EnableWindow(any);
  rename_.EnableWindow(selected.size() == 1);
  delete_.EnableWindow(any);
  UpdateAddButtons();
}

void TEditVariableDialog::UpdateAddButtons() {
  const int chosen = values_.GetSelCount();
  const bool codes = chosen > 0 || !selected_.GetText().empty();
  add_.EnableWindow(codes);
  // Exactly one row is required because CmUpdate replaces the codes of the first selected row
  // alone.
  update_.EnableWindow(codes && groupings_.GetSelectedCount() == 1);
  count_.SetText("(" + std::to_string(chosen) + " Selected)");
}

// Only changes of a row's selection count; a row deselected lets the next selected one show its codes once.
void TEditVariableDialog::LvnItemChanged(TLwNotify& notify) {
  // The list reports focus changes through the same notification; when the selected bit is the
  // same before and after, there is nothing to do.
  const bool was = (notify.uOldState & LVIS_SELECTED) != 0;
  const bool is = (notify.uNewState & LVIS_SELECTED) != 0;
  if (was == is) {
    return;
  }
  if (!is) {
    refresh_ = true;
  } else if (refresh_) {
    // Cleared before the codes are shown, so when several rows become selected in a row, the later
    // ones just update the buttons until some row is deselected again.
    refresh_ = false;
    const std::vector<int> selected = SelectedGroupings();
    if (selected.size() == 1) {
      ShowGrouping(selected.front());
    } else {
      values_.SetSelIndex(-1);
      selected_.SetText("");
    }
  }
  UpdateButtons();
}

void TEditVariableDialog::RenameStarting() {
  const std::vector<int> selected = SelectedGroupings();
  if (!selected.empty()) {
    ShowGrouping(selected.front());
  }
  UpdateButtons();
}

void TEditVariableDialog::CmAdd() {
  const std::vector<int> chosen = values_.GetSelIndexes();
  const std::string typed = selected_.GetText();
  if (chosen.empty() && typed.empty()) {
    MessageBox("ALERT:\n\nNo values have been selected.", "Add", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!ValidateSelectedText()) {
    return;
  }
  if (GroupingCount() >= kMaxGroupings) {
    MessageBox(
        "ERROR:\n\nToo many groupings.  A maximum of " + std::to_string(kMaxGroupings) + " groupings are allowed.",
        "Add", MB_OK | MB_ICONSTOP);
    return;
  }
  // Typed text takes precedence as the proposed name; otherwise the label of the first selected
  // value serves. The check at the top guarantees that chosen has an entry when typed is empty.
  const std::string proposed = !typed.empty() ? typed : labels_[static_cast<size_t>(chosen.front())];
  bool truncated = false;
  const std::string name = GetUniqueGroupingName(proposed, nullptr, truncated);
  // The codes must be taken before the other rows are deselected: once no row is selected,
  // UpdateButtons empties the typed text and the value selection.
  InsertGrouping(-1, name, GroupingOfSelection());
  const int row = GroupingCount() - 1;
  for (const int other : SelectedGroupings()) {
    SelectGrouping(other, false);
  }
  // Deselecting the rows above sets refresh_ again through LvnItemChanged, so it has to be cleared
  // here, after that loop, for the new row's selection not to reload the value controls.
  refresh_ = false;
  groupings_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ResizeColumn();
  StartRename(row);
}

void TEditVariableDialog::CmUpdate() {
  const std::vector<int> selected = SelectedGroupings();
  if (selected.empty() || !ValidateSelectedText()) {
    return;
  }
  // Replaces the codes only; the row keeps its name, even one that was made from the old codes.
  groupingData_[static_cast<size_t>(selected.front())] = GroupingOfSelection();
}

void TEditVariableDialog::CmAddAll() {
  AddAllOrRest(false);
}

void TEditVariableDialog::CmAddRest() {
  AddAllOrRest(true);
}

void TEditVariableDialog::CmUp() {
  // Off at the start of the move so that a row selected by it does not reload the value controls,
  // and on again afterwards so that the next row selected shows its codes. CmDown does the same.
  refresh_ = false;
  MoveGroupings(true, true);
  refresh_ = true;
  UpdateButtons();
}

void TEditVariableDialog::CmDown() {
  refresh_ = false;
  MoveGroupings(false, true);
  refresh_ = true;
  UpdateButtons();
}

void TEditVariableDialog::CmIndent() {
  const std::vector<int> selected = SelectedGroupings();
  std::vector<std::string> names;
  for (const int row : selected) {
    const std::string name = GroupingName(row);
    // Goes to the next even number of blanks: 0 becomes 2, 1 becomes 2 and 3 becomes 4. The names
    // are collected first and set only when each fits, so one name that is too long leaves the
    // whole selection unchanged.
    names.push_back(std::string(LeadingBlanks(name) % 2 == 1 ? 1 : 2, ' ') + name);
    if (names.back().size() > static_cast<size_t>(kMaxGroupingName)) {
      MessageBox(
          "No groupings have been indented because at least one resulting\ngrouping name would be too long.  "
          "The first such name is:\n\n" +
              name + "\n\nGrouping names can not be longer than " + std::to_string(kMaxGroupingName) + " characters.",
          "Indent Groupings", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  TWaitCursor wait;
  for (size_t index = 0; index < selected.size(); ++index) {
    groupings_.SetItemText(selected[index], 0, names[index]);
  }
  ResizeColumn();
}

void TEditVariableDialog::CmUnindent() {
  const std::vector<int> selected = SelectedGroupings();
  if (std::none_of(selected.begin(), selected.end(),
                   [this](int row) { return LeadingBlanks(GroupingName(row)) > 0; })) {
    MessageBox("No Selected grouping name is indented.", "Unindent Groupings", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  TWaitCursor wait;
  for (const int row : selected) {
    const std::string name = GroupingName(row);
    const int blanks = LeadingBlanks(name);
    if (blanks > 0) {
      // The reverse step, down to the next lower even number: 4 blanks become 2, 3 become 2 and 1
      // becomes 0. Selected names without blanks are left as they are.
      groupings_.SetItemText(row, 0, name.substr(blanks % 2 == 1 ? 1 : 2));
    }
  }
  ResizeColumn();
}

void TEditVariableDialog::CmRename() {
  const std::vector<int> selected = SelectedGroupings();
  if (selected.size() == 1) {
    StartRename(selected.front());
  }
}

void TEditVariableDialog::CmDelete() {
  TWaitCursor wait;
  SetRedraw(false);
  // The search begins after the index it is given. Deleting a row moves the next one into its
  // place, so it resumes from row - 1: with rows 2 and 3 selected, the old row 3 is found at index
  // 2.
  for (int row = groupings_.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = groupings_.GetNextItem(row - 1, LVNI_SELECTED)) {
    refresh_ = false;
    DeleteGrouping(row);
    refresh_ = true;
  }
  SetRedraw(true);
  values_.SetSelIndex(-1);
  selected_.SetText("");
  ResizeColumn();
  UpdateButtons();
}

void TEditVariableDialog::CmEditDescription() {
  EditDescription(false);
}

void TEditVariableDialog::CmHelp() {
  ShowHelpTopic(this, "Edit_Variable_Dialog");
}

// Checks come first, and a failed one leaves the dialog open. BuildFormat may by then have
// replaced the request's format, which the next OK rebuilds from the rows.
void TEditVariableDialog::CmOk() try {
  const std::string chosen = TrimName(category_.GetText().substr(0, kCategoryLimit - 1));
  std::string name;
  if (!ValidateVariable(name) || !BuildFormat(name)) {
    return;
  }
  const QmString category = request_.Category;
  const uint8_t saved = request_.SaveToDictionary;
  // An unchecked box leaves the request's flag as it came in; it does not clear it.
  if (save_.GetCheck() == BF_CHECKED) {
    request_.SaveToDictionary = 1;
  }
  if (request_.CategoryCode == kSirCategory) {
    if (keepsMarks_) {
      // Marks go back as set text counted from 1: marks on rows 0 and 2 select records 1 and 3. It
      // relies on BuildFormat having written one line per row in the same order.
      QmSet marked(GroupingCount());
      for (int row = 0; row < GroupingCount(); ++row) {
        marked.SelectRecord(row + 1, marks_[static_cast<size_t>(row)]);
      }
      QmString text;
      ConvertSetText(marked, text, true);
      request_.Category = text;
    }
    // Cancelled, the request keeps what it came with (but the rebuilt format).
    if (TCheckEventDialog(this, session_, request_).Execute() != IDOK) {
      request_.Category = category;
      request_.SaveToDictionary = saved;
      return;
    }
  } else if (request_.CategoryCode == kUserDefinedCategory) {
    // The general "User-Defined" entry and an empty text are both stored as no category.
    request_.Category = chosen.empty() || chosen == "User-Defined" ? "" : chosen.c_str();
  }
  request_.Name = request_.Format.GetName();
  StoreDescription();
  // From here on the rows have no data behind them, so nothing after this may index groupingData_
  // by row.
  groupingData_.clear();
  TBaseEditVariableDialog::CmOk();
}
QM_TRAIL("CmOk()", kClass)
