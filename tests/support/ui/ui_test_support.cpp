#include "tests/support/ui/ui_test_support.h"

#include <QColor>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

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

QImage RenderWindow(const TWindow& window) {
  QWidget* widget = window.GetWidget();
  QImage image(widget->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget->render(&image);
  return image;
}

TColor PixelAt(const QImage& image, int x, int y) {
  const QColor color = image.pixelColor(x, y);
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()), static_cast<uint8_t>(color.blue())};
}

}  // namespace ui_test
