// SurvExpRates: the expected survival rates of the general population, read whole from an expected-rate data file
// into one array of doubles when the table is made, then looked up by offset.
//
// The session describes the table (copied there from the database's expected-rate table section): session file type
// 4 the data file and 8 its header; special string 24 the field holding the one-year survival probability in
// millionths; special strings 0 (year) and 1 (age) of a survival session, 56 and 55 of any other kind, and the other
// variables (special strings 4, 18, 28 to 35, up to the first empty one; 18 and later only when 4 is present) as
// statements "field~values", the values single 16-bit values and ranges of a display-format line.
//
// Layout: the year group varies fastest, then the age, then the other variables from the last to the first:
//   rates            = year groups x (largest age + 1) x product over the others of (largest value + 1)
//   factor of other i = year groups x (largest age + 1) x product over the others j > i of (largest value of j + 1)
//   offset           = year group of the year code + age x year groups + sum over the others of value x factor
// The year groups are the distinct listed year codes; a code maps to the nearest listed year (halfway: the earlier,
// below the first: the first, above the last: the last) through a table of all 256 codes. With non-annual intervals
// or the period method, and for a prevalence session, the table holds monthly rates, the twelfth root of each stored
// rate.
//
// The data file is read record by record through its own record: the year, the age and the other variables from
// Short or Unsigned Short fields, the rate as the stored 32-bit integer of a Number, Long or Unsigned Long field, or
// as a 16-bit field's own value. A table with no records, one the file layer cannot open or read (missing, cut short,
// damaged) and one whose fields are of another type are refused with a message naming the file; an age or other
// statement with a range that runs backwards ("0--2") is refused as an invalid setting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class TSession;

class SurvExpRates {
 public:
  // Keeps the session and, when it is not null, loads the table; a failure leaves as the library exception
  // (class "SurvExpRates") with the rate file closed.
  explicit SurvExpRates(const TSession* session);

  // The rate at the offset. An offset outside the table raises "Expected rate table array index out of bounds.
  // Offset = N. Please contact Technical Support."; an entry no record filled "No expected rate value found in table
  // for offset = N. Please contact Technical Support.", followed by the table's file, its number of records and the
  // values of the record that would have filled the entry (a file cut short lacks its last records).
  double GetRate(int32_t offset) const;
  // The rate of a case: the other variables' part of its offset (base), its whole years of age and its year code. A
  // negative age leaves the base out, so that the offset is negative and refused as above whatever the other
  // variables (else it would reach into another of their blocks).
  double GetCaseRate(int64_t base, int32_t age, int16_t yearCode) const {
    const int64_t offset = (age < 0 ? 0 : base) + int64_t{numYearGroups_} * age + GetYearOffset(yearCode);
    if (offset >= 0 && offset < GetNumRates()) {
      const double rate = rates_[static_cast<size_t>(offset)];
      if (rate != -1.0) {
        return rate;
      }
    }
    return GetRate(static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX)));
  }
  // The part of the offset from the other variables, whose values stand in values from first on, in statement order.
  int32_t GetBaseOffset(const int32_t* values, int16_t first) const noexcept;
  // The same for count rows at once: values[i] is the column of other variable i, offsets the rows' parts.
  void GetBaseOffsets(int32_t count, const int32_t* const* values, int32_t* offsets) const noexcept;
  int16_t GetMaxAge() const noexcept { return maxValues_.empty() ? int16_t{0} : maxValues_[0]; }
  int16_t GetNumYearGroups() const noexcept { return numYearGroups_; }
  // The year group of a year code 0 to 255 (callers cap larger codes at 255).
  int16_t GetYearOffset(int16_t yearCode) const noexcept {
    return yearOffsets_.empty() ? int16_t{0} : yearOffsets_[static_cast<uint8_t>(yearCode)];
  }
  // The last calendar month monthly rates are looked up for: January of year code 255 (months count from January of
  // year code 0); a later month takes its rate.
  static constexpr int32_t kLastMonth = 3060;
  // Monthly rates: from an age in months and a calendar month on, how many months (at most most) take the rate of
  // the first, the year of age and the calendar year being the same (each held at its last: the largest age,
  // kLastMonth); one while either is negative.
  int32_t MonthsOfOneRate(int32_t ageMonths, int32_t month, int32_t most) const noexcept {
    if (ageMonths < 0 || month < 0) {
      return std::min(most, 1);
    }
    const int32_t byAge = ageMonths < 12 * GetMaxAge() ? 12 - ageMonths % 12 : most;
    const int32_t byMonth = month < kLastMonth ? 12 - month % 12 : most;
    return std::min({most, byAge, byMonth});
  }
  int16_t GetNumOtherVars() const noexcept { return numOtherVars_; }
  // The number of other variables the session names: special string 4, then 18, then 28 to 35, up to the first
  // empty one.
  static int16_t CountOtherVars(const TSession& session);
  // The special strings whose fields the load looks up in the rate file, in its order: the year, the rate, the age and
  // the other variables that CountOtherVars counts.
  static std::vector<int32_t> FieldStrings(const TSession& session);
  // The field of the rate file that special string index names, as the load looks it up: the Rate Var's text up to
  // its first "~", a variable statement's first "~"-separated part.
  static std::string FieldOf(const TSession& session, int32_t index);
  int32_t GetNumRates() const noexcept { return static_cast<int32_t>(rates_.size()); }
  // The table's entries (GetNumRates of them, -1 where no record filled one), for lookups that check for themselves.
  const double* GetRateData() const noexcept { return rates_.data(); }

 private:
  // One variable statement while loading: the field name and the parsed values.
  struct Statement;

  void SetupRates();
  void SetupBaseVars(std::vector<Statement>& statements);
  // The statement of special string index: its field, and its codes and their largest (a short).
  void GetMaxValueAndSetupFormat(int32_t index, Statement& statement);
  static void ReadVariableStatement(const char* text, Statement& statement);
  // Refuses the statement of special string index in the session readers' one sentence, saying why.
  [[noreturn]] void RefuseStatement(int32_t index, const std::string& reason) const;
  void SetupYearOffsets();
  void FinalizeYearOffsets(const std::vector<int16_t>& listed);
  void SetupFinalOffsets();
  void SetupRateArray(const std::vector<Statement>& statements);
  // The file, its records and the year, age and other values of the record that fills the entry at the offset.
  std::string DescribeMissingEntry(int32_t offset) const;
  // The special strings of the year and the age statements: a survival session's Year Var and Age Var, another
  // kind's Prevalence Exp Year Var and Prevalence Exp Age Var.
  static int32_t YearString(const TSession& session);
  static int32_t AgeString(const TSession& session);
  int32_t YearString() const { return YearString(*session_); }
  int32_t AgeString() const { return AgeString(*session_); }

  const TSession* session_;
  // The largest value of the age statement and of each other variable's, in statement order.
  std::vector<int16_t> maxValues_;
  int16_t numOtherVars_ = 0;
  std::vector<int32_t> factors_;
  int16_t numYearGroups_ = 1;
  // The listed year codes, one a year group, in ascending order.
  std::vector<int16_t> listedYears_;
  std::vector<int16_t> yearOffsets_;
  // The table's file, its number of records and its fields of the year, the age and the other variables.
  std::string path_;
  int32_t numRecords_ = 0;
  std::vector<std::string> fieldNames_;
  std::vector<double> rates_;
};
