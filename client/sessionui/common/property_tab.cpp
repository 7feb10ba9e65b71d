/*
 * Runs the life of the pages behind the tabs, with Current and Entries as the shared state. Set-up
 * chooses the first usable tab directly; later changes by mouse, key, mnemonic or page call all
 * end in SelectTab, which asks, takes leave of the old page, moves Current and then shows and
 * tells the new one. FitToSize recomputes the geometry and moves the page windows to match. For
 * OK, ValidatePages and ApplyPages walk the entries in order and stop at the first refusal.
 */
#include "client/sessionui/common/property_tab.h"

#include <utility>

#include "client/sessionui/common/property_dialog.h"
#include "client/sessionui/common/property_keyboard.h"
#include "client/sessionui/common/property_page.h"
#include "client/sessionui/common/property_styles.h"
#include "platform/ui/application.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"

namespace {

// The layout is measured with this bold face because the current tab's caption is drawn in it;
// tabs measured in the normal face could be too narrow once selected.
TFont BoldStockFont() {
  LOGFONTA font = TFont::Stock(ANSI_VAR_FONT).GetObject();
  font.lfWeight = FW_BOLD;
  return TFont(font);
}

}  // namespace

TPropertyTab::TPropertyTab(TWindow* parent, uint32_t style, const std::string& bitmapName, bool imageMasks)
    : TControl(parent, kId, "", 0, 0, 1, 1),
      TTabLayout(NormalizeStyle(style), TTabMetrics::ForFont(BoldStockFont())),
      NormalFont(TFont::Stock(ANSI_VAR_FONT)),
      BoldFont(BoldStockFont()),
      ImageMasks(imageMasks) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_GROUP | WS_TABSTOP;
  if ((Style & psTabImages) != 0) {
    const TBitmap images{TResId(bitmapName)};
    // The number of tabs is not known yet, so the images start as one cel; SetupWindow divides
    // them by the entry count.
    Images.emplace(images, 1);
    ImageBitmapWidth = images.Width();
  }
  SetMinTabWidth(64);
  SetTabMargin(6);
  UpdateColors();
}

TPropertyTab::~TPropertyTab() {
  pages_.clear();
}

// The wizard rule must run first: 0x4028 (wizard, multi-row, hide disabled) becomes 0x4008, so the
// multi-row rule no longer applies and the hide flag stays.
uint32_t TPropertyTab::NormalizeStyle(uint32_t style) {
  if ((style & psWizard) != 0) {
    style &= ~(psMultiRow | psJustifyTabs | psTwoLineTabs);
  }
  if ((style & psMultiRow) != 0) {
    style = (style & ~psHideDisabledTabs) | psJustifyTabs;
  }
  return style;
}

TPropertyPageImp& TPropertyTab::AddPage(const std::string& text, std::unique_ptr<TPropertyPageImp> page, bool enabled) {
  // The reference is taken before the move, which leaves the pointer empty.
  TPropertyPageImp& added = *page;
  pages_.push_back(std::move(page));
  AddPage(text, added, enabled);
  return added;
}

// The entry holds a plain pointer, so a page passed by reference must outlive its use by the
// strip.
void TPropertyTab::AddPage(const std::string& text, TPropertyPageImp& page, bool enabled) {
  Entries.push_back({text, &page, 0, enabled});
}

void TPropertyTab::SetMinTabWidth(int width) {
  MinTabWidth = width == 0 ? 64 : width;
  // Before the window exists, as in the constructor, the value is only stored; the first FitToSize
  // uses it.
  if (IsWindow()) {
    FitToSize();
    Invalidate(true);
  }
}

void TPropertyTab::SetTabMargin(int margin) {
  TabMargin = margin;
  if (IsWindow()) {
    FitToSize();
    Invalidate(true);
  }
}

void TPropertyTab::UpdateColors() {
  HighlightColor = GetSysColor(COLOR_BTNHIGHLIGHT);
  FaceColor = GetSysColor(COLOR_BTNFACE);
  ShadowColor = GetSysColor(COLOR_BTNSHADOW);
  FrameColor = GetSysColor(COLOR_WINDOWFRAME);
  if (IsWindow()) {
    Invalidate(true);
  }
}

void TPropertyTab::SetupWindow() {
  TControl::SetupWindow();
  if (Images.has_value() && !Entries.empty()) {
    Images.emplace(TBitmap(Images->GetBitmap()), EntryCount());
  }
  for (const TPropertyEntry& entry : Entries) {
    TPropertyPageImp& page = *entry.Page;
    if ((Style & psKeepPageWindows) != 0 && page.IsWindow()) {
      continue;
    }
    page.SetParent(this);
    if ((Style & (psDestroyOnLeave | psCreateOnShow)) == 0) {
      CreatePageWindow(page, false);
    }
  }
  for (int index = 0; index < EntryCount(); ++index) {
    if (IsTabShown(index) && IsTabEnabled(index)) {
      // Current is set without SelectTab, so nobody is asked and FirstSelectionDone stays false.
      // If no tab is usable, Current keeps its value and that page is shown below.
      Current = index;
      if (TPropertyDialog* dialog = dynamic_cast<TPropertyDialog*>(GetParent())) {
        dialog->PageChanged(index);
      }
      GetPage(index).Activated();
      break;
    }
  }
  if (!Entries.empty()) {
    ShowCurrentPage(false);
  }
}

void TPropertyTab::CreatePageWindow(TPropertyPageImp& page, bool place) {
  if (page.IsWindow()) {
    return;
  }
  page.Create();
  page.ShowWindow(SW_HIDE);
  if (place) {
    page.SetWindowPos(nullptr, PageRect, SWP_NOZORDER);
  }
  if ((Style & psStockFont) != 0) {
    PropdlgSetChildFonts(page.GetHandle());
  }
}

void TPropertyTab::ProcessWaitingMessages() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

// The first change after set-up goes through unasked; every later one asks the dialog, then the page being left.
// The old page is applied and destroyed (psDestroyOnLeave) or hidden, the new one shown, and the two are told.
bool TPropertyTab::SelectTab(int index) {
  // Only -1 is answered with false; another index outside the entries makes at() throw.
  if (index == -1) {
    return false;
  }
  TPropertyPageImp& next = *Entries.at(static_cast<size_t>(index)).Page;
  // Choosing the current tab again asks nobody; it only shows the page and sets the focus again.
  if (index == Current) {
    ShowCurrentPage(true);
    next.UpdateWindow();
    ProcessWaitingMessages();
    return true;
  }
  auto* dialog = dynamic_cast<TPropertyDialog*>(GetParent());
  if (FirstSelectionDone) {
    TPropertyPageImp& leaving = GetPage(Current);
    // The dialog is asked first, and its refusal means the page is not asked at all. The page
    // hears DeactivateRefused in either case.
    if ((dialog != nullptr && !dialog->CanChangePage(index)) || !leaving.CanDeactivate()) {
      leaving.DeactivateRefused();
      return false;
    }
  }
  FirstSelectionDone = true;
  if (Current < 0) {
    Current = 0;
  }
  const bool scrolled = ScrollIntoView(index);
  TPropertyPageImp& leaving = GetPage(Current);
  // Two entries may share one page, which then must stay visible. Otherwise redrawing is off while
  // the old page goes, and the update region pending beforehand is invalidated again afterwards.
  if (&next != &leaving) {
    TRegion update;
    GetUpdateRgn(update);
    SendMessage(WM_SETREDRAW, 0);
    if (leaving.IsWindow()) {
      if ((Style & psDestroyOnLeave) != 0) {
        // Apply has to come before Destroy, since the controls holding the data go with the
        // window.
        leaving.Apply();
        leaving.Destroy(IDCANCEL);
      } else {
        if ((Style & psApplyOnLeave) != 0) {
          leaving.Apply();
        }
        leaving.ShowWindow(SW_HIDE);
      }
    }
    SendMessage(WM_SETREDRAW, 1);
    InvalidateRgn(update, false);
  }
  BringRowToFront(index);
  const int previous = Current;
  Current = index;
  if (scrolled) {
    TRect buttons = GetScrollButtonRect(-1);
    buttons.Offset(-8, 0);
    buttons.top = GetClientRect().top;
    InvalidateRect(buttons, true);
    UpdateScrollButtons();
  } else {
    InvalidateTab(previous);
    InvalidateTab(index);
  }
  ShowCurrentPage(true);
  if (dialog != nullptr) {
    dialog->PageChanged(index);
  }
  // Activated follows ShowCurrentPage, so a page made on demand already has its window here.
  next.Activated();
  next.UpdateWindow();
  ProcessWaitingMessages();
  return true;
}

void TPropertyTab::BringRowToFront(int index) {
  if ((Style & psMultiRow) == 0) {
    return;
  }
  const int position = GetRowOfTab(index);
  if (position <= 0) {
    return;
  }
  // The two rows trade places and the others stay: with order 0, 1, 2 and the tab's row at
  // position 2, the order becomes 2, 1, 0.
  std::swap(RowOrder[0], RowOrder[static_cast<size_t>(position)]);
  for (int shown : {0, position}) {
    TRect row = GetRowRect(shown);
    row.bottom += 2;
    InvalidateRect(row, true);
  }
}

void TPropertyTab::InvalidateTab(int index) {
  TRect rect;
  if (GetTabRect(index, -1, rect)) {
    rect.right += 1;
    rect.bottom += 2;
    InvalidateRect(rect, false);
  }
}

HWND TPropertyTab::FirstPageControl(const TPropertyPageImp& page) {
  const HWND first = GetWindow(page.GetHandle(), GW_CHILD);
  if (first == nullptr) {
    return nullptr;
  }
  // The search starts after the given control and wraps round, so starting from the last child
  // finds the first tab stop.
  return GetNextDlgTabItem(page.GetHandle(), GetWindow(first, GW_HWNDLAST), false);
}

// The page is made when a lazy style calls for it; the focus goes to its first control (psFocusPageControl) or to
// the strip; then it shows.
void TPropertyTab::ShowCurrentPage(bool setFocus) {
  TPropertyPageImp& page = GetPage(Current);
  if ((Style & (psDestroyOnLeave | psCreateOnShow)) != 0 && !page.IsWindow()) {
    CreatePageWindow(page, true);
  }
  if (setFocus) {
    ProcessWaitingMessages();
    if ((Style & psFocusPageControl) != 0) {
      const HWND first = FirstPageControl(page);
      FocusTarget = first != nullptr ? first : GetHandle();
      // The final 1 marks the first argument as a window handle. The message is posted, so it
      // waits in the queue until messages are next pumped, normally after the page is shown below.
      GetParent()->PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(FocusTarget), 1);
    } else if (GetFocus() != GetHandle()) {
      GetParent()->PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetHandle()), 1);
    }
  }
  page.ShowWindow(SW_SHOW);
  ProcessWaitingMessages();
}

bool TPropertyTab::SelectNextTab(int step) {
  const int count = EntryCount();
  if (count == 0) {
    return false;
  }
  // Adding count keeps the remainder from going negative: with 4 tabs, Current 0 and step -1, (0 -
  // 1 + 4) % 4 gives 3. Coming back to Current means no other tab is usable.
  for (int index = (Current + step + count) % count; index != Current; index = (index + step + count) % count) {
    if (IsTabShown(index) && IsTabEnabled(index)) {
      if (!SelectTab(index)) {
        return false;
      }
      UpdateWindow();
      return true;
    }
  }
  return false;
}

bool TPropertyTab::SelectByMnemonic(char ch) {
  if (ch == 0) {
    return false;
  }
  for (int index = 0; index < EntryCount(); ++index) {
    if (IsTabEnabled(index) && PropdlgMatchMnemonic(Entries[static_cast<size_t>(index)].Text, ch)) {
      // The first match decides: if it refuses, later tabs with the same mnemonic are not tried.
      return SelectTab(index);
    }
  }
  return false;
}

void TPropertyTab::LayoutPages() {
  const TRect client = GetClientRect();
  // Leaves one pixel at the left and top and two at the right and bottom for the frame. With
  // TabHeight 20, one row and a 300 by 200 client area this is {1, 21, 298, 198}.
  PageRect = {1, TabHeight * RowCount + 1, client.Width() - 2, client.Height() - 2};
  for (const TPropertyEntry& entry : Entries) {
    if (entry.Page->IsWindow()) {
      entry.Page->SetWindowPos(nullptr, PageRect, SWP_NOZORDER);
    }
  }
}

void TPropertyTab::FitToSize() {
  // Layout goes first because the later steps use its rows; LayoutPages needs RowCount for the top
  // of the pages.
  Layout();
  BringRowToFront(Current);
  UpdateScrollButtons();
  LayoutPages();
}

void TPropertyTab::DestroyPages() {
  for (const TPropertyEntry& entry : Entries) {
    if (entry.Page->IsWindow()) {
      entry.Page->Destroy(IDCANCEL);
    }
  }
}

// Each page in tab order: one with a window applies first (its answer is not used), then every page is asked
// CanOk. Under psDestroyOnLeave with psValidateAllPages a page without a window gets one for the check, which it
// keeps only when it refuses.
bool TPropertyTab::ValidatePages() {
  const bool temporary = (Style & psDestroyOnLeave) != 0 && (Style & psValidateAllPages) != 0;
  for (const TPropertyEntry& entry : Entries) {
    TPropertyPageImp& page = *entry.Page;
    // Noted before a window is made, so a page created only for the check is neither applied nor
    // left open after it passes.
    const bool hadWindow = page.IsWindow();
    if (temporary && !hadWindow) {
      CreatePageWindow(page, true);
    }
    if (hadWindow) {
      page.Apply();
    }
    if (!page.CanOk()) {
      // Pages earlier in the order have already applied by now; a refusal does not undo that.
      page.ShowInvalid();
      return false;
    }
    if (temporary && !hadWindow) {
      page.Destroy(IDCANCEL);
    }
  }
  return true;
}

bool TPropertyTab::ApplyPages() {
  for (const TPropertyEntry& entry : Entries) {
    // Pages without a window are passed over and cannot make the result false.
    if (entry.Page->IsWindow() && !entry.Page->Apply()) {
      return false;
    }
  }
  return true;
}

TResult TPropertyTab::EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) {
  // A command without a control handle comes from a menu, an accelerator or code, so the dialog
  // handles it; notifications from real controls take the normal route.
  if (hWndCtl == nullptr && GetParent() != nullptr) {
    return GetParent()->HandleMessage(WM_COMMAND,
                                      MAKEWPARAM(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
  }
  return TControl::EvCommand(id, hWndCtl, notifyCode);
}

void TPropertyTab::EvSize(uint32_t sizeType, const TSize& size) {
  TControl::EvSize(sizeType, size);
  FitToSize();
}
