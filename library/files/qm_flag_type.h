// QmFlagType: a named group of bits (one bit or a run of adjacent bits) that a field carries in one of its three
// flag words, stored in a field's descriptor section under the flag type's name. The five built-in types are
// static singletons; the flag-type registry lists them (and any further registered ones) by name, byte order.
#pragma once

#include <cstdint>

#include "library/core/qm_array_pointer_object.h"
#include "library/core/qm_sorted_vector.h"
#include "library/core/qm_string.h"

class QmFlagType : public QmArrayPointerObject {
 public:
  QmFlagType(const char* name, const char* description, uint32_t mask, bool system);
  QmFlagType(const QmFlagType&) = default;
  QmFlagType& operator=(const QmFlagType&) = default;
  ~QmFlagType() override = default;

  const QmString& GetName() const noexcept { return name_; }
  const QmString& GetDescription() const noexcept { return description_; }
  uint32_t GetMask() const noexcept { return mask_; }
  // The number of trailing zero bits of the mask (0 for a zero mask).
  int16_t GetShift() const noexcept { return shift_; }
  // True: the flag lives in a field's flags word; false: in its user-flags word. (A file's own flag types live in
  // the file-flags word whatever this says.)
  bool GetIsSystem() const noexcept { return system_; }
  // Sets the mask and its shift.
  void SetMask(uint32_t mask) noexcept;

  // The number of bits of (mask >> shift): 0 for a zero mask, 1 for one bit, 3 for 0x70.
  int16_t GetBitCount() const noexcept;
  // A single-bit type stores a boolean, a wider one an unsigned number of its width.
  bool GetIsSingleBit() const noexcept { return (mask_ >> shift_) == 1; }

  // The registry's order and match: names compared byte by byte.
  bool operator<(const QmFlagType& other) const noexcept { return name_ < other.name_; }
  bool operator==(const QmFlagType& other) const noexcept { return name_ == other.name_; }

  // The built-in system flag types of the flags word.
  static const QmFlagType kHidden;               // 1
  static const QmFlagType kRequired;             // 2
  static const QmFlagType kSystem;               // 4
  static const QmFlagType kReadOnly;             // 8
  static const QmFlagType kNonNativeDataSource;  // 16

 private:
  QmString description_;
  QmString name_;
  uint32_t mask_ = 0;
  int16_t shift_ = 0;
  bool system_ = false;
};

// The flag-type registry: flag-type pointers (not owned) in ascending byte order of name.
using QmFlagTypeRegistry = QmSortedVector<const QmFlagType*, QmVector<const QmFlagType*>, QmPredicateLess<QmFlagType>,
                                          QmPredicateEqual<QmFlagType>>;

// The process-wide registry; null before library start-up and after shut-down.
QmFlagTypeRegistry* QmGetFlagTypeRegistry() noexcept;
// Start-up: (re)creates the registry and adds the five built-in types one by one in the order Hidden, Required,
// System, ReadOnly, NonNativeDataSource (the registry then lists them by name). Shut-down: deletes it.
void QmInitializeFlagTypeRegistry();
void QmShutdownFlagTypeRegistry() noexcept;
// The registry, or "The flag-type registry does not exist; the library is not initialized" when there is none.
QmFlagTypeRegistry& QmRequireFlagTypeRegistry();
// The registered flag type of that name (exact, byte for byte), or null.
const QmFlagType* QmFindRegisteredFlagType(const char* name);
