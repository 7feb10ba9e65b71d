#include "platform/ui/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>

#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/win_values.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

}  // namespace

THelpWindow::THelpWindow() : TWindow(nullptr) {}

bool THelpWindow::ShowPage(const std::string& path, const TWindow* owner) {
  const QFileInfo file(ui_runtime::ToQt(path));
  if (!file.isFile()) {
    return false;
  }
  page_ = path;
  if (!IsWindow()) {
    Create();
  } else {
    Load();
  }
  // A window that is not a child of the modal box would be kept behind it and refused the input.
  QWidget* above = QApplication::activeModalWidget();
  if (above == nullptr && owner != nullptr && owner->GetWidget() != nullptr) {
    above = owner->GetWidget()->window();
  }
  QWidget* help = GetWidget();
  if (above != nullptr && above != help && above->windowHandle() != nullptr) {
    help->winId();
    help->windowHandle()->setTransientParent(above->windowHandle());
  }
  ShowWindow(SW_SHOWNORMAL);
  BringWindowToTop();
  return true;
}

std::unique_ptr<QWidget> THelpWindow::MakeWidget(QWidget*) {
  auto browser = std::make_unique<QTextBrowser>();
  browser->setOpenLinks(false);
  browser->resize(kWidth, kHeight);
  return browser;
}

void THelpWindow::SetupWindow() {
  TWindow::SetupWindow();
  auto* browser = qobject_cast<QTextBrowser*>(GetWidget());
  QObject::connect(browser, &QTextBrowser::anchorClicked, ConnectionContext(), [this, browser](const QUrl& link) {
    ui_runtime::Guarded([&] {
      const QUrl target = browser->source().resolved(link);
      if (target.isLocalFile()) {
        if (QFileInfo(target.toLocalFile()).isFile()) {
          page_ = ui_runtime::FromQt(target.toLocalFile());
          Load();
        }
      } else {
        ShellOpen(ui_runtime::FromQt(link.toString()), SW_SHOWNORMAL);
      }
    });
  });
  Load();
}

void THelpWindow::Load() {
  auto* browser = qobject_cast<QTextBrowser*>(GetWidget());
  browser->setSource(QUrl::fromLocalFile(ui_runtime::ToQt(page_)));
}
