// TOrbaluxMDIFrame: the program's one top-level window, of the window class "Orbalux". It takes dropped files, and
// when it goes a second start of the program no longer finds it listening.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"

class TOrbaluxMDIFrame : public TDecoratedMDIFrame {
 public:
  TOrbaluxMDIFrame(const std::string& caption, std::unique_ptr<TMDIClient> client);

  const char* GetClassName() const override { return "Orbalux"; }

 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
};
