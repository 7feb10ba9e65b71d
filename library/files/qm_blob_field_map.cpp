#include "library/files/qm_blob_field_map.h"

#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClass = "QmBlobFieldMap";

}  // namespace

void QmBlobFieldMap::RebindMap(const QmPointerVector<QmField>& fields) try {
  fieldNumbers_.clear();
  blobIds_.clear();
  for (size_t position = 0; position < fields.size(); ++position) {
    const QmField* field = *(fields.cbegin() + static_cast<std::ptrdiff_t>(position));
    if (field != nullptr && field->GetType() == 'B') {
      fieldNumbers_.push_back(static_cast<uint16_t>(position));
      blobIds_.push_back(0);
    }
  }
}
QM_TRAIL("RebindMap()", kClass)

void QmBlobFieldMap::SetBlobIDs(const QmFileRecord& record) try {
  for (size_t entry = 0; entry < fieldNumbers_.size(); ++entry) {
    blobIds_[static_cast<int32_t>(entry)] = record.GetBLOBIndex(fieldNumbers_[static_cast<int32_t>(entry)]);
  }
}
QM_TRAIL("SetBlobIDs()", kClass)
