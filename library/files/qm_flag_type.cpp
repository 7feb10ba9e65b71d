/*
 * Describes the flags of a field as named bit masks and keeps a process-wide registry in which
 * they are found by name. Lookups go through QmRequireFlagTypeRegistry, so they throw until
 * QmInitializeFlagTypeRegistry has run and again after shut-down.
 */
#include "library/files/qm_flag_type.h"

#include <bit>

namespace {

std::unique_ptr<QmFlagTypeRegistry> theFlagTypeRegistry;

}  // namespace

QmFlagType::QmFlagType(const char* name, const char* description, uint32_t mask, bool system) try
    : description_(description), name_(name), system_(system) {
  SetMask(mask);
}
QM_TRAIL("Constructor", "QmFlagType")

void QmFlagType::SetMask(uint32_t mask) noexcept {
  mask_ = mask;
  // countr_zero gives 32 for a zero mask, and shifting a 32-bit mask by 32 is undefined, so zero
  // gets shift 0. A mask of 0x70 gets shift 4.
  shift_ = mask == 0 ? 0 : static_cast<int16_t>(std::countr_zero(mask));
}

int16_t QmFlagType::GetBitCount() const noexcept {
  // 0x70 >> 4 is 7, which is 3 bits wide. Gaps count as well: 0x50 >> 4 is 5, binary 101, also 3.
  return static_cast<int16_t>(std::bit_width(mask_ >> shift_));
}

const QmFlagType QmFlagType::kHidden("Hidden", "Field is invisible", 1, true);
const QmFlagType QmFlagType::kRequired("Required", "Field must have a value", 2, true);
const QmFlagType QmFlagType::kSystem("System", "Field is not used for user data", 4, true);
const QmFlagType QmFlagType::kReadOnly("ReadOnly", "Field can not be updated", 8, true);
const QmFlagType QmFlagType::kNonNativeDataSource(
    "NonNativeDataSource",
    "Field's data source (e.g. database) storage format differs from its memory-buffer storage format", 16, true);

QmFlagTypeRegistry* QmGetFlagTypeRegistry() noexcept {
  return theFlagTypeRegistry.get();
}

void QmInitializeFlagTypeRegistry() try {
  theFlagTypeRegistry.reset();
  // Filled aside and moved in when complete, so an Add that throws leaves no registry rather than
  // a partial one.
  auto registry = std::make_unique<QmFlagTypeRegistry>();
  for (const QmFlagType* type : {&QmFlagType::kHidden, &QmFlagType::kRequired, &QmFlagType::kSystem,
                                 &QmFlagType::kReadOnly, &QmFlagType::kNonNativeDataSource}) {
    registry->Add(type);
  }
  theFlagTypeRegistry = std::move(registry);
}
QM_TRAIL_STD("QmInitializeFlagTypeRegistry()", "QmFlagType")

void QmShutdownFlagTypeRegistry() noexcept {
  theFlagTypeRegistry.reset();
}

QmFlagTypeRegistry& QmRequireFlagTypeRegistry() try {
  if (theFlagTypeRegistry == nullptr) {
    QmException::Throw("The flag-type registry does not exist; the library is not initialized", "QmFlagType");
  }
  return *theFlagTypeRegistry;
}
QM_TRAIL("QmGetFlagTypeRegistry()", "QmFlagType")

const QmFlagType* QmFindRegisteredFlagType(const char* name) try {
  const QmFlagTypeRegistry& registry = QmRequireFlagTypeRegistry();
  // The registry compares names alone, so the probe's other values play no part in the search.
  const QmFlagType probe(name, nullptr, 0, false);
  const int32_t position = registry.Find(&probe);
  return position < 0 ? nullptr : registry[position];
}
QM_TRAIL("QmFindRegisteredFlagType()", "QmFlagType")
