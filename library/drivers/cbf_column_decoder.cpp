#include "library/drivers/cbf_column_decoder.h"

#include <type_traits>

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "CBFColumnDecoder";

// One column's loop: value(bytes of a record) for each of count records, stride bytes apart.
template <class Out, class Value>
void Fill(const uint8_t* records, int32_t count, int32_t stride, void* output, Value value) {
  Out* out = static_cast<Out*>(output);
  for (int32_t i = 0; i < count; ++i, records += stride) {
    out[i] = static_cast<Out>(value(records));
  }
}

// The loop of an integer-valued kind into any column type: 32 bits as they are, 16 bits as the low half, a double
// exactly.
template <class Value>
void FillInteger(CBFColumnType type, const uint8_t* records, int32_t count, int32_t stride, void* output, Value value) {
  switch (type) {
    case CBFColumnType::kInt32:
      Fill<int32_t>(records, count, stride, output, value);
      break;
    case CBFColumnType::kInt16:
      Fill<int16_t>(records, count, stride, output, value);
      break;
    case CBFColumnType::kDouble:
      Fill<double>(records, count, stride, output, value);
      break;
  }
}

}  // namespace

void CBFReadIntegerColumn(const CBFIntegerField& field, const uint8_t* records, size_t length, int32_t count,
                          int32_t* values, size_t stride) noexcept {
  const auto read = [&](auto kind) {
    CBFIntegerField typed = field;
    typed.kind = decltype(kind)::value;
    for (size_t row = 0; row < static_cast<size_t>(count); ++row) {
      values[row * stride] = typed.Read(records + row * length);
    }
  };
  using Kind = CBFIntegerField::Kind;
  switch (field.kind) {
    case Kind::kWord:
      read(std::integral_constant<Kind, Kind::kWord>{});
      break;
    case Kind::kSignedMagnitude:
      read(std::integral_constant<Kind, Kind::kSignedMagnitude>{});
      break;
    case Kind::kBits:
      read(std::integral_constant<Kind, Kind::kBits>{});
      break;
  }
}

CBFColumnDecoder::CBFColumnDecoder(const CBFFile& file, std::span<const CBFColumn> columns) try
    : recordLength_(file.GetRecordLength()) {
  plans_.reserve(columns.size());
  for (const CBFColumn& column : columns) {
    const QmField& field = file.FieldGetInfo(column.fieldNumber);
    const auto* cbfField = dynamic_cast<const CBFField*>(&field);
    Plan plan{};
    plan.type = column.type;
    plan.offset = static_cast<uint16_t>(field.GetByteOffset());
    switch (cbfField != nullptr ? field.GetType() : '\0') {
      case 'N':
        plan.divisor = cbfField->GetDivisor();
        plan.kind = plan.divisor == 0   ? Kind::kNumberInteger
                    : plan.divisor == 1 ? Kind::kNumberUnit
                    : plan.divisor > 1  ? Kind::kNumberScaled
                                        : Kind::kNumberOther;
        break;
      case 'S':
      case 'U':
        // The file refuses a bit string that leaves its word when it is opened (cbf_layout.h).
        plan.kind = field.GetType() == 'S' ? Kind::kShort : Kind::kUnsignedShort;
        plan.bitShift = static_cast<uint8_t>(17 - cbfField->GetStartingBit() - cbfField->GetNumberOfBits());
        plan.bitMask = static_cast<uint16_t>(0xFFFFu >> (16 - cbfField->GetNumberOfBits()));
        break;
      default:
        QmException::Throw("Unknown field type", kClassName);
    }
    plans_.push_back(plan);
  }
}
QM_TRAIL_STD("CBFColumnDecoder()", kClassName)

int32_t CBFColumnDecoder::GetValueSize(CBFColumnType type) noexcept {
  switch (type) {
    case CBFColumnType::kInt32:
      return 4;
    case CBFColumnType::kInt16:
      return 2;
    case CBFColumnType::kDouble:
      break;
  }
  return 8;
}

bool CBFColumnDecoder::GetIntegerField(int32_t c, CBFIntegerField& field) const noexcept {
  const Plan& plan = plans_[static_cast<size_t>(c)];
  if (plan.type != CBFColumnType::kInt32) {
    return false;
  }
  switch (plan.kind) {
    case Kind::kNumberInteger:
      field = {CBFIntegerField::Kind::kWord, plan.offset, 0, 0};
      return true;
    case Kind::kNumberUnit:
      field = {CBFIntegerField::Kind::kSignedMagnitude, plan.offset, 0, 0};
      return true;
    case Kind::kShort:
    case Kind::kUnsignedShort:
      field = {CBFIntegerField::Kind::kBits, plan.offset, plan.bitShift, plan.bitMask};
      return true;
    case Kind::kNumberScaled:
    case Kind::kNumberOther:
      break;
  }
  return false;
}

void CBFColumnDecoder::Decode(const uint8_t* records, int32_t count, void* const* outputs) const {
  for (size_t c = 0; c < plans_.size(); ++c) {
    DecodeColumn(plans_[c], records, count, outputs[c]);
  }
}

void CBFColumnDecoder::DecodeColumn(const Plan& plan, const uint8_t* records, int32_t count, void* output) const {
  const uint8_t* first = records + plan.offset;
  const int32_t stride = recordLength_;
  const int32_t divisor = plan.divisor;
  switch (plan.kind) {
    case Kind::kNumberInteger:
      FillInteger(plan.type, first, count, stride, output,
                  [](const uint8_t* bytes) { return static_cast<int32_t>(CBFReadWord32(bytes)); });
      break;
    case Kind::kNumberUnit:
      FillInteger(plan.type, first, count, stride, output,
                  [](const uint8_t* bytes) { return CBFSignedMagnitude(CBFReadWord32(bytes)); });
      break;
    case Kind::kNumberScaled:
    case Kind::kNumberOther:
      if (plan.type == CBFColumnType::kDouble) {
        // A positive divisor divides the signed magnitude, as GetFields does; any other the decoded word.
        const double divisorValue = divisor;
        if (plan.kind == Kind::kNumberScaled) {
          Fill<double>(first, count, stride, output, [divisorValue](const uint8_t* bytes) {
            return CBFSignedMagnitude(CBFReadWord32(bytes)) / divisorValue;
          });
        } else {
          Fill<double>(first, count, stride, output,
                       [divisor](const uint8_t* bytes) { return CBFDecodeNumber(CBFReadWord32(bytes), divisor); });
        }
      } else {
        FillInteger(plan.type, first, count, stride, output,
                    [divisor](const uint8_t* bytes) { return CBFRoundedNumber(CBFReadWord32(bytes), divisor); });
      }
      break;
    case Kind::kShort:
    case Kind::kUnsignedShort: {
      const uint32_t shift = plan.bitShift;
      const uint32_t mask = plan.bitMask;
      const auto bits = [shift, mask](const uint8_t* bytes) {
        return static_cast<uint16_t>((CBFReadWord16(bytes) >> shift) & mask);
      };
      if (plan.type == CBFColumnType::kDouble && plan.kind == Kind::kShort) {
        Fill<double>(first, count, stride, output,
                     [bits](const uint8_t* bytes) { return static_cast<int16_t>(bits(bytes)); });
      } else {
        FillInteger(plan.type, first, count, stride, output, bits);
      }
      break;
    }
  }
}
