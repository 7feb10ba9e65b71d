#include "library/files/qm_field_type.h"

#include <limits>

QmFieldType::QmFieldType(bool numeric, char letter, const char* name, double lowest, double highest, bool flag) try
    : numeric_(numeric), letter_(letter), name_(name), lowest_(lowest), highest_(highest), flag_(flag) {}
QM_TRAIL("QmFieldType()", "QmFieldType")

const QmFieldType QmFieldType::kAlpha(false, 'A', "Alpha", 0, 255, true);
const QmFieldType QmFieldType::kBinary(false, 'Y', "Binary", 0, 255, true);
const QmFieldType QmFieldType::kLong(true, 'I', "Long", -2147483648.0, 2147483647.0, true);
const QmFieldType QmFieldType::kShort(true, 'S', "Short", -32768, 32767, true);
const QmFieldType QmFieldType::kUnsignedShort(true, 'U', "Unsigned Short", 0, 65535, true);
const QmFieldType QmFieldType::kUnsignedLong(true, 'W', "Unsigned Long", 0, 4294967295.0, true);
const QmFieldType QmFieldType::kNumber(true, 'N', "Number", std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(), true);
const QmFieldType QmFieldType::kDate(false, 'D', "Date", 8, 8, true);
const QmFieldType QmFieldType::kTime(false, 'T', "Time", 9, 9, true);
const QmFieldType QmFieldType::kTimestamp(false, '@', "Timestamp", 17, 17, true);
const QmFieldType QmFieldType::kBoolean(true, 'L', "Boolean", 0, 1, false);
const QmFieldType QmFieldType::kBlob(false, 'B', "Blob", 0, 4294967295.0, true);
