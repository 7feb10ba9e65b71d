/*
 * Lists a counter's rejected variables and, when the counter has dictionary lines, shows the
 * values of the selected one in a second list. EvInitDialog sets texts, buttons, columns and rows
 * in that order, then changes the window's size so that EvSize places the controls. The lists are
 * linked by a zero-width column holding the variable's number: FillVariables writes it, and
 * ShowValues reads it back when the selection moves or a row message arrives. ShowsValues decides
 * for setup, filling and layout alike whether the lower half exists.
 */
#include "client/shell/rejected_var_dialog.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "client/shell/layout_metrics.h"
#include "engine/catalog/var_counter.h"
#include "library/core/qm_exception.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/system_metrics.h"

namespace {

constexpr int kHeaderLimit = 255;
constexpr int kSecondTextLimit = 127;

// The last column takes the width the others leave in the list, a vertical scroll bar's room kept free.
void FillLastColumn(TMultiColumnList& list) {
  const int columns = list.GetColumnCount();
  if (columns < 2) {
    return;
  }
  int used = 0;
  for (int c = 0; c < columns - 1; ++c) {
    used += list.GetColumnWidth(c);
  }
  const int rest = list.GetClientRect().Width() - used - GetSystemMetrics(SM_CXVSCROLL);
  // The column is only widened: with a client width of 600, 200 used and a 17 pixel scroll bar, a
  // last column of 170 becomes 383, but one of 400 stays.
  if (rest > list.GetColumnWidth(columns - 1)) {
    list.SetColumnWidth(columns - 1, rest);
  }
}

TFont BoldArial() {
  const int height = TFont::Stock(ANSI_VAR_FONT).GetHeight();
  return TFont(height, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
}

}  // namespace

// Only a reference to the counter is kept, so the counter must outlive the dialog.
TRejectedVarDialog::TRejectedVarDialog(TWindow* parent, const TVarCounter& counter, const char* caption, bool ask,
                                       bool offerCancel, const std::string& templateName)
    : TResizeDialog(parent, templateName),
      counter_(counter),
      variables_(this, kVariablesId),
      values_(this, kValuesId),
      header_(this, kHeaderId),
      secondText_(this, kSecondTextId),
      valuesCaption_(this, kValuesCaptionId),
      copy_(this, kCopyId),
      ok_(this, IDOK),
      yes_(this, IDYES),
      no_(this, IDNO),
      cancel_(this, IDCANCEL),
      boldFont_(BoldArial()),
      caption_(caption != nullptr ? caption : ""),
      ask_(ask),
      offerCancel_(offerCancel) {}

const TResponseTable& TRejectedVarDialog::Table() {
  using D = TRejectedVarDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Message(WM_ROWCLICKED, &D::EvShowValues), Notify(kVariablesId, LVN_ITEMCHANGED, &D::VariableChanged),
       Command(kCopyId, &D::CmCopy), Command(IDYES, &D::CmYes), Command(IDNO, &D::CmNo)});
  return table;
}

bool TRejectedVarDialog::ShowsValues() const {
  return counter_.HasDictionaryLines();
}

bool TRejectedVarDialog::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  // The control does not own the font it is given, which is why boldFont_ is a member that lives
  // as long as the dialog.
  secondText_.SetWindowFont(boldFont_, false);
  if (!caption_.IsEmpty()) {
    SetCaption(caption_.GetCString());
  }
  auto limited = [](const QmString& text, int limit) { return std::string(text.GetCString()).substr(0, limit); };
  if (!counter_.GetHeading().IsEmpty()) {
    header_.SetText(limited(counter_.GetHeading(), kHeaderLimit));
  }
  if (!counter_.GetTrailer().IsEmpty()) {
    secondText_.SetText(limited(counter_.GetTrailer(), kSecondTextLimit));
  }
  const int showValues = ShowsValues() ? SW_SHOW : SW_HIDE;
  valuesCaption_.ShowWindow(showValues);
  values_.ShowWindow(showValues);
  copy_.ShowWindow(showValues);
  ok_.ShowWindow(ask_ ? SW_HIDE : SW_SHOW);
  yes_.ShowWindow(ask_ ? SW_SHOW : SW_HIDE);
  no_.ShowWindow(ask_ ? SW_SHOW : SW_HIDE);
  cancel_.ShowWindow(offerCancel_ ? SW_SHOW : SW_HIDE);
  if (!variables_.HasColumns()) {
    // The names must stay in the order in which FillVariables builds its texts, with "Used In"
    // present under the same HasUsage test.
    std::vector<QmString> names = {"Order", "Variable", "Base Variable"};
    std::vector<int16_t> widths = {1, 10, 13};
    if (counter_.HasUsage()) {
      names.emplace_back("Used In");
      widths.push_back(17);
    }
    names.emplace_back("Problem");
    widths.push_back(17);
    variables_.SetColumns(names, widths);
    // Width 0 hides the number from the user while ShowValues can still read it.
    variables_.SetColumnWidth(kOrderColumn, 0);
    values_.SetColumns({"Grouping Name", "Problem/Value"}, {13, 10});
  }
  variables_.SetWindowFont(TFont::Stock(ANSI_VAR_FONT), false);
  values_.SetWindowFont(TFont::Stock(ANSI_VAR_FONT), false);
  FillVariables();
  // Needed besides the same call in ShowValues, which is not reached when there are no rows and
  // returns early when there are no dictionary lines.
  copy_.EnableWindow(values_.GetItemCount() > 0);
  // Asking for 1 by 1 pixel makes the window system raise the size to the minimum from
  // EvGetMinMaxInfo; the size change then runs EvSize.
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}

void TRejectedVarDialog::FillVariables() {
  const bool allRows = counter_.GetNumRejected() == 0;
  for (int16_t n = 0; n < counter_.GetNumVariables(); ++n) {
    // With 5 variables of which 1 and 3 are rejected, only those two get rows; with none rejected
    // all five do.
    if (!allRows && counter_.IsValid(n)) {
      continue;
    }
    std::vector<QmString> texts = {QmString() << n, counter_.GetVariableName(n), counter_.GetUsedIn(n)};
    if (counter_.HasUsage()) {
      texts.push_back(counter_.GetUsage(n));
    }
    texts.push_back(counter_.GetProblem(n));
    variables_.AddRowTexts(texts, kOrderColumn);
  }
  if (variables_.GetItemCount() > 0) {
    variables_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowValues();
  }
}

void TRejectedVarDialog::ShowValues() {
  if (!ShowsValues()) {
    return;
  }
  values_.DeleteAllItems();
  QmString order;
  variables_.GetItemText(order, kOrderColumn, -1);
  if (!order.IsEmpty()) {
    // The row's position would not do, because skipped variables leave gaps: if only 1 and 3 are
    // rejected, row 0 holds "1".
    const auto n = static_cast<int16_t>(std::atoi(order.GetCString()));
    const QmVector<QmString>& entry = counter_.GetEntry(n);
    for (size_t i = TVarCounter::kFirstDictionaryLine; i < entry.size(); ++i) {
      const std::string text(entry[i].GetCString());
      const size_t caret = text.find('^');
      // "Age^12" gives "Age" and "12". Without a caret, find returns npos, so substr takes the
      // whole text and the second column stays empty.
      const int row = values_.AddRow(text.substr(0, caret));
      values_.SetItemText(row, 1, caret == std::string::npos ? "" : text.substr(caret + 1));
    }
  }
  copy_.EnableWindow(values_.GetItemCount() > 0);
}

void TRejectedVarDialog::VariableChanged(TLwNotify& notify) {
  // A change of selection also notifies for the row that loses it, and focus changes notify too;
  // only a row that becomes selected refills the values.
  if (notify.iItem >= 0 && (notify.uNewState & LVIS_SELECTED) != 0 && (notify.uOldState & LVIS_SELECTED) == 0) {
    ShowValues();
  }
}

TResult TRejectedVarDialog::EvShowValues(WPARAM, LPARAM lParam) {
  if (lParam != 0) {
    try {
      ShowValues();
    } catch (const QmException&) {
      // A variable that cannot be shown leaves the values list as it was.
    }
  }
  return 0;
}

void TRejectedVarDialog::CmCopy() {
  std::string text;
  for (int row = 0; row < values_.GetItemCount(); ++row) {
    text += values_.GetItemText(row, 0) + " - " + values_.GetItemText(row, 1) + "\n";
  }
  TClipboard::SetText(text);
}

void TRejectedVarDialog::CmYes() {
  // Yes and No end with the codes of OK and Cancel, so a caller tests the result in the same way
  // whether or not ask was set.
  CloseWindow(IDOK);
}

void TRejectedVarDialog::CmNo() {
  CloseWindow(IDCANCEL);
}

void TRejectedVarDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows; there is nothing to move then.
  if (!variables_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bh = LayoutMetrics.buttonHeight;
  const int bw = LayoutMetrics.buttonWidth;
  const int th = ScaledPixels(16);
  const int cw = size.cx;
  const int buttonsY = size.cy - m - bh;
  header_.MoveWindow(m, m, cw - 2 * m, th);
  secondText_.MoveWindow(m, m + th, cw - 2 * m, 2 * th);
  const int listTop = m + 3 * th + ScaledPixels(4);
  const int listSpace = buttonsY - m - listTop;
  if (ShowsValues()) {
    // One text row between the lists is set aside for the caption and Copy. With listSpace 217 and
    // th 16, half is 100 and the values list gets 101, taking the odd pixel.
    const int half = (listSpace - th) / 2;
    variables_.MoveWindow(m, listTop, cw - 2 * m, half);
    valuesCaption_.MoveWindow(m, listTop + half + ScaledPixels(2), cw - 2 * m - bw - m, th - ScaledPixels(2));
    copy_.MoveWindow(cw - m - bw, listTop + half + ScaledPixels(2), bw, th - ScaledPixels(2));
    values_.MoveWindow(m, listTop + half + th, cw - 2 * m, listSpace - half - th);
  } else {
    variables_.MoveWindow(m, listTop, cw - 2 * m, listSpace);
  }
  // Comes after the moves, since the width to fill is measured from the lists' new client areas.
  FillLastColumn(variables_);
  FillLastColumn(values_);
  // Buttons are laid from the right edge leftwards and hidden ones take no room: with ask and
  // Cancel the row reads Yes, No, Cancel.
  int x = cw - m - bw;
  const std::pair<TButton*, bool> buttons[] = {{&cancel_, offerCancel_}, {&no_, ask_}, {&yes_, ask_}, {&ok_, !ask_}};
  for (const auto& [button, shown] : buttons) {
    if (shown) {
      button->MoveWindow(x, buttonsY, bw, bh);
      x -= bw + ScaledPixels(4);
    }
  }
}

void TRejectedVarDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  // EvSize subtracts its fixed rows without checking what remains, so it relies on this minimum.
  info.ptMinTrackSize = {ScaledPixels(400), ScaledPixels(310)};
}
