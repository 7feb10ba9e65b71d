// TPropertyDialog: a dialog whose client area holds an owner-drawn tab strip with one tab per page. It lays the
// strip out, forwards commands to the current page, draws a size grip, paints its controls on the button-face
// colour and keeps the keyboard hook of the tabbed dialogs installed while at least one of them is set up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/sessionui/common/property_page.h"
#include "client/sessionui/common/property_styles.h"
#include "client/sessionui/common/property_tab.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/keyboard.h"

class TBitmap;
class TDC;

class TPropertyDialog : public TDialog {
 public:
  TPropertyDialog(TWindow* parent, const std::string& templateName, uint32_t style);
  ~TPropertyDialog() override;

  void Destroy(int returnValue = 0) override;

  // Sets the page's Dialog and Index and appends its entry; the strip owns the page from then on. Pages are added
  // before the dialog's window is made. The second form adds another tab for a page already added.
  virtual TPropertyPageImp& AddPage(const std::string& caption, std::unique_ptr<TPropertyPageImp> page,
                                    bool enabled = true);
  void AddPage(const std::string& caption, TPropertyPageImp& page, bool enabled = true);
  // -1 is the current page; null without a strip, and for -1 without pages.
  TPropertyPageImp* GetPage(int index) const;
  int GetPageCount() const;
  // Every entry in tab order, whether or not its page has a window; answers the count.
  int ForEachPage(const std::function<void(TPropertyPageImp&)>& action) const;
  // The first page, in tab order, for which test answers true; null when none does.
  TPropertyPageImp* FirstPageThat(const std::function<bool(TPropertyPageImp&)>& test) const;
  // The strip; null once set-up found no pages.
  TPropertyTab* GetTab() const { return Tab.get(); }

  virtual bool SelectPage(int index);
  virtual bool Next();
  virtual bool Previous();
  // The strip's hooks: told after a page change, asked before one.
  virtual void PageChanged(int) {}
  virtual bool CanChangePage(int) { return true; }

  // Places the strip in a rectangle of the client area (8 pixels inside it, above or left of the buttons).
  void LayoutTabControl(TRect rect);
  // The strip moves behind after in the Z order (null: to the top), which is the tab order.
  void SetTabOrder(HWND after);
  // Ends the rectangle above the OK button (psButtonsRight: left of it), 6 or 8 pixels away; without an OK button
  // it stays.
  virtual void AdjustForButtons(TRect& rect);

  virtual void Ok();
  virtual void Cancel();
  // IDOK and IDCANCEL close as the dialog's OK and Cancel do, another code closes the window with that code.
  virtual void Close(int code);

  // Commands (other than OK and Cancel) are offered to the current page first.
  bool DoCommand(uint32_t id) override;
  bool DoCommandEnable(TCommandEnabler& enabler) override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  const uint32_t Style;

 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
  bool EvInitDialog(HWND focus) override;
  TResult EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;
  uint32_t EvNCHitTest(const TPoint& point) override;
  void EvPaint() override;

 private:
  // The strip leaves the set-up strips; the last one to go takes the hook and the brush with it.
  void LeaveTabs();

  std::unique_ptr<TPropertyTab> Tab;
};

// The three-dimensional colours of the tab strips and dialogs.
constexpr bool PropdlgNewLook = true;

// The process-wide state of the tabbed dialogs (GUI thread only): the strips of the dialogs that are set up with
// pages, in set-up order; the keyboard hook and the button-face brush, which exist while that list is not empty.
const std::vector<TPropertyTab*>& PropdlgTabs();
void PropdlgRemoveTab(TPropertyTab* tab);
HHOOK PropdlgKbdHook();
const std::optional<TBrush>& PropdlgFaceBrush();

// The colours of the tabbed dialogs' controls: buttons and statics (and the dialog itself) on the button face, their
// text black, or grey while disabled. False for other controls, and once the brush has gone.
bool PropdlgControlColor(HWND control, uint32_t controlType, TCtlColor& color);
// The dialog's controls and theirs take the stock variable-width font; a static control without prefixes keeps
// its own, and its children are passed over.
void PropdlgSetChildFonts(HWND window);
// Moves the window to the middle of the screen.
void PropdlgCenterWindow(TWindow& window);
// Draws width pixels from sourceX of a bitmap whose upper half is the image and lower half its AND-mask, at (x, y):
// the mask with SRCAND, then the image with SRCPAINT. Width 0 means to the bitmap's right edge. False without a
// bitmap.
bool PropdlgDrawMaskedBitmap(TDC& dc, int x, int y, const TBitmap* bitmap, int sourceX, int width);
