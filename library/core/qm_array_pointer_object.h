// The common base of objects kept in the library's pointer containers: a container deletes its elements
// through a pointer to this base.
#pragma once

class QmArrayPointerObject {
 public:
  QmArrayPointerObject() = default;
  QmArrayPointerObject(const QmArrayPointerObject&) = default;
  QmArrayPointerObject& operator=(const QmArrayPointerObject&) = default;
  virtual ~QmArrayPointerObject() = default;
};
