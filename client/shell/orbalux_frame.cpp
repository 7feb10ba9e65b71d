#include "client/shell/orbalux_frame.h"

#include "client/shell/zibb_app.h"

TOrbaluxMDIFrame::TOrbaluxMDIFrame(const std::string& caption, std::unique_ptr<TMDIClient> client)
    : TDecoratedMDIFrame(caption, 100, std::move(client)) {}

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
