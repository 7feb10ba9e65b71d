// TPropertyTab: the owner-drawn tab strip of a tabbed property dialog. The strip window covers the dialog's whole
// page area and is the parent of its pages: it draws the tabs and the raised frame around the pages, keeps the
// entries and the current index, decides when a page's window is made, shown, hidden or destroyed, and runs the
// page-by-page checks of OK. Its geometry is TTabLayout's; painting is in property_tab_paint.cpp, mouse, keys and
// focus in property_tab_input.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/sessionui/common/tab_layout.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/control.h"
#include "platform/ui/font.h"

class TPropertyPageImp;

class TPropertyTab : public TControl, public TTabLayout {
 public:
  static constexpr int kId = 29000;

  // bitmapName names the tab images under psTabImages; imageMasks: that bitmap holds AND-masks in its lower half.
  TPropertyTab(TWindow* parent, uint32_t style, const std::string& bitmapName, bool imageMasks);
  ~TPropertyTab() override;

  // psWizard clears psMultiRow, psJustifyTabs and psTwoLineTabs; then psMultiRow clears psHideDisabledTabs and
  // sets psJustifyTabs.
  static uint32_t NormalizeStyle(uint32_t style);

  // Appends an entry (width 0) for a page the strip then owns, or for a page it already holds.
  TPropertyPageImp& AddPage(const std::string& text, std::unique_ptr<TPropertyPageImp> page, bool enabled);
  void AddPage(const std::string& text, TPropertyPageImp& page, bool enabled);
  int GetPageCount() const { return EntryCount(); }
  // Raises std::out_of_range for an index outside the entries.
  TPropertyPageImp& GetPage(int index) const { return *Entries.at(static_cast<size_t>(index)).Page; }
  bool IsCurrent(int index) const { return index == Current; }

  // Makes the tab current, asking the dialog and the page once the first change went through; false when there is
  // no such tab or either refuses.
  bool SelectTab(int index);
  // The next shown and enabled tab in the direction of step (+1 or -1), wrapping round.
  bool SelectNextTab(int step);
  // The first enabled tab whose caption has ch (upper-case) as its mnemonic.
  bool SelectByMnemonic(char ch);
  void ShowCurrentPage(bool setFocus);
  // Every page that has a window goes to PageRect.
  void LayoutPages();
  void DestroyPages();
  // The two steps of OK: every page is checked (CanOk), then every page with a window applies.
  bool ValidatePages();
  bool ApplyPages();
  // 0 means 64.
  void SetMinTabWidth(int width);
  void SetTabMargin(int margin);
  // The three-dimensional colours, read again; the strip repaints.
  void UpdateColors();
  // What the strip's WM_SIZE does: lays out, updates the scroll buttons and places the pages. The dialog runs it
  // when it places the strip, which may be before the strip's window is shown.
  void FitToSize();

  const char* GetClassName() const override { return "tbProperty"; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  TFont NormalFont;
  TFont BoldFont;
  TColor SelectedTabColor{255, 255, 255};
  bool FirstSelectionDone = false;
  int32_t Current = 0;
  TRect PageRect;
  TColor HighlightColor;
  TColor FaceColor;
  TColor ShadowColor;
  TColor FrameColor;
  std::optional<TCelArray> Images;
  bool ImageMasks;
  HWND FocusTarget = nullptr;

 protected:
  void SetupWindow() override;
  TResult EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvRButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvSetFocus(HWND lostFocus) override;
  void EvKillFocus(HWND getFocus) override;
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
  uint32_t EvGetDlgCode(const MSG* msg) override;

  TRect ClientRect() const override { return GetClientRect(); }
  void InvalidateArea(const TRect& rect, bool erase) override { InvalidateRect(rect, erase); }
  void PaintNow() override { UpdateWindow(); }

 private:
  // The page's window, made hidden (with the stock font under psStockFont), at PageRect when place is set.
  void CreatePageWindow(TPropertyPageImp& page, bool place);
  // The page's first tab-stop control; null when it has no child window.
  static HWND FirstPageControl(const TPropertyPageImp& page);
  // A multi-row strip brings the tab's row to the front.
  void BringRowToFront(int index);
  // The tab's rectangle 1 pixel wider and 2 taller, invalidated without erasing.
  void InvalidateTab(int index);
  void ProcessWaitingMessages();

  void PaintSingleRow(TDC& dc);
  void PaintRows(TDC& dc);
  // One tab from x, which advances by its width; y is the row's top.
  void PaintTab(TDC& dc, int& x, int index, int y, bool front);
  void PaintWizardLine(TDC& dc);

  std::vector<std::unique_ptr<TPropertyPageImp>> pages_;
};
