#include "library/files/qm_field_value.h"

#include "library/files/qm_field.h"

const char* QmFieldValue::GetTypeName() const {
  return QmField::GetTypeCString(type_);
}
