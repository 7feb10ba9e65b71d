// What the catalogue of data locations shows to the user, in the program's windows: the two-gauge progress dialog
// (TMultiProgressDialog) with the server conversation's progress adapter on it, whose Cancel stops a transfer,
// message boxes, the wait cursor, the main window's enabling, the server login dialog (TShellDialogs), and the
// server gadget of the status bar, shown as the bar's text.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/catalog/catalog_ui.h"
#include "platform/ui/cursor.h"

class TStatusBar;

class TShellCatalogUI : public TCatalogUI {
 public:
  TShellCatalogUI();
  ~TShellCatalogUI() override;

  std::unique_ptr<TCatalogProgressDialog> CreateMultiProgressDialog(TWindow* parent, const char* title) override;
  std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TCatalogProgressDialog& dialog) override;
  std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TWindow* parent, const char* caption) override;
  void EnableMainWindow(bool enable) override;
  void ShowWaitCursor(bool wait) override;
  void ShowMessage(TWindow* owner, const char* text, const char* caption, TMessageIcon icon) override;
  bool RunLoginDialog(TWindow* parent, TObDataLocation& location) override;

 private:
  std::vector<std::unique_ptr<TWaitCursor>> waitCursors_;
};

// The gadgets the catalogue puts into the status bar. The bar shows text only, so the server gadget (1818) shows
// as "Logged on to the server" while its first image is selected.
class TShellStatusGadgets : public TStatusBarGadgets {
 public:
  explicit TShellStatusGadgets(TStatusBar& bar) : bar_(bar) {}

  bool HasGadget(int32_t id) override;
  void InsertBitmapGadget(int32_t id, int32_t bitmap, int32_t imageCount, int32_t startImage) override;
  void SelectGadgetImage(int32_t id, int32_t image) override;
  void RemoveGadget(int32_t id) override;
  void Layout() override;

 private:
  TStatusBar& bar_;
  // The image each gadget shows.
  std::map<int32_t, int32_t> gadgets_;
};
