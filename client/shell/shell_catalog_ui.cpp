/*
 * Carries the catalogue's requests for progress, messages, cursors and login to the program's
 * windows and dialogs. A progress dialog made here comes back later to be given its transfer
 * adapter, so both calls must go to this implementation. The status gadgets keep a map from gadget
 * id to image, and Layout turns that map into the bar's text.
 */
#include "client/shell/shell_catalog_ui.h"

#include "client/jobs/progress_dialog.h"
#include "client/jobs/transfer_progress.h"
#include "client/shell/shell_dialogs.h"
#include "engine/catalog/server_comm_interface.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr int32_t kServerGadget = 1818;

// The catalogue's two-gauge dialog: a TMultiProgressDialog, started without disabling the frame (the catalogue
// disables the main window itself).
class TCatalogProgress : public TCatalogProgressDialog {
 public:
  TCatalogProgress(TWindow* parent, const char* title) : dialog_(parent) {
    dialog_.SetCaption(title != nullptr ? title : "");
  }

  TMultiProgressDialog& Dialog() { return dialog_; }
  TWindow* GetWindow() override { return &dialog_; }
  void Show() override { dialog_.Start(false); }
  void SetText(const char* text) override { dialog_.SetText(text); }
  void SetPercent(int32_t percent) override { dialog_.SetPercent(percent); }
  void SetOverall(const char* text, int32_t percent) override { dialog_.SetOverall(text, percent); }
  void EnableCancel(bool enable) override {
    // A dialog without a Cancel child is left as it is.
    if (TWindow* cancel = dialog_.ChildWithId(IDCANCEL)) {
      cancel->EnableWindow(enable);
    }
  }

 private:
  TMultiProgressDialog dialog_;
};

}  // namespace

TShellCatalogUI::TShellCatalogUI() = default;
TShellCatalogUI::~TShellCatalogUI() = default;

std::unique_ptr<TCatalogProgressDialog> TShellCatalogUI::CreateMultiProgressDialog(TWindow* parent, const char* title) {
  return std::make_unique<TCatalogProgress>(parent, title);
}

// The reference cast throws std::bad_cast for a dialog that CreateMultiProgressDialog did not
// make. The leading :: picks the free function, which the members of the same name would otherwise
// hide.
std::unique_ptr<ServCommProgressInterface> TShellCatalogUI::CreateTransferProgress(TCatalogProgressDialog& dialog) {
  return ::CreateTransferProgress(dynamic_cast<TCatalogProgress&>(dialog).Dialog());
}

std::unique_ptr<ServCommProgressInterface> TShellCatalogUI::CreateTransferProgress(TWindow* parent,
                                                                                   const char* caption) {
  return ::CreateTransferProgress(parent, caption);
}

void TShellCatalogUI::EnableMainWindow(bool enable) {
  TApplication* application = TApplication::Current();
  if (application != nullptr && application->GetMainWindow() != nullptr) {
    application->GetMainWindow()->EnableWindow(enable);
  }
}

// Waits nest: each true adds a TWaitCursor and each false drops the newest, so after true, true,
// false one is left. A false too many does nothing.
void TShellCatalogUI::ShowWaitCursor(bool wait) {
  if (wait) {
    waitCursors_.push_back(std::make_unique<TWaitCursor>());
  } else if (!waitCursors_.empty()) {
    waitCursors_.pop_back();
  }
}

void TShellCatalogUI::ShowMessage(TWindow* owner, const char* text, const char* caption, TMessageIcon icon) {
  MessageBox(owner, text, caption, (icon == TMessageIcon::kStop ? MB_ICONSTOP : MB_ICONEXCLAMATION) | MB_OK);
}

bool TShellCatalogUI::RunLoginDialog(TWindow* parent, TObDataLocation& location) {
  return GetShellDialogs().RunSessionLogin(parent, &location);
}

bool TShellStatusGadgets::HasGadget(int32_t id) {
  return gadgets_.count(id) != 0;
}

// Keeps just the first image, as the bar shows no pictures; the text changes at the next Layout.
void TShellStatusGadgets::InsertBitmapGadget(int32_t id, int32_t, int32_t, int32_t startImage) {
  gadgets_[id] = startImage;
}

// An unknown id is ignored; without the test, operator[] would create the gadget.
void TShellStatusGadgets::SelectGadgetImage(int32_t id, int32_t image) {
  if (HasGadget(id)) {
    gadgets_[id] = image;
    Layout();
  }
}

void TShellStatusGadgets::RemoveGadget(int32_t id) {
  gadgets_.erase(id);
}

// Gadget 1818 with image 0 gives the logged-on text; image 1, or no such gadget, clears the bar.
void TShellStatusGadgets::Layout() {
  const auto server = gadgets_.find(kServerGadget);
  bar_.SetText(server != gadgets_.end() && server->second == 0 ? "Logged on to the server" : "");
}
