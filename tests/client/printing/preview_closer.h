// What the tests of the installed printouts share: closing the print preview, once it runs modally and its first
// page has laid the printout out, noting what it showed.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <string>

#include "client/printing/print_preview_win.h"
#include "client/shell/qel_app.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/ui_runtime.h"

namespace printing_test {

// What the preview showed when it ran.
struct TShownPreview {
  std::string caption;
  int maxPage = 0;
  int pageFlags = 0;
};

// Closes the preview when it is shown with more than one page, which ends its modal loop; gives up after 5 s.
inline void CloseThePreviewWhenShown(TShownPreview& shown, int tries = 250) {
  QTimer::singleShot(20, [&shown, tries] {
    TPrintPreviewWin* preview = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<TPrintPreviewWin*>(ui_runtime::WindowFromHandle(ui_runtime::HandleOfWidget(widget)));
      if (window != nullptr && window->IsWindow())
        preview = window;
    }
    const TPrintDialog::TData& setup = GetQelApp()->GetPrinter().GetSetup();
    if (preview == nullptr || setup.MaxPage <= 1) {
      if (tries > 0)
        CloseThePreviewWhenShown(shown, tries - 1);
      if (preview == nullptr || tries > 0)
        return;
    }
    shown.caption = preview->GetCaption();
    shown.maxPage = setup.MaxPage;
    shown.pageFlags = static_cast<int>(setup.Flags);
    preview->PostMessage(WM_COMMAND, CM_PREVDONE);
  });
}

}  // namespace printing_test
