// TPropertyPageImp: the base of every page of a tabbed property dialog, a child dialog made from its template. The
// tab strip becomes its parent and calls the hooks below as the user changes pages and presses OK; the page's own
// OK and Cancel buttons act as the dialog's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/gdi_objects.h"

class TPropertyDialog;
class TPropertyTab;

class TPropertyPageImp : public TDialog {
 public:
  explicit TPropertyPageImp(const std::string& templateName);

  // -1 selects the page's own tab.
  virtual bool SelectPage(int index = -1);
  virtual bool Next();
  virtual bool Previous();

  // The hooks the strip calls, with their defaults.
  virtual void Activated() {}
  virtual void TabRightClick(uint32_t, const TPoint&) {}
  virtual bool CanDeactivate() { return true; }
  virtual void DeactivateRefused() {}
  virtual bool CanOk() { return true; }
  // Selects the page's own tab when it is not the current one.
  virtual void ShowInvalid();
  // The controls keep their own data, so there is nothing to transfer: true.
  virtual bool Apply() { return true; }

  // An Alt mnemonic: a tab caption first, then the controls of other (of the page itself when null).
  bool ProcessMnemonic(TWindow* other);
  // A message box owned by the page's property dialog.
  int MessageBox(const std::string& text, const std::string& caption, uint32_t type = MB_OK);
  bool PreProcessMsg(MSG& msg) override;

  // The owning dialog and the page's place among the strip's entries, set when the page is added.
  TPropertyDialog* Dialog = nullptr;
  int32_t Index = 0;
  // The page's own background; none unless a page sets one.
  std::optional<TBrush> Brush;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;

 private:
  // The strip that is the page's parent; null before the strip adopted the page.
  TPropertyTab* Strip() const;
  void CmToDialog(uint32_t id);
};
