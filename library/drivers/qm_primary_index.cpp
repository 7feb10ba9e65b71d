/*
 * Checks and writes the common front of a primary index's header page and hands the bytes after it
 * to the derived class. ReadHeader tests signature, type name and version in that order, so
 * ReadDerivedHeader runs only on a page that passed them all. StoreHeader lays out the same
 * fields, and the two must change together.
 */
#include "library/drivers/qm_primary_index.h"

#include <cstring>
#include <string>

#include "library/core/qm_exception.h"
#include "library/drivers/qm_page_bytes.h"

namespace {

constexpr const char* kClassName = "QmPrimaryIndex";
constexpr char kSignature[] = {'T', 'o', 'l', 'v', 'a', 'r', 'i', 'c'};
constexpr uint32_t kNameOffset = sizeof kSignature;

}  // namespace

void QmPrimaryIndex::ReadHeader(const char* page, uint32_t size) try {
  // The size test comes first so that memcmp stays inside a page shorter than the signature.
  if (size < kNameOffset || std::memcmp(page, kSignature, sizeof kSignature) != 0) {
    QmException::Throw("Header not found; this is not a primary index", kClassName);
  }
  const std::string name(page + kNameOffset, strnlen(page + kNameOffset, size - kNameOffset));
  const uint32_t versionOffset = kNameOffset + static_cast<uint32_t>(name.size()) + 1;
  // A name that runs to the end of the page without a NUL puts versionOffset at size + 1, so the
  // length test refuses it too.
  if (name != GetTypeName() || versionOffset + sizeof(int32_t) > size) {
    QmException::ThrowFormatted("Header is for a \"%s\" index, but we are loading a \"%s\" index", kClassName,
                                name.c_str(), GetTypeName());
  }
  const int32_t version = QmGetPageWord<int32_t>(page + versionOffset);
  if (version > GetVersion()) {
    QmException::ThrowFormatted("Header is for a version %d index, but we need a version %d index", kClassName, version,
                                GetVersion());
  }
  const uint32_t derived = versionOffset + static_cast<uint32_t>(sizeof(int32_t));
  ReadDerivedHeader(version, page + derived, size - derived);
}
QM_TRAIL("ReadHeader()", kClassName)

void QmPrimaryIndex::StoreHeader(char* page, uint32_t size) try {
  const uint32_t nameLength = static_cast<uint32_t>(std::strlen(GetTypeName()) + 1);
  const uint32_t derived = kNameOffset + nameLength + static_cast<uint32_t>(sizeof(int32_t));
  if (derived > size) {
    QmException::Throw("The header page has no room for the index's header", kClassName);
  }
  // Clearing the page first leaves zeros wherever StoreDerivedHeader writes nothing, not stale
  // bytes.
  std::memset(page, 0, size);
  std::memcpy(page, kSignature, sizeof kSignature);
  std::memcpy(page + kNameOffset, GetTypeName(), nameLength);
  QmPutPageWord(page + kNameOffset + nameLength, GetVersion());
  StoreDerivedHeader(page + derived, size - derived);
}
QM_TRAIL("StoreHeader()", kClassName)
