// The expected-rate table's reading of its data file: the rate field's types (Long, Number with and without a
// divisor, Unsigned Long, 16-bit fields) annual and monthly, the fields it refuses, age and other-variable statements
// whose ranges run backwards, and damaged tables (empty, cut, unreadable) for every session kind that reads one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using calc_test::Rows;
using survival_test::MessageOf;

// The session kinds that read an expected-rate table: survival by years and by months, period survival, crude
// probabilities and prevalence (whose year and age statements stand in special strings 56 and 55).
struct Kind {
  const char* name;
  int32_t statistic;
  int32_t months;
  int32_t period;
  bool monthly;
};
const Kind kKinds[] = {
    {"relative survival", statistic_codes::kRelativeSurvival, 12, 0, false},
    {"relative survival by 6 months", statistic_codes::kRelativeSurvival, 6, 0, true},
    {"period survival", statistic_codes::kRelativeSurvival, 12, 1, true},
    {"crude probabilities", statistic_codes::kCrudeProbSurvival, 12, 0, false},
    {"prevalence", statistic_codes::kCrudePrevalence, 0, 0, true},
};

class ExpRatesTest : public calc_test::CalcFixture {
 protected:
  // A table of a year, an age and the rate field, the rate's descriptor keys then replaced by retype (a hand-written
  // descriptor of a field type the library would not lay out itself), and the rows appended.
  std::string RateTable(const cbf_test::FieldShape& rate, const std::map<std::string, std::string>& retype,
                        const Rows& rows) {
    const std::string path = dir_.Path("rates" + std::to_string(tables_++));
    cbf_test::CreateTable(path, {{"YEAR", 'S'}, {"AGE", 'S'}, rate});
    EditRateField(path + ".cbf", retype);
    cbf_test::AppendRows(path, rows);
    return path + ".cbf";
  }

  // Replaces keys of the rate field's section of the table's descriptor.
  static void EditRateField(const std::string& table, const std::map<std::string, std::string>& keys) {
    if (keys.empty()) {
      return;
    }
    QmIniFile descriptor(Header(table).c_str(), true, false, QM_IO_READ | QM_IO_WRITE);
    QmIniSection& section = *descriptor.GetSection("Field3");
    for (const auto& [key, value] : keys) {
      section.SetString(key.c_str(), value.c_str());
    }
    descriptor.Write(true, QM_IO_READ);
  }

  static std::string Header(const std::string& table) { return table.substr(0, table.size() - 4) + ".qds"; }

  // A session of the kind reading the table with years 100 to 101 and ages 0 to 1.
  static TSession Session(const Kind& kind, const std::string& table, const char* ages = "AGE~0-1") {
    TSession session(kind.statistic);
    session.AddFile(TVellFile::kRate, table.c_str());
    session.AddFile(TVellFile::kRateHeader, Header(table).c_str());
    const bool survival = session.GetSessionType() == TSession::kSurvival;
    session.SetSpecialString(survival ? special_strings::kYearVar : special_strings::kPrevalenceExpYearVar,
                             "YEAR~100-101");
    session.SetSpecialString(survival ? special_strings::kAgeVar : special_strings::kPrevalenceExpAgeVar, ages);
    session.SetSpecialString(special_strings::kRateVar, "RATE");
    session.SetParameter(survival_parameters::kMonthsPerInterval, kind.months);
    session.SetParameter(survival_parameters::kPeriodMethod, kind.period);
    return session;
  }

  int32_t tables_ = 0;
};

// A rate field of every type the table reads, annual and monthly: 900000 millionths is 0.9 (its twelfth root
// monthly), 1000000 is 1 and 0 stays 0; a stored integer below 0 or above 1000000 is refused.
TEST_F(ExpRatesTest, RateFieldTypes) {
  constexpr const char* kBelow = "Expected rate value obtained from expected rate file is less than zero.";
  constexpr const char* kAbove = "Expected rate value obtained from expected rate file is greater than 1.";
  struct Case {
    const char* name;
    cbf_test::FieldShape shape;
    std::map<std::string, std::string> retype;
    std::string stored;
    double rate;
    const char* refusal;
    // The other record's stored value and rate.
    std::string other = "900000";
    double otherRate = 0.9;
  };
  const cbf_test::FieldShape number{"RATE", 'N', 4, 0, 1};
  const cbf_test::FieldShape bits16{"RATE", 'S'};
  const std::map<std::string, std::string> toLong = {{"Type", "I"}, {"Divisor", "0"}};
  const std::map<std::string, std::string> toUnsignedLong = {{"Type", "W"}, {"Divisor", "0"}};
  const Case cases[] = {
      {"Long", number, toLong, "900000", 0.9, nullptr},
      {"Long whole", number, toLong, "1000000", 1.0, nullptr},
      {"Long zero", number, toLong, "0", 0.0, nullptr},
      {"Long negative", number, toLong, "-1", 0, kBelow},
      {"Long above one", number, toLong, "1000001", 0, kAbove},
      {"Long largest", number, toLong, "2147483647", 0, kAbove},
      {"Unsigned Long", number, toUnsignedLong, "900000", 0.9, nullptr},
      {"Unsigned Long above 31 bits", number, toUnsignedLong, "3000000000", 0, kAbove},
      {"Number, divisor 1", number, {}, "900000", 0.9, nullptr},
      {"Number, divisor 1, negative", number, {}, "-5", 0, kBelow},
      {"Number, no divisor", number, {{"Divisor", "0"}}, "900000", 0.9, nullptr},
      {"Number, no divisor, negative", number, {{"Divisor", "0"}}, "-5", 0, kBelow},
      {"Number in millionths by its divisor", {"RATE", 'N', 4, 0, 1000000}, {}, "1", 1.0, nullptr, "0.9"},
      {"Short", bits16, {}, "30000", 0.03, nullptr, "9000", 0.009},
      {"Short, top bit set", bits16, {}, "-1", 0, kBelow, "9000", 0.009},
      {"Unsigned Short", {"RATE", 'U'}, {}, "65000", 0.065, nullptr, "9000", 0.009},
      {"Short of 12 bits", {"RATE", 'S', 0, 0, 0, 12}, {}, "4000", 0.004, nullptr, "9", 0.000009},
  };
  for (const Case& c : cases) {
    const std::string table = RateTable(c.shape, c.retype, {{"100", "1", c.stored}, {"101", "0", c.other}});
    for (const Kind& kind : {kKinds[0], kKinds[1]}) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
      const TSession session = Session(kind, table);
      if (c.refusal != nullptr) {
        EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&session); }), c.refusal);
        continue;
      }
      const SurvExpRates rates(&session);
      // Year group of 100 is 0 and of 101 is 1; two year groups per age.
      EXPECT_DOUBLE_EQ(rates.GetRate(2), kind.monthly && c.rate != 0 ? std::pow(c.rate, 1.0 / 12.0) : c.rate);
      EXPECT_DOUBLE_EQ(rates.GetRate(1), kind.monthly ? std::pow(c.otherRate, 1.0 / 12.0) : c.otherRate);
    }
  }
}

// The year, the age and the other variables are read as 16-bit fields, the rate as an integer: other field types
// are refused naming the table and the field.
TEST_F(ExpRatesTest, FieldsOfOtherTypesAreRefused) {
  const std::string alpha = RateTable({"RATE", 'A', 8}, {}, {{"100", "0", "900000"}});
  const TSession alphaRate = Session(kKinds[0], alpha);
  EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&alphaRate); }),
            "The expected rate table \"" + alpha +
                "\" cannot be read: its rate field RATE is of type A, not a Number, Long, Unsigned Long, Short or "
                "Unsigned Short field.");
  const std::string path = dir_.Path("wide_age");
  cbf_test::CreateTable(path, {{"YEAR", 'S'}, {"AGE", 'N', 4, 0, 1}, {"RATE", 'N', 4, 0, 1}});
  cbf_test::AppendRows(path, {{"100", "0", "900000"}});
  const TSession wideAge = Session(kKinds[0], path + ".cbf");
  EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&wideAge); }),
            "The expected rate table \"" + path +
                ".cbf\" cannot be read: its field AGE is of type N, not a Short or Unsigned Short field.");
}

// An age or other-variable statement with a range that runs backwards would size the table below one entry: it is
// refused as an invalid setting, in every session kind (prevalence reads its own age statement).
TEST_F(ExpRatesTest, BackwardRangesAreRefused) {
  const std::string table = RateTable({"RATE", 'N', 4, 0, 1}, {}, {{"100", "0", "900000"}});
  struct Case {
    const char* ages;
    const char* sex;
    const char* message;
  };
  // The statement's key (the age's by the kind) and the reason, or none for a statement that is read.
  const Case cases[] = {
      {"AGE~0--2", "", "a range runs from a larger code to a smaller one"},
      {"AGE~2-0", "", "a range runs from a larger code to a smaller one"},
      {"AGE~0-1,7-5", "", "a range runs from a larger code to a smaller one"},
      {"AGE~0-1", "YEAR~1-0", "a range runs from a larger code to a smaller one"},
      {"AGE~0-x", "", "\"x\" is not a valid short"},
      {"AGE~0-1", "", ""},
      {"AGE~0-1", "YEAR~100-101", ""},
  };
  for (const Kind& kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.ages + " " + c.sex);
      TSession session = Session(kind, table, c.ages);
      session.SetSpecialString(special_strings::kOtherRateVar1, c.sex);
      const bool other = *c.sex != '\0' && *c.message != '\0' && std::string(c.ages) == "AGE~0-1";
      const int32_t index = other ? special_strings::kOtherRateVar1
                            : kind.statistic == statistic_codes::kCrudePrevalence
                                ? special_strings::kPrevalenceExpAgeVar
                                : special_strings::kAgeVar;
      EXPECT_EQ(MessageOf([&] { SurvExpRates rates(&session); }),
                *c.message == '\0' ? std::string()
                                   : "Invalid File - \"" + session_text::SpecialStringKey(index) +
                                         "\" in section [SpecialStrings] is not a field of the expected-rate table, "
                                         "\"~\" and rising ranges of its codes (" +
                                         c.message + "): \"" + (other ? c.sex : c.ages) + "\"");
    }
  }
}

// A damaged table names its file and what is wrong with it, in every session kind that reads one, before any lookup.
TEST_F(ExpRatesTest, DamagedTablesNameTheFile) {
  const Rows whole = {{"100", "0", "900000"}, {"100", "1", "900000"}};
  struct Case {
    const char* damage;
    std::function<void(const std::string& table)> make;
    std::function<std::string(const std::string& table)> message;
  };
  const auto named = [](const std::string& table, const std::string& cause) {
    return "The expected rate table \"" + table + "\" cannot be read: " + cause;
  };
  const Case cases[] = {
      {"empty", [](const std::string& table) { std::filesystem::resize_file(table, 0); },
       [](const std::string& table) {
         return "The expected rate table \"" + table + "\" is empty: it holds no records.";
       }},
      {"cut", [](const std::string& table) { std::filesystem::resize_file(table, 13); },
       [&](const std::string& table) {
         return named(table, "The data file \"" + table +
                                 "\" is damaged: its size, 13 bytes, is not a whole number of 8-byte records");
       }},
      {"missing", [](const std::string& table) { std::filesystem::remove(table); },
       [&](const std::string& table) {
         return named(table, "Error in opening file '" + table + "'.  No such file or directory.");
       }},
      {"a folder",
       [](const std::string& table) {
         std::filesystem::remove(table);
         std::filesystem::create_directory(table);
       },
       [&](const std::string& table) {
         return named(table, "Error in opening file '" + table + "'.  Not a regular file: a folder.");
       }},
      {"descriptor missing", [](const std::string& table) { std::filesystem::remove(Header(table)); },
       [&](const std::string& table) {
         return named(table, "Alternate .QDS file \"" + Header(table) + "\" not found");
       }},
      {"descriptor damaged",
       [](const std::string& table) {
         EditRateField(table, {{"ByteOffset", "30"}});
       },
       [&](const std::string& table) {
         return named(table, "Field 2 (RATE) takes bytes 30 to 33, past the end of the 8-byte record");
       }},
  };
  for (const Case& c : cases) {
    const std::string table = RateTable({"RATE", 'N', 4, 0, 1}, {}, whole);
    c.make(table);
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(c.damage) + ", " + kind.name);
      const TSession session = Session(kind, table);
      EXPECT_EQ(MessageOf([&] { SurvExpRates refused(&session); }), c.message(table));
    }
  }
}

// A table cut at a record boundary reads as a shorter table; the lookup of an entry its lost records held names the
// file, its records and the values of the record it lacks, in every session kind.
TEST_F(ExpRatesTest, ATableCutAtARecordBoundaryNamesItsFileWhenARateIsMissing) {
  const std::string table =
      RateTable({"RATE", 'N', 4, 0, 1}, {},
                {{"100", "0", "900000"}, {"101", "0", "900000"}, {"100", "1", "900000"}, {"101", "1", "900000"}});
  std::filesystem::resize_file(table, 3 * 8);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const TSession session = Session(kind, table);
    const SurvExpRates rates(&session);
    EXPECT_GT(rates.GetRate(2), 0.8);
    EXPECT_EQ(MessageOf([&] { rates.GetRate(3); }),
              "No expected rate value found in table for offset = 3. Please contact Technical Support. The expected "
              "rate table \"" +
                  table +
                  "\" (3 records) has no record for YEAR 101, AGE 1: the file is cut short or lacks that "
                  "combination.");
  }
}

// Relative survival, period survival and crude probabilities run on the generated registry's expected-rate table
// with its rate field described as a Long (the same 32-bit integers) give the matrices they give on the table's own
// Number field.
TEST(ExpRatesRunTest, SessionsRunOnALongRateField) {
  const survival_test::GeneratedRegistry registry(300, 3);
  const auto run = [&](const TSession& session, const std::string& name) {
    const std::string output = registry.Path(name.c_str());
    {
      SurvCalc calc(&session, nullptr);
      EXPECT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError) << name;
    }
    auto matrix = std::make_unique<VellMatrix3>();
    matrix->SetTempFile(output.c_str());
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix->Read(stream);
    return matrix;
  };
  struct Case {
    const char* name;
    int32_t statistic;
    bool period;
  };
  for (const Case& c : {Case{"relative", statistic_codes::kRelativeSurvival, false},
                        Case{"period", statistic_codes::kRelativeSurvival, true},
                        Case{"crude", statistic_codes::kCrudeProbSurvival, false}}) {
    SCOPED_TRACE(c.name);
    survival_test::SessionSettings settings;
    settings.statistic = c.statistic;
    TSession session = survival_test::MakeSurvivalSession(registry.Folder(), settings);
    if (c.period) {
      session.SetParameter(survival_parameters::kPeriodMethod, 1);
      sample_sessions::AddSurvivalPeriodVariables(session, "2020", 5, 1);
    }
    const std::unique_ptr<VellMatrix3> number = run(session, std::string(c.name) + "_number.mx");
    const std::string table = session.GetFileName(TVellFile::kRate, 0);
    const std::string header = session.GetFileName(TVellFile::kRateHeader, 0);
    const std::string longTable = registry.Path((std::string(c.name) + "_long.cbf").c_str());
    const std::string longHeader = registry.Path((std::string(c.name) + "_long.qds").c_str());
    std::filesystem::copy_file(table, longTable);
    std::filesystem::copy_file(header, longHeader);
    {
      QmIniFile descriptor(longHeader.c_str(), true, false, QM_IO_READ | QM_IO_WRITE);
      const std::string rates = session.GetSpecialString(special_strings::kRateVar);
      const std::string rateField = rates.substr(0, rates.find('~'));
      bool retyped = false;
      for (int32_t i = 0; i < descriptor.GetNumSections(); ++i) {
        QmIniSection& section = *descriptor.GetSection(i);
        if (rateField == section.GetString("FieldName", "")) {
          section.SetString("Type", "I");
          section.SetString("Divisor", "0");
          retyped = true;
        }
      }
      ASSERT_TRUE(retyped) << rateField;
      descriptor.Write(true, QM_IO_READ);
    }
    session.SetFileName(TVellFile::kRate, 0, longTable.c_str());
    session.SetFileName(TVellFile::kRateHeader, 0, longHeader.c_str());
    const std::unique_ptr<VellMatrix3> longRates = run(session, std::string(c.name) + "_long.mx");
    ASSERT_EQ(longRates->GetNumPages(), number->GetNumPages());
    for (int32_t p = 0; p < number->GetNumPages(); ++p) {
      const VellMatrix2& expected = *number->GetPage(p);
      const VellMatrix2& actual = *longRates->GetPage(p);
      ASSERT_EQ(actual.GetNumRows(), expected.GetNumRows());
      ASSERT_EQ(actual.GetNumCols(), expected.GetNumCols());
      for (int32_t r = 0; r < expected.GetNumRows(); ++r) {
        for (int32_t col = 0; col < expected.GetNumCols(); ++col) {
          EXPECT_EQ(actual.GetNumber(r, col), expected.GetNumber(r, col)) << "page " << p << " " << r << "," << col;
        }
      }
    }
  }
}

}  // namespace
