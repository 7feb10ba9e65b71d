// QmPolymorph: a value that owns one polymorphic object, copied by the object's virtual Clone.
#pragma once

#include <memory>
#include <utility>

#include "library/core/qm_vector.h"

template <class T>
class QmPolymorph {
 public:
  QmPolymorph() = default;
  explicit QmPolymorph(const T& object) : held_(qm_detail::Duplicate(object)) {}
  QmPolymorph(const QmPolymorph& other) : held_(other.held_ ? qm_detail::Duplicate(*other.held_) : nullptr) {}
  QmPolymorph(QmPolymorph&&) noexcept = default;
  QmPolymorph& operator=(const QmPolymorph& other) {
    if (&other != this) {
      QmPolymorph copy(other);
      std::swap(held_, copy.held_);
    }
    return *this;
  }
  QmPolymorph& operator=(QmPolymorph&&) noexcept = default;
  virtual ~QmPolymorph() = default;

  // The held object, or null when there is none.
  T* Get() const noexcept { return held_.get(); }
  T* operator->() const noexcept { return held_.get(); }

 private:
  std::unique_ptr<T> held_;
};
