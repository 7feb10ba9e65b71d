#include "library/formats/qm_number_filter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "library/core/qm_missing_value.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_filter_progress.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr const char* kClassName = "QmNumberFilter";
constexpr int32_t kStreamTag = 4;
constexpr int16_t kStreamVersion = 400;

// Room for the ten-decimal text of the largest double (309 integer digits).
constexpr size_t kDoubleTextSize = 352;

bool IsDigit(char ch) noexcept {
  return ch >= '0' && ch <= '9';
}

// A run of "0" at the start goes, except one "0" before the decimal point or as the whole text.
void RemoveLeadingZeros(std::string& text) {
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') {
    ++zeros;
  }
  if (zeros > 0 && (zeros == text.size() || text[zeros] == '.')) {
    --zeros;
  }
  text.erase(0, zeros);
}

// Rounds at the digit D: the kept part is the text before D; every digit from D on becomes "0"; a first dropped
// digit of 5 or more carries into the last kept digit, lastKept, and on to the left over nines (stepping over the
// point), a "0" being put in front when the carry runs past the first character.
void RoundingDigit(std::string& text, size_t digit, int64_t lastKept) {
  if (digit >= text.size()) {
    return;
  }
  const bool carry = text[digit] >= '5';
  if (digit == 0 && carry) {
    text.insert(text.begin(), '0');
    ++digit;
    ++lastKept;
  }
  for (size_t index = digit; index < text.size(); ++index) {
    if (IsDigit(text[index])) {
      text[index] = '0';
    }
  }
  if (!carry) {
    return;
  }
  int64_t index = lastKept;
  while (true) {
    if (index < 0) {
      text.insert(text.begin(), '1');
      return;
    }
    char& ch = text[static_cast<size_t>(index)];
    if (ch == '.') {
      --index;
    } else if (ch < '9') {
      ++ch;
      return;
    } else {
      ch = '0';
      --index;
    }
  }
}

}  // namespace

std::unique_ptr<QmFilter> QmNumberFilter::Clone() const {
  return std::make_unique<QmNumberFilter>(*this);
}

void QmNumberFilter::CopyFilter(const QmNumberFilter& source) {
  if (&source != this) {
    *this = source;
  }
}

void QmNumberFilter::SetDecimalPlaces(int16_t decimalPlaces) try {
  if (decimalPlaces < 0 || decimalPlaces > 9) {
    QmException::Throw("Decimal place specification out of the range", kClassName);
  }
  decimalPlaces_ = decimalPlaces;
}
QM_TRAIL("SetDecimalPlaces()", kClassName)

void QmNumberFilter::SetFixWidthVars(bool fix, int16_t width, char side, char fillChar) try {
  if (width < 1 || width > 32) {
    QmException::Throw("Fix width length out of the range", kClassName);
  }
  if (side != kFillRight && side != kFillLeft) {
    QmException::Throw("Invalid fill side", kClassName);
  }
  fixWidth_ = fix;
  if (fix) {
    fixWidthLength_ = width;
    fillSide_ = side;
    fillChar_ = fillChar;
  }
}
QM_TRAIL("SetFixWidthVars()", kClassName)

void QmNumberFilter::SetRoundingVars(int16_t place) try {
  if (place == 0 || place < -9 || place > 9) {
    QmException::ThrowFormatted("Invalid rounding place (value=%d)", kClassName, static_cast<int>(place));
  }
  roundingPlace_ = place;
}
QM_TRAIL("SetRoundingVars()", kClassName)

void QmNumberFilter::SetMissingString(const char* text) {
  missingString_ = text != nullptr ? text : "";
}
void QmNumberFilter::SetPrefixVars(const char* text) {
  prefix_ = text != nullptr ? text : "";
}
void QmNumberFilter::SetSuffixVars(const char* text) {
  suffix_ = text != nullptr ? text : "";
}

char* QmNumberFilter::FilterValue(char* out, int32_t len, double value) const try {
  const bool missing = QmIsMissingValue(value);
  if (!missing && !std::isfinite(value)) {
    QmException::Throw("Cannot show a value that is not a finite number", kClassName);
  }
  // A whole number within 32 bits (not the 32-bit missing value) shows the same through the integer form, which
  // needs no ten decimals to be printed and rounded away.
  if (!missing && value == std::trunc(value) && value > std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    return FilterValue(out, len, static_cast<int32_t>(value));
  }
  char digits[kDoubleTextSize];
  std::string work;
  if (!missing) {
    const std::to_chars_result printed =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 10);
    work.assign(digits, printed.ptr);
  }
  Filter(missing, value < 0, work, out, len);
  return out;
}
QM_TRAIL("FilterValue()", kClassName)

char* QmNumberFilter::FilterValue(char* out, int32_t len, int32_t value) const try {
  const bool missing = QmIsMissingValue(value);
  char digits[16];
  std::string work;
  if (!missing) {
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    work.assign(digits, std::to_chars(digits, digits + sizeof digits, magnitude).ptr);
  }
  Filter(missing, value < 0, work, out, len);
  return out;
}
QM_TRAIL("FilterValue()", kClassName)

char* QmNumberFilter::FilterValue(char* out, int32_t len, int16_t value) const try {
  if (QmIsMissingValue(value)) {
    std::string work;
    Filter(true, true, work, out, len);
    return out;
  }
  return FilterValue(out, len, static_cast<int32_t>(value));
}
QM_TRAIL("FilterValue()", kClassName)

void QmNumberFilter::Filter(bool missing, bool negative, std::string& work, char* out, int32_t len) const try {
  if (out == nullptr) {
    QmException::Throw("null pointer: pOut", kClassName);
  }
  if (len < 1) {
    QmException::ThrowFormatted("Buffer length (value=%d) must be at least 1", kClassName, len);
  }
  const auto room = static_cast<size_t>(len - 1);
  if (missing) {
    const size_t count = std::min(missingString_.size(), room);
    std::memcpy(out, missingString_.data(), count);
    out[count] = '\0';
    return;
  }
  FilterNumber(work, negative);
  if (work.size() <= room) {
    std::memcpy(out, work.c_str(), work.size() + 1);
    return;
  }
  // The overflow mark, cut to the buffer.
  const size_t count = std::min(static_cast<size_t>(std::max<int16_t>(fixWidthLength_, 0)), room);
  std::memset(out, '*', count);
  out[count] = '\0';
}
QM_TRAIL("Filter()", kClassName)

void QmNumberFilter::FilterNumber(std::string& text, bool negative) const try {
  RemoveLeadingZeros(text);
  if (roundingPlace_ != 0) {
    RoundTo(text);
    // Rounding to a place at the number's first digit leaves a run of zeros ("40" to the hundreds is "00").
    RemoveLeadingZeros(text);
  }

  // Decimals: cut (no rounding) or padded to the number asked for; none removes the point.
  size_t point = text.find('.');
  if (point == std::string::npos) {
    point = text.size();
    text.push_back('.');
  }
  if (decimalPlaces_ > 0) {
    text.resize(point + 1 + static_cast<size_t>(decimalPlaces_), '0');
  } else {
    text.resize(point);
  }

  const bool nonZero = std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '1' && ch <= '9'; });
  if (!leadingZero_ && decimalPlaces_ > 0 && !text.empty() && text[0] == '0') {
    text.erase(0, 1);
  }
  if (suppressZero_ && !nonZero) {
    text.clear();
  }
  const int64_t digitCount = static_cast<int64_t>(text.size()) - (decimalPlaces_ > 0 && !text.empty() ? 1 : 0);

  if (thousandSeparator_) {
    size_t position = text.find('.');
    if (position == std::string::npos) {
      position = text.size();
    }
    while (position >= 4) {
      position -= 3;
      if (IsDigit(text[position]) && IsDigit(text[position - 1])) {
        text.insert(position, 1, ',');
      }
    }
  }

  if (fixWidth_ && digitCount > fixWidthLength_) {
    text.assign(static_cast<size_t>(std::max<int16_t>(fixWidthLength_, 0)), '*');
  } else {
    // A fill character of code 0 would end the text; it pads nothing.
    if (fixWidth_ && fillChar_ != '\0' && digitCount < fixWidthLength_) {
      const auto fill = static_cast<size_t>(fixWidthLength_ - digitCount);
      if (fillSide_ == kFillLeft) {
        text.insert(0, fill, fillChar_);
      } else {
        text.append(fill, fillChar_);
      }
    }
    if (negative && nonZero) {
      switch (negSignPlacement_) {
        case kSignBefore:
          text.insert(text.begin(), '-');
          break;
        case kSignAfter:
          text.push_back('-');
          break;
        case kSignParenthesis:
          text.insert(text.begin(), '(');
          text.push_back(')');
          break;
        default:
          QmException::Throw("Invalid negative sign placement", kClassName);
      }
    }
  }
  if (!prefix_.empty()) {
    text.insert(0, prefix_);
  }
  text.append(suffix_);
}
QM_TRAIL("FilterNumber()", kClassName)

// Rounding place R names a digit position without a zero: 1 the units, 2 the tens, -1 the tenths. The first
// dropped digit lies at P - (R - 1), P being the point (or the end of an integer text), moved one to the right when
// that is the point itself; the last kept digit at P - R.
void QmNumberFilter::RoundTo(std::string& text) const try {
  const int64_t place = roundingPlace_;
  size_t point = text.find('.');
  if (point == std::string::npos) {
    point = text.size();
  }
  const auto integerDigits = static_cast<int64_t>(point);
  if (place < 0 && static_cast<int64_t>(text.size() - point) < 1 - place) {
    return;  // no digit to drop
  }
  if (place > 0 && integerDigits < place - 1) {
    text.assign(1, '0');  // below half a unit of the place
    return;
  }
  int64_t digit = static_cast<int64_t>(point) - (place - 1);
  if (digit == static_cast<int64_t>(point) && point < text.size()) {
    ++digit;
  }
  RoundingDigit(text, static_cast<size_t>(digit), static_cast<int64_t>(point) - place);
}
QM_TRAIL("RoundTo()", kClassName)

double QmNumberFilter::UnfilterValue(const char* text) const try {
  if (text == nullptr) {
    QmException::Throw("Null pointer to the number", kClassName);
  }
  if (text[0] == '\0') {
    return kMissingValue;
  }
  std::string_view rest(text);
  while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r'))) {
    rest.remove_prefix(1);
  }
  bool minus = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    minus = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // digits [. digits] with at least one digit, then an optional exponent. The decimal position of the first
  // significant digit (the integer digits from it on, or minus the zeros after the point before it) tells a
  // number too large for a double from one too small.
  size_t position = 0;
  size_t mantissaDigits = 0;
  int64_t leadingPosition = 0;
  bool significant = false;
  while (position < rest.size() && IsDigit(rest[position])) {
    significant = significant || rest[position] != '0';
    leadingPosition += significant ? 1 : 0;
    ++position;
    ++mantissaDigits;
  }
  if (position < rest.size() && rest[position] == '.') {
    ++position;
    while (position < rest.size() && IsDigit(rest[position])) {
      if (!significant) {
        significant = rest[position] != '0';
        leadingPosition -= significant ? 0 : 1;
      }
      ++position;
      ++mantissaDigits;
    }
  }
  int64_t exponent = 0;
  if (mantissaDigits > 0 && position < rest.size() && (rest[position] == 'e' || rest[position] == 'E')) {
    size_t exponentAt = position + 1;
    bool negativeExponent = false;
    if (exponentAt < rest.size() && (rest[exponentAt] == '+' || rest[exponentAt] == '-')) {
      negativeExponent = rest[exponentAt] == '-';
      ++exponentAt;
    }
    if (exponentAt < rest.size() && IsDigit(rest[exponentAt])) {
      position = exponentAt;
      while (position < rest.size() && IsDigit(rest[position])) {
        exponent = std::min<int64_t>(exponent * 10 + (rest[position] - '0'), 100000);
        ++position;
      }
      exponent = negativeExponent ? -exponent : exponent;
    }
  }
  if (mantissaDigits == 0 || position != rest.size()) {
    QmException::Throw("Invalid number", kClassName);
  }
  double value = 0.0;
  const std::from_chars_result converted =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (converted.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double; a value too small reads as 0.
    if (leadingPosition + exponent > 0) {
      QmException::Throw("Number is larger then a double", kClassName);
    }
    value = 0.0;
  } else if (converted.ec != std::errc() || converted.ptr != rest.data() + rest.size()) {
    QmException::Throw("Invalid number", kClassName);
  }
  if (std::isinf(value)) {
    QmException::Throw("Number is larger then a double", kClassName);
  }
  return minus ? -value : value;
}
QM_TRAIL("UnfilterValue()", kClassName)

void QmNumberFilter::Read(QmInputStreamInterface& stream, QmProgressInterface& progress) try {
  QmReportFilterProgress(progress, [&] {
    if (stream.ReadQmHeader(kStreamTag) != kStreamVersion) {
      QmException::Throw("Invalid qmfilter header information", kClassName);
    }
    QmString text;
    text.Read(stream);
    missingString_ = text.GetCString();
    decimalPlaces_ = stream.ReadShort();
    negSignPlacement_ = stream.ReadLong();
    fixWidth_ = stream.ReadBool();
    fixWidthLength_ = stream.ReadShort();
    char fillChar = '\0';
    stream.Read(&fillChar, 1, true);
    fillChar_ = fillChar;
    fillSide_ = stream.ReadLong();
    roundingPlace_ = stream.ReadShort();
    if (roundingPlace_ == 0) {
      roundingPlace_ = 1;
    }
    suppressZero_ = stream.ReadBool();
    leadingZero_ = stream.ReadBool();
    thousandSeparator_ = stream.ReadBool();
    text.Read(stream);
    prefix_ = text.GetCString();
    text.Read(stream);
    suffix_ = text.GetCString();
    // A code outside the known ones, or a zero fill character (only a damaged stream brings them in), reads as the
    // default, as the ini form keeps it.
    if (negSignPlacement_ != kSignAfter && negSignPlacement_ != kSignParenthesis) {
      negSignPlacement_ = kSignBefore;
    }
    if (fillSide_ != kFillLeft) {
      fillSide_ = kFillRight;
    }
    if (fillChar_ == '\0') {
      fillChar_ = ' ';
    }
  });
}
QM_TRAIL("Read()", kClassName)

void QmNumberFilter::Write(QmOutputStreamInterface& stream, QmProgressInterface& progress) const try {
  QmReportFilterProgress(progress, [&] {
    stream.WriteQmHeader(kStreamTag, kStreamVersion);
    stream.WriteCString(missingString_.c_str());
    stream.WriteShort(decimalPlaces_);
    stream.WriteLong(negSignPlacement_);
    stream.WriteBool(fixWidth_);
    stream.WriteShort(fixWidthLength_);
    stream.Write(&fillChar_, 1);
    stream.WriteLong(fillSide_);
    stream.WriteShort(roundingPlace_);
    stream.WriteBool(suppressZero_);
    stream.WriteBool(leadingZero_);
    stream.WriteBool(thousandSeparator_);
    stream.WriteCString(prefix_.c_str());
    stream.WriteCString(suffix_.c_str());
  });
}
QM_TRAIL("Write()", kClassName)

void QmNumberFilter::Read(QmIniSection& section, QmProgressInterface& progress) try {
  QmReportFilterProgress(progress, [&] {
    missingString_ = section.GetString("Missing String", "");
    decimalPlaces_ = static_cast<int16_t>(section.GetInt("Number of Decimal Places", 0));
    const std::string sign = section.GetString("Negative Sign Placement", "");
    negSignPlacement_ = sign == "After" ? kSignAfter : sign == "Parenthesis" ? kSignParenthesis : kSignBefore;
    fixWidth_ = section.GetBool("Fix Width", false);
    fixWidthLength_ = static_cast<int16_t>(section.GetInt("Fix Width Length", 0));
    fillChar_ = section.GetString("Fill Char", " ")[0];
    fillSide_ = std::string(section.GetString("Fill Side", "")) == "Left" ? kFillLeft : kFillRight;
    roundingPlace_ = static_cast<int16_t>(section.GetInt("Rounding Place", 0));
    suppressZero_ = section.GetBool("Suppress Zero", false);
    leadingZero_ = section.GetBool("Leading Zero", false);
    thousandSeparator_ = section.GetBool("Thousand Separator", false);
    prefix_ = section.GetString("Prefix", "");
    suffix_ = section.GetString("Suffix", "");
  });
}
QM_TRAIL("Read()", kClassName)

void QmNumberFilter::Write(QmIniSection& section, QmProgressInterface& progress) const try {
  QmReportFilterProgress(progress, [&] {
    section.SetString("Missing String", missingString_.c_str());
    section.SetInt("Number Of Decimal Places", decimalPlaces_);
    section.SetString("Negative Sign Placement", negSignPlacement_ == kSignAfter         ? "After"
                                                 : negSignPlacement_ == kSignParenthesis ? "Parenthesis"
                                                                                         : "Before");
    section.SetBool("Fix Width", fixWidth_);
    section.SetInt("Fix Width Length", fixWidthLength_);
    const char fillText[2] = {fillChar_, '\0'};
    section.SetString("Fill Char", fillText);
    section.SetString("Fill Side", fillSide_ == kFillLeft ? "Left" : "Right");
    section.SetInt("Rounding Place", roundingPlace_);
    section.SetBool("Suppress Zero", suppressZero_);
    section.SetBool("Leading Zero", leadingZero_);
    section.SetBool("Thousand Separator", thousandSeparator_);
    section.SetString("Prefix", prefix_.c_str());
    section.SetString("Suffix", suffix_.c_str());
  });
}
QM_TRAIL("Write()", kClassName)
