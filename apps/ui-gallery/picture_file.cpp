#include "apps/ui-gallery/picture_file.h"

#include <QDir>

#include <cstdio>

bool SavePicture(const QPixmap& picture, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(name);
  if (picture.isNull() || !picture.save(path)) {
    std::fprintf(stderr, "ui-gallery: could not write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return true;
}
