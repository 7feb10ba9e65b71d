// The record layout of a CBF data file: how the library lays out the fields of a file it creates, the record length
// that layout needs, and the check that refuses a layout no record can hold.
//
// Layout of a new file: every Number field first (4 bytes each), then the 16-bit words into which the Short and
// Unsigned Short fields and the user bit fields are packed first-fit, each taking the highest free bits of the
// first word with room for it, then every Alpha, Binary and other field in turn.
#pragma once

#include <cstdint>

#include "library/core/qm_vector.h"
#include "library/drivers/cbf_bits.h"
#include "library/files/qm_file.h"

using CBFBitsList = QmVector<CBFBits>;

// The largest record a descriptor can describe (RecordLength and the byte offsets are 16-bit signed).
constexpr int32_t kCBFMaxRecordLength = 32767;

// Lays out the fields (every one must be a CBFField) and, when given, the user bit fields: offsets, bit positions
// and field numbers change, the list keeps its order. Fields without NumberOfBits get the width of their type
// (Long and Unsigned Long become Number fields); a Divisor of 0 becomes 1.
void CBFPackFields(QmFieldList& fields, CBFBitsList* userBitFields);

// The bytes a record of these fields and user bit fields needs: the largest ByteOffset + Length, raised to the end
// of the word of every user bit field.
int32_t CBFCalculateRecordLength(const QmFieldList& fields, const CBFBitsList* userBitFields);

// Refuses a RecordLength outside 1 to 32767, a field any of whose bytes lies outside the record, a Short or
// Unsigned Short field whose bits do not lie inside their 16-bit word, a field of the list that is not a CBFField,
// and a user bit field past the record's end. With a file name the refusal is a QmFileException naming it.
void CBFCheckLayout(const QmFieldList& fields, int32_t recordLength, const CBFBitsList& userBitFields,
                    const char* fileName);

// The bytes a field of this type occupies: 4 for Number, Long and Unsigned Long, 2 for the bit strings, else its
// Length.
int32_t CBFFieldWidth(const QmField& field);
