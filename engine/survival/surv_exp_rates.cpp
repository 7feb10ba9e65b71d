#include "engine/survival/surv_exp_rates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/text_section.h"
#include "engine/survival/cpu_copies.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_format_line.h"

namespace {

using namespace special_strings;

constexpr const char* kClassName = "SurvExpRates";
constexpr int32_t kYearCodes = 256;
constexpr double kMillionths = 0.000001;
constexpr double kLargestArray = 2147483647.0;

// The text of a special string up to its first "~".
std::string FieldName(const char* text) {
  const std::string whole = text;
  return whole.substr(0, whole.find('~'));
}

// Whether a 16-bit value lies in a statement's values.
bool InLine(const QmFormatLine& line, int16_t value) {
  return line.GetIsInFormatLine(&value, 'S', false, false, false);
}

// The age and other-variable statements size the table by their largest values, so a range that runs backwards (as
// "0--2" reads, 0 down to -2) is refused with the message rather than counted.
void CheckRanges(const QmFormatLine& line, const char* message) {
  for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
    int16_t low = 0;
    int16_t high = 0;
    line.GetRange(r).GetLow(&low, 'S');
    line.GetRange(r).GetHigh(&high, 'S');
    if (low > high) {
      QmException::Throw(message, kClassName);
    }
  }
}

// Runs a read of the rate table; a failure of the file layer leaves naming the table.
template <class Read>
void Readable(const char* path, const Read& read) {
  try {
    read();
  } catch (const QmMemoryException&) {
    throw;
  } catch (const QmException& cause) {
    QmFileException::ThrowFormatted("The expected rate table \"%s\" cannot be read: %s", kClassName, path, path,
                                    cause.GetErrorMessage());
  }
}

// A field of the rate table and how its value is read: the year, the age and the other variables are 16-bit fields,
// the rate a 32-bit or a 16-bit integer.
struct TableField {
  uint16_t number;
  char type;

  static TableField Of(const QmFile& file, const char* name, const char* path, bool rate) {
    const auto number = static_cast<uint16_t>(file.GetFieldNumber(name));
    const char type = file.FieldGetInfo(number).GetType();
    const bool bits = type == 'S' || type == 'U';
    if (!rate && !bits) {
      QmFileException::ThrowFormatted(
          "The expected rate table \"%s\" cannot be read: its field %s is of type %c, "
          "not a Short or Unsigned Short field.",
          kClassName, path, path, name, type);
    }
    if (rate && !bits && type != 'N' && type != 'I' && type != 'W') {
      QmFileException::ThrowFormatted(
          "The expected rate table \"%s\" cannot be read: its rate field %s is of type "
          "%c, not a Number, Long, Unsigned Long, Short or Unsigned Short field.",
          kClassName, path, path, name, type);
    }
    return {number, type};
  }

  // The stored integer of the rate, in millionths: a 32-bit field's word (unsigned for an Unsigned Long field), a
  // 16-bit field's own value rather than the 32 bits that would take in its neighbour.
  int64_t Millionths(const QmRecord& record) const {
    switch (type) {
      case 'W':
        return record.GetUnsignedLong(number);
      case 'S':
        return record.GetShort(number);
      case 'U':
        return record.GetUnsignedShort(number);
      default:
        return record.GetLong(number);
    }
  }
};

}  // namespace

struct SurvExpRates::Statement {
  // The special string of the statement.
  int32_t index = 0;
  std::string field;
  QmFormatLine line{nullptr, nullptr, 'A'};
  int16_t maxValue = 0;
};

SurvExpRates::SurvExpRates(const TSession* session) try : session_(session) {
  if (session_ != nullptr) {
    SetupRates();
  }
}
QM_TRAIL("SurvExpRates(const TSession *pSession)", kClassName)

int32_t SurvExpRates::YearString(const TSession& session) {
  return session.GetSessionType() == TSession::kSurvival ? kYearVar : kPrevalenceExpYearVar;
}

int32_t SurvExpRates::AgeString(const TSession& session) {
  return session.GetSessionType() == TSession::kSurvival ? kAgeVar : kPrevalenceExpAgeVar;
}

std::vector<int32_t> SurvExpRates::FieldStrings(const TSession& session) {
  std::vector<int32_t> strings = {YearString(session), kRateVar, AgeString(session)};
  strings.insert(strings.end(), std::begin(kOtherRateVars), std::begin(kOtherRateVars) + CountOtherVars(session));
  return strings;
}

std::string SurvExpRates::FieldOf(const TSession& session, int32_t index) {
  const char* text = session.GetSpecialString(index);
  return index == kRateVar ? FieldName(text) : QmStringTokenizer::GetToken(text, 0, "~").GetCString();
}

void SurvExpRates::SetupRates() try {
  numOtherVars_ = CountOtherVars(*session_);
  std::vector<Statement> statements(static_cast<size_t>(numOtherVars_) + 2);
  SetupBaseVars(statements);
  SetupYearOffsets();
  SetupFinalOffsets();
  SetupRateArray(statements);
}
QM_TRAIL("SetupRates()", kClassName)

int16_t SurvExpRates::CountOtherVars(const TSession& session) {
  if (*session.GetSpecialString(kOtherRateVar1) == '\0') {
    return 0;
  }
  if (*session.GetSpecialString(kOtherRateVar2) == '\0') {
    return 1;
  }
  int16_t count = 2;
  for (int32_t s = kOtherRateVar3; s <= kOtherRateVar10 && *session.GetSpecialString(s) != '\0'; ++s) {
    ++count;
  }
  return count;
}

void SurvExpRates::SetupBaseVars(std::vector<Statement>& statements) try {
  GetMaxValueAndSetupFormat(YearString(), statements[0]);
  GetMaxValueAndSetupFormat(AgeString(), statements[1]);
  maxValues_.assign(1, statements[1].maxValue);
  fieldNames_ = {statements[0].field, statements[1].field};
  for (int16_t i = 0; i < numOtherVars_; ++i) {
    Statement& statement = statements[static_cast<size_t>(i) + 2];
    GetMaxValueAndSetupFormat(kOtherRateVars[i], statement);
    maxValues_.push_back(statement.maxValue);
    fieldNames_.push_back(statement.field);
  }
}
QM_TRAIL("SetupBaseVars()", kClassName)

// A statement that does not read is refused naming its special string: "Invalid File - "<name>~<n>" in section
// [SpecialStrings] is not a field of the expected-rate table, "~" and rising ranges of its codes (<reason>):
// "<text>"".
void SurvExpRates::GetMaxValueAndSetupFormat(int32_t index, Statement& statement) try {
  statement.index = index;
  try {
    ReadVariableStatement(session_->GetSpecialString(index), statement);
    if (index != YearString()) {
      CheckRanges(statement.line, "a range runs from a larger code to a smaller one");
    }
  } catch (const QmException& failure) {
    RefuseStatement(index, TTextSection::Reason(failure));
  }
}
QM_TRAIL("GetMaxValueAndSetupFormat()", kClassName)

void SurvExpRates::RefuseStatement(int32_t index, const std::string& reason) const {
  TTextSection::RaiseInvalid(
      kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
      session_text::SpecialStringKey(index), session_->GetSpecialString(index),
      "a field of the expected-rate table, \"~\" and rising ranges of its codes (" + reason + ")");
}

void SurvExpRates::ReadVariableStatement(const char* text, Statement& statement) {
  QmStringTokenizer tokens(text, "~");
  if (tokens.GetNumRemainingTokens() < 2) {
    QmException::Throw("no codes follow the field", kClassName);
  }
  statement.field = tokens.GetNextToken().GetCString();
  QmString value = tokens.GetNextToken();
  value.Deblank();
  if (value.IsEmpty()) {
    QmException::Throw("the codes after the field are blank", kClassName);
  }
  statement.line.SetLabel(statement.field.c_str());
  statement.line.SetValue(value.GetCString(), 'S');
  int16_t largest = 0;
  statement.line.GetMaxValue(&largest, 'S');
  statement.maxValue = largest;
}

// The year groups: every listed code 0 to 255 counts once, in ascending order.
void SurvExpRates::SetupYearOffsets() try {
  const char* text = session_->GetSpecialString(YearString());
  QmStringTokenizer tokens(text, "~");
  if (tokens.GetNumRemainingTokens() != 2) {
    RefuseStatement(YearString(), "the year codes follow the field after one \"~\"");
  }
  const QmFormatLine line(tokens.GetToken(1).GetCString(), nullptr, 'S');
  std::array<bool, kYearCodes> marked{};
  for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
    int16_t low = 0;
    int16_t high = 0;
    line.GetRange(r).GetLow(&low, 'S');
    line.GetRange(r).GetHigh(&high, 'S');
    if (low < 0 || high >= kYearCodes) {
      RefuseStatement(YearString(), "a year code lies outside 0 to " + std::to_string(kYearCodes - 1));
    }
    for (int32_t code = low; code <= high; ++code) {
      marked[static_cast<size_t>(code)] = true;
    }
  }
  std::vector<int16_t> listed;
  for (int16_t code = 0; code < kYearCodes; ++code) {
    if (marked[static_cast<size_t>(code)]) {
      listed.push_back(code);
    }
  }
  FinalizeYearOffsets(listed);
}
QM_TRAIL("SetupYearOffsets()", kClassName)

// Group j ends halfway to the next listed year (truncated); the last group ends at 255.
void SurvExpRates::FinalizeYearOffsets(const std::vector<int16_t>& listed) {
  listedYears_ = listed;
  numYearGroups_ = listed.empty() ? int16_t{1} : static_cast<int16_t>(listed.size());
  std::vector<int32_t> boundaries(static_cast<size_t>(numYearGroups_), kYearCodes - 1);
  for (size_t j = 0; j + 1 < listed.size(); ++j) {
    boundaries[j] = listed[j] + (listed[j + 1] - listed[j]) / 2;
  }
  yearOffsets_.assign(kYearCodes, 0);
  int16_t group = 0;
  for (int32_t code = 0; code < kYearCodes; ++code) {
    while (boundaries[static_cast<size_t>(group)] < code) {
      ++group;
    }
    yearOffsets_[static_cast<size_t>(code)] = group;
  }
}

// The factors in 64 bits, kept only for a table that SetupRateArray accepts.
void SurvExpRates::SetupFinalOffsets() {
  factors_.assign(static_cast<size_t>(numOtherVars_), 0);
  int64_t factor = static_cast<int64_t>(numYearGroups_) * (maxValues_[0] + 1);
  for (int16_t i = numOtherVars_; i-- > 0;) {
    factors_[static_cast<size_t>(i)] = static_cast<int32_t>(std::min<int64_t>(factor, INT32_MAX));
    factor = std::min<int64_t>(factor * (maxValues_[static_cast<size_t>(i) + 1] + 1), INT64_MAX / 65536);
  }
}

void SurvExpRates::SetupRateArray(const std::vector<Statement>& statements) try {
  // A prevalence session counts by months, whatever its parameters numbered as the survival
  // kind's kMonthsPerInterval and kPeriodMethod mean there.
  const bool monthly = session_->GetSessionType() != TSession::kSurvival ||
                       session_->GetParameter(survival_parameters::kMonthsPerInterval) != 12 ||
                       session_->GetParameter(survival_parameters::kPeriodMethod) != 0;
  const char* path = session_->GetFileName(TVellFile::kRate, 0);
  if (path == nullptr) {
    QmException::Throw("The session names no expected rate table.", kClassName);
  }
  std::unique_ptr<TObCalcDatabase> source;
  Readable(path, [&] { source = std::make_unique<TObCalcDatabase>(session_, TObCalcDatabase::kExpectedRates); });
  CBFFile& file = *source->GetFile();
  path_ = path;
  file.AllRecords();
  const int32_t records = file.GetNumRecords();
  numRecords_ = records;
  if (records < 1) {
    QmFileException::ThrowFormatted("The expected rate table \"%s\" is empty: it holds no records.", kClassName, path,
                                    path);
  }
  std::vector<TableField> fields;
  fields.push_back(TableField::Of(file, statements[0].field.c_str(), path, false));
  const TableField rate = TableField::Of(file, FieldOf(*session_, kRateVar).c_str(), path, true);
  for (size_t i = 1; i < statements.size(); ++i) {
    fields.push_back(TableField::Of(file, statements[i].field.c_str(), path, false));
  }
  double count = numYearGroups_;
  for (const int16_t largest : maxValues_) {
    count *= largest + 1.0;
  }
  if (count * 8.0 > kLargestArray) {
    QmException::Throw("The memory required for the expected rates is too large.", kClassName);
  }
  rates_.assign(static_cast<size_t>(count), -1.0);
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  std::vector<int16_t> values(statements.size(), 0);
  for (int32_t n = 1; n <= records; ++n) {
    Readable(path, [&] { file.GotoRecord(n, record.get()); });
    for (size_t i = 0; i < statements.size(); ++i) {
      values[i] = record->GetShort(fields[i].number);
      if (InLine(statements[i].line, values[i])) {
        continue;
      }
      RefuseStatement(statements[i].index, "the table holds the " + statements[i].field + " " +
                                               std::to_string(values[i]) + ", which they leave out");
    }
    int64_t offset = GetYearOffset(values[0]) + static_cast<int64_t>(values[1]) * numYearGroups_;
    for (int16_t i = 0; i < numOtherVars_; ++i) {
      offset += static_cast<int64_t>(values[static_cast<size_t>(i) + 2]) * factors_[static_cast<size_t>(i)];
    }
    // A negative offset (a value below the statement's range) is refused as well as one past the end.
    if (offset < 0 || offset >= static_cast<int64_t>(rates_.size())) {
      QmException::Throw(
          "Expected rate table offset (on loading of table) greater than calculated number of "
          "rates.",
          kClassName);
    }
    const double value = static_cast<double>(rate.Millionths(*record)) * kMillionths;
    if (value < 0) {
      QmException::Throw("Expected rate value obtained from expected rate file is less than zero.", kClassName);
    }
    if (value > 1) {
      QmException::Throw("Expected rate value obtained from expected rate file is greater than 1.", kClassName);
    }
    rates_[static_cast<size_t>(offset)] = monthly && value != 0 ? std::pow(value, 1.0 / 12.0) : value;
  }
}
QM_TRAIL("SetupRateArray()", kClassName)

double SurvExpRates::GetRate(int32_t offset) const try {
  // A negative offset (a negative case value) is refused as one past the end is.
  if (offset < 0 || offset >= GetNumRates()) {
    QmException::ThrowFormatted(
        "Expected rate table array index out of bounds. Offset = %d. Please contact "
        "Technical Support.",
        kClassName, offset);
  }
  const double rate = rates_[static_cast<size_t>(offset)];
  if (rate == -1.0) {
    QmException::ThrowFormatted(
        "No expected rate value found in table for offset = %d. Please contact Technical "
        "Support. %s",
        kClassName, offset, DescribeMissingEntry(offset).c_str());
  }
  return rate;
}
QM_TRAIL("GetRate(long lOffset)", kClassName)

// The offset taken apart as it was summed: each other variable's value by its factor (the largest first), then the
// age by the year groups, the rest the year group.
std::string SurvExpRates::DescribeMissingEntry(int32_t offset) const {
  std::vector<int32_t> values(fieldNames_.size(), 0);
  int32_t rest = offset;
  for (int16_t i = 0; i < numOtherVars_; ++i) {
    values[static_cast<size_t>(i) + 2] = rest / factors_[static_cast<size_t>(i)];
    rest %= factors_[static_cast<size_t>(i)];
  }
  values[1] = rest / numYearGroups_;
  const int32_t group = rest % numYearGroups_;
  values[0] = static_cast<size_t>(group) < listedYears_.size() ? listedYears_[static_cast<size_t>(group)] : 0;
  std::string combination;
  for (size_t i = 0; i < fieldNames_.size(); ++i) {
    combination += (i == 0 ? "" : ", ") + fieldNames_[i] + " " + std::to_string(values[i]);
  }
  return "The expected rate table \"" + path_ + "\" (" + std::to_string(numRecords_) + " records) has no record for " +
         combination + ": the file is cut short or lacks that combination.";
}

// Summed in 64 bits; a sum outside 32 bits is clamped, which GetRate then refuses.
int32_t SurvExpRates::GetBaseOffset(const int32_t* values, int16_t first) const noexcept {
  int64_t offset = 0;
  for (int16_t i = 0; i < numOtherVars_; ++i) {
    offset += static_cast<int64_t>(values[first + i]) * factors_[static_cast<size_t>(i)];
  }
  return static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

namespace {

// The rows' sums in 64 bits, one column after another (a loop the compiler vectorises, in the copies of
// cpu_copies.h), then each sum capped to 32 bits.
[[gnu::always_inline]] inline void SumEachOffset(size_t first, size_t rows, const int32_t* const* values,
                                                 const int32_t* factors, size_t variables, int64_t* __restrict sums,
                                                 int32_t* __restrict offsets) noexcept {
  std::fill_n(sums, rows, 0);
  for (size_t i = 0; i < variables; ++i) {
    const int32_t* __restrict const column = values[i] + first;
    const int64_t factor = factors[i];
    for (size_t row = 0; row < rows; ++row) {
      sums[row] += column[row] * factor;
    }
  }
  for (size_t row = 0; row < rows; ++row) {
    offsets[first + row] = static_cast<int32_t>(std::clamp<int64_t>(sums[row], INT32_MIN, INT32_MAX));
  }
}

}  // namespace

void SurvExpRates::GetBaseOffsets(int32_t count, const int32_t* const* values, int32_t* offsets) const noexcept {
  constexpr size_t kBlock = 512;
  std::array<int64_t, kBlock> sums;
  for (size_t first = 0; first < static_cast<size_t>(count); first += kBlock) {
    cpu_copies::RunCopy<SumEachOffset>(first, std::min(kBlock, static_cast<size_t>(count) - first), values,
                                       factors_.data(), static_cast<size_t>(numOtherVars_), sums.data(), offsets);
  }
}
