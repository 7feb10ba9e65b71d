/*
 * Presents a progress dialog as the progress interface of a server transfer. Calls pass from the
 * interface to a ServCommProgress, then through a QmSaveProgress to the dialog; the two factories
 * differ in who owns that dialog.
 */
#include "client/jobs/transfer_progress.h"

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/server/serv_comm_progress.h"

namespace {

// The unique_ptr holds the dialog from the start, so an exception from SetCaption or Start still
// destroys it. A null caption becomes an empty one.
std::unique_ptr<TProgressDialog> StartedDialog(TWindow* parent, const char* caption) {
  auto dialog = std::make_unique<TProgressDialog>(parent);
  dialog->SetCaption(caption != nullptr ? caption : "");
  dialog->Start(true);
  return dialog;
}

// The adapter on a dialog, which it owns in the form with a dialog of its own. Members go in reverse order, the
// dialog last.
class TDialogTransferProgress : public ServCommProgressInterface {
 public:
  explicit TDialogTransferProgress(TProgressDialog& dialog) : adapter_(dialog), progress_(adapter_) {}
  // own_ is declared first and so is filled before adapter_ dereferences it; the parameter own is
  // already empty by then.
  explicit TDialogTransferProgress(std::unique_ptr<TProgressDialog> own)
      : own_(std::move(own)), adapter_(*own_), progress_(adapter_) {}

  const char* GetText() const override { return progress_.GetText(); }
  void SetStatusText(const char* text, int32_t byteTotal) override { progress_.SetStatusText(text, byteTotal); }
  void SetProgress(const char* text, int32_t current, int32_t overall) override {
    progress_.SetProgress(text, current, overall);
  }
  void AddBytes(int32_t count) override { progress_.AddBytes(count); }

 private:
  // Null when the dialog belongs to the caller.
  std::unique_ptr<TProgressDialog> own_;
  QmSaveProgress adapter_;
  ServCommProgress progress_;
};

}  // namespace

std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TProgressDialog& dialog) {
  return std::make_unique<TDialogTransferProgress>(dialog);
}

std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TWindow* parent, const char* caption) {
  return std::make_unique<TDialogTransferProgress>(StartedDialog(parent, caption));
}
