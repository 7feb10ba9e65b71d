/*
 * Tracks the latest constructed splash window in one pointer, which its constructor sets and
 * CloseSplashWindow reads.
 */
#include "client/shell/splash_window.h"

namespace {

TOb_SplashWin* current = nullptr;

}  // namespace

TOb_SplashWin::TOb_SplashWin(const TResId& image, int width, int height, unsigned style, int timeOutMs)
    : TSplashWindow(image, width, height, style, timeOutMs) {
  current = this;
}

TOb_SplashWin::~TOb_SplashWin() {
  // An older splash must leave a newer one's pointer alone.
  if (current == this) {
    current = nullptr;
  }
}

TOb_SplashWin* TOb_SplashWin::Current() {
  return current;
}

void CloseSplashWindow() {
  if (current != nullptr && current->IsWindow() && current->CanClose()) {
    current->Destroy();
  }
}
