#include "library/formats/qm_timestamp_filter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_filter_progress.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr const char* kFilterClass = "QmTimestampFilter";
constexpr const char* kConversionClass = "QmTimestampFilterConversion";

constexpr int32_t kStreamTag = 4;
constexpr int16_t kVersion400 = 400;
constexpr int16_t kVersion520 = 520;

constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kFullMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kShortWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kFullWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The default display length of each letter; 0 for a letter that is not a conversion.
int32_t DefaultLength(char letter) noexcept {
  switch (letter) {
    case '%':
      return 1;
    case 'Y':
    case 'm':
    case 'd':
    case 'H':
    case 'h':
    case 'n':
    case 's':
    case 'P':
    case 'p':
      return 2;
    case 'M':
    case 'w':
    case 'u':
      return 3;
    case 'y':
      return 4;
    case 'L':
    case 'W':
      return 9;
    default:
      return 0;
  }
}

// The largest value each numeric letter reads.
uint16_t ParseMaximum(char letter) noexcept {
  switch (letter) {
    case 'y':
    case 'Y':
      return 9999;
    case 'm':
    case 'h':
      return 12;
    case 'd':
      return 31;
    case 'H':
      return 23;
    case 'n':
    case 's':
      return 59;
    default:
      return 999;
  }
}

bool IsDigit(char ch) noexcept {
  return ch >= '0' && ch <= '9';
}

// The name of a month or weekday, or the empty text for a partial date that has none.
const char* MonthName(const QmTimestamp& timestamp, bool full) noexcept {
  const uint16_t month = timestamp.GetMonth();
  if (month < 1 || month > 12) {
    return "";
  }
  return full ? kFullMonths[month - 1] : kShortMonths[month - 1];
}

const char* WeekdayName(const QmTimestamp& timestamp, bool full) {
  if (timestamp.GetMonth() < 1 || timestamp.GetDay() < 1) {
    return "";
  }
  const int32_t weekday = timestamp.GetDayOfWeek();
  return full ? kFullWeekdays[weekday] : kShortWeekdays[weekday];
}

// Appends text left-justified in width.
int32_t AppendPadded(std::string& output, const char* text, int32_t width) {
  const auto length = static_cast<int32_t>(std::strlen(text));
  output.append(text);
  if (width > length) {
    output.append(static_cast<size_t>(width - length), ' ');
  }
  return std::max(width, length);
}

// The first of names that text begins with (case-sensitive), or -1.
int32_t FindName(const char* text, const char* const* names, int32_t count) noexcept {
  for (int32_t index = 0; index < count; ++index) {
    if (std::strncmp(text, names[index], std::strlen(names[index])) == 0) {
      return index;
    }
  }
  return -1;
}

// A consumed count never runs past the end of the text.
int32_t Consume(const char* text, int32_t wanted) noexcept {
  return std::min(wanted, static_cast<int32_t>(std::strlen(text)));
}

// A two-digit year read by 'Y' is placed as the C library's two-digit year conversion places it: 69 to 99 in the
// 1900s, 0 to 68 in the 2000s. A year given with more digits is taken as written.
uint16_t FullYear(uint16_t value) noexcept {
  if (value >= 100) {
    return value;
  }
  return static_cast<uint16_t>(value >= 69 ? 1900 + value : 2000 + value);
}

}  // namespace

int32_t QmTimestampFilterConversion::SetConversion(const char* text) try {
  if (text == nullptr || text[0] != '%') {
    QmException::Throw("This conversion \"%s\" does not start with '%'", kConversionClass);
  }
  int32_t position = 1;
  zeroFill_ = false;
  if (text[position] == '0') {
    zeroFill_ = true;
    ++position;
  }
  uint32_t width = 0;
  while (IsDigit(text[position])) {
    width = width * 10 + static_cast<uint32_t>(text[position] - '0');
    if (width > std::numeric_limits<uint16_t>::max()) {
      QmException::ThrowFormatted("The width of the conversion \"%s\" is too large", kConversionClass, text);
    }
    ++position;
  }
  width_ = static_cast<uint16_t>(width);
  if ((text[position] == 'l' || text[position] == 'z') && text[position + 1] == 'h') {
    letter_ = 'h';
    return position + 2;
  }
  if (text[position] == '\0') {
    QmException::ThrowFormatted("The conversion \"%s\" has no letter", kConversionClass, text);
  }
  letter_ = text[position];
  return position + 1;
}
QM_TRAIL("SetConversion()", kConversionClass)

int32_t QmTimestampFilterConversion::GetDisplayLength() const try {
  const int32_t length = DefaultLength(letter_);
  if (length == 0) {
    QmException::ThrowFormatted("Unknown conversion type '%c'", kConversionClass, letter_);
  }
  return std::max<int32_t>(width_, length);
}
QM_TRAIL("GetDisplayLength()", kConversionClass)

int32_t QmTimestampFilterConversion::ShortToASCII(uint16_t value, std::string& output) const {
  char digits[8];
  int32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  if (width_ > count) {
    output.append(static_cast<size_t>(width_ - count), zeroFill_ ? '0' : ' ');
  }
  for (int32_t index = count - 1; index >= 0; --index) {
    output.push_back(digits[index]);
  }
  return std::max<int32_t>(width_, count);
}

int32_t QmTimestampFilterConversion::Apply(const QmTimestamp& timestamp, std::string& output) const try {
  switch (letter_) {
    case 'y':
      return ShortToASCII(timestamp.GetYear(), output);
    case 'Y':
      return ShortToASCII(static_cast<uint16_t>(timestamp.GetYear() % 100), output);
    case 'm':
      return ShortToASCII(timestamp.GetMonth(), output);
    case 'd':
      return ShortToASCII(timestamp.GetDay(), output);
    case 'H':
      return ShortToASCII(timestamp.GetHour(), output);
    case 'h': {
      const uint16_t hour = timestamp.GetHour() % 12;
      return ShortToASCII(hour == 0 ? 12 : hour, output);
    }
    case 'n':
      return ShortToASCII(timestamp.GetMinute(), output);
    case 's':
      return ShortToASCII(timestamp.GetSecond(), output);
    case 'u':
      return ShortToASCII(timestamp.GetMilliseconds(), output);
    case 'M':
    case 'L':
      return AppendPadded(output, MonthName(timestamp, letter_ == 'L'), width_);
    case 'W':
    case 'w':
      return AppendPadded(output, WeekdayName(timestamp, letter_ == 'W'), width_);
    case 'P':
      return AppendPadded(output, timestamp.GetHour() > 11 ? "PM" : "AM", width_);
    case 'p':
      return AppendPadded(output, timestamp.GetHour() > 11 ? "pm" : "am", width_);
    case '%':
      if (width_ > 1) {
        output.append(static_cast<size_t>(width_ - 1), ' ');
      }
      output.push_back('%');
      return std::max<int32_t>(width_, 1);
    default:
      QmException::ThrowFormatted("Illegal conversion '%c'", kConversionClass, letter_);
  }
}
QM_TRAIL("Apply()", kConversionClass)

uint16_t QmTimestampFilterConversion::ASCIIToShort(const char* text, uint16_t maximum, int32_t& consumed) const try {
  consumed = 0;
  if (!zeroFill_) {
    while (text[consumed] == ' ') {
      ++consumed;
    }
  }
  if (!IsDigit(text[consumed])) {
    QmFilterUninterpretableStringException::ThrowFormatted("\"%s\" must start with a digit", kConversionClass, text);
  }
  uint32_t value = 0;
  if (width_ > 0) {
    while (consumed < width_) {
      const char ch = text[consumed];
      if (ch == '\0') {
        QmFilterUninterpretableStringException::ThrowFormatted("\"%s\" ends at offset %d; need digit", kConversionClass,
                                                               text, consumed);
      }
      if (!IsDigit(ch)) {
        QmFilterUninterpretableStringException::ThrowFormatted("'%c' found at offset %d of \"%s\"; need digit",
                                                               kConversionClass, ch, consumed, text);
      }
      value = value * 10 + static_cast<uint32_t>(ch - '0');
      if (value > std::numeric_limits<uint16_t>::max()) {
        QmFilterUninterpretableStringException::ThrowFormatted("\"%s\" holds a number that is too large",
                                                               kConversionClass, text);
      }
      ++consumed;
    }
    return static_cast<uint16_t>(value);
  }
  while (IsDigit(text[consumed])) {
    const uint32_t next = value * 10 + static_cast<uint32_t>(text[consumed] - '0');
    if (next > maximum) {
      break;
    }
    value = next;
    ++consumed;
  }
  return static_cast<uint16_t>(value);
}
QM_TRAIL("ASCIIToShort()", kConversionClass)

int32_t QmTimestampFilterConversion::Unapply(const char* text, QmTimestamp& timestamp) const try {
  int32_t consumed = 0;
  switch (letter_) {
    case 'y':
      timestamp.SetYear(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'Y':
      timestamp.SetYear(FullYear(ASCIIToShort(text, ParseMaximum(letter_), consumed)));
      return consumed;
    case 'm':
      timestamp.SetMonth(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'd':
      timestamp.SetDay(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'H':
      timestamp.SetHour(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'h':
      timestamp.AddHours(ASCIIToShort(text, ParseMaximum(letter_), consumed) % 12);
      return consumed;
    case 'n':
      timestamp.SetMinute(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 's':
      timestamp.SetSecond(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'u':
      timestamp.SetMilliseconds(ASCIIToShort(text, ParseMaximum(letter_), consumed));
      return consumed;
    case 'M':
    case 'L': {
      const char* const* names = letter_ == 'L' ? kFullMonths : kShortMonths;
      const int32_t month = FindName(text, names, 12);
      if (month < 0) {
        QmFilterUninterpretableStringException::ThrowFormatted(
            "\"%s\" does not appear to have a month at the beginning", kFilterClass, text);
      }
      timestamp.SetMonth(static_cast<uint16_t>(month + 1));
      return Consume(text, std::max<int32_t>(width_, static_cast<int32_t>(std::strlen(names[month]))));
    }
    case 'W':
    case 'w': {
      const char* const* names = letter_ == 'W' ? kFullWeekdays : kShortWeekdays;
      const int32_t weekday = FindName(text, names, 7);
      if (weekday < 0) {
        QmFilterUninterpretableStringException::ThrowFormatted(
            "\"%s\" does not appear to have a weekday at the beginning", kFilterClass, text);
      }
      return Consume(text, std::max<int32_t>(width_, static_cast<int32_t>(std::strlen(names[weekday]))));
    }
    case 'P':
    case 'p':
      if (StartsWithNoCase(text, "PM")) {
        timestamp.AddHours(12);
      }
      return Consume(text, std::max<int32_t>(width_, 2));
    case '%':
      return Consume(text, std::max<int32_t>(width_, 1));
    default:
      QmException::ThrowFormatted("Illegal conversion '%c'", kConversionClass, letter_);
  }
}
QM_TRAIL("Unapply()", kConversionClass)

QmTimestampFilter::QmTimestampFilter(const char* format, int32_t filterType) try : filterType_(filterType) {
  literals_.emplace_back();
  if (format != nullptr) {
    SetFormat(format);
  }
}
QM_TRAIL_STD("QmTimestampFilter()", kFilterClass)

std::unique_ptr<QmFilter> QmTimestampFilter::Clone() const {
  return std::make_unique<QmTimestampFilter>(*this);
}

const char* QmTimestampFilter::GetRegistryIndex() const {
  switch (filterType_) {
    case kDateFilter:
      return "QmDateFilter";
    case kTimeFilter:
      return "QmTimeFilter";
    default:
      return "QmTimestampFilter";
  }
}

void QmTimestampFilter::SetFormat(const char* format) try {
  format_.clear();
  displayLength_ = 0;
  conversions_.clear();
  literals_.assign(1, std::string());
  if (format == nullptr || format[0] == '\0') {
    return;
  }
  const size_t formatLength = std::strlen(format);
  if (format[formatLength - 1] == '%') {
    QmException::Throw("Date filter format string cannot end with '%%'", kFilterClass);
  }
  std::vector<QmTimestampFilterConversion> conversions;
  std::vector<std::string> literals;
  int64_t displayLength = 0;
  const char* position = format;
  while (const char* percent = std::strchr(position, '%')) {
    literals.emplace_back(position, percent);
    displayLength += percent - position;
    QmTimestampFilterConversion conversion;
    position = percent + conversion.SetConversion(percent);
    displayLength += conversion.GetDisplayLength();
    conversions.push_back(conversion);
  }
  literals.emplace_back(position);
  displayLength += static_cast<int64_t>(literals.back().size());
  if (displayLength >= std::numeric_limits<int32_t>::max()) {
    QmException::Throw("Date filter format string is too long", kFilterClass);
  }
  format_ = format;
  displayLength_ = static_cast<int32_t>(displayLength);
  conversions_ = std::move(conversions);
  literals_ = std::move(literals);
}
QM_TRAIL_STD("SetFormat()", kFilterClass)

void QmTimestampFilter::FilterTimestamp(char* buffer, int32_t length, const QmTimestamp& timestamp) const try {
  if (buffer == nullptr) {
    QmException::Throw("null pointer: pBuffer", kFilterClass);
  }
  if (length < displayLength_ + 1) {
    QmException::ThrowFormatted("Buffer of %d too small; needs at least %d", kFilterClass, length, displayLength_ + 1);
  }
  std::string text;
  text.reserve(static_cast<size_t>(displayLength_));
  for (size_t index = 0; index < conversions_.size(); ++index) {
    text.append(literals_[index]);
    conversions_[index].Apply(timestamp, text);
  }
  text.append(literals_.back());
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}
QM_TRAIL_STD("FilterTimestamp()", kFilterClass)

void QmTimestampFilter::UnfilterTimestamp(QmTimestamp& timestamp, const char* text) const try {
  if (text == nullptr) {
    QmException::Throw("null pointer: pText", kFilterClass);
  }
  if (text[0] == '\0') {
    return;
  }
  QmTimestamp work;
  const char* position = text;
  for (size_t index = 0; index < conversions_.size(); ++index) {
    const std::string& literal = literals_[index];
    if (std::strncmp(position, literal.c_str(), literal.size()) != 0) {
      QmFilterUninterpretableStringException::ThrowFormatted("String \"%s\" was not produced by filter \"%s\"",
                                                             kFilterClass, text, format_.c_str());
    }
    position += literal.size();
    position += conversions_[index].Unapply(position, work);
  }
  timestamp = work;
}
QM_TRAIL_STD("UnfilterTimestamp()", kFilterClass)

void QmTimestampFilter::V400SetFormat(bool zeroFill, bool fourDigitYear, int32_t dateOrder, const char* firstSeparator,
                                      const char* secondSeparator, int32_t monthFormat) try {
  const std::string year = fourDigitYear ? "%y" : "%Y";
  const std::string day = zeroFill ? "%02d" : "%d";
  std::string month;
  switch (monthFormat) {
    case 1:
      month = "%m";
      break;
    case 2:
      month = "%02m";
      break;
    case 3:
      month = "%M";
      break;
    case 4:
      month = "%L";
      break;
    default:
      QmException::Throw("Illegal month format", kFilterClass);
  }
  const std::string first = firstSeparator != nullptr ? firstSeparator : "";
  const std::string second = secondSeparator != nullptr ? secondSeparator : "";
  std::string format;
  switch (dateOrder) {
    case 1:
      format = year + first + month + second + day;
      break;
    case 2:
      format = day + first + month + second + year;
      break;
    case 3:
      format = month + first + day + second + year;
      break;
    case 4:
      format = month + first + year;
      break;
    case 5:
      format = year + first + month;
      break;
    case 6:
      format = year;
      break;
    default:
      QmException::Throw("Unknown date format", kFilterClass);
  }
  SetFormat(format.c_str());
}
QM_TRAIL_STD("V400SetFormat()", kFilterClass)

void QmTimestampFilter::ReadV400(QmInputStreamInterface& stream) try {
  const bool zeroFill = stream.ReadBool();
  const bool fourDigitYear = stream.ReadBool();
  const int32_t dateOrder = stream.ReadLong();
  char firstSeparator[3];
  char secondSeparator[3];
  stream.Read(firstSeparator, sizeof firstSeparator, true);
  stream.Read(secondSeparator, sizeof secondSeparator, true);
  firstSeparator[2] = '\0';
  secondSeparator[2] = '\0';
  const int32_t monthFormat = stream.ReadLong();
  V400SetFormat(zeroFill, fourDigitYear, dateOrder, firstSeparator, secondSeparator, monthFormat);
}
QM_TRAIL("ReadV400()", kFilterClass)

void QmTimestampFilter::ReadV400(QmIniSection& section) try {
  const bool zeroFill = section.GetBool("Zero Fill", false);
  const bool fourDigitYear = section.GetBool("Four Digit Year", false);
  char order[12];
  char firstSeparator[3];
  char secondSeparator[3];
  char monthText[12];
  section.GetString("Date Format", "YMD", order, sizeof order);
  section.GetString("First Separator", "/", firstSeparator, sizeof firstSeparator);
  section.GetString("Second Separator", "/", secondSeparator, sizeof secondSeparator);
  section.GetString("Month Format", "1-Digit", monthText, sizeof monthText);

  static constexpr const char* kOrders[6] = {"YMD", "DMY", "MDY", "MY", "YM", "Y"};
  int32_t dateOrder = 0;
  for (int32_t index = 0; index < 6 && dateOrder == 0; ++index) {
    if (EqualsNoCase(order, kOrders[index])) {
      dateOrder = index + 1;
    }
  }
  if (dateOrder == 0) {
    QmException::ThrowFormatted("Unknown date format \"%s\"", kFilterClass, order);
  }
  static constexpr const char* kMonthFormats[4] = {"1-Digit", "2-Digit", "3-Letter", "Whole Name"};
  int32_t monthFormat = 0;
  for (int32_t index = 0; index < 4 && monthFormat == 0; ++index) {
    if (EqualsNoCase(monthText, kMonthFormats[index])) {
      monthFormat = index + 1;
    }
  }
  if (monthFormat == 0) {
    QmException::ThrowFormatted("Unknown month format \"%s\"", kFilterClass, monthText);
  }
  V400SetFormat(zeroFill, fourDigitYear, dateOrder, firstSeparator, secondSeparator, monthFormat);
}
QM_TRAIL("ReadV400()", kFilterClass)

void QmTimestampFilter::Read(QmInputStreamInterface& stream, QmProgressInterface& progress) try {
  QmReportFilterProgress(progress, [&] {
    const int16_t version = stream.ReadQmHeader(kStreamTag);
    if (version == kVersion400) {
      ReadV400(stream);
    } else if (version == kVersion520) {
      QmString format;
      format.Read(stream);
      SetFormat(format.GetCString());
    } else {
      QmException::Throw("Invalid qmfilter header information", kFilterClass);
    }
  });
}
QM_TRAIL("Read()", kFilterClass)

void QmTimestampFilter::Write(QmOutputStreamInterface& stream, QmProgressInterface& progress) const try {
  QmReportFilterProgress(progress, [&] {
    stream.WriteQmHeader(kStreamTag, kVersion520);
    stream.WriteCString(format_.c_str());
  });
}
QM_TRAIL("Write()", kFilterClass)

void QmTimestampFilter::Read(QmIniSection& section, QmProgressInterface& progress) try {
  QmReportFilterProgress(progress, [&] {
    if (section.FindKey("Date Format String") >= 0) {
      SetFormat(section.GetString("Date Format String", ""));
    } else {
      ReadV400(section);
    }
  });
}
QM_TRAIL("Read()", kFilterClass)

// An empty format is written as a key with an empty value: an absent key would read back as the older settings'
// default format.
void QmTimestampFilter::Write(QmIniSection& section, QmProgressInterface& progress) const try {
  QmReportFilterProgress(progress, [&] {
    if (format_.empty()) {
      section.SetString("Date Format String", "");
      section.AddLine("Date Format String", "");
    } else {
      section.SetString("Date Format String", format_.c_str());
    }
  });
}
QM_TRAIL("Write()", kFilterClass)

const QmTimestampFilter& QmGetDefaultDateFilter() {
  static const QmDateFilter filter("%M %d, %y");
  return filter;
}

const QmTimestampFilter& QmGetDefaultTimeFilter() {
  static const QmTimeFilter filter("%h:%02n:%02s %p");
  return filter;
}

namespace {

// QmTime::SetTime reads through these filters; installing the parser when this file is linked keeps the time value
// in library/core free of them.
void ParseTime(QmTimestamp& timestamp, const char* text, const QmTimestampFilter* filter) {
  (filter != nullptr ? *filter : QmGetDefaultTimeFilter()).UnfilterTimestamp(timestamp, text);
}

[[maybe_unused]] const bool timeParserInstalled = (QmTime::InstallParser(&ParseTime), true);

QmString& AppendThrough(QmString& text, const QmTimestampFilter& filter, const QmTimestamp& timestamp) {
  char buffer[65];
  filter.FilterTimestamp(buffer, sizeof buffer, timestamp);
  return text.Append(buffer);
}

}  // namespace

QmString& operator<<(QmString& text, const QmDate& date) try {
  return AppendThrough(text, QmGetDefaultDateFilter(), date.GetTimestamp());
}
QM_TRAIL("operator<<", "QmDate")

QmString& operator<<(QmString& text, const QmTime& time) try {
  return AppendThrough(text, QmGetDefaultTimeFilter(), time.GetTimestamp());
}
QM_TRAIL("operator<<", "QmDate")
