// The program's frame for the benchmarks of its windows: an MDI frame with a menu and a tool bar, in which a window
// shows its gadgets as it does in the program.
#pragma once

#include <memory>

#include "client/shell/qel_app.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_values.h"

namespace bench_frame {

class TBenchApp : public TQelApp {
 public:
  TBenchApp() : TQelApp("Orbalux", "Software\\Qel, Inc.\\Orbalux Bench", 4) {}
  void InitMainWindow() override {
    RegisterMenuTemplate({"BenchMenu", {{"&File", 0, {{"E&xit", CM_EXIT}}}}});
    auto frame = std::make_unique<TDecoratedMDIFrame>("Orbalux", "BenchMenu", std::make_unique<TMDIClient>());
    auto& bar = frame->Adopt(std::make_unique<TDockableControlBar>(frame.get()));
    bar.Insert(std::make_unique<TButtonGadget>(2100, 2103, TButtonGadget::Command, true));
    frame->Insert(bar, TDecoratedFrame::Top);
    ToolBar = &bar;
    SetMainWindow(std::move(frame));
  }
};

}  // namespace bench_frame
