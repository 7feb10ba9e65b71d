/*
 * Lets the user edit a case listing's title, field order and display switches. EvInitDialog fills
 * the controls from the file and the caller's values, the handlers listed in Table change only the
 * controls and the dialog's own state, and CmOk copies the result out. The two lists are the
 * working copy of the order: an entry carries its field number as item data, and moves, reordering
 * and CmOk read that number back. changed_ records an edit and decides whether CmOk stores the
 * title.
 */
#include "client/results/case_list_options_dialog.h"

#include <algorithm>

#include "client/results/record_grid_model.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/cursor.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kPartSeparator = "<|";

// text with every from replaced by to, left to right.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // from must not be empty, or find would succeed at each step and the loop would not end. The
  // search resumes behind the inserted text: in "A<|B" the match at 1 becomes "< |" and the search
  // goes on at 4.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every index of the list, first to last.
std::vector<int> AllIndexes(const TListBox& list) {
  std::vector<int> indexes(static_cast<size_t>(list.GetCount()));
  for (size_t i = 0; i < indexes.size(); ++i) {
    indexes[i] = static_cast<int>(i);
  }
  return indexes;
}

}  // namespace

// The caller's order and switches are held by reference, so they must outlive the dialog. CmOk
// alone writes them; clicks go to the three copied switches instead.
TCaseListOptionsDialog::TCaseListOptionsDialog(TWindow* parent, QmFile& file, std::vector<int32_t>& order,
                                               bool& shadeByPerson, bool& displayTitles, bool& displayFootnotes)
    : TDialog(parent, "MatrixCaseOptionsBox"),
      file_(file),
      order_(order),
      titles_(this, kTitlesId),
      displayed_(this, kDisplayedId),
      hidden_(this, kHiddenId),
      showSelected_(this, kShowSelectedId),
      showAll_(this, kShowAllId),
      hideSelected_(this, kHideSelectedId),
      hideAll_(this, kHideAllId),
      up_(this, kUpId),
      down_(this, kDownId),
      shade_(this, kShadeId),
      displayTitlesBox_(this, kDisplayTitlesId),
      displayFootnotesBox_(this, kDisplayFootnotesId),
      shadeByPerson_(shadeByPerson),
      displayFootnotes_(displayFootnotes),
      displayTitles_(displayTitles),
      shadeSwitch_(shadeByPerson),
      footnotesSwitch_(displayFootnotes),
      titlesSwitch_(displayTitles) {}

const TResponseTable& TCaseListOptionsDialog::Table() {
  using D = TCaseListOptionsDialog;
  // Built on the first call and shared by all instances. A double click in a list runs the same
  // handler as the button that moves selected entries out of it.
  static const TResponseTableFor<D> table(
      TDialog::Table(),
      {Command(kShowSelectedId, &D::ShowSelected), Notify(kHiddenId, LBN_DBLCLK, &D::ShowSelected),
       Command(kShowAllId, &D::ShowAll), Command(kHideSelectedId, &D::HideSelected),
       Notify(kDisplayedId, LBN_DBLCLK, &D::HideSelected), Command(kHideAllId, &D::HideAll), Command(kUpId, &D::MoveUp),
       Command(kDownId, &D::MoveDown), Command(kShadeId, &D::ShadeClicked),
       Command(kDisplayTitlesId, &D::TitlesClicked), Command(kDisplayFootnotesId, &D::FootnotesClicked),
       Notify(kTitlesId, EN_CHANGE, &D::TitlesChanged), Notify(kHiddenId, LBN_SELCHANGE, &D::UpdateButtons),
       Notify(kDisplayedId, LBN_SELCHANGE, &D::UpdateButtons), Command(kHelpId, &D::CmHelp)});
  return table;
}

bool TCaseListOptionsDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const std::string information = file_.GetInformation().GetCString();
  const std::string title = record_grid::InformationPart(information, 0);
  const std::string footnotes = record_grid::InformationPart(information, 1);
  titles_.SetText(title);
  // Hidden fields go in by rising field number, the order MoveEntries relies on when it looks for
  // an insertion place.
  for (int32_t field = 0; field < file_.GetNumFields(); ++field) {
    if (std::find(order_.begin(), order_.end(), field) == order_.end()) {
      InsertEntry(hidden_, -1, field);
    }
  }
  for (const int32_t field : order_) {
    InsertEntry(displayed_, -1, field);
  }
  shade_.EnableWindow(record_grid::HasUserBitFields(file_));
  displayFootnotesBox_.EnableWindow(!footnotes.empty());
  displayTitlesBox_.EnableWindow(!title.empty());
  shade_.SetCheck(shadeSwitch_ ? BF_CHECKED : BF_UNCHECKED);
  displayFootnotesBox_.SetCheck(footnotesSwitch_ && !footnotes.empty() ? BF_CHECKED : BF_UNCHECKED);
  displayTitlesBox_.SetCheck(titlesSwitch_ && !title.empty() ? BF_CHECKED : BF_UNCHECKED);
  UpdateButtons();
  // Cleared last, so that a change notification raised by filling the title edit does not count as
  // an edit.
  changed_ = false;
  return result;
}

void TCaseListOptionsDialog::InsertEntry(TListBox& list, int index, int32_t field) {
  // An index of -1 appends, so the position for the item data is taken from the list's answer.
  const int at = list.InsertString(file_.FieldGetInfo(field).GetName().GetCString(), index);
  list.SetItemData(at, static_cast<uintptr_t>(field));
}

void TCaseListOptionsDialog::MoveEntries(TListBox& from, TListBox& to, const std::vector<int>& indexes) {
  std::vector<int32_t> fields;
  for (const int index : indexes) {
    fields.push_back(static_cast<int32_t>(from.GetItemData(index)));
  }
  if (&to == &hidden_) {
    for (const int32_t field : fields) {
      int at = 0;
      // Stops at the first entry with a number not below field: with 1, 4, 7 in the list, field 5
      // stops at index 2, before 7.
      while (at < to.GetCount() && static_cast<int32_t>(to.GetItemData(at)) < field) {
        ++at;
      }
      InsertEntry(to, at < to.GetCount() ? at : -1, field);
    }
  } else {
    const std::vector<int> selected = to.GetSelIndexes();
    // Advancing at keeps the moved entries in order: with the first selection at 2, three fields
    // land at 2, 3 and 4. Without a selection it stays -1 and they are appended.
    int at = selected.empty() ? -1 : selected.front();
    for (const int32_t field : fields) {
      InsertEntry(to, at, field);
      if (at >= 0) {
        ++at;
      }
    }
  }
  // Deleting from the highest index down keeps the remaining indexes valid, so indexes must be
  // ascending.
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
    from.DeleteString(*index);
  }
  changed_ = true;
  UpdateButtons();
}

void TCaseListOptionsDialog::ShowSelected() {
  MoveEntries(hidden_, displayed_, hidden_.GetSelIndexes());
}

void TCaseListOptionsDialog::ShowAll() {
  MoveEntries(hidden_, displayed_, AllIndexes(hidden_));
}

void TCaseListOptionsDialog::HideSelected() {
  MoveEntries(displayed_, hidden_, displayed_.GetSelIndexes());
}

void TCaseListOptionsDialog::HideAll() {
  MoveEntries(displayed_, hidden_, AllIndexes(displayed_));
}

// Works out the new order in arrays, then refills the list and restores the selection. If the
// outermost selected entry is already at the edge, nothing moves at all, which keeps the gaps
// between selected entries.
void TCaseListOptionsDialog::MoveSelected(int step) {
  const std::vector<int> selected = displayed_.GetSelIndexes();
  if (selected.empty() || (step < 0 && selected.front() == 0) ||
      (step > 0 && selected.back() == displayed_.GetCount() - 1)) {
    return;
  }
  std::vector<uintptr_t> fields;
  for (int index = 0; index < displayed_.GetCount(); ++index) {
    fields.push_back(displayed_.GetItemData(index));
  }
  std::vector<char> marked(fields.size(), 0);
  for (const int index : selected) {
    marked[static_cast<size_t>(index)] = 1;
  }
  // Each selected entry swaps with its neighbour in the direction, nearest the edge first.
  const auto swap = [&](size_t a, size_t b) {
    std::swap(fields[a], fields[b]);
    std::swap(marked[a], marked[b]);
  };
  if (step < 0) {
    // With A B C D and B, C selected, i = 1 gives B A C D and i = 2 gives B C A D. Counting
    // downwards here would leave C where it was.
    for (size_t i = 1; i < fields.size(); ++i) {
      if (marked[i] != 0 && marked[i - 1] == 0) {
        swap(i, i - 1);
      }
    }
  } else {
    for (size_t i = fields.size() - 1; i > 0; --i) {
      if (marked[i - 1] != 0 && marked[i] == 0) {
        swap(i, i - 1);
      }
    }
  }
  displayed_.ClearList();
  for (size_t i = 0; i < fields.size(); ++i) {
    InsertEntry(displayed_, -1, static_cast<int32_t>(fields[i]));
    displayed_.SetSel(static_cast<int>(i), marked[i] != 0);
  }
  changed_ = true;
  UpdateButtons();
}

// The list box sends LBN_SELCHANGE only for the user's own selections, so code that changes the
// lists calls this itself. The tests for up_ and down_ match the early return in MoveSelected and
// must change with it.
void TCaseListOptionsDialog::UpdateButtons() {
  const std::vector<int> selected = displayed_.GetSelIndexes();
  showSelected_.EnableWindow(hidden_.GetSelCount() > 0);
  hideSelected_.EnableWindow(!selected.empty());
  showAll_.EnableWindow(hidden_.GetCount() > 0);
  hideAll_.EnableWindow(displayed_.GetCount() > 0);
  up_.EnableWindow(!selected.empty() && selected.front() > 0);
  down_.EnableWindow(!selected.empty() && selected.back() < displayed_.GetCount() - 1);
}

void TCaseListOptionsDialog::ShadeClicked() {
  shadeSwitch_ = shade_.GetCheck() == BF_CHECKED;
  changed_ = true;
}

void TCaseListOptionsDialog::TitlesClicked() {
  titlesSwitch_ = displayTitlesBox_.GetCheck() == BF_CHECKED;
  changed_ = true;
}

void TCaseListOptionsDialog::FootnotesClicked() {
  footnotesSwitch_ = displayFootnotesBox_.GetCheck() == BF_CHECKED;
  changed_ = true;
}

// Emptying the edit unchecks and disables the box but leaves titlesSwitch_ alone, so typing again
// brings back the user's earlier choice.
void TCaseListOptionsDialog::TitlesChanged() {
  const bool hasText = !titles_.GetText().empty();
  displayTitlesBox_.EnableWindow(hasText);
  displayTitlesBox_.SetCheck(titlesSwitch_ && hasText ? BF_CHECKED : BF_UNCHECKED);
  changed_ = true;
}

std::string TCaseListOptionsDialog::StoredTitle(const std::string& edited) {
  std::string text = edited.substr(0, kMostTitleCharacters);
  // A typed "~" has to go before line ends become "~", or the two could not be told apart.
  // "A~B\r\n\r\nC\r\n" turns into "A-B~~C~", then "A-B~C~" and at last "A-B~C".
  text = ReplaceAll(text, "~", "-");
  text = ReplaceAll(text, kPartSeparator, "< |");
  text = ReplaceAll(text, "\r\n", "~");
  text = ReplaceAll(text, "~~", "~");
  if (!text.empty() && text.back() == '~') {
    text.pop_back();
  }
  return text;
}

void TCaseListOptionsDialog::CmOk() {
  TWaitCursor wait;
  if (displayed_.GetCount() == 0) {
    MessageBox("ALERT:\n\nAt least one variable must be selected for viewing.", "Options", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  try {
    // The title goes first: if storing it throws, order_ and the caller's switches are still
    // untouched and the dialog stays open.
    if (changed_) {
      QmString information = file_.GetInformation();
      QmStringTokenizer::PutToken(information, 0, kPartSeparator, StoredTitle(titles_.GetText()).c_str());
      file_.SetInformation(information.GetCString());
    }
    order_.clear();
    for (int index = 0; index < displayed_.GetCount(); ++index) {
      order_.push_back(static_cast<int32_t>(displayed_.GetItemData(index)));
    }
    shadeByPerson_ = shade_.GetCheck() == BF_CHECKED;
    // Read from the box, not from titlesSwitch_, so an empty title gives false even if the caller
    // came with true; the same holds for missing footnotes.
    displayTitles_ = displayTitlesBox_.GetCheck() == BF_CHECKED;
    displayFootnotes_ = displayFootnotesBox_.GetCheck() == BF_CHECKED;
  } catch (QmException& exception) {
    exception.AddCallpath("HandleOk()", "TCaseListOptionsDialog");
    ShowExceptionDialog(this, exception);
    return;
  }
  TDialog::CmOk();
}

void TCaseListOptionsDialog::CmHelp() {
  ShowHelpTopic(this, "Options_for_a_Case_Listing_Matrix");
}
