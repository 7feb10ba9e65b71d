/*
 * Lays out the fields of a fixed-length record and checks layouts against a record length.
 * CBFPackFields first completes and resets each field through SetUpField, then sorts pointers to
 * the fields by group and walks them once while a byte position grows; the list keeps its own
 * order. Bit strings and user bit fields share one table of free bits per 16-bit word.
 * CBFCalculateRecordLength works from the offsets the fields hold, so it gives a new file's length
 * only after packing. CBFCheckLayout changes nothing and throws at the first misfit.
 */
#include "library/drivers/cbf_layout.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_field.h"

namespace {

constexpr const char* kClassName = "CBFFile";
constexpr int32_t kWordBits = 16;

// Field setup: numbers, offsets, and the width of a field not yet laid out.
CBFField& SetUpField(QmField* field, int32_t position) {
  auto* cbfField = dynamic_cast<CBFField*>(field);
  if (cbfField == nullptr) {
    QmException::ThrowFormatted("Field %ld is not a CBFField.", kClassName, static_cast<long>(position));
  }
  cbfField->SetByteOffset(0);
  cbfField->SetStartingBit(0);
  cbfField->SetFieldNumber(static_cast<uint16_t>(position));
  // A width other than 0 is kept, with the type and length that came with it: a 5-bit string stays
  // 5 bits wide, while one without a width gets the whole word below.
  if (cbfField->GetNumberOfBits() != 0) {
    return *cbfField;
  }
  if (cbfField->GetDivisor() == 0) {
    cbfField->SetDivisor(1);
  }
  switch (cbfField->GetType()) {
    case 'N':
    case '$':
    case 'I':
    case 'W':
      cbfField->SetNumberOfBits(32);
      // The packing loop takes only type 'N' as a number, so the other three types are turned into
      // it here.
      cbfField->SetType('N');
      cbfField->SetLength(4);
      break;
    case 'A': {
      const int32_t bits = 8 * cbfField->GetLength();
      // The width is stored in 16 bits: 4095 bytes give 32760 bits and fit, 4096 give 32768 and
      // are refused.
      if (bits > INT16_MAX) {
        QmException::ThrowFormatted("Field %ld (%s) of %d bytes is too long for a CBF record", kClassName,
                                    static_cast<long>(position), cbfField->GetName().GetCString(),
                                    cbfField->GetLength());
      }
      cbfField->SetNumberOfBits(static_cast<int16_t>(bits));
      break;
    }
    case 'S':
    case 'U':
      cbfField->SetNumberOfBits(16);
      cbfField->SetLength(2);
      break;
    // A 'Y' field must arrive with its width set, since without one it is refused here.
    default:
      QmException::ThrowFormatted("Field type '%c' is not supported by CBFFiles", kClassName, cbfField->GetType());
  }
  return *cbfField;
}

// The order of the layout: Number fields, then the bit strings, then other fields, then Alpha and Binary fields;
// wider fields first inside each group, list order among equals.
int32_t LayoutRank(const CBFField& field) {
  switch (field.GetType()) {
    case 'N':
      return 0;
    case 'S':
    case 'U':
      return 1;
    case 'A':
    case 'Y':
      return 3;
    // '$', 'I' and 'W' get this rank only when they came with a width; SetUpField has made the
    // others 'N'.
    default:
      return 2;
  }
}

// The next free byte must stay inside the largest record.
void CheckRecordRoom(int64_t end) {
  // The end is exclusive, so a record filled to the last byte passes.
  if (end > kCBFMaxRecordLength) {
    QmException::ThrowFormatted("The fields need %lld bytes; a CBF record holds at most %d", kClassName,
                                static_cast<long long>(end), kCBFMaxRecordLength);
  }
}

bool IsBitString(char type) {
  return type == 'S' || type == 'U';
}

// A layout refused: a QmFileException naming the file when there is one, else a QmException.
[[noreturn]] QM_PRINTF_FORMAT(2, 3) void RefuseLayout(const char* fileName, const char* format, ...) {
  // vsnprintf cuts a longer message to 511 characters and the closing zero.
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  if (fileName != nullptr) {
    QmFileException::Throw(message, kClassName, fileName);
  }
  QmException::Throw(message, kClassName);
}

}  // namespace

int32_t CBFFieldWidth(const QmField& field) {
  switch (field.GetType()) {
    case 'N':
    case '$':
    case 'I':
    case 'W':
      return 4;
    case 'S':
    case 'U':
      return 2;
    default:
      return field.GetLength();
  }
}

// The fields are changed in place, so a throw midway leaves some of them already altered. Example:
// A of 10 bytes, S of 5 bits, N, U of 12 and S of 4. N takes bytes 0 to 3; U goes to the word at
// 4, S of 5 to the word at 6, S of 4 back into the word at 4; A starts at 8 and ends the record at
// 18 bytes.
void CBFPackFields(QmFieldList& fields, CBFBitsList* userBitFields) try {
  if (fields.empty()) {
    QmException::Throw("Files must have at least one field", kClassName);
  }
  std::vector<CBFField*> order;
  order.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    order.push_back(&SetUpField(fields.at(i), static_cast<int32_t>(i)));
  }
  std::stable_sort(order.begin(), order.end(), [](const CBFField* x, const CBFField* y) {
    const int32_t rankX = LayoutRank(*x);
    const int32_t rankY = LayoutRank(*y);
    return rankX != rankY ? rankX < rankY : x->GetNumberOfBits() > y->GetNumberOfBits();
  });

  size_t next = 0;
  int64_t start = 0;
  for (; next < order.size() && order[next]->GetType() == 'N'; ++next) {
    order[next]->SetByteOffset(static_cast<int16_t>(start));
    start += 4;
    CheckRecordRoom(start);
  }

  // The bit strings, packed first-fit into as many words as there are strings.
  const size_t firstShort = next;
  while (next < order.size() && IsBitString(order[next]->GetType())) {
    ++next;
  }
  const size_t userCount = userBitFields != nullptr ? userBitFields->size() : 0;
  // One word per string is the most that can be needed, so a width of 1 to 16 always finds room
  // and a failed search means a bad width.
  std::vector<int32_t> freeBits(next - firstShort + userCount, kWordBits);
  auto firstWordWithRoom = [&freeBits](int32_t bits) {
    return static_cast<size_t>(
        std::find_if(freeBits.begin(), freeBits.end(), [bits](int32_t room) { return room >= bits; }) -
        freeBits.begin());
  };
  for (size_t i = firstShort; i < next; ++i) {
    CBFField& field = *order[i];
    const int32_t bits = field.GetNumberOfBits();
    // A width below 1 would fit even a full word, so it is ruled out before the search.
    const size_t word = bits >= 1 ? firstWordWithRoom(bits) : freeBits.size();
    if (word == freeBits.size()) {
      QmException::ThrowFormatted("Field %d (%s) has %d bits; a bit-string field has 1 to 16 bits", kClassName,
                                  field.GetFieldNumber(), field.GetName().GetCString(), bits);
    }
    // The word's end is checked before its offset is narrowed to 16 bits.
    CheckRecordRoom(start + 2 * static_cast<int64_t>(word) + 2);
    field.SetByteOffset(static_cast<int16_t>(start + 2 * static_cast<int64_t>(word)));
    // Starting bits count from 1: with 4 bits free the string starts at 17 - 4 = 13.
    field.SetStartingBit(static_cast<int16_t>(kWordBits + 1 - freeBits[word]));
    field.SetLength(2);
    freeBits[word] -= bits;
  }
  for (size_t i = 0; i < userCount; ++i) {
    CBFBits& userBits = userBitFields->at(i);
    const uint32_t length = userBits.GetLength();
    const size_t word =
        length >= 1 && length <= kWordBits ? firstWordWithRoom(static_cast<int32_t>(length)) : freeBits.size();
    if (word == freeBits.size()) {
      QmException::ThrowFormatted("User bit field %zu has %u bits; a user bit field has 1 to 16 bits", kClassName, i,
                                  length);
    }
    CheckRecordRoom(start + 2 * static_cast<int64_t>(word) + 2);
    // This position counts bits from 0 at the start of the record: with start 4, word 0 and 12
    // bits taken it is 32 + 0 + 12 = 44.
    userBits.SetPosition(length, static_cast<uint32_t>(8 * start + kWordBits * static_cast<int64_t>(word) +
                                                       (kWordBits - freeBits[word])));
    freeBits[word] -= static_cast<int32_t>(length);
  }
  // First-fit opens words in order, so the first untouched word's index is the number in use; with
  // none untouched, all count.
  const auto wordsUsed = std::find(freeBits.begin(), freeBits.end(), kWordBits) - freeBits.begin();
  int64_t position = start + 2 * static_cast<int64_t>(wordsUsed);

  for (; next < order.size(); ++next) {
    CheckRecordRoom(position);
    order[next]->SetByteOffset(static_cast<int16_t>(position));
    position += order[next]->GetLength();
    CheckRecordRoom(position);
  }
}
QM_TRAIL("PackFields()", kClassName)

int32_t CBFCalculateRecordLength(const QmFieldList& fields, const CBFBitsList* userBitFields) {
  int64_t length = 0;
  for (const QmField* field : fields) {
    // The farthest end counts, not the sum of lengths, because bit strings share words.
    length = std::max<int64_t>(length, static_cast<uint16_t>(field->GetByteOffset()) + int64_t{field->GetLength()});
  }
  if (userBitFields != nullptr) {
    for (const CBFBits& userBits : *userBitFields) {
      length = std::max(length, userBits.GetRequiredRecordLength());
    }
  }
  // Clamping keeps a huge user bit offset from wrapping into a small, plausible length.
  return static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
}

void CBFCheckLayout(const QmFieldList& fields, int32_t recordLength, const CBFBitsList& userBitFields,
                    const char* fileName) try {
  if (recordLength < 1 || recordLength > kCBFMaxRecordLength) {
    RefuseLayout(fileName, "RecordLength %d is not valid; a CBF record holds 1 to %d bytes", recordLength,
                 kCBFMaxRecordLength);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const QmField* field = fields.at(i);
    const auto* cbfField = dynamic_cast<const CBFField*>(field);
    if (cbfField == nullptr) {
      RefuseLayout(fileName, "Field %ld is not a CBFField.", static_cast<long>(i));
    }
    // Read as unsigned, a negative offset such as -2 becomes 65534 and fails the end test below.
    const int64_t first = static_cast<uint16_t>(field->GetByteOffset());
    const int64_t end = first + CBFFieldWidth(*field);
    if (end > recordLength) {
      RefuseLayout(fileName, "Field %zu (%s) takes bytes %lld to %lld, past the end of the %d-byte record", i,
                   field->GetName().GetCString(), static_cast<long long>(first), static_cast<long long>(end - 1),
                   recordLength);
    }
    // The byte test above covers only the whole word; this one covers the bits inside it.
    if (IsBitString(field->GetType()) && !CBFBitsFitWord(cbfField->GetStartingBit(), cbfField->GetNumberOfBits())) {
      RefuseLayout(fileName,
                   "Field %zu (%s) has StartingBit %d and NumberOfBits %d; its bits must lie inside one 16-bit word", i,
                   field->GetName().GetCString(), cbfField->GetStartingBit(), cbfField->GetNumberOfBits());
    }
  }
  for (size_t i = 0; i < userBitFields.size(); ++i) {
    const CBFBits& userBits = userBitFields.at(i);
    if (userBits.GetRequiredRecordLength() > recordLength) {
      RefuseLayout(fileName, "User bit field %zu at bit offset %u lies past the end of the %d-byte record", i,
                   userBits.GetOffset(), recordLength);
    }
  }
}
QM_TRAIL("CheckLayout()", kClassName)
