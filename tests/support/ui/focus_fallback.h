// TFocusFallback: what a window manager does when the active window goes away, for platforms without one (the
// offscreen platform): the activation falls back to the window it was transient for (the owner of a box, a dialog or
// a progress window), when that is still shown. While the object lives it watches every top-level window.
#pragma once

#include <QObject>

class TFocusFallback : public QObject {
 public:
  TFocusFallback();
  ~TFocusFallback() override;
  TFocusFallback(const TFocusFallback&) = delete;
  TFocusFallback& operator=(const TFocusFallback&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
