#include "platform/ui/gdi_objects.h"

#include <QPolygon>
#include <QRegion>

#include "platform/ui/qt/gdi_qt.h"

struct TRegion::Impl {
  QRegion region;
};

TRegion::TRegion() : impl_(std::make_unique<Impl>()) {}

TRegion::TRegion(const TRect& rect) : impl_(std::make_unique<Impl>(Impl{QRegion(ToQRect(rect))})) {}

TRegion::TRegion(const std::vector<TPoint>& points, int fillMode) : impl_(std::make_unique<Impl>()) {
  QPolygon polygon;
  for (const TPoint& p : points) {
    polygon << QPoint(p.x, p.y);
  }
  impl_->region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

TRegion::TRegion(const TRegion& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

TRegion& TRegion::operator=(const TRegion& other) {
  *impl_ = *other.impl_;
  return *this;
}

TRegion::~TRegion() = default;

bool TRegion::IsEmpty() const {
  return impl_->region.isEmpty();
}

bool TRegion::Contains(const TPoint& point) const {
  return impl_->region.contains(QPoint(point.x, point.y));
}

bool TRegion::Touches(const TRect& rect) const {
  return impl_->region.intersects(ToQRect(rect));
}

TRect TRegion::GetRgnBox() const {
  return impl_->region.isEmpty() ? TRect{} : FromQRect(impl_->region.boundingRect());
}

TRegion& TRegion::Offset(int dx, int dy) {
  impl_->region.translate(dx, dy);
  return *this;
}

TRegion& TRegion::operator|=(const TRegion& other) {
  impl_->region |= other.impl_->region;
  return *this;
}

TRegion& TRegion::operator&=(const TRegion& other) {
  impl_->region &= other.impl_->region;
  return *this;
}

TRegion& TRegion::operator-=(const TRegion& other) {
  impl_->region -= other.impl_->region;
  return *this;
}

bool TRegion::operator==(const TRegion& other) const {
  return impl_->region == other.impl_->region;
}

const QRegion& TGdiQt::Region(const TRegion& region) {
  return region.impl_->region;
}

TRegion TGdiQt::MakeRegion(const QRegion& qregion) {
  TRegion region;
  region.impl_->region = qregion;
  return region;
}
