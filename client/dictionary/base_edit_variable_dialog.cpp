#include "client/dictionary/base_edit_variable_dialog.h"

#include <algorithm>
#include <iterator>

#include "client/dictionary/description_dialog.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/prefs/preferences.h"
#include "engine/subset/dict_update.h"
#include "engine/subset/statement_text.h"
#include "library/formats/qm_format.h"
#include "platform/ui/window_handles.h"

namespace {

constexpr const char* kRenameCaption = "Rename Grouping";
constexpr const char* kEditCaption = "Edit Variable";
constexpr int kDescriptionLimit = 511;

std::string Truncated(const std::string& name) {
  return name.substr(0, TBaseEditVariableDialog::kMaxGroupingName - 3) + "...";
}

}  // namespace

TBaseEditVariableDialog::TBaseEditVariableDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                                                 const std::string& templateName, int descriptionId, int groupingsId)
    : TResizeDialog(parent, templateName),
      request_(request),
      session_(session),
      name_(this, kNameId),
      description_(this, descriptionId),
      groupings_(this, groupingsId) {}

const TResponseTable& TBaseEditVariableDialog::Table() {
  using D = TBaseEditVariableDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Notify(kGroupingsId, LVN_ENDLABELEDIT, &D::LvnEndLabelEdit), Message(kEditMessage, &D::EvEdit)});
  return table;
}

TBaseEditVariableDialog* TBaseEditVariableDialog::keyed_ = nullptr;

void TBaseEditVariableDialog::WatchGroupingKeys() {
  keyed_ = this;
  if (keyboardHook_ == nullptr) {
    keyboardHook_ =
        SetWindowsHookEx(WH_KEYBOARD, &TBaseEditVariableDialog::KeyboardProc, nullptr, GetCurrentThreadId());
  }
}

void TBaseEditVariableDialog::CleanupWindow() {
  if (keyboardHook_ != nullptr) {
    UnhookWindowsHookEx(keyboardHook_);
    keyboardHook_ = nullptr;
  }
  if (keyed_ == this) {
    keyed_ = nullptr;
  }
  TResizeDialog::CleanupWindow();
}

TResult TBaseEditVariableDialog::KeyboardProc(int code, WPARAM key, LPARAM flags) {
  const bool pressed = (HIWORD(static_cast<uint32_t>(flags)) & KF_UP) == 0;
  if (code == HC_ACTION && pressed && keyed_ != nullptr && GetFocus() == keyed_->groupings_.GetHandle() &&
      keyed_->GroupingKey(static_cast<uint32_t>(key))) {
    return 1;
  }
  return CallNextHookEx(nullptr, code, key, flags);
}

TObDatabase& TBaseEditVariableDialog::Database() const {
  return *session_.Database;
}

void TBaseEditVariableDialog::ShowDescription() {
  baseDescription_ = Database().GetVariableText(request_.BaseFormat.GetName(), false, false).GetCString();
  description_.SetText(request_.Description.IsEmpty() ? baseDescription_ : request_.Description.GetCString());
}

void TBaseEditVariableDialog::EditDescription(bool merged) {
  TDescriptionDialog dialog(this, QmString(description_.GetText().substr(0, kDescriptionLimit).c_str()), merged);
  if (dialog.Execute() == IDOK) {
    description_.SetText(dialog.GetDescription().GetCString());
  }
}

void TBaseEditVariableDialog::StoreDescription() {
  const std::string description = description_.GetText().substr(0, kDescriptionLimit);
  if (!request_.Description.IsEmpty() || description != baseDescription_) {
    request_.Description = description.c_str();
  }
}

void TBaseEditVariableDialog::ShowSaveToDictionary(TCheckBox& save) {
  if (Database().IsUserFileWritable()) {
    const bool tick =
        request_.SaveToDictionary != 0 || (request_.Action == DictUpdateStruct::kAdd && TPreferences().GetSaveToDict());
    save.SetCheck(tick ? BF_CHECKED : BF_UNCHECKED);
    save.EnableWindow(request_.SaveToDictionary == 0);
  } else {
    save.Uncheck();
    save.EnableWindow(false);
  }
}

std::vector<int> TBaseEditVariableDialog::SelectedGroupings() const {
  std::vector<int> rows;
  for (int row = groupings_.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = groupings_.GetNextItem(row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

std::string TBaseEditVariableDialog::GroupingName(int row) const {
  return groupings_.GetItemText(row, 0);
}

void TBaseEditVariableDialog::InsertGrouping(int row, const std::string& name, const TGrouping& grouping) {
  const int at = row < 0 ? GroupingCount() : row;
  groupings_.InsertItem(at, name);
  groupingData_.insert(groupingData_.begin() + at, grouping);
  if (keepsMarks_) {
    marks_.insert(marks_.begin() + at, true);
  }
}

void TBaseEditVariableDialog::AppendGroupings(const std::vector<std::string>& names, std::vector<TGrouping> groupings) {
  groupings_.AddItems(names);
  groupingData_.insert(groupingData_.end(), std::make_move_iterator(groupings.begin()),
                       std::make_move_iterator(groupings.end()));
  if (keepsMarks_) {
    marks_.resize(groupingData_.size(), true);
  }
}

void TBaseEditVariableDialog::DeleteGrouping(int row) {
  groupings_.DeleteItem(row);
  groupingData_.erase(groupingData_.begin() + row);
  if (keepsMarks_) {
    marks_.erase(marks_.begin() + row);
  }
}

void TBaseEditVariableDialog::SelectGrouping(int row, bool selected) {
  groupings_.SetItemState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

std::string TBaseEditVariableDialog::GetUniqueGroupingName(const std::string& proposed,
                                                           const std::vector<std::string>* sortedNames,
                                                           bool& truncated) const {
  std::string base = proposed;
  if (base.size() > static_cast<size_t>(kMaxGroupingName)) {
    base = Truncated(base);
    truncated = true;
  }
  const auto taken = [&](const std::string& name) {
    if (sortedNames != nullptr) {
      return std::binary_search(sortedNames->begin(), sortedNames->end(), name);
    }
    const std::string upper = UpperCopy(name);
    for (int row = 0; row < groupings_.GetItemCount(); ++row) {
      if (UpperCopy(GroupingName(row)) == upper) {
        return true;
      }
    }
    return false;
  };
  std::string name = base;
  for (int n = 1; taken(name); ++n) {
    const std::string number = "(" + std::to_string(n) + ")";
    if (base.size() + number.size() > static_cast<size_t>(kMaxGroupingName)) {
      name = base.substr(0, kMaxGroupingName - (number.size() + 3)) + "..." + number;
      truncated = true;
    } else {
      name = base + number;
    }
  }
  return name;
}

std::string TBaseEditVariableDialog::RenameProblem(std::string& name, int row) {
  if (TrimName(name).empty()) {
    return "ALERT:\n\nThe grouping label can not be all blanks.";
  }
  const std::string truncated =
      "ALERT:\n\nGrouping name truncated to " + std::to_string(kMaxGroupingName) + " characters.";
  if (name.size() > static_cast<size_t>(kMaxGroupingName)) {
    if (TrimName(name.substr(0, kMaxGroupingName)).empty()) {
      return truncated + "\nCan not be all blanks.";
    }
    name = Truncated(name);
    MessageBox(truncated, kRenameCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  if (!IsValidVariableName(name.c_str(), true)) {
    return "ALERT:\n\nIllegal character in grouping name.\nSingle quotes, tildes, equal signs and square brackets are "
           "not allowed.";
  }
  const std::string upper = UpperCopy(TrimName(name));
  for (int other = 0; other < GroupingCount(); ++other) {
    if (other != row && UpperCopy(TrimName(GroupingName(other))) == upper) {
      return "ALERT:\n\nThe specified name already exists.";
    }
  }
  return {};
}

bool TBaseEditVariableDialog::LvnEndLabelEdit(TLwDispInfoNotify& info) {
  if (info.text.has_value() && info.iItem >= 0 && info.iItem < GroupingCount()) {
    std::string name = *info.text;
    if (const std::string problem = RenameProblem(name, info.iItem); !problem.empty()) {
      MessageBox(problem, kRenameCaption, MB_OK | MB_ICONEXCLAMATION);
      StartRename(info.iItem);
      return false;
    }
    groupings_.SetItemText(info.iItem, 0, name);
  }
  ResizeColumn();
  groupings_.SetFocus();
  return false;
}

void TBaseEditVariableDialog::StartRename(int row) {
  PostMessage(kEditMessage, static_cast<WPARAM>(row));
}

TResult TBaseEditVariableDialog::EvEdit(WPARAM wParam, LPARAM) {
  const int row = static_cast<int>(wParam);
  if (row >= 0 && row < GroupingCount()) {
    groupings_.SetFocus();
    groupings_.EnsureVisible(row, false);
    RenameStarting();
    groupings_.EditLabel(row);
  }
  return 0;
}

// Sized to the groupings and to the "Grouping" header, which short groupings would cut.
void TBaseEditVariableDialog::ResizeColumn() {
  groupings_.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void TBaseEditVariableDialog::MoveGroupings(bool up, bool limited) {
  const std::vector<int> selected = SelectedGroupings();
  if (selected.empty()) {
    return;
  }
  if (limited && selected.size() > static_cast<size_t>(kMaxMoved)) {
    MessageBox("ALERT:\n\nYou may not move more than " + std::to_string(kMaxMoved) + " items at once.",
               up ? "Move Up" : "Move Down", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const int count = GroupingCount();
  const int blockSize = static_cast<int>(selected.size());
  std::vector<int> order;
  std::vector<bool> chosen(static_cast<size_t>(count), false);
  for (const int row : selected) {
    chosen[static_cast<size_t>(row)] = true;
  }
  for (int row = 0; row < count; ++row) {
    if (!chosen[static_cast<size_t>(row)]) {
      order.push_back(row);
    }
  }
  const int start = up ? std::max(0, selected.front() - 1) : std::min(count - 1, selected.back() + 1) - blockSize + 1;
  order.insert(order.begin() + start, selected.begin(), selected.end());
  std::vector<std::string> names;
  std::vector<TGrouping> data;
  std::vector<bool> marks;
  for (const int row : order) {
    names.push_back(GroupingName(row));
    data.push_back(groupingData_[static_cast<size_t>(row)]);
    if (keepsMarks_) {
      marks.push_back(marks_[static_cast<size_t>(row)]);
    }
  }
  groupingData_ = std::move(data);
  marks_ = std::move(marks);
  GroupingsMoved(order);
  for (int row = 0; row < count; ++row) {
    groupings_.SetItemText(row, 0, names[static_cast<size_t>(row)]);
    const bool inBlock = row >= start && row < start + blockSize;
    groupings_.SetItemState(row, inBlock ? LVIS_SELECTED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  groupings_.SetItemState(start, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  groupings_.EnsureVisible(start, false);
}

bool TBaseEditVariableDialog::ValidateVariable(std::string& name) {
  name = TrimName(name_.GetText().substr(0, kNameLimit - 1));
  const bool unchanged = request_.Action != DictUpdateStruct::kAdd && EqualsNoCase(name, request_.Format.GetName());
  const bool eventVariable = request_.CategoryCode == kSirCategory;
  QmString alert;
  bool valid = Database().ValidateVariableName(name.c_str(), alert, !unchanged && !eventVariable);
  if (valid && eventVariable && !unchanged) {
    TObRatebase* ratebase = Database().GetRatebase();
    if (ratebase != nullptr && ratebase->GetFormat(name.c_str()) != nullptr) {
      alert = QmString("ALERT:\n\nThere is already another Event Variable with the name:\n\t")
              << name.c_str() << "\nPlease select a different name.";
      valid = false;
    }
  }
  if (valid && GroupingCount() == 0) {
    alert = "ALERT:\n\nAt least one grouping must exist.";
    valid = false;
  }
  for (int row = 0; valid && row < GroupingCount(); ++row) {
    if (!IsValidVariableName(GroupingName(row).c_str(), true)) {
      alert = QmString("ALERT:\n\nIllegal character in grouping name,  ")
              << GroupingName(row).c_str()
              << ".\nSingle quotes, tildes, equal signs and square brackets are not allowed.";
      valid = false;
    }
  }
  if (!valid) {
    MessageBox(alert.GetCString(), kEditCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  return valid;
}
