// TOrbaluxMDIFrame: the program's one top-level window, of the window class "Orbalux". It takes dropped files, and
// when it goes a second start of the program no longer finds it listening. While a progress dialog runs, the frame
// gives it the focus after each system command, lets it disable the frame again once the frame is restored, and
// refuses to close while the dialog has minimized the program.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"

class TOrbaluxMDIFrame : public TDecoratedMDIFrame {
 public:
  TOrbaluxMDIFrame(const std::string& caption, std::unique_ptr<TMDIClient> client);

  const char* GetClassName() const override { return "Orbalux"; }
  bool CanClose() override;

 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
};
