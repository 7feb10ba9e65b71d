/*
 * Turns the number a record stores for one table column into the text shown for it. Setup runs
 * first and builds two parallel lists, a code and a format index for each entry, with the
 * variable's own entries ahead of the base variable's. GetValueText reads the number by field
 * type, then settles on a missing mark, a label, the field's own formatting or the number itself.
 * The variables are kept as pointers, so they must outlive the lookups.
 */
#include "engine/calc/case_list_var.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/calc/case_list_table.h"
#include "engine/session/session_var.h"
#include "engine/values/value_conversion.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_field.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "TCaseListVar";
constexpr const char* kOtherLabel = "[OTHER]";
constexpr uint32_t kDisplayTextSize = 512;

bool IsRange(const char* value) {
  return std::strchr(value, '-') != nullptr || std::strchr(value, ',') != nullptr;
}

}  // namespace

void TCaseListVar::AddEntries(const TSessionVar& variable, bool numericCodes, bool formatValues) {
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    const char* value = variable.GetFormat(i)->GetValue();
    if (numericCodes && IsRange(value)) {
      continue;
    }
    // A skipped range makes list position and format index differ, so both lists grow together:
    // with numeric codes, the values "1", "2-4" and "5" give codes 1 and 5 with indexes 0 and 2.
    codes_.push_back(formatValues ? static_cast<int32_t>(std::strtol(value, nullptr, 10)) : i);
    formatIndexes_.push_back(static_cast<int16_t>(i));
  }
}

void TCaseListVar::Setup(const QmField& field, const TSessionVar* variable, const TSessionVar* baseVariable,
                         bool numericCodesOff) try {
  if (variable == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClassName);
  }
  variable_ = variable;
  baseVariable_ = baseVariable != nullptr ? baseVariable : variable;
  const bool numericCodes = !numericCodesOff;
  const int32_t origin = variable->GetOrigin();
  const bool regrouped = origin != TSessionVar::kCalculated && origin != TSessionVar::kMerged;
  codes_.clear();
  formatIndexes_.clear();
  if (origin != TSessionVar::kBase) {
    // A merged variable leaves ranges out like the others, yet keeps format indexes as its codes.
    AddEntries(*variable, numericCodes, numericCodes && origin != TSessionVar::kMerged);
  }
  // Taken before the base entries are added: this count is where they start, and it is 0 for a
  // database variable.
  ownLabelCount_ = static_cast<int16_t>(codes_.size());
  if (regrouped) {
    AddEntries(*baseVariable_, numericCodes, numericCodes);
    conversionKind_ = 0;
    const std::string conversion = baseVariable_->GetConversion();
    if (!conversion.empty()) {
      const char* p = conversion.c_str();
      char* end = nullptr;
      conversionKind_ = static_cast<int16_t>(std::strtol(p, &end, 10));
      for (int16_t& number : conversion_) {
        number = 0;
        // Each strtol moves end to the next comma, so "99,1,40,5" gives kind 99 and the numbers 1,
        // 40 and 5; numbers absent from the text become 0.
        if (conversionKind_ != 0 && end != nullptr && *end == ',') {
          number = static_cast<int16_t>(std::strtol(end + 1, &end, 10));
        }
      }
    }
    if (baseVariable_->GetNumFormats() > 0) {
      const std::string label = baseVariable_->GetFormat(0)->GetLabel();
      if (label.rfind("* ", 0) == 0) {
        // The width is the length of the text between "* " and the first dash: "* 001-120" gives
        // 3. With no dash, the whole rest of the label counts.
        zeroPadWidth_ = static_cast<int16_t>(label.substr(2, label.find('-', 2) - 2).size());
      }
    }
  }
  fieldNumber_ = static_cast<int16_t>(field.GetFieldNumber());
  userFlags_ = field.GetFlags(true);
  type_ = field.GetType();
  hasDisplayFilter_ = field.GetFilter() != nullptr;
  const auto* cbfField = dynamic_cast<const CBFField*>(&field);
  divisor_ = type_ == 'N' && cbfField != nullptr ? cbfField->GetDivisor() : -1;
}
QM_TRAIL("Setup()", kClassName)

bool TCaseListVar::GetLabel(QmString& text, int32_t code, bool fromFirst) const try {
  const bool merged = variable_ != nullptr && variable_->GetOrigin() == TSessionVar::kMerged;
  // Merged codes are format indexes, so with three entries coded 0 to 2, code 3 falls just past
  // them. This test comes before the search and wins over it.
  if (merged && code == ownLabelCount_) {
    text = kOtherLabel;
    return true;
  }
  for (size_t i = fromFirst ? 0 : static_cast<size_t>(ownLabelCount_); i < codes_.size(); ++i) {
    if (codes_[i] != code) {
      continue;
    }
    const bool own = i < static_cast<size_t>(ownLabelCount_);
    std::string label = (own ? variable_ : baseVariable_)->GetFormat(formatIndexes_[i])->GetLabel();
    if (own && merged) {
      label = label.substr(0, label.find('~'));
    }
    text = label.c_str();
    text.DeblankLeading();
    return true;
  }
  return false;
}
QM_TRAIL("GetLabel()", kClassName)

const char* TCaseListVar::GetValueText(const QmFileRecord& record, QmString& text) const try {
  const auto number = static_cast<uint16_t>(fieldNumber_);
  int32_t value = 0;
  switch (type_) {
    case 'S':
      value = record.GetShort(number);
      break;
    case 'U':
      value = record.GetUnsignedShort(number);
      break;
    default:
      value = record.GetLong(number);
      break;
  }
  if (type_ == 'N') {
    // The missing code is compared with the raw word, before sign and magnitude are decoded.
    if (value == TCaseListTable::kMissingCode) {
      text = ".";
      return text.GetCString();
    }
    // A Number word with a divisor holds sign and magnitude.
    if (divisor_ > 0) {
      value = CBFSignedMagnitude(static_cast<uint32_t>(value));
    }
  }
  if (hasDisplayFilter_) {
    // The empty test matters for a merged variable without entries, where GetLabel would answer
    // "[OTHER]" for the value 0.
    if ((userFlags_ & kPlainNumberFlag) == 0 && !codes_.empty() && GetLabel(text, value, true)) {
      return text.GetCString();
    }
    // GetField ends its text within the size it is given; the last byte ends it in any case.
    char buffer[kDisplayTextSize + 1];
    buffer[kDisplayTextSize] = '\0';
    record.GetField(number, buffer, kDisplayTextSize, true);
    text = buffer;
    return text.GetCString();
  }
  if ((userFlags_ & kPlainNumberFlag) != 0) {
    text = std::to_string(value).c_str();
    return text.GetCString();
  }
  if (GetLabel(text, value, (userFlags_ & kBaseLabelsFlag) == 0)) {
    return text.GetCString();
  }
  text = std::to_string(value).c_str();
  if (conversionKind_ != 0) {
    try {
      ConvertValueList(text, 1, conversionKind_, conversion_[2], conversion_[0], conversion_[1]);
    } catch (const xConvertInvalidValue&) {
      // A value the conversion cannot show is shown as it is stored.
    }
  } else if (zeroPadWidth_ > text.GetLength()) {
    // Value 7 with width 3 becomes "007"; the condition keeps the difference positive for the
    // unsigned cast.
    text.Insert('0', 0, static_cast<uint16_t>(zeroPadWidth_ - text.GetLength()));
  }
  return text.GetCString();
}
QM_TRAIL("GetValueText()", kClassName)

void TCaseListVar::CheckEntry(int32_t n) const {
  // Both accessors call this before their cast to size_t, which would turn a negative index into a
  // huge one.
  if (n < 0 || n >= static_cast<int32_t>(codes_.size())) {
    QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", n, 0,
                                static_cast<int32_t>(codes_.size()) - 1);
  }
}

int16_t TCaseListVar::GetFormatIndex(int32_t n) const try {
  CheckEntry(n);
  return formatIndexes_[static_cast<size_t>(n)];
}
QM_TRAIL("GetFormatIndex()", kClassName)

int32_t TCaseListVar::GetValue(int32_t n) const try {
  CheckEntry(n);
  return codes_[static_cast<size_t>(n)];
}
QM_TRAIL("GetValue()", kClassName)
