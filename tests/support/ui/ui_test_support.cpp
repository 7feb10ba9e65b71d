#include "tests/support/ui/ui_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>

#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"

namespace ui_test {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) {
    ui_runtime::PumpWaitingMessages();
    QThread::msleep(1);
  }
  return done();
}

bool ActivateWindow(const TWindow& window) {
  QWidget* top = window.GetWidget()->window();
  top->activateWindow();
  return PumpUntil([top] { return QApplication::activeWindow() == top; });
}

TBitmap RenderWindow(const TWindow& window) {
  QWidget* widget = window.GetWidget();
  QImage image(widget->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget->render(&image);
  return TGdiQt::MakeBitmap(image);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    return false;
  }
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace ui_test
