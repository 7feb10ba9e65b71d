#include "client/shell/shell_catalog_ui.h"

#include <string>

#include "client/shell/shell_dialogs.h"
#include "engine/catalog/server_comm_interface.h"
#include "library/core/qm_exception.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/gauge.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/static_control.h"

namespace {

constexpr int32_t kServerGadget = 1818;

// The modeless two-gauge box; Cancel only marks the box cancelled, for the transfer to notice.
class TMultiMeterDialog : public TDialog, public TCatalogProgressDialog {
 public:
  TMultiMeterDialog(TWindow* parent, const char* title)
      : TDialog(parent, "MultiMeterBox"),
        text_(this, 101),
        overallText_(this, 102),
        gauge_(this, 103),
        overallGauge_(this, 104),
        cancel_(this, IDCANCEL) {
    SetCaption(title != nullptr ? title : "");
  }
  ~TMultiMeterDialog() override { Destroy(); }

  TWindow* GetWindow() override { return this; }
  void Show() override { Create(); }
  void SetText(const char* text) override { text_.SetText(text != nullptr ? text : ""); }
  void SetPercent(int32_t percent) override { gauge_.SetValue(percent); }
  void SetOverall(const char* text, int32_t percent) override {
    if (text != nullptr) {
      overallText_.SetText(text);
    }
    if (percent != 0) {
      overallGauge_.SetValue(percent);
    }
  }
  void EnableCancel(bool enable) override { cancel_.EnableWindow(enable); }
  // Lets a click on Cancel arrive, then tells whether it came.
  bool IsCancelled() {
    if (TApplication* application = TApplication::Current()) {
      application->PumpWaitingMessages();
    }
    return cancelled_;
  }

 protected:
  void CmCancel() override { cancelled_ = true; }

 private:
  TStatic text_;
  TStatic overallText_;
  TGauge gauge_;
  TGauge overallGauge_;
  TButton cancel_;
  bool cancelled_ = false;
};

// A transfer's progress in a box: the text cut to 99 characters, the gauge moved when the percentage rose by 5.
class TTransferProgress : public ServCommProgressInterface {
 public:
  explicit TTransferProgress(TMultiMeterDialog& dialog) : dialog_(dialog) {}
  explicit TTransferProgress(std::unique_ptr<TMultiMeterDialog> own) : dialog_(*own), own_(std::move(own)) {}

  const char* GetText() const override { return text_.c_str(); }
  void SetStatusText(const char* text, int32_t byteTotal) override {
    text_ = std::string(text != nullptr ? text : "").substr(0, 99);
    byteTotal_ = byteTotal;
    byteCount_ = 0;
    shown_ = 0;
    dialog_.SetText(text_.c_str());
  }
  void SetProgress(const char* text, int32_t current, int32_t overall) override {
    if (text != nullptr && *text != '\0') {
      SetStatusText(text, byteTotal_);
    }
    dialog_.SetOverall(nullptr, overall);
    Show(current);
  }
  void AddBytes(int32_t count) override {
    byteCount_ += count;
    const int16_t percent = TransferPercent(byteCount_, byteTotal_);
    if (percent - shown_ >= 5) {
      Show(percent);
    }
  }

 private:
  void Show(int32_t percent) {
    shown_ = percent;
    dialog_.SetPercent(percent);
    if (dialog_.IsCancelled()) {
      throw QmOperationCanceled("Operation Cancelled", "ServCommProgress::ShowProgress()");
    }
  }

  TMultiMeterDialog& dialog_;
  std::unique_ptr<TMultiMeterDialog> own_;
  std::string text_;
  int32_t byteTotal_ = 0;
  int64_t byteCount_ = 0;
  int32_t shown_ = 0;
};

}  // namespace

TShellCatalogUI::TShellCatalogUI() = default;
TShellCatalogUI::~TShellCatalogUI() = default;

std::unique_ptr<TCatalogProgressDialog> TShellCatalogUI::CreateMultiProgressDialog(TWindow* parent, const char* title) {
  return std::make_unique<TMultiMeterDialog>(parent, title);
}

std::unique_ptr<ServCommProgressInterface> TShellCatalogUI::CreateTransferProgress(TCatalogProgressDialog& dialog) {
  return std::make_unique<TTransferProgress>(dynamic_cast<TMultiMeterDialog&>(dialog));
}

std::unique_ptr<ServCommProgressInterface> TShellCatalogUI::CreateTransferProgress(TWindow* parent,
                                                                                   const char* caption) {
  auto dialog = std::make_unique<TMultiMeterDialog>(parent, caption);
  dialog->Show();
  return std::make_unique<TTransferProgress>(std::move(dialog));
}

void TShellCatalogUI::EnableMainWindow(bool enable) {
  TApplication* application = TApplication::Current();
  if (application != nullptr && application->GetMainWindow() != nullptr) {
    application->GetMainWindow()->EnableWindow(enable);
  }
}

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

void TShellStatusGadgets::InsertBitmapGadget(int32_t id, int32_t, int32_t, int32_t startImage) {
  gadgets_[id] = startImage;
}

void TShellStatusGadgets::SelectGadgetImage(int32_t id, int32_t image) {
  if (HasGadget(id)) {
    gadgets_[id] = image;
    Layout();
  }
}

void TShellStatusGadgets::RemoveGadget(int32_t id) {
  gadgets_.erase(id);
}

void TShellStatusGadgets::Layout() {
  const auto server = gadgets_.find(kServerGadget);
  bar_.SetText(server != gadgets_.end() && server->second == 0 ? "Logged on to the server" : "");
}
