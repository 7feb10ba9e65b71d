// TFocusFallback: what a window manager does when the active window goes away, for platforms without one (the
// offscreen platform): the activation falls back to the window the one that went was transient for (the owner of
// a box, a dialog or a progress window), when that is still shown; a pop-up menu, which the offscreen platform
// activates when it shows, gives the activation back to the window that had it before. While the object lives it
// watches every top-level window, and the activation: when no shown window has it, the fallback of the window that
// went last gets it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

class TFocusFallback : public QObject {
 public:
  TFocusFallback();
  ~TFocusFallback() override;
  TFocusFallback(const TFocusFallback&) = delete;
  TFocusFallback& operator=(const TFocusFallback&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The fallback is activated unless a shown window is active.
  void Activate();

  // The window active before each pop-up showed.
  std::map<const QObject*, QPointer<QWidget>> beforePopup_;
  // Where the activation of the window that went last falls back to.
  QPointer<QWindow> fallback_;
};
