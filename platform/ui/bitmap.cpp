#include "platform/ui/bitmap.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <algorithm>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/system_metrics.h"

namespace {

constexpr QImage::Format kFormat = QImage::Format_RGB32;

// A scroll button: raised on the button face, an arrow pointing left or right, greyed when inactive.
QImage ScrollArrow(bool left, bool active) {
  const int width = GetSystemMetrics(SM_CXHSCROLL);
  const int height = GetSystemMetrics(SM_CYHSCROLL);
  QImage image(width, height, kFormat);
  image.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
  QPainter painter(&image);
  painter.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
  painter.drawLine(0, 0, width - 2, 0);
  painter.drawLine(0, 0, 0, height - 2);
  painter.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
  painter.drawLine(1, height - 2, width - 2, height - 2);
  painter.drawLine(width - 2, 1, width - 2, height - 2);
  painter.setPen(ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
  painter.drawLine(0, height - 1, width - 1, height - 1);
  painter.drawLine(width - 1, 0, width - 1, height - 1);

  const int half = std::max(2, height / 4);
  const int tipX = left ? width / 2 - half / 2 - 1 : width / 2 + half / 2;
  const int baseX = left ? tipX + half : tipX - half;
  const int midY = height / 2;
  const QPolygon arrow({QPoint(tipX, midY), QPoint(baseX, midY - half), QPoint(baseX, midY + half)});
  painter.setPen(Qt::NoPen);
  if (!active) {
    painter.setBrush(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
    painter.drawPolygon(arrow.translated(1, 1));
  }
  painter.setBrush(ToQColor(GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
  painter.drawPolygon(arrow);
  return image;
}

}  // namespace

struct TBitmap::Impl {
  QImage image;
};

TBitmap::TBitmap() : impl_(std::make_shared<Impl>()) {}

TBitmap::TBitmap(int width, int height) : TBitmap() {
  impl_->image = QImage(std::max(width, 1), std::max(height, 1), kFormat);
  impl_->image.fill(Qt::black);
}

TBitmap::TBitmap(const TResId& resource) : TBitmap() {
  const QPixmap picture = LoadImageResource(resource);
  impl_->image = QImage(picture.size(), kFormat);
  impl_->image.fill(Qt::white);
  QPainter painter(&impl_->image);
  painter.drawPixmap(0, 0, picture);
}

TBitmap TBitmap::FromSystem(int id) {
  switch (id) {
    case OBM_LFARROW:
    case OBM_LFARROWI:
    case OBM_RGARROW:
    case OBM_RGARROWI:
      return TGdiQt::MakeBitmap(
          ScrollArrow(id == OBM_LFARROW || id == OBM_LFARROWI, id == OBM_LFARROW || id == OBM_RGARROW));
    default:
      QmException::ThrowFormatted("There is no system bitmap %d.", "TBitmap", id);
  }
}

TBitmap::TBitmap(const TBitmap& other) : impl_(std::make_shared<Impl>(Impl{other.impl_->image.copy()})) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    impl_->image = other.impl_->image.copy();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const {
  return impl_->image.width();
}

int TBitmap::Height() const {
  return impl_->image.height();
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (!impl_->image.rect().contains(x, y)) {
    QmException::ThrowFormatted("The point (%d, %d) lies outside the bitmap.", "TBitmap", x, y);
  }
  return FromQColor(QColor(impl_->image.pixel(x, y)));
}

const QImage& TGdiQt::Image(const TBitmap& bitmap) {
  return bitmap.impl_->image;
}

QImage& TGdiQt::Image(TBitmap& bitmap) {
  return bitmap.impl_->image;
}

std::shared_ptr<QImage> TGdiQt::SharedImage(TBitmap& bitmap) {
  return std::shared_ptr<QImage>(bitmap.impl_, &bitmap.impl_->image);
}

TBitmap TGdiQt::MakeBitmap(const QImage& image) {
  TBitmap bitmap;
  bitmap.impl_->image = image.convertToFormat(kFormat);
  return bitmap;
}

TCelArray::TCelArray(const TBitmap& bitmap, int numCels, TSize celSize, std::optional<TColor> transparent)
    : bitmap_(bitmap), numCels_(numCels), celSize_(celSize), transparent_(transparent) {
  if (celSize_.cy <= 0) {
    celSize_.cy = bitmap_.Height();
  }
  if (numCels_ > 0) {
    celSize_.cx = bitmap_.Width() / numCels_;
  } else if (celSize_.cx > 0) {
    numCels_ = bitmap_.Width() / celSize_.cx;
  }
  if (numCels_ <= 0 || celSize_.cx <= 0) {
    QmException::ThrowFormatted("A %d-pixel-wide bitmap holds no cell of that size.", "TCelArray", bitmap_.Width());
  }
}

TRect TCelArray::CelRect(int index) const {
  return {index * celSize_.cx, 0, (index + 1) * celSize_.cx, celSize_.cy};
}

void TCelArray::BitBlt(int index, TDC& dc, int x, int y, uint32_t rop) const {
  if (index < 0 || index >= numCels_) {
    QmException::ThrowFormatted("There is no cell %d.", "TCelArray", index);
  }
  TGdiQt::Blit(dc, x, y, TGdiQt::Image(bitmap_), ToQRect(CelRect(index)), rop);
}
