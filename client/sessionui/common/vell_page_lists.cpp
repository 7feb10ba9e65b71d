/*
 * Moves data between the pages' controls and the session, and places some of those controls. Title
 * lines and numbers are read from controls into the session, while the list helpers change the
 * list box itself and mark the page modified. Items in a variable list carry the field's number as
 * item data, and duplicates are found through it. The layout helpers work in the page's client
 * coordinates, so window rectangles are converted before they are used.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "client/dictionary/find_var_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_handles.h"

namespace {

// The most characters of a control's text that are read as a number.
constexpr size_t kNumberTextLimit = 199;

}  // namespace

void TVELLPage::LoadTitles(TEdit& edit) const {
  const TSession& session = *GetSession();
  std::string text;
  for (int32_t n = 0; n < session.GetNumTitleLines(); ++n) {
    // The separator goes before each line but the first, so the text does not end in a line break.
    text += (n == 0 ? "" : "\r\n") + std::string(session.GetTitleLine(n));
  }
  edit.SetText(text);
}

// Splits the text at line feeds and replaces the session's title lines. Blank lines are dropped:
// "A", an empty line and "B" are stored as two titles and come back from LoadTitles without the
// gap.
bool TVELLPage::SaveTitles(TEdit& edit) try {
  TSession& session = *GetSession();
  const std::string text = edit.GetText();
  session.RemoveAllTitleLines();
  size_t start = 0;
  // For "A\r\nB" the first pass cuts "A\r", drops the carriage return and goes on at 3; the second
  // takes "B" up to the end, 4, and sets start to 5, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      session.AddTitleLine(line.c_str());
    }
    start = end + 1;
  }
  return true;
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
  return false;
}

void TVELLPage::RemoveSelectedItems(TListBox& list) {
  const std::vector<int> selected = list.GetSelIndexes();
  // Deleting from the end keeps the remaining indexes valid: with items 2 and 5 selected, removing
  // 2 first would turn 5 into 4. This relies on the selected indexes coming in ascending order.
  for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
    list.DeleteString(*index);
  }
  ResetListScroll(list, false);
  SetModified();
}

void TVELLPage::MoveSelectedItems(TListBox& list, int step, bool keepItemData) {
  std::vector<int> selected = list.GetSelIndexes();
  std::sort(selected.begin(), selected.end());
  // The outermost selected item decides for the whole group, so either all items move or none
  // does. A step of 0 does nothing.
  const bool fits = !selected.empty() && ((step > 0 && selected.back() + step < list.GetCount()) ||
                                          (step < 0 && selected.front() + step >= 0));
  if (!fits) {
    return;
  }
  // Moving down starts with the lowest item. In A B C D with B and C selected and a step of 1, C
  // goes to 3 and then B to 2, which gives A D B C. In ascending order B would land on 2 and then
  // be moved again in place of C.
  if (step > 0) {
    std::reverse(selected.begin(), selected.end());
  }
  for (int& index : selected) {
    const std::string text = list.GetString(index);
    // Read before the deletion, because the inserted string is a new item without the old data.
    const uintptr_t data = keepItemData ? list.GetItemData(index) : 0;
    list.DeleteString(index);
    index += step;
    list.InsertString(text, index);
    if (keepItemData) {
      list.SetItemData(index, data);
    }
  }
  // Selected again only after all moves, since deleting an item loses its selection; the indexes
  // now hold the new places.
  for (const int index : selected) {
    list.SetSel(index, true);
  }
  SetModified();
}

bool TVELLPage::ListHasItemData(const TListBox& list, int32_t value) {
  // Both sides are narrowed to 16 bits, so item data 0xFFFF matches the value -1.
  const auto wanted = static_cast<int16_t>(value);
  for (int index = 0; index < list.GetCount(); ++index) {
    if (static_cast<int16_t>(list.GetItemData(index)) == wanted) {
      return true;
    }
  }
  return false;
}

// Stores the number only; neither this nor SaveEditNumber marks the page or the session as
// modified.
void TVELLPage::SaveComboNumber(const TComboBox& combo, int32_t index) {
  const int selected = combo.GetSelIndex();
  const std::string text = selected >= 0 ? combo.GetString(selected) : std::string();
  GetSession()->SetParameter(index, static_cast<double>(ReadLeadingNumber(text)));
}

void TVELLPage::SaveEditNumber(int controlId, int32_t index) {
  // A text such as "25 cases" stores 25.
  const std::string text = GetDlgItemText(controlId).substr(0, kNumberTextLimit);
  GetSession()->SetParameter(index, static_cast<double>(ReadLeadingNumber(text)));
}

void TVELLPage::ShowStandardSelectionNag(const char* key, const char* warningName, const char* caption) {
  const QmString value = GetDatabase()->GetDatabaseKey(key, false);
  if (value.IsEmpty()) {
    return;
  }
  // A value "Note~Detail" gives the message "Note" with a line feed added, and "Detail" as the
  // second text.
  const QmString message = QmStringTokenizer::GetToken(value.GetCString(), 0, "~") << "\n";
  const QmString second = QmStringTokenizer::GetToken(value.GetCString(), 1, "~");
  ShowRepeatWarning(this, warningName, caption, message.GetCString(), second.GetCString(), false);
}

// Collects field numbers first, one from a selected field or many from a selected category, and
// then adds them one by one. Fields added before the limit is reached stay in the list even when
// the answer is false.
bool TVELLPage::AddListVariables(TListBox& list, TCategoryFldListBox& tree, int32_t maximum, int32_t recordType) {
  TObDatabase& database = *GetDatabase();
  std::vector<uint16_t> candidates;
  TFieldSelection selection;
  const int selected = tree.GetSelectedField(selection);
  const bool single = selected >= 0;
  if (single) {
    candidates.push_back(static_cast<uint16_t>(selected));
  } else if (const int category = tree.GetSelectedCategory(); category > 0) {
    for (uint16_t number = 0; number < database.GetNumVariables(); ++number) {
      const QmField& field = database.GetFieldByNumber(number);
      if (field.GetCategory() == category && (field.GetFlags(false) & kFieldHidden) == 0) {
        candidates.push_back(number);
      }
    }
  }
  int count = list.GetCount();
  bool ok = true;
  bool refused = false;
  const bool refusesCalculated = maximum >= 250 || recordType > 0;
  for (auto candidate = candidates.begin(); ok && candidate != candidates.end(); ++candidate) {
    QmString text(database.GetFieldByNumber(*candidate).GetName());
    // The bare name is kept for the field look-up below, as the text may be given a record-type
    // prefix next.
    const QmString name(text);
    if (recordType > 0) {
      int32_t type = recordType;
      ConvertVarPrefix(text, type, false);
    }
    bool present = false;
    // Without a record type the field number alone decides whether the field is already there.
    // With one, the prefixed text must match too, so the same field can be listed once for each of
    // several record types.
    bool samePrefix = recordType <= 0;
    for (int index = 0; index < list.GetCount(); ++index) {
      present = present || static_cast<uint16_t>(list.GetItemData(index)) == *candidate;
      samePrefix = samePrefix || list.GetString(index) == text.GetCString();
    }
    // Comes before the limit check, so a full list still answers true when it already holds all
    // the candidates.
    if (present && samePrefix) {
      continue;
    }
    const QmField* extra = database.GetFieldByName(name, true, false);
    if (refusesCalculated && extra != nullptr && (extra->GetFlags(false) & kFieldCalculated) != 0) {
      // A refused variable is passed over and the loop goes on; the alert follows once, after the
      // loop.
      refused = true;
    } else if (count < maximum) {
      const int index = list.AddString(text.GetCString());
      list.SetItemData(index, *candidate);
      // With a maximum of 3 and two items present, a category of three new fields adds one, and
      // the second finds the list full and ends the loop. A single field needs no counting, as no
      // other candidate follows.
      count += single ? 0 : 1;
    } else {
      ok = false;
    }
  }
  if (refused) {
    MessageBox("ALERT:\n\nCalculated variables are not allowed in a case listing table.", "Add Field",
               MB_OK | MB_ICONEXCLAMATION);
  }
  ResetListScroll(list, true);
  SetModified();
  return ok;
}

void TVELLPage::FindVariableIn(TCategoryFldListBox& tree) {
  TFindVarDialog find(this, *GetDatabase());
  if (find.Execute() != IDOK) {
    return;
  }
  // Both name and category are handed to the tree; leaving the dialog without OK keeps the tree's
  // selection as it is.
  TFieldSelection selection;
  selection.name = find.GetFieldName().GetCString();
  selection.category = find.GetCategoryNumber();
  tree.SelectField(&selection);
}

void TVELLPage::MoveControl(int controlId, int left, int top) {
  const HWND control = GetDlgItem(GetHandle(), controlId);
  const TRect size = ::GetClientRect(control);
  ::MoveWindow(control, left, top, size.Width(), size.Height());
}

void TVELLPage::PlaceTitleEdit(TWindow& title, const TWindow& label, const TSize& size) {
  const int margin = LayoutMetrics.margin;
  // With a margin of 10, a label 16 high and a page 400 wide, the edit stands at (10, 26) and is
  // 380 wide.
  title.SetWindowPos(nullptr, margin, margin + label.GetWindowRect().Height(), size.cx - 2 * margin,
                     static_cast<int>(88 * ScreenScale), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TVELLPage::MoveRowsBelow(const TWindow& above, int topId, std::initializer_list<int> ids) {
  const auto clientTop = [this](int id) {
    const TRect rect = ::GetWindowRect(GetDlgItem(GetHandle(), id));
    TPoint corner{rect.left, rect.top};
    ScreenToClient(corner);
    return corner;
  };
  const TRect aboveRect = above.GetWindowRect();
  TPoint below{aboveRect.left, aboveRect.bottom};
  ScreenToClient(below);
  // Worked out once, before anything moves, so the rows keep their distances. If the control above
  // ends at 100, the scale is 1 and the top row stands at 130, the shift is 110 - 130 = -20 and
  // the listed controls go up by 20. The control topId moves only if it is among the ids.
  const int shift = below.y + static_cast<int>(10 * ScreenScale) - clientTop(topId).y;
  if (shift == 0) {
    return;
  }
  for (const int id : ids) {
    const TPoint corner = clientTop(id);
    MoveControl(id, corner.x, corner.y + shift);
  }
}

void TVELLPage::ShowDictionary(const TFieldSelection* variable) {
  // In a dialog of another kind this does nothing.
  if (TVELLDialog* dialog = GetSessionDialog()) {
    dialog->ShowDictionary(variable);
  }
}
