#include "client/dictionary/check_event_dialog.h"

#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/prefs/preferences.h"
#include "engine/subset/dict_update.h"
#include "engine/subset/statement_text.h"
#include "library/core/qm_set.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"

namespace {

constexpr const char* kClass = "TCheckEventDialog";
constexpr const char* kCaption = "MP-SIR Event Variable";
constexpr int kMinWidth = 370;
constexpr int kMinHeight = 396;
constexpr int kNameHeight = 19;
constexpr int kCheckHeight = 15;
// Wide enough for the box's text in the program's dialog font.
constexpr int kCheckWidth = 140;

}  // namespace

TCheckEventDialog::TCheckEventDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                                     const std::string& templateName)
    : TResizeDialog(parent, templateName),
      session_(session),
      request_(request),
      name_(this, kNameId),
      events_(this, kEventsId),
      save_(this, kSaveId),
      all_(this, kAllId),
      clear_(this, kClearId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      nameLabel_(this, 105),
      eventsLabel_(this, 106) {
  if (IsNewVariable()) {
    request_.Format = request_.BaseFormat;
  }
  for (int32_t line = 0; line < request_.Format.GetNumLines(); ++line) {
    std::string label = request_.Format.GetLine(line).GetLabel();
    label = label.substr(0, label.find('~'));
    items_.push_back(std::make_unique<TCheckListItem>(label));
  }
}

const TResponseTable& TCheckEventDialog::Table() {
  using D = TCheckEventDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kAllId, &D::CmAll), Command(kClearId, &D::CmClear), Command(kHelpId, &D::CmHelp)});
  return table;
}

bool TCheckEventDialog::IsNewVariable() const {
  return request_.Action == DictUpdateStruct::kAdd && request_.Kind == DictUpdateStruct::kMerged;
}

bool TCheckEventDialog::EvInitDialog(HWND focus) try {
  const bool result = TResizeDialog::EvInitDialog(focus);
  name_.LimitText(kNameLimit - 1);
  name_.SetText(request_.Format.GetName());
  if (IsNewVariable()) {
    name_.EnableWindow(true);
    save_.SetCheck(request_.SaveToDictionary != 0 || TPreferences().GetSaveToDict() ? BF_CHECKED : BF_UNCHECKED);
    save_.EnableWindow(request_.SaveToDictionary == 0);
    name_.SetFocus();
  } else {
    name_.EnableWindow(false);
    save_.SetCheck(request_.SaveToDictionary != 0 ? BF_CHECKED : BF_UNCHECKED);
    save_.EnableWindow(false);
  }
  TObDatabase& database = *session_.Database;
  if (!database.IsUserFileWritable()) {
    save_.Uncheck();
    save_.EnableWindow(false);
  }
  QmString defaults = request_.Category;
  if (defaults.IsEmpty() || defaults == "true") {
    TObRatebase* ratebase = database.GetRatebase();
    defaults = ratebase != nullptr ? ratebase->GetEventLinks().GetString(request_.Format.GetName(), "") : "";
  }
  const int32_t count = static_cast<int32_t>(items_.size());
  QmSet marked(count);
  if (!defaults.IsEmpty()) {
    ConvertSetText(marked, defaults, false);
  }
  for (int32_t item = 0; item < count; ++item) {
    if (defaults.IsEmpty() || marked.GetIsInSet(item + 1)) {
      items_[static_cast<size_t>(item)]->Check();
    }
    events_.AddItem(items_[static_cast<size_t>(item)].get());
  }
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return IsNewVariable() ? false : result;
}
QM_TRAIL("EvInitDialog()", kClass)

void TCheckEventDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(kMinWidth), ScaledPixels(kMinHeight)};
}

// The name across the top, the event list below it down to the check box at the bottom left, the buttons in a
// right-hand column: All and Clear beside the list's top, OK, Cancel and Help at the bottom.
void TCheckEventDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (!name_.GetHandle()) {
    return;
  }
  const TRect client = GetClientRect();
  const TRect nameRect = name_.GetWindowRect();
  TPoint corner{nameRect.left, nameRect.top};
  ScreenToClient(corner);
  const int m = corner.x;
  const int w = LayoutMetrics.buttonWidth;
  const int h = LayoutMetrics.buttonHeight;
  const int d = LayoutMetrics.smallGap;
  const int width = client.Width() - 2 * m - w - d;
  const int nameTop = corner.y;
  name_.MoveWindow(m, nameTop, width, ScaledPixels(kNameHeight));
  const int labelTop = nameTop + ScaledPixels(kNameHeight) + d;
  eventsLabel_.MoveWindow(m, labelTop, width, ScaledPixels(kCheckHeight));
  const int listTop = labelTop + ScaledPixels(kCheckHeight);
  const int checkHeight = ScaledPixels(kCheckHeight);
  events_.MoveWindow(m, listTop, width, client.Height() - listTop - m - d - checkHeight);
  save_.MoveWindow(m, client.Height() - m - checkHeight, ScaledPixels(kCheckWidth), checkHeight);
  const int right = m + width + d;
  all_.MoveWindow(right, listTop, w, h);
  clear_.MoveWindow(right, listTop + h + d, w, h);
  int y = client.Height() - m - 3 * h - 2 * d;
  for (TButton* button : {&ok_, &cancel_, &help_}) {
    button->MoveWindow(right, y, w, h);
    y += h + d;
  }
}

void TCheckEventDialog::CmAll() {
  for (const auto& item : items_) {
    item->Check();
  }
  events_.Invalidate();
}

void TCheckEventDialog::CmClear() {
  for (const auto& item : items_) {
    item->Uncheck();
  }
  events_.Invalidate();
}

void TCheckEventDialog::CmOk() try {
  TObDatabase& database = *session_.Database;
  if (IsNewVariable()) {
    const std::string name = TrimName(name_.GetText().substr(0, kNameLimit - 1));
    QmString alert;
    bool valid = database.ValidateVariableName(name.c_str(), alert, false);
    TObRatebase* ratebase = database.GetRatebase();
    if (valid && ratebase != nullptr && ratebase->GetFormat(name.c_str()) != nullptr) {
      alert = QmString("ALERT:\n\nThere is already another Event Variable with the name:\n\t")
              << name.c_str() << "\nPlease select a different name.";
      valid = false;
    }
    if (!valid) {
      MessageBox(alert.GetCString(), kCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    request_.Name = name.c_str();
    request_.Format.SetName(name.c_str());
  }
  const int32_t count = static_cast<int32_t>(items_.size());
  QmSet checked(count);
  for (int32_t item = 0; item < count; ++item) {
    if (items_[static_cast<size_t>(item)]->IsChecked()) {
      checked.SelectRecord(item + 1, true);
    }
  }
  QmString category;
  ConvertSetText(checked, category, true);
  request_.Category = category;
  if (save_.GetCheck() == BF_CHECKED) {
    request_.SaveToDictionary = 1;
  }
  TResizeDialog::CmOk();
}
QM_TRAIL("CmOk()", kClass)

void TCheckEventDialog::CmHelp() {
  ShowHelpTopic(this, "MP-SIR_Event_Variable_Dialog");
}
