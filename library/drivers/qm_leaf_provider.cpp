/*
 * Reads and writes the part of an index header that identifies the leaf provider. Read compares
 * the stored name and version with what the derived class reports before ReadDerived sees a byte,
 * and Store puts the same fields down in the same order, so a change to one side needs the same
 * change to the other.
 */
#include "library/drivers/qm_leaf_provider.h"

#include <cstring>
#include <string>

#include "library/core/qm_exception.h"
#include "library/drivers/qm_page_bytes.h"

namespace {

constexpr const char* kClassName = "QmLeafProvider";

}  // namespace

void QmLeafProvider::Read(const char* bytes, uint32_t size) try {
  const std::string name(bytes, strnlen(bytes, size));
  // The length test also refuses a name without a NUL, because strnlen then returns size. A
  // five-letter name needs at least 5 + 1 + 4 = 10 bytes.
  if (name != GetName() || name.size() + 1 + sizeof(int32_t) > size) {
    QmException::ThrowFormatted("Header is for a \"%s\" leaf provider, but we are loading a \"%s\" leaf provider",
                                kClassName, name.c_str(), GetName());
  }
  const uint32_t used = static_cast<uint32_t>(name.size() + 1);
  const int32_t version = QmGetPageWord<int32_t>(bytes + used);
  if (version > GetVersion()) {
    QmException::ThrowFormatted(
        "Header is for a version %d \"%s\" leaf provider, but we need a version %d \"%s\" leaf provider", kClassName,
        version, GetName(), GetVersion(), GetName());
  }
  ReadDerived(version, bytes + used + sizeof(int32_t), size - used - static_cast<uint32_t>(sizeof(int32_t)));
}
QM_TRAIL("Read()", kClassName)

void QmLeafProvider::Store(char* bytes, uint32_t size) try {
  const uint32_t used = static_cast<uint32_t>(std::strlen(GetName()) + 1);
  if (used + sizeof(int32_t) > size) {
    QmException::Throw("The index header has no room for the leaf provider's part", kClassName);
  }
  std::memcpy(bytes, GetName(), used);
  QmPutPageWord(bytes + used, GetVersion());
  StoreDerived(bytes + used + sizeof(int32_t), size - used - static_cast<uint32_t>(sizeof(int32_t)));
}
QM_TRAIL("Store()", kClassName)
