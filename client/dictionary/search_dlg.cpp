/*
 * Lets the user build a selection statement line by line, with the statement list box holding the
 * working copy as plain text. LoadLine parses the current row into the tree, operator, conjunction
 * and value controls, and RebuildLine composes the row again from those controls whenever one
 * changes. currentLine_ names the row the controls stand for, -1 meaning none, and loading_ keeps
 * the handlers still while code, not the user, changes a control. Commands that add, remove or
 * reorder rows work on a copy from Lines() and then refill the list. The subset itself is left
 * alone until OK hands the rows to CheckAndStoreStatement; modified_ keeps the dialog from closing
 * over unsaved changes.
 */
#include "client/dictionary/search_dlg.h"

#include <algorithm>

#include "client/dictionary/find_var_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/calc/number_text.h"
#include "engine/catalog/ob_database.h"
#include "engine/subset/ob_subset.h"
#include "engine/subset/statement_check.h"
#include "engine/subset/statement_lines.h"
#include "engine/subset/statement_text.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_handles.h"

namespace {

// These two entries stand in the value list in place of value labels while the operator contains
// "=|". OperatorChanged recognises that state by finding kSelectFirst in the first entry, so it
// has to stay the first one added.
constexpr const char* kSelectFirst = "[Select First]";
constexpr const char* kSelectLast = "[Select Last]";
constexpr int kMaxOperators = 10;

int Scaled(double length) {
  return static_cast<int>(length * ScreenScale);
}

// A merged-variable group's label is listed up to its "~".
std::string ListedLabel(const char* label) {
  const std::string text = label;
  // Without a "~", find returns npos and substr keeps the whole label; "Lung~2" is listed as
  // "Lung".
  return text.substr(0, text.find('~'));
}

}  // namespace

// The subset is held by reference and its database is dereferenced at once, so the subset must
// have a database and both must outlive the dialog.
TSearchDlg::TSearchDlg(TWindow* parent, TObSubset& subset)
    : TResizeDialog(parent, "SEARCH"),
      statements_(this, kStatementId),
      tree_(this, kTreeId),
      values_(this, kValuesId),
      operators_(this, kOperatorId),
      conjunctions_(this, kConjunctionId),
      valueEdit_(this, kValueEditId),
      description_(this, kDescriptionId),
      range_(this, kRangeId),
      modify_(this, kModifyId),
      subset_(subset),
      database_(*subset.GetDatabase()) {
  // These controls have no members of their own; the rest of the code reaches them by id through
  // ChildWithId, and controls_ owns their wrappers.
  for (const int id : {kCopyId, kPasteId, kDeleteId, kFindId, kNewLineId, kAddParenthesesId, kDeleteParenthesesId,
                       kDeleteAllParenthesesId, kUpId, kDownId, kOkId, kCancelId, kHelpId}) {
    controls_.push_back(std::make_unique<TButton>(this, id));
  }
  for (const int id : {321, 322, 323, 324, 325, 326, 327}) {
    controls_.push_back(std::make_unique<TStatic>(this, id));
  }
}

const TResponseTable& TSearchDlg::Table() {
  using D = TSearchDlg;
  // Built on the first call and shared by later dialogs. Paste gets a command enabler because its
  // state depends on the clipboard, which can change without any event in this dialog; the other
  // buttons that change state are set in UpdateControls.
  static const TResponseTableFor<D> table(TResizeDialog::Table(),
                                          {Notify(kStatementId, LBN_SELCHANGE, &D::StatementSelectionChanged),
                                           Notify(kTreeId, TVN_SELCHANGED, &D::TreeSelectionChanged),
                                           Notify(kOperatorId, LBN_SELCHANGE, &D::OperatorChanged),
                                           Notify(kConjunctionId, CBN_SELCHANGE, &D::ConjunctionChanged),
                                           Notify(kValuesId, LBN_SELCHANGE, &D::ValuesChanged),
                                           Notify(kValueEditId, EN_CHANGE, &D::ValueEditChanged),
                                           Notify(kValueEditId, EN_KILLFOCUS, &D::ValueEditKilledFocus),
                                           Message(WM_VALUEEDITKEY, &D::EvValueEditKey),
                                           Command(kDeleteId, &D::CmDelete),
                                           Command(kUpId, &D::CmUp),
                                           Command(kDownId, &D::CmDown),
                                           Command(kAddParenthesesId, &D::CmAddParentheses),
                                           Command(kDeleteParenthesesId, &D::CmDeleteParentheses),
                                           Command(kDeleteAllParenthesesId, &D::CmDeleteAllParentheses),
                                           Command(kHelpId, &D::CmHelp),
                                           Command(kOkId, &D::CmCheckAndStore),
                                           Command(kCancelId, &D::CmCancelEdit),
                                           Command(kFindId, &D::CmFind),
                                           Command(kNewLineId, &D::CmNewLine),
                                           Command(kCopyId, &D::CmCopy),
                                           Command(kPasteId, &D::CmPaste),
                                           CommandEnabler(kPasteId, &D::CePaste)});
  return table;
}

bool TSearchDlg::ConvertMergedVariables(QmSearchStatement& statement) try {
  // The leading "::" selects the free function; without it, name lookup would stop at this method
  // of the same name.
  return ::ConvertMergedVariables(this, database_, statement);
}
QM_TRAIL("ConvertMergedVariables()", "TSearchDlg")

void TSearchDlg::Alert(const char* text, const char* caption) {
  MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
}

bool TSearchDlg::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  // Filling the controls must not run the change handlers, which would try to rebuild rows from
  // half-filled controls.
  loading_ = true;
  if (subset_.IsCauseOfDeath()) {
    // Reads CODVar1, CODVar2 and so on up to the first empty value, so a gap in the numbering ends
    // the list. Entries without a "~" are passed over. "Site~1,2" is stored as "Site~1~2;", the
    // form FillValues takes apart: a format name, then its values.
    for (int n = 1;; ++n) {
      std::string value = database_.GetSectionValue(("CODVar" + std::to_string(n)).c_str()).GetCString();
      if (value.empty()) {
        break;
      }
      if (value.find('~') != std::string::npos) {
        std::replace(value.begin(), value.end(), ',', '~');
        causeOfDeath_ << value.c_str() << ";";
      }
    }
  }
  FillConjunctions();
  tree_.LoadDatabase(database_);
  valueEdit_.SetValidator(std::make_unique<TPXPictureValidator>("*{#,&,_,-,;,}", true));
  // An entry has the form flag~shown~text. "0~is~=" lists "is" and stores "=" at the same index of
  // operatorTexts_, which is how SelectedOperator gets from the selected row to the text. Entries
  // with fewer than two "~" are skipped, as are those flagged "1" when the subset does not allow
  // "not equal". The first empty string ends the load, and skipped entries do not count towards
  // kMaxOperators.
  for (uint32_t id = kFirstOperatorString; operatorTexts_.size() < kMaxOperators; ++id) {
    const std::string entry = LoadString(id).substr(0, 29);
    if (entry.empty()) {
      break;
    }
    const size_t first = entry.find('~');
    const size_t second = first == std::string::npos ? first : entry.find('~', first + 1);
    if (second == std::string::npos || (entry[0] == '1' && !subset_.AllowNotEqual())) {
      continue;
    }
    operators_.AddString(entry.substr(first + 1, second - first - 1));
    operatorTexts_.push_back(entry.substr(second + 1));
  }
  SetCaption(subset_.GetTitle().GetCString());
  QmSearchStatement& statement = subset_.GetStatement();
  for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
    statements_.AddString(statement.GetLine(i).GetSearchLine());
  }
  // EvSize returns early while buttonSize_.cx is zero, so the button size has to be taken before
  // SetWindowPos below resizes the dialog and the first layout is made.
  const TRect button = ChildWithId(kOkId)->GetWindowRect();
  buttonSize_ = TSize{button.Width(), button.Height()};
  // No row is current at the start, so LoadLine just clears the controls, even when the subset
  // came with lines.
  currentLine_ = -1;
  loading_ = false;
  LoadLine();
  UpdateControls();
  statements_.SetFocus();
  // The 1 by 1 size is a request for the smallest window: the minimum tracking size from
  // EvGetMinMaxInfo takes its place.
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}

void TSearchDlg::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{Scaled(615), Scaled(440)};
}

std::vector<std::string> TSearchDlg::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < statements_.GetCount(); ++i) {
    lines.push_back(statements_.GetString(i));
  }
  return lines;
}

// Replaces the rows but keeps the selection by row index, so the caller should not have reordered
// them; MoveSelected, which does, refills the list itself. The former value of loading_ is put
// back rather than false, so that the method can run inside another loading section.
void TSearchDlg::SetLines(const std::vector<std::string>& lines) {
  const bool loading = loading_;
  loading_ = true;
  const std::vector<bool> selected = Selection();
  statements_.ClearList();
  for (size_t i = 0; i < lines.size(); ++i) {
    statements_.AddString(lines[i]);
    if (i < selected.size() && selected[i]) {
      statements_.SetSel(static_cast<int>(i), true);
    }
  }
  loading_ = loading;
}

std::vector<bool> TSearchDlg::Selection() const {
  std::vector<bool> selected(static_cast<size_t>(statements_.GetCount()), false);
  for (const int index : statements_.GetSelIndexes()) {
    selected[static_cast<size_t>(index)] = true;
  }
  return selected;
}

// Gives the lowest and highest selected rows. Unselected rows may lie between them: with rows 1
// and 3 selected the block is 1 to 3. With nothing selected it returns false and leaves both
// arguments as they were.
bool TSearchDlg::SelectedBlock(int& first, int& last) const {
  const std::vector<int> indexes = statements_.GetSelIndexes();
  if (indexes.empty()) {
    return false;
  }
  first = *std::min_element(indexes.begin(), indexes.end());
  last = *std::max_element(indexes.begin(), indexes.end());
  return true;
}

// The entries depend on the row: the first row, or no row, offers a blank and perhaps "Not", while
// later rows must start with AND or OR. It therefore has to run after currentLine_ changes and
// before LoadLine, which looks for the row's conjunction among these entries.
void TSearchDlg::FillConjunctions() {
  std::vector<std::string> entries;
  if (!subset_.AllowSeveralLines()) {
    entries = {""};
  } else if (currentLine_ <= 0) {
    entries = {""};
    if (subset_.AllowNotEqual()) {
      entries.emplace_back("Not");
    }
  } else {
    entries = {"AND", "OR"};
    if (subset_.AllowNotEqual()) {
      entries.emplace_back("AND Not");
      entries.emplace_back("OR Not");
    }
  }
  // The subset's flags stay the same here, so the first entry, blank or "AND", is enough to tell
  // whether the list already holds the right set.
  if (subset_.AllowSeveralLines() && conjunctions_.GetCount() > 0 &&
      EqualsNoCase(conjunctions_.GetString(0), entries.front())) {
    return;
  }
  // The choice is carried over by its text, not its index, since the two sets differ; "Not" has no
  // match among the entries for later rows and ends up unselected.
  const int before = conjunctions_.GetSelIndex();
  const std::string chosen = before >= 0 ? conjunctions_.GetString(before) : std::string();
  const bool loading = loading_;
  loading_ = true;
  conjunctions_.ClearList();
  for (const std::string& entry : entries) {
    const int index = conjunctions_.AddString(entry);
    if (before >= 0 && EqualsNoCase(entry, chosen)) {
      conjunctions_.SetSelIndex(index);
    }
  }
  loading_ = loading;
}

bool TSearchDlg::SelectedVariable(std::string& name, std::string& category) {
  TFieldSelection selection;
  if (tree_.GetSelectedField(selection) < 0) {
    return false;
  }
  name = selection.name;
  category = selection.groupName;
  return true;
}

// A format counts as a range format when the label of its first line starts with "* ". Such a
// variable takes typed numbers in the value box, and FillValues shows the rest of that label as
// the range. The cast is there because GetSelectedField is not a const method.
bool TSearchDlg::IsRangeFormat() const {
  TFieldSelection selection;
  if (const_cast<TCategoryFldListBox&>(tree_).GetSelectedField(selection) < 0) {
    return false;
  }
  const std::shared_ptr<QmFormat> format = database_.GetFormat(selection.name.c_str());
  if (format == nullptr || format->GetNumLines() == 0) {
    return false;
  }
  const char* label = format->GetLine(0).GetLabel();
  return label[0] == '*' && label[1] == ' ';
}

// Empty when no operator is selected or the index has no stored text, so callers can search the
// result without a check.
std::string TSearchDlg::SelectedOperator() const {
  const int index = operators_.GetSelIndex();
  return index >= 0 && static_cast<size_t>(index) < operatorTexts_.size() ? operatorTexts_[static_cast<size_t>(index)]
                                                                          : std::string();
}

void TSearchDlg::SelectFirstOperator() {
  const bool loading = loading_;
  loading_ = true;
  if (operators_.GetCount() > 0) {
    operators_.SetSelIndex(0);
  }
  loading_ = loading;
}

void TSearchDlg::ShowSelectFirstLast() {
  values_.ClearList();
  values_.AddString(kSelectFirst);
  values_.AddString(kSelectLast);
}

// Lists the value labels of the selected variable's format, then the extra entries from the string
// table. Whether a row's values can be matched depends on this list, so LoadLine calls it before
// it looks for them.
void TSearchDlg::FillValues() {
  const bool loading = loading_;
  loading_ = true;
  values_.ClearList();
  range_.SetText("");
  std::string name;
  std::string category;
  if (!SelectedVariable(name, category)) {
    if (tree_.GetSelectedCategory() < 0) {
      ShowSelectFirstLast();
    }
    loading_ = loading;
    return;
  }
  const std::shared_ptr<QmFormat> format = database_.GetFormat(name.c_str());
  std::vector<std::string> causeValues;
  const std::string all = causeOfDeath_.GetCString();
  // Takes causeOfDeath_ apart at each ";" and collects the values of the entries that carry this
  // format's name: for the format "Site", "Site~1~2;" gives "1" and "2". The list is empty unless
  // the subset is a cause-of-death definition, and then no line is left out below.
  for (size_t start = 0; format != nullptr && start < all.size();) {
    const size_t end = std::min(all.find(';', start), all.size());
    const std::string entry = all.substr(start, end - start);
    start = end + 1;
    if (entry.substr(0, entry.find('~')) == format->GetName()) {
      for (size_t at = entry.find('~'); at != std::string::npos;) {
        const size_t next = entry.find('~', at + 1);
        causeValues.push_back(entry.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
      }
    }
  }
  for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
    const QmFormatLine& line = format->GetLine(i);
    const bool cause = std::any_of(causeValues.begin(), causeValues.end(), [&](const std::string& value) {
      return line.GetIsInFormatLine(value.c_str(), format->GetDataType(), true, false, false);
    });
    if (cause) {
      continue;
    }
    const std::string label = line.GetLabel();
    // The "* " marker counts on the first line only. "* 0-120" is shown as "(0-120)" beside the
    // list instead of being offered as a value.
    if (i == 0 && label.rfind("* ", 0) == 0) {
      range_.SetText("(" + label.substr(2) + ")");
      continue;
    }
    values_.AddString(ListedLabel(label.c_str()));
  }
  // The extra entries have consecutive string ids, and the first empty string ends them. They are
  // added for every variable, even one without a format.
  for (uint32_t id = 6100;; ++id) {
    const std::string extra = LoadString(id).substr(0, 49);
    if (extra.empty()) {
      break;
    }
    values_.AddString(extra);
  }
  loading_ = loading;
}

// Shows the value box for a range format and hides the value list when such a format has just its
// range line, leaving nothing to pick. RebuildLine and LoadLine ask these controls whether they
// are visible to decide which values count, so this must run before them when the variable
// changes.
void TSearchDlg::ArrangeValueControls() {
  std::string name;
  std::string category;
  const bool variable = SelectedVariable(name, category);
  const bool range = variable && IsRangeFormat();
  const std::shared_ptr<QmFormat> format = variable ? database_.GetFormat(name.c_str()) : nullptr;
  const bool listShown = !range || (format != nullptr && format->GetNumLines() >= 2);
  const bool editHadFocus = valueEdit_.IsWindow() && ::GetFocus() == valueEdit_.GetHandle();
  valueEdit_.ShowWindow(range ? SW_SHOW : SW_HIDE);
  values_.ShowWindow(listShown ? SW_SHOW : SW_HIDE);
  // The focus is moved on because a hidden edit box would otherwise keep it and go on taking the
  // keys.
  if (editHadFocus && !range) {
    values_.SetFocus();
  }
  // The window keeps its size, so no size message would come; the layout is run directly because
  // the list starts lower when the value box is above it.
  EvSize(SIZE_RESTORED, TSize{GetClientRect().Width(), GetClientRect().Height()});
}

// Makes a row for the controls to write to and leaves it as the sole selected one. An unfinished
// last row is used again instead of adding another after it.
void TSearchDlg::StartNewLine() {
  const bool loading = loading_;
  loading_ = true;
  for (int i = 0; i < statements_.GetCount(); ++i) {
    statements_.SetSel(i, false);
  }
  const int count = statements_.GetCount();
  currentLine_ = count;
  bool incomplete = false;
  if (count > 0) {
    const std::string last = statements_.GetString(count - 1);
    const size_t equals = last.find('=');
    // A row is unfinished without "=", or with fewer than two characters from there on: "{A.B} = "
    // leaves 2 counted from the "=", while "{A.B} = 1" leaves 3 and is complete.
    incomplete = equals == std::string::npos || last.size() - equals < 3;
    if (incomplete) {
      currentLine_ = count - 1;
    }
  }
  FillConjunctions();
  // Later rows fall back to the first entry, "AND"; the first row may go without a conjunction.
  if (conjunctions_.GetSelIndex() < 0 && currentLine_ != 0 && conjunctions_.GetCount() > 0) {
    conjunctions_.SetSelIndex(0);
  }
  if (!incomplete) {
    SelectFirstOperator();
    // RebuildLine replaces an existing row and does nothing past the end of the list, so a blank
    // one is added for it first.
    statements_.AddString(" ");
  }
  statements_.SetSel(currentLine_, true);
  for (int i = 0; i < values_.GetCount(); ++i) {
    values_.SetSel(i, false);
  }
  loading_ = loading;
  RebuildLine();
  UpdateControls();
  // This comes after UpdateControls, which would enable Up for a selected row below the first.
  ChildWithId(kUpId)->EnableWindow(false);
  ChildWithId(kDownId)->EnableWindow(false);
}

// Composes the current row from the controls: conjunction, opening parentheses, variable,
// operator, values, closing parentheses. No control shows the parentheses, so they are taken from
// the old text of the row. Without a current row it does nothing.
void TSearchDlg::RebuildLine() {
  if (currentLine_ < 0 || currentLine_ >= statements_.GetCount()) {
    return;
  }
  const std::string current = statements_.GetString(currentLine_);
  const size_t brace = current.find('{');
  const std::string leading = TrimBlanks(current.substr(0, brace));
  const size_t paren = leading.find('(');
  const std::string opening = paren == std::string::npos ? std::string() : leading.substr(paren);
  size_t run = current.size();
  // Walks back from the end over ")" and blanks only. A parenthesis inside a quoted label, as in
  // 'Lung (any)', is not taken for a closing one, because the quote after it stops the walk.
  while (brace != std::string::npos && run > brace && (current[run - 1] == ')' || current[run - 1] == ' ')) {
    --run;
  }
  std::string closing;
  for (size_t i = run; brace != std::string::npos && i < current.size(); ++i) {
    if (current[i] == ')') {
      closing += ')';
    }
  }
  const int conjunction = conjunctions_.GetSelIndex();
  std::string text;
  if (conjunction >= 0 && (currentLine_ == 0 || leading.empty() || leading[0] != '(')) {
    const std::string word = conjunctions_.GetString(conjunction);
    if (!word.empty()) {
      text = word + " ";
    }
  }
  std::string name;
  std::string category;
  // With no variable selected, the row becomes the conjunction alone, or empty; that is the state
  // CmNewLine leaves for the user to fill.
  if (SelectedVariable(name, category)) {
    // When the conjunction was written above, just the parentheses are kept from the old start, or
    // the word would appear twice. Choosing OR for "AND ({A.B} = 1)" gives "OR " and then "(",
    // hence "OR ({A.B} = 1)". With no conjunction selected, the old start stays whole.
    text += conjunction < 0 || (!leading.empty() && leading[0] == '(') ? leading : opening;
    // A dot separates the category from the name, so a name that has a dot itself goes in
    // brackets: "{Cat.[A.B]}".
    text += "{" + category + "." + (name.find('.') != std::string::npos ? "[" + name + "]" : name) + "} ";
    text += SelectedOperator() + " ";
    std::string typed;
    if (valueEdit_.IsWindowVisible()) {
      typed = valueEdit_.GetText();
      typed = typed.substr(0, typed.find("\r\n"));
      // Blanks go first so that commas parted only by a blank become neighbours. "1, ,2,," turns
      // into "1,,2,,", then "1,2,", and at last "1,2".
      std::erase(typed, ' ');
      for (size_t at = typed.find(",,"); at != std::string::npos; at = typed.find(",,")) {
        typed.erase(at, 1);
      }
      while (!typed.empty() && typed.back() == ',') {
        typed.pop_back();
      }
      typed = UpperCopy(typed);
    }
    std::string values = typed;
    if (values_.IsWindowVisible()) {
      // Picked labels follow the typed values, each in single quotes: "5-9" with Unknown picked
      // gives "5-9,'Unknown'". LoadLine strips the quotes again to find the label.
      for (const int index : values_.GetSelIndexes()) {
        if (!values.empty()) {
          values += ",";
        }
        values += "'" + values_.GetString(index) + "'";
      }
    }
    text += values + closing;
  }
  // An overlong result is not written: the row keeps its former text and the picked values are
  // deselected.
  if (static_cast<int>(text.size()) > kMaxLineLength) {
    QmString length;
    QmString limit;
    Alert((QmString("The resulting search line would contain ")
           << FormatThousandSep(static_cast<int32_t>(text.size()), length) << " characters ("
           << FormatThousandSep(kMaxLineLength, limit)
           << " is the max).\n\nYou may use a user-defined variable to include that many values.")
              .GetCString(),
          "Search Syntax");
    const bool loading = loading_;
    loading_ = true;
    for (int i = 0; i < values_.GetCount(); ++i) {
      values_.SetSel(i, false);
    }
    loading_ = loading;
    return;
  }
  const bool loading = loading_;
  loading_ = true;
  // Blanks at the ends do not count as a change. LoadLine ends in this method too, so simply
  // selecting a row marks the statement as changed only if its text comes out different. Once set,
  // the flag stays.
  modified_ = modified_ || TrimBlanks(current) != TrimBlanks(text);
  // The row is replaced by deleting and inserting it, which loses its selection; hence the SetSel.
  statements_.DeleteString(currentLine_);
  statements_.InsertString(text, currentLine_);
  statements_.SetSel(currentLine_, true);
  loading_ = loading;
  UpdateControls();
}

// The reverse of RebuildLine: clears the controls, then sets them from the text of the current
// row. With no current row the cleared controls are the result. FillConjunctions must have run for
// this row before.
void TSearchDlg::LoadLine() {
  const bool loading = loading_;
  loading_ = true;
  conjunctions_.SetSelIndex(-1);
  tree_.ClearSelection();
  SelectFirstOperator();
  values_.ClearList();
  valueEdit_.SetText("");
  if (currentLine_ < 0 || currentLine_ >= statements_.GetCount()) {
    loading_ = loading;
    return;
  }
  try {
    QmSearchLine line;
    // A syntax error is not reported at this point, since the row may be half made. The load goes
    // on with what the line object holds, and a field name that cannot be found leads to the
    // message further down.
    try {
      line.ParseSearchLine(statements_.GetString(currentLine_).c_str());
    } catch (const QmSearchException&) {
    }
    TFieldSelection selection;
    selection.name = line.GetFieldName();
    selection.groupName = line.GetFileName();
    selection.category = 0;
    bool found = !selection.name.empty() && tree_.SelectField(&selection) >= 0;
    // When the name and group from the row do not lead to a tree entry, the database is asked for
    // the field's category and the tree is tried once more with that.
    if (!found && !selection.name.empty()) {
      if (const QmField* field = database_.GetFieldByName(selection.name.c_str(), false, false)) {
        selection.category = field->GetCategory();
        found = tree_.SelectField(&selection) >= 0;
      }
    }
    if (found) {
      ArrangeValueControls();
      FillValues();
      std::string typed;
      for (int32_t i = 0; i < line.GetNumValues(); ++i) {
        std::string value = line.GetSingleValue(static_cast<int16_t>(i));
        if (value.empty() || value[0] == ')') {
          continue;
        }
        if (value.front() == '\'' || value.front() == '"') {
          const char quote = value.front();
          std::erase(value, quote);
        }
        // A value that equals a listed label is selected in the list; others go to the value box
        // when it is shown. For "5-9,'Unknown'" the box gets 5-9 and the list selects Unknown.
        const int index = values_.FindStringExact(value, -1);
        if (index >= 0) {
          values_.SetSel(index, true);
        } else if (valueEdit_.IsWindowVisible()) {
          typed += (typed.empty() ? "" : ",") + value;
        }
      }
      valueEdit_.SetText(typed);
    }
    std::string conjunction = line.GetConjunction();
    const std::string prefix = line.GetPrefix();
    // A later row without a conjunction is read as AND. A "Not" prefix is then joined to the word,
    // "AND Not" for example, to match the entries made by FillConjunctions.
    if (conjunction.empty() && currentLine_ > 0) {
      conjunction = "AND";
    }
    if (prefix.rfind("Not", 0) == 0 || prefix.rfind("NOT", 0) == 0) {
      conjunction = conjunction.empty() ? "Not" : conjunction + " Not";
    }
    for (int i = 0; i < conjunctions_.GetCount(); ++i) {
      if (EqualsNoCase(conjunctions_.GetString(i), conjunction)) {
        conjunctions_.SetSelIndex(i);
      }
    }
    for (size_t i = 0; i < operatorTexts_.size(); ++i) {
      if (EqualsNoCase(operatorTexts_[i], line.GetOperator())) {
        operators_.SetSelIndex(static_cast<int>(i));
      }
    }
    if (std::string(line.GetOperator()).find("=|") != std::string::npos) {
      ShowSelectFirstLast();
    }
    loading_ = loading;
    // Writing the row back puts it in the form this editor makes, so that later edits start from
    // text that agrees with the controls.
    if (found) {
      RebuildLine();
    } else {
      Alert(("Invalid field name:  " + selection.name).c_str(), "Search Syntax");
    }
  } catch (const QmException& e) {
    loading_ = loading;
    ShowExceptionDialog(this, e);
  }
}

// Sets the buttons and the Modify box from the rows and the selection. It changes no row, so it
// can be called after any step; callers that want another state for a control set it afterwards.
void TSearchDlg::UpdateControls() {
  const std::vector<std::string> lines = Lines();
  const int count = static_cast<int>(lines.size());
  const int selectedCount = statements_.GetSelCount();
  ChildWithId(kCopyId)->EnableWindow(selectedCount > 0);
  operators_.EnableWindow(currentLine_ >= 0);
  // An empty list can be stored only if the subset allows it, and more than one row only if it
  // allows several; exactly one row is accepted in either case.
  ChildWithId(kOkId)->EnableWindow((subset_.AllowEmpty() && count == 0) || (subset_.AllowSeveralLines() && count > 0) ||
                                   count == 1);
  int first = 0;
  int last = 0;
  const bool any = SelectedBlock(first, last);
  TBlockRules rules;
  if (any) {
    rules = ParenthesisRules(lines, first, last, selectedCount, selectedCount == count);
  }
  ChildWithId(kAddParenthesesId)->EnableWindow(any && rules.canAdd);
  ChildWithId(kDeleteParenthesesId)->EnableWindow(any && rules.canDelete);
  ChildWithId(kDeleteAllParenthesesId)->EnableWindow(any && rules.canDeleteAll);
  ChildWithId(kDeleteId)->EnableWindow(any);
  ChildWithId(kUpId)->EnableWindow(any && first > 0);
  ChildWithId(kDownId)->EnableWindow(any && last < count - 1);
  const bool single = selectedCount == 1;
  // first is a valid row here, because one selected row means that SelectedBlock succeeded.
  const bool modifiable = single && subset_.AllowSeveralLines() && IsCompleteLine(lines[static_cast<size_t>(first)]);
  modify_.EnableWindow(modifiable);
  bool checked = false;
  // Modify decides what a click in the tree does to a complete row: checked, the row takes the new
  // variable; unchecked, a new row is started. A single row that is still incomplete shows as
  // checked, since there is nothing finished to protect.
  if (selectedCount == 0) {
    checked = !subset_.AllowSeveralLines() && count > 0;
  } else if (single) {
    checked = !modifiable;
  } else {
    checked = !subset_.AllowSeveralLines();
  }
  modify_.SetCheck(checked ? BF_CHECKED : BF_UNCHECKED);
}

void TSearchDlg::StatementSelectionChanged() {
  if (loading_) {
    return;
  }
  modify_.Check();
  const int previous = currentLine_;
  // The controls can stand for one row only, so with none or several selected there is no current
  // row and LoadLine just clears them.
  currentLine_ = statements_.GetSelCount() == 1 ? statements_.GetSelIndexes().front() : -1;
  if (currentLine_ != previous) {
    FillConjunctions();
    LoadLine();
  }
  UpdateControls();
  // UpdateControls unchecks Modify for a complete row. Selecting a row by hand means editing it,
  // so the box is checked again afterwards.
  modify_.SetCheck(statements_.GetSelCount() == 1 ? BF_CHECKED : BF_UNCHECKED);
}

void TSearchDlg::TreeSelectionChanged(TTwNotify&) {
  if (loading_) {
    return;
  }
  // With Modify unchecked, a complete row is left as it is and the chosen variable goes into a new
  // one. Modify is then checked so that the next choice in the tree changes this new row.
  if (currentLine_ >= 0 && currentLine_ < statements_.GetCount() && modify_.GetCheck() != BF_CHECKED) {
    const std::string line = statements_.GetString(currentLine_);
    if (line.empty() || IsCompleteLine(line)) {
      conjunctions_.SetSelIndex(0);
      StartNewLine();
      modify_.Check();
      modify_.EnableWindow(false);
    }
  }
  loading_ = true;
  valueEdit_.SetText("");
  values_.ClearList();
  loading_ = false;
  std::string name;
  std::string category;
  if (!SelectedVariable(name, category)) {
    range_.SetText("");
    description_.SetText("");
    ArrangeValueControls();
    return;
  }
  // The arrangement comes before RebuildLine, which reads the value box and the list only when
  // they are visible.
  ArrangeValueControls();
  description_.SetText(database_.GetVariableText(name.c_str(), false, false).GetCString());
  FillValues();
  if (operators_.GetSelIndex() < 0) {
    SelectFirstOperator();
  }
  // With no row to write to, one is started, unless the subset takes a single line and already has
  // it. In that case RebuildLine finds no current row and changes nothing.
  if ((subset_.AllowSeveralLines() || statements_.GetCount() == 0) &&
      (currentLine_ < 0 || statements_.GetSelCount() == 0)) {
    StartNewLine();
  }
  RebuildLine();
}

void TSearchDlg::OperatorChanged() {
  if (loading_) {
    return;
  }
  RebuildLine();
  if (SelectedOperator().find("=|") != std::string::npos) {
    // The list still shows the two special entries from a "=|" operator, so the labels are filled
    // in again and the row, by now rebuilt with the new operator, is read back into the controls.
    ShowSelectFirstLast();
  } else if (values_.GetCount() > 0 && values_.GetString(0).find(kSelectFirst) != std::string::npos) {
    FillValues();
    LoadLine();
  }
}

void TSearchDlg::ConjunctionChanged() {
  if (loading_) {
    return;
  }
  // The new conjunction goes into the current row if there is one; otherwise choosing it begins a
  // new row.
  if ((!subset_.AllowSeveralLines() && statements_.GetCount() > 0) ||
      (currentLine_ >= 0 && statements_.GetSelCount() > 0)) {
    RebuildLine();
  } else {
    StartNewLine();
  }
}

void TSearchDlg::ValuesChanged() {
  if (loading_) {
    return;
  }
  RebuildLine();
  UpdateControls();
}

void TSearchDlg::ValueEditChanged() {
  if (loading_) {
    return;
  }
  // typedPending_ is set by a key message from the box or by its loss of focus. Text set by code
  // also raises this notification, and without the flag it would rebuild the row from controls
  // still being changed. The flag is used up even if the text is not valid.
  if (typedPending_ && valueEdit_.IsValid()) {
    RebuildLine();
  }
  typedPending_ = false;
  UpdateControls();
}

void TSearchDlg::ValueEditKilledFocus() {
  typedPending_ = true;
  ValueEditChanged();
}

TResult TSearchDlg::EvValueEditKey(WPARAM, LPARAM) {
  typedPending_ = true;
  return 0;
}

// The tree selection is cleared first, so that the new row starts with its conjunction alone and
// not with the variable of the previous row.
void TSearchDlg::CmNewLine() {
  tree_.ClearSelection();
  if (conjunctions_.GetCount() > 0) {
    conjunctions_.SetSelIndex(0);
  }
  StartNewLine();
}

void TSearchDlg::CmDelete() {
  int first = 0;
  int last = 0;
  if (!SelectedBlock(first, last)) {
    return;
  }
  std::vector<std::string> lines = Lines();
  const int count = static_cast<int>(lines.size());
  // Rows may go only if the rest keeps its parentheses paired; removing just the row that holds
  // the "(" of a group would leave its ")" behind.
  if (!ParenthesisRules(lines, first, last, statements_.GetSelCount(), statements_.GetSelCount() == count).balanced) {
    Alert("Removal of line(s) would result in mismatched parentheses.\nPlease remove parentheses then try again.",
          "Error Removing Line(s)");
    return;
  }
  const std::vector<bool> selected = Selection();
  // Goes from the last row to the first so that the indexes still to come stay valid after each
  // erase.
  for (int i = count - 1; i >= 0; --i) {
    if (selected[static_cast<size_t>(i)]) {
      lines.erase(lines.begin() + i);
    }
  }
  loading_ = true;
  statements_.ClearList();
  for (const std::string& line : lines) {
    statements_.AddString(line);
  }
  currentLine_ = -1;
  // When the first row is removed, the next one takes its place, where a conjunction such as AND
  // has nothing to join. It is repaired as a first row, selected and made current so that the
  // controls show it.
  if (selected[0] && !lines.empty()) {
    statements_.DeleteString(0);
    statements_.InsertString(RepairConjunction(lines.front(), true, false), 0);
    statements_.SetSel(0, true);
    currentLine_ = 0;
  }
  loading_ = false;
  modified_ = true;
  modify_.Check();
  FillConjunctions();
  LoadLine();
  UpdateControls();
}

void TSearchDlg::MoveSelected(bool up) {
  std::vector<std::string> lines = Lines();
  std::vector<bool> selected = Selection();
  if (lines.empty() || std::none_of(selected.begin(), selected.end(), [](bool s) { return s; })) {
    return;
  }
  if (!CanMoveLines(lines, selected, up)) {
    Alert("Moving line(s) could result in mismatched parentheses.\nPlease remove parentheses then try again.",
          "Move Error");
    return;
  }
  // Row 0 gets other content when row 1 moves up or row 0 moves down, and with that the
  // conjunctions allowed change. This is read before MoveLines, which changes the selection flags
  // along with the rows.
  const bool firstTookPart = up ? selected.size() > 1 && selected[1] : selected[0];
  const int before = currentLine_;
  MoveLines(lines, selected, up);
  loading_ = true;
  statements_.ClearList();
  for (size_t i = 0; i < lines.size(); ++i) {
    statements_.AddString(lines[i]);
    if (selected[i]) {
      statements_.SetSel(static_cast<int>(i), true);
    }
  }
  loading_ = false;
  if (before >= 0) {
    // The current row follows the move by one place and stays within the list; with no current row
    // it remains -1.
    currentLine_ = std::clamp(before + (up ? -1 : 1), 0, static_cast<int>(lines.size()) - 1);
  }
  modified_ = true;
  if (firstTookPart && statements_.GetSelCount() == 1) {
    modify_.Check();
    currentLine_ = statements_.GetSelIndexes().front();
    FillConjunctions();
    LoadLine();
  }
  UpdateControls();
}

// The controls need no reload after this or the two commands below: they do not show parentheses,
// and RebuildLine takes them from the row. SetLines keeps the selection, so the command can be
// repeated on the same block.
void TSearchDlg::CmAddParentheses() {
  int first = 0;
  int last = 0;
  if (SelectedBlock(first, last)) {
    std::vector<std::string> lines = Lines();
    AddParentheses(lines, first, last);
    SetLines(lines);
    modified_ = true;
    UpdateControls();
  }
}

void TSearchDlg::CmDeleteParentheses() {
  int first = 0;
  int last = 0;
  if (SelectedBlock(first, last)) {
    std::vector<std::string> lines = Lines();
    DeleteParentheses(lines, first, last);
    SetLines(lines);
    modified_ = true;
    UpdateControls();
  }
}

void TSearchDlg::CmDeleteAllParentheses() {
  int first = 0;
  int last = 0;
  if (SelectedBlock(first, last)) {
    std::vector<std::string> lines = Lines();
    DeleteAllParentheses(lines, first, last);
    SetLines(lines);
    modified_ = true;
    UpdateControls();
  }
}

void TSearchDlg::CmCopy() {
  std::string text;
  for (const int index : statements_.GetSelIndexes()) {
    // Each row ends in CR LF, the separator CmPaste splits at. With nothing selected the clipboard
    // keeps its content.
    text += statements_.GetString(index) + "\r\n";
  }
  if (!text.empty()) {
    TClipboard::SetText(text);
  }
}

void TSearchDlg::CePaste(TCommandEnabler& enabler) {
  enabler.Enable(TClipboard::HasText());
}

void TSearchDlg::CmPaste() {
  if (!TClipboard::HasText()) {
    return;
  }
  const std::string text = TClipboard::GetText();
  try {
    // A trial parse before any row is touched. Rows copied from the middle of a statement begin
    // with AND or OR, which is dropped for this check; the rows inserted below come from the
    // clipboard text, not from this object.
    QmSearchStatement pasted(text.c_str());
    if (pasted.GetNumLines() > 0) {
      pasted.GetLine(0).SetConjunction("");
    }
    pasted.Verify();
  } catch (const QmSearchException& e) {
    Alert((std::string("WARNING:\n\nSearch line(s) could not be copied from the\nclipboard because of invalid search "
                       "syntax.\n\n") +
           e.GetProblemDescription())
              .c_str(),
          "Paste Lines");
    return;
  }
  std::vector<std::string> lines = Lines();
  std::vector<bool> selected = Selection();
  if (!subset_.AllowSeveralLines()) {
    lines.clear();
    selected.clear();
  }
  int first = 0;
  int last = 0;
  // Rows are added at the end by default, or after the last selected row.
  size_t position = lines.size();
  if (subset_.AllowSeveralLines() && SelectedBlock(first, last)) {
    position = static_cast<size_t>(last) + 1;
    // Replacing is offered only when the selected rows can go without leaving parentheses
    // unpaired. Otherwise the new rows are inserted without a question.
    if (ParenthesisRules(lines, first, last, statements_.GetSelCount(),
                         statements_.GetSelCount() == static_cast<int>(lines.size()))
            .balanced) {
      const int answer = MessageBox(
          "New line(s) will be inserted after the selected line(s).\n\nDo you wish to replace the selected lines "
          "instead?",
          "Paste Search Lines", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) {
        return;
      }
      if (answer == IDYES) {
        for (int i = last; i >= first; --i) {
          if (selected[static_cast<size_t>(i)]) {
            lines.erase(lines.begin() + i);
          }
        }
        position = static_cast<size_t>(first);
      }
    }
  }
  for (size_t start = 0; start < text.size();) {
    // The last line may lack its CR LF: end is then the text's length, and start passes it and
    // ends the loop. Blank lines are skipped.
    const size_t end = std::min(text.find("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    if (TrimBlanks(line).empty()) {
      continue;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position), RepairConjunction(line, position == 0, false));
    // The row pushed down may have been the first and so lack a conjunction; it is repaired as a
    // later row.
    if (position + 1 < lines.size()) {
      lines[position + 1] = RepairConjunction(lines[position + 1], false, false);
    }
    if (subset_.AllowSeveralLines()) {
      ++position;
    }
  }
  loading_ = true;
  statements_.ClearList();
  for (const std::string& line : lines) {
    statements_.AddString(line);
  }
  loading_ = false;
  modified_ = true;
  // After a paste no row is current, so LoadLine clears the controls instead of leaving them on a
  // row that may have moved.
  currentLine_ = -1;
  LoadLine();
  UpdateControls();
  statements_.SetFocus();
}

// Handles the keys of the statement list. The result follows the Windows rule for this message: -2
// says the key was dealt with, -1 asks the list box for its usual action.
int TSearchDlg::EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) {
  if (listBoxId != kStatementId) {
    return TResizeDialog::EvVKeyToItem(key, listBoxId, caretIndex);
  }
  // The high bit of the key state tells that Ctrl is held down.
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (key == VK_DELETE) {
    CmDelete();
  } else if (control && key == VK_UP) {
    MoveSelected(true);
  } else if (control && key == VK_DOWN) {
    MoveSelected(false);
  } else if (control && key == 'C') {
    CmCopy();
  } else if (control && key == 'V') {
    CmPaste();
  } else {
    return -1;
  }
  return -2;
}

void TSearchDlg::CmCheckAndStore() {
  std::vector<std::string> lines = Lines();
  bool stored = false;
  {
    const TWaitCursor wait;
    stored = CheckAndStoreStatement(this, subset_, lines);
  }
  // The check may change the rows it is given. They are shown even if the statement was not
  // stored, so that the user goes on from the text that was checked.
  if (lines != Lines()) {
    SetLines(lines);
  }
  if (stored) {
    // Cleared before closing, because CanClose refuses as long as it is set.
    modified_ = false;
    CloseWindow(IDOK);
  }
}

// The Cancel button asks before dropping changes; after Yes, modified_ is cleared so that CanClose
// no longer objects.
void TSearchDlg::CmCancelEdit() {
  if (modified_ && MessageBox("All changes will be lost.\nContinue?", "Cancel", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  modified_ = false;
  TResizeDialog::CmCancel();
}

// Unlike the Cancel button, this asks nothing: with unsaved changes the dialog simply stays open.
void TSearchDlg::CmCancel() {
  if (CanClose()) {
    TResizeDialog::CmCancel();
  }
}

bool TSearchDlg::CanClose() {
  if (modified_) {
    return false;
  }
  // The validator is taken off first, so that half-typed text in the value box cannot hold up the
  // closing of the dialog.
  valueEdit_.SetValidator(nullptr);
  return TResizeDialog::CanClose();
}

void TSearchDlg::CmHelp() {
  ShowHelpTopic(this, "Selection_Statement_Dialog");
}

void TSearchDlg::CmFind() {
  TFindVarDialog find(this, database_);
  if (find.Execute() != IDOK) {
    return;
  }
  TFieldSelection selection;
  selection.name = find.GetFieldName().GetCString();
  selection.category = find.GetCategoryNumber();
  // loading_ is off here, so a selection notice from the tree is handled as if the user had
  // clicked the variable. OperatorChanged then rebuilds the row with the operator in force.
  tree_.SelectField(&selection);
  if (operators_.GetSelIndex() < 0) {
    SelectFirstOperator();
  }
  OperatorChanged();
}

// The tree takes the left half less 40 units at the top, the operators and the value controls to its right, the
// row of Modify, the conjunctions, Find and New Line below them, the description between the rules, the statement
// list across the lower part with its column of buttons, and the bottom row of buttons.
void TSearchDlg::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (buttonSize_.cx == 0) {
    return;
  }
  const TRect client = GetClientRect();
  const int width = client.Width();
  const int height = client.Height();
  const int m = Scaled(8);
  const int g = Scaled(4);
  const int label = Scaled(16);
  const int bw = buttonSize_.cx;
  const int bh = buttonSize_.cy;
  // The upper part gets 45 percent of the height inside the margins. At the minimum size with a
  // scale of 1, that is (440 - 16) * 45 / 100 = 190, and the tree is 615 / 2 - 40 = 267 wide.
  const int topHeight = (height - 2 * m) * 45 / 100;
  const int treeWidth = width / 2 - Scaled(40);
  auto move = [this](int id, int x, int y, int w, int h) {
    // An id without a control is skipped, and sizes are kept at 1 or more so that a very small
    // window gives no negative ones.
    if (TWindow* child = ChildWithId(id)) {
      child->MoveWindow(x, y, std::max(w, 1), std::max(h, 1));
    }
  };
  move(322, m, m, treeWidth, label);
  move(kTreeId, m, m + label, treeWidth, topHeight - label);
  const int operatorX = m + treeWidth + m;
  const int operatorWidth = Scaled(110);
  move(324, operatorX, m, operatorWidth, label);
  move(kOperatorId, operatorX, m + label, operatorWidth, topHeight - label);
  const int valuesX = operatorX + operatorWidth + m;
  const int valuesWidth = width - valuesX - m;
  move(325, valuesX, m, Scaled(60), label);
  move(kRangeId, valuesX + Scaled(60), m, valuesWidth - Scaled(60), label);
  const int rowY = m + topHeight + g;
  int valuesTop = m + label;
  // The value box takes the top of the column when shown and pushes the list down; otherwise the
  // list gets the whole height. ArrangeValueControls runs the layout again for this reason.
  if (valueEdit_.IsWindowVisible()) {
    move(kValueEditId, valuesX, valuesTop, valuesWidth, Scaled(19));
    valuesTop += Scaled(19) + g;
  }
  move(kValuesId, valuesX, valuesTop, valuesWidth, rowY - g - valuesTop);
  move(kModifyId, m, rowY, bw, bh);
  move(323, m + bw + m, rowY + g, Scaled(70), bh);
  move(kConjunctionId, m + bw + m + Scaled(70), rowY, Scaled(100), bh);
  move(kFindId, valuesX, rowY, bw, bh);
  move(kNewLineId, valuesX + bw + g, rowY, bw, bh);
  const int ruleY = rowY + bh + g;
  move(327, m, ruleY, width - 2 * m, 2);
  move(kDescriptionId, m, ruleY + g, width - 2 * m, label);
  move(326, m, ruleY + g + label + g, width - 2 * m, 2);
  // The second rule lies at ruleY + 2 * g + label and is 2 high; one more gap below it gives this
  // position.
  const int listTop = ruleY + 3 * g + label + 2;
  move(321, m, listTop, width / 2, label);
  const int bottomY = height - m - bh;
  const int columnWidth = Scaled(80);
  const int listWidth = width - 3 * m - columnWidth;
  move(kStatementId, m, listTop + label, listWidth, bottomY - g - listTop - label);
  const int columnX = m + listWidth + m;
  int y = listTop + label;
  for (const int id : {kUpId, kDownId, kDeleteId, kCopyId, kPasteId}) {
    move(id, columnX, y, columnWidth, bh);
    y += bh + g;
  }
  int x = m;
  for (const int id : {kAddParenthesesId, kDeleteParenthesesId, kDeleteAllParenthesesId}) {
    move(id, x, bottomY, bw, bh);
    x += bw + g;
  }
  // Placed from the right edge leftwards, so Help stands outermost, then Cancel, then OK.
  x = width - m - bw;
  for (const int id : {kHelpId, kCancelId, kOkId}) {
    move(id, x, bottomY, bw, bh);
    x -= bw + g;
  }
}
