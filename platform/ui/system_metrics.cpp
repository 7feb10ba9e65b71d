#include "platform/ui/system_metrics.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>

#include <cmath>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/gdi_qt.h"

TColor GetSysColor(int index) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW:
      return FromQColor(palette.color(QPalette::Base));
    case COLOR_WINDOWFRAME:
      return FromQColor(palette.color(QPalette::Shadow));
    case COLOR_WINDOWTEXT:
      return FromQColor(palette.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT:
      return FromQColor(palette.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
      return FromQColor(palette.color(QPalette::HighlightedText));
    case COLOR_BTNFACE:
      return FromQColor(palette.color(QPalette::Button));
    case COLOR_BTNSHADOW:
      return FromQColor(palette.color(QPalette::Dark));
    case COLOR_GRAYTEXT:
      return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT:
      return FromQColor(palette.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
      return FromQColor(palette.color(QPalette::Light));
    default:
      QmException::ThrowFormatted("There is no system colour %d.", "GetSysColor", index);
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize size = screen != nullptr ? screen->size() : QSize(0, 0);
      return index == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXEDGE:
    case SM_CYEDGE:
      return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    default:
      QmException::ThrowFormatted("There is no system metric %d.", "GetSystemMetrics", index);
  }
}

int ScreenLogicalDpi(bool vertical) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return 96;
  }
  return static_cast<int>(std::lround(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()));
}
