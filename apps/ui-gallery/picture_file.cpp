/*
 * Turns pixmaps, windows and dialogs into PNG files; the window and dialog forms first handle
 * waiting messages, when an application is running, and then go through SavePicture, which reports
 * the outcome.
 */
#include "apps/ui-gallery/picture_file.h"

#include <QDir>
#include <QWidget>

#include <cstdio>

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"

bool SavePicture(const QPixmap& picture, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(name);
  if (picture.isNull() || !picture.save(path)) {
    std::fprintf(stderr, "ui-gallery: could not write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return true;
}

bool SaveWindow(TWindow& window, const QString& folder, const char* name) {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
  return SavePicture(window.GetWidget()->grab(), folder, name);
}

bool SaveBox(TDialog& box, const QString& folder, const char* name) {
  box.Create();
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
  // The pixmap holds its own copy of the pixels, so the box can be destroyed before the file is
  // written.
  const QPixmap picture = box.GetWidget()->grab();
  box.Destroy();
  return SavePicture(picture, folder, name);
}
