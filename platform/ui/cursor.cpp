#include "platform/ui/cursor.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

QString CursorPath(const TResId& id) {
  return QStringLiteral(":/cursors/%1.png").arg(ui_runtime::ToQt(id.ToString()));
}

// A cursor image's hot spot, from its "HotSpot" text ("x,y"); the top left corner when it has none.
QPoint HotSpot(const QImage& image) {
  const QStringList parts = image.text(QStringLiteral("HotSpot")).split(QLatin1Char(','));
  return parts.size() == 2 ? QPoint(parts[0].toInt(), parts[1].toInt()) : QPoint(0, 0);
}

}  // namespace

bool HasCursorResource(const TResId& id) {
  return QFile::exists(CursorPath(id));
}

TCursor TCursor::FromResource(const TResId& id) {
  if (!HasCursorResource(id) && id.IsNumber()) {
    QmException::ThrowFormatted("Cursor resource %d was not found.", "TCursor", id.GetNumber());
  }
  if (!HasCursorResource(id)) {
    QmException::ThrowFormatted("Cursor resource \"%s\" was not found.", "TCursor", id.GetName().c_str());
  }
  return TCursor(TShape::kResource, id);
}

std::string TCursor::GetName() const {
  switch (shape_) {
    case TShape::kWait:
      return "wait";
    case TShape::kHand:
      return "hand";
    case TShape::kResource:
      return resource_.ToString();
    case TShape::kArrow:
      break;
  }
  return "arrow";
}

QPixmap LoadImageResource(const TResId& id) {
  QPixmap image(QStringLiteral(":/images/%1.png").arg(ui_runtime::ToQt(id.ToString())));
  if (image.isNull()) {
    QmException::ThrowFormatted("Image resource \"%s\" was not found.", "TResources", id.ToString().c_str());
  }
  return image;
}

QPixmap LoadIconResource(const TResId& id) {
  QPixmap icon(QStringLiteral(":/icons/%1.png").arg(ui_runtime::ToQt(id.ToString())));
  return icon.isNull() ? LoadImageResource(id) : icon;
}

QCursor ToQCursor(const TCursor& cursor) {
  switch (cursor.GetShape()) {
    case TCursor::TShape::kWait:
      return QCursor(Qt::WaitCursor);
    case TCursor::TShape::kHand:
      return QCursor(Qt::PointingHandCursor);
    case TCursor::TShape::kResource: {
      const QImage image(CursorPath(cursor.GetResource()));
      const QPoint hotSpot = HotSpot(image);
      return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
    }
    case TCursor::TShape::kArrow:
      break;
  }
  return QCursor(Qt::ArrowCursor);
}

TWaitCursor::TWaitCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor() {
  QGuiApplication::restoreOverrideCursor();
}
