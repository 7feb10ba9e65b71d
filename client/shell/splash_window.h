// TOb_SplashWin: the program's start-up picture. The one that exists is known program-wide, so that whatever opens a
// dialog or a session window first can close it.
#pragma once

#include "platform/ui/splash_window.h"

class TOb_SplashWin : public TSplashWindow {
 public:
  TOb_SplashWin(const TResId& image, int width, int height, unsigned style, int timeOutMs);
  ~TOb_SplashWin() override;

  // The splash that exists, or null.
  static TOb_SplashWin* Current();
};

// Closes the splash window when it is open and agrees to close.
void CloseSplashWindow();
