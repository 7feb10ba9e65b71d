// QmBlobFieldMap: which fields of a record are blob fields and which blob IDs the record holds in them, so that a
// whole record's references can be counted up or down at once by the blob file.
#pragma once

#include <cstdint>

#include "library/core/qm_vector.h"

class QmField;
class QmFileRecord;

class QmBlobFieldMap {
 public:
  // Empties the map, then appends, in order, the position of every field of type B with the ID 0.
  void RebindMap(const QmPointerVector<QmField>& fields);
  // Every entry's ID becomes the record's blob index of that field.
  void SetBlobIDs(const QmFileRecord& record);

  const QmVector<uint16_t>& GetFieldNumbers() const noexcept { return fieldNumbers_; }
  const QmVector<int32_t>& GetBlobIDs() const noexcept { return blobIds_; }

 private:
  QmVector<uint16_t> fieldNumbers_;
  QmVector<int32_t> blobIds_;
};
