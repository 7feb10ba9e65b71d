/*
 * Searches the database's variables while the user types: each change of the text empties the list
 * and refills it with the variables whose name or value label contains the text. Selecting a row
 * enables OK, and CmOk copies the row's name and category number into members the caller reads
 * after the dialog has closed. A double click reaches CmOk through a posted message. EvSize lays
 * nothing out until EvInitDialog has measured the OK button.
 */
#include "client/dictionary/find_var_dialog.h"

#include <string>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/statement_text.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "platform/ui/cursor.h"
#include "platform/ui/font.h"
#include "platform/ui/list_window.h"

namespace {

// The least size of the dialog before scaling.
constexpr int kMinWidth = 327;
constexpr int kMinHeight = 367;
// The layout's margin, gap, caption height and edit height before scaling.
constexpr int kMargin = 9;
constexpr int kGap = 4;
constexpr int kCaptionHeight = 16;
constexpr int kEditHeight = 20;

// The fraction is cut off, not rounded: 9 at a scale of 1.25 gives 11, from 11.25.
int Scaled(int length) {
  return static_cast<int>(length * ScreenScale);
}

}  // namespace

TFindVarDialog::TFindVarDialog(TWindow* parent, TObDatabase& database)
    : TResizeDialog(parent, "FindVarBox"),
      results_(this, kResultsId),
      search_(this, kSearchId),
      caption_(this, kCaptionId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      database_(database) {}

const TResponseTable& TFindVarDialog::Table() {
  using D = TFindVarDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Message(WM_ROWCLICKED, &D::EvRowClicked), Command(kHelpId, &D::CmHelp),
       Notify(kResultsId, NM_DBLCLK, &D::LvnDoubleClick), Message(kChooseMessage, &D::EvChoose),
       Notify(kResultsId, LVN_COLUMNCLICK, &D::LvnColumnClick), Notify(kResultsId, LVN_ITEMCHANGED, &D::LvnItemChanged),
       Notify(kSearchId, EN_CHANGE, &D::Search)});
  return table;
}

bool TFindVarDialog::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  // The limit counts the terminating zero, so 40 characters can be typed.
  search_.LimitText(kSearchLimit - 1);
  if (!results_.HasColumns()) {
    results_.SetColumns({QmString("Variable"), QmString("Format Label (First Match)")}, {28, 26});
  }
  results_.SetWindowFont(TFont::Stock(ANSI_VAR_FONT));
  const TRect button = ok_.GetWindowRect();
  buttonSize_ = TSize{button.Width(), button.Height()};
  UpdateOk();
  // Asks for 1 by 1 pixel and leaves it to the minimum in EvGetMinMaxInfo to raise that to the
  // least size. It comes after buttonSize_ is set, because the layout that follows the size change
  // needs it.
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}

void TFindVarDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{Scaled(kMinWidth), Scaled(kMinHeight)};
}

void TFindVarDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (buttonSize_.cx == 0) {
    return;
  }
  const TRect client = GetClientRect();
  const int width = client.Width();
  const int height = client.Height();
  const int m = Scaled(kMargin);
  const int g = Scaled(kGap);
  const int h = Scaled(kCaptionHeight);
  const int e = Scaled(kEditHeight);
  const int bw = buttonSize_.cx;
  const int bh = buttonSize_.cy;
  caption_.MoveWindow(m, m, width - 2 * m, h);
  search_.MoveWindow(m, m + h + g, width - 2 * m, e);
  // At scale 1 the caption spans 9 to 25, the search box 29 to 49, and the list starts at 57, two
  // gaps below the box.
  const int listTop = m + h + e + 3 * g;
  results_.MoveWindow(m, listTop, width - 2 * m, height - listTop - 2 * m - bh - g);
  const int buttonTop = height - m - bh;
  help_.MoveWindow(width - m - bw, buttonTop, bw, bh);
  cancel_.MoveWindow(width - m - 2 * bw - g, buttonTop, bw, bh);
  ok_.MoveWindow(width - m - 3 * bw - 2 * g, buttonTop, bw, bh);
  // The columns together stay narrower than the list: a client width of 400 at scale 1 gives 182
  // and 179 of the list's 382 pixels.
  results_.SetColumnWidth(0, (width - 2 * m) / 2 - Scaled(6) - 3);
  results_.SetColumnWidth(1, (width - 2 * m) / 2 - Scaled(12));
}

void TFindVarDialog::Search() {
  // Clearing first means that a text of fewer than three characters leaves an empty list, not the
  // rows of the previous text.
  results_.DeleteAllItems();
  const std::string text = search_.GetText();
  if (text.size() >= 3) {
    const TWaitCursor wait;
    const std::string wanted = UpperCopy(text.substr(0, kSearchLimit - 1));
    for (uint16_t n = 0; n < database_.GetNumVariables(); ++n) {
      QmField& field = database_.GetFieldByNumber(n);
      if ((field.GetFlags(false) & kFieldHidden) != 0) {
        continue;
      }
      const std::string name = field.GetName().GetCString();
      // A match in the name wins: the row gets no label and the labels are not looked at, so a
      // variable has one row at most. Both sides are in upper case, which makes the search ignore
      // case.
      if (UpperCopy(name).find(wanted) != std::string::npos) {
        results_.AddRowTexts({QmString(name.c_str()), QmString()}, 0);
        continue;
      }
      const std::shared_ptr<QmFormat> format = database_.GetFormat(name.c_str());
      // The null test has to stand before GetNumLines, as a variable may have no format. With
      // "mal" typed, a variable Sex labelled Male and Female gives one row, showing Male.
      for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
        const std::string label = format->GetLine(i).GetLabel();
        if (UpperCopy(label).find(wanted) != std::string::npos) {
          results_.AddRowTexts({QmString(name.c_str()), QmString(TrimBlanks(label).c_str())}, 0);
          break;
        }
      }
    }
    if (results_.GetItemCount() > 0) {
      results_.SortByColumn(0, false);
    }
  }
  UpdateOk();
}

void TFindVarDialog::UpdateOk() {
  ok_.EnableWindow(results_.GetNextItem(-1, LVNI_SELECTED) >= 0);
}

TResult TFindVarDialog::EvRowClicked(WPARAM, LPARAM lParam) {
  if (lParam != 0) {
    try {
      UpdateOk();
    } catch (const QmException&) {
    }
  }
  return 0;
}

// A double click chooses once the list has finished with the click: the dialog closes, and its list with it.
void TFindVarDialog::LvnDoubleClick() {
  PostMessage(kChooseMessage);
}

TResult TFindVarDialog::EvChoose(WPARAM, LPARAM) {
  CmOk();
  return 0;
}

void TFindVarDialog::LvnColumnClick(TLwNotify& notify) {
  results_.SortByColumn(notify.iSubItem, false);
}

void TFindVarDialog::LvnItemChanged(TLwNotify& notify) {
  if ((notify.uNewState & LVIS_SELECTED) != 0 && (notify.uOldState & LVIS_SELECTED) == 0) {
    UpdateOk();
  }
}

void TFindVarDialog::CmOk() {
  if (results_.GetNextItem(-1, LVNI_SELECTED) < 0) {
    MessageBox("ALERT:\n\nA field must be selected first.", "Field Missing", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Name and category are stored before the base class closes the dialog; an OK without a
  // selection returns above and leaves both as they were.
  QmString name;
  results_.GetItemText(name, 0, -1);
  name.Truncate(std::min(name.GetLength(), 512));
  chosenName_ = name;
  chosenCategory_ = database_.GetFieldByName(name, false, true)->GetCategory();
  TResizeDialog::CmOk();
}

void TFindVarDialog::CmHelp() {
  ShowHelpTopic(this, "Find_Variable");
}
