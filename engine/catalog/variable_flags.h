// The flag bits that the opened database and the referent-rate base set on the fields of their variables, on top
// of the library's own field flags.
#pragma once

#include <cstdint>

constexpr uint32_t kFieldHidden = 1;
// Defined in a format file: the user's or the system-supplied one (a referent-rate base: its dictionary file).
constexpr uint32_t kFieldUserDefined = 64;
constexpr uint32_t kFieldMerged = 128;
constexpr uint32_t kFieldAddOther = 256;
constexpr uint32_t kFieldCauseOfDeath = 512;
// Added through the referent-rate base.
constexpr uint32_t kFieldRatebase = 1024;
constexpr uint32_t kFieldCalculatedAge = 2048;
constexpr uint32_t kFieldCalculated = 4096;
