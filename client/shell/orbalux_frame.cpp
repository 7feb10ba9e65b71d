#include "client/shell/orbalux_frame.h"

#include "client/jobs/progress_dialog.h"
#include "client/shell/zibb_app.h"

TOrbaluxMDIFrame::TOrbaluxMDIFrame(const std::string& caption, std::unique_ptr<TMDIClient> client)
    : TDecoratedMDIFrame(caption, 100, std::move(client)) {}

bool TOrbaluxMDIFrame::CanClose() {
  return !TProgressDialog::IsFrameCloseDisabled() && TDecoratedMDIFrame::CanClose();
}

void TOrbaluxMDIFrame::SetupWindow() {
  TDecoratedMDIFrame::SetupWindow();
  DragAcceptFiles((Attr.ExStyle & WS_EX_ACCEPTFILES) != 0);
}

void TOrbaluxMDIFrame::CleanupWindow() {
  if (TZibbApp* application = GetZibbApp()) {
    application->StopForwarding();
  }
  TDecoratedMDIFrame::CleanupWindow();
}

void TOrbaluxMDIFrame::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  TDecoratedMDIFrame::EvSysCommand(cmdType, point);
  TProgressDialog* dialog = TProgressDialog::GetCurrent();
  if (dialog == nullptr || !dialog->IsWindow()) {
    return;
  }
  if ((cmdType & 0xFFF0) == SC_RESTORE) {
    dialog->FrameRestored();
  }
  dialog->SetFocus();
}
