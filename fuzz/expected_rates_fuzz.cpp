// Expected-rate tables: the year and age statements and the records of a rate file. The input is a flag byte (bit 0:
// monthly rates; bit 1: the rate field a Long field rather than a Number field of divisor 1), the year statement's
// values up to a line break, the age statement's values up to the next, then records of 8 bytes (year and age as
// 16-bit, the rate in millionths as 32-bit, little-endian). An accepted table answers every record's rate (the later
// record of a cell winning; a twelfth root when monthly) and nothing else, and refuses an offset outside it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_exp_rates.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"
#include "tests/library/drivers/cbf_table.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr size_t kRecordBytes = 8;
constexpr size_t kMostRecords = 2000;
constexpr int32_t kMostOffsetsScanned = 100000;

template <class T>
T LittleEndian(const char* bytes) {
  std::make_unsigned_t<T> value = 0;
  for (size_t i = sizeof(T); i-- > 0;) {
    value = static_cast<std::make_unsigned_t<T>>((value << 8) | static_cast<uint8_t>(bytes[i]));
  }
  return static_cast<T>(value);
}

struct Record {
  int16_t year;
  int16_t age;
  int32_t rate;
};

}  // namespace

ORBALUX_FUZZ_TARGET(expected_rates) {
  if (input.empty()) {
    return;
  }
  const bool monthly = (static_cast<uint8_t>(input[0]) & 1) != 0;
  const bool longRate = (static_cast<uint8_t>(input[0]) & 2) != 0;
  std::string_view rest = input.substr(1);
  const size_t yearEnd = rest.find('\n');
  if (yearEnd == std::string_view::npos) {
    return;
  }
  const std::string years(rest.substr(0, yearEnd));
  rest = rest.substr(yearEnd + 1);
  const size_t ageEnd = rest.find('\n');
  if (ageEnd == std::string_view::npos) {
    return;
  }
  const std::string ages(rest.substr(0, ageEnd));
  rest = rest.substr(ageEnd + 1);
  std::vector<Record> records;
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; at + kRecordBytes <= rest.size() && records.size() < kMostRecords; at += kRecordBytes) {
    const Record record{LittleEndian<int16_t>(rest.data() + at), LittleEndian<int16_t>(rest.data() + at + 2),
                        LittleEndian<int32_t>(rest.data() + at + 4)};
    records.push_back(record);
    rows.push_back({std::to_string(record.year), std::to_string(record.age), std::to_string(record.rate)});
  }
  const std::string table = (orbalux_fuzz::ScratchFolder() / "rates").string();
  // A rate the file's number field cannot hold makes no rate file.
  if (!Accepts([&] {
        cbf_test::CreateTable(table, {{"YEAR", 'S'}, {"AGE", 'S'}, {"RATE", 'N', 4, 0, 1}});
        if (longRate) {
          // The library lays a Long field out as a Number field; a table's own descriptor may keep it a Long.
          QmIniFile descriptor((table + ".qds").c_str(), true, false, QM_IO_READ | QM_IO_WRITE);
          descriptor.GetSection("Field3")->SetString("Type", "I");
          descriptor.GetSection("Field3")->SetString("Divisor", "0");
          descriptor.Write(true, QM_IO_READ);
        }
        cbf_test::AppendRows(table, rows);
      })) {
    return;
  }
  TSession session(statistic_codes::kRelativeSurvival);
  session.AddFile(TVellFile::kRate, (table + ".cbf").c_str());
  session.AddFile(TVellFile::kRateHeader, (table + ".qds").c_str());
  session.SetSpecialString(special_strings::kYearVar, ("YEAR~" + years).c_str());
  session.SetSpecialString(special_strings::kAgeVar, ("AGE~" + ages).c_str());
  session.SetSpecialString(special_strings::kRateVar, "RATE");
  session.SetParameter(survival_parameters::kMonthsPerInterval, monthly ? 6 : 12);
  std::unique_ptr<SurvExpRates> rates;
  if (!Accepts([&] { rates = std::make_unique<SurvExpRates>(&session); })) {
    return;
  }
  std::map<int32_t, double> expected;
  for (const Record& record : records) {
    const double value = record.rate * 0.000001;
    expected[rates->GetYearOffset(record.year) + record.age * rates->GetNumYearGroups()] =
        monthly && value != 0 ? std::pow(value, 1.0 / 12.0) : value;
  }
  for (const auto& [offset, value] : expected) {
    Check(rates->GetRate(offset) == value, "a record's rate is not the table's at its offset");
    Check(value >= 0 && value <= 1, "a rate outside 0 to 1 was accepted");
  }
  for (int32_t offset = 0; offset < std::min(rates->GetNumRates(), kMostOffsetsScanned); ++offset) {
    const bool answered = Accepts([&] { rates->GetRate(offset); });
    Check(answered == (expected.count(offset) > 0), "the table answers an offset no record filled, or not one");
  }
  Check(!Accepts([&] { rates->GetRate(-1); }), "an offset below the table was answered");
  Check(!Accepts([&] { rates->GetRate(rates->GetNumRates()); }), "an offset past the table was answered");
}
