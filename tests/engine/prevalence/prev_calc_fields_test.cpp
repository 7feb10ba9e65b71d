// The case fields of the prevalence calculation registered with the record source of a generated registry database:
// the values the passes read, the alive code, and the refusals of a missing field and a vital-status key without codes.
#include <gtest/gtest.h>

#include <string>

#include "apps/make_database/registry_layout.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "library/drivers/cbf_file.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

namespace registry = synthetic_registry;
using survival_test::MessageOf;

// Every test shares one generated registry database, but each builds its own session from it
// through Session(), so a test can change a special string without touching the others.
class PrevCalcFieldsTest : public ::testing::Test {
 protected:
  // The registry lives from before the first test of the suite until after the last, and the suite
  // owns it through a raw pointer. Session() reads its folder, so it can only be called between
  // these two points.
  static void SetUpTestSuite() { registry_ = new survival_test::GeneratedRegistry(200, 37); }
  static void TearDownTestSuite() { delete registry_; }
  static TSession Session() {
    TSession session(statistic_codes::kCrudePrevalence);
    session.SetParameter(prevalence_parameters::kDatabaseId, registry::kCaseDatabaseId);
    SetSessionFromDataFolder(session, registry_->Folder().c_str());
    session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
    session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
    session.SetParameter(prevalence_parameters::kConfidenceLimit, 95);
    session.SetParameter(prevalence_parameters::kDurationYears, 10);
    // Set-up demands 12 x the duration in years + 1, here 12 x 10 + 1 = 121, so this value and the
    // duration must change together.
    session.SetParameter(prevalence_parameters::kMaxIntervals, 121);
    session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
    session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
    TSessionVar sex(registry::CaseFieldName(registry::kSex), TSessionVar::kRow, 3, TSessionVar::kNotSpecial);
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    session.AddVariable(sex);
    return session;
  }

  static survival_test::GeneratedRegistry* registry_;
};

survival_test::GeneratedRegistry* PrevCalcFieldsTest::registry_ = nullptr;

TEST_F(PrevCalcFieldsTest, CaseValuesOfEveryRecord) {
  const TSession session = Session();
  PrevCalc calc(&session, nullptr);
  calc.Setup();
  // The source is built on the calculation's own session, which set-up may have reduced to the
  // variables it keeps, not on the one passed in.
  TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
  calc.RegisterCaseFields(source);
  EXPECT_EQ(calc.GetAliveCode(), registry::kAlive);
  source.OpenFile(0);
  source.GetFile()->AllRecords();
  int32_t records = 0;
  // Each call finds the current record's fields already in the case values array, which the next
  // record overwrites, so the checks must be made inside the callback.
  ASSERT_TRUE(calc.ForEachSelectedRecord([&](int32_t) {
    const int32_t* values = calc.GetCaseValues();
    EXPECT_GE(values[PrevCalc::kBeginMonth], 1);
    EXPECT_LE(values[PrevCalc::kBeginMonth], 13);
    // Year codes counted from 1800, up to the prevalence year.
    EXPECT_GE(values[PrevCalc::kBeginYear], 100);
    // The prevalence year 2021 is code 2021 - 1800 = 221; the lower bound of 100 is the year 1900.
    EXPECT_LE(values[PrevCalc::kBeginYear], 221);
    EXPECT_TRUE(values[PrevCalc::kVitalStatus] == 1 || values[PrevCalc::kVitalStatus] == 2);
    EXPECT_GE(values[PrevCalc::kAgeAtDiagnosis], 0);
    // 255: birth year unknown.
    EXPECT_TRUE(values[PrevCalc::kBirthYear] <= values[PrevCalc::kBeginYear] || values[PrevCalc::kBirthYear] == 255);
    ++records;
  }));
  EXPECT_EQ(records, source.GetFile()->GetNumRecords());
  // Without records the callback would never run and the count would still match as 0 = 0, so the
  // test would pass having checked nothing.
  EXPECT_GT(records, 0);
}

TEST_F(PrevCalcFieldsTest, Refusals) {
  // Takes the session by value, so the copy outlives the calculation that points to it. The result
  // is the message of whichever step refuses first, or an empty string if none does.
  const auto run = [](TSession session) {
    return MessageOf([&] {
      PrevCalc calc(&session, nullptr);
      calc.Setup();
      TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
      calc.RegisterCaseFields(source);
    });
  };
  TSession missing = Session();
  // Set after Session() has filled the session from the data folder, so that this name is the one
  // registration looks up.
  missing.SetSpecialString(special_strings::kBirthYear, "No Such Field");
  EXPECT_EQ(run(missing),
            "Invalid File - \"Birth Year~43\" in section [SpecialStrings] is not a field of the case files, which the "
            "record pass reads: \"No Such Field\"");
  TSession codes = Session();
  // The field itself exists; only the "~" and the alive code after it are left out, so the refusal
  // concerns the key's form.
  codes.SetSpecialString(special_strings::kVitalStatusVar, registry::CaseFieldName(registry::kVitalStatus));
  EXPECT_EQ(run(codes),
            "Invalid File - \"Vital Status Var~12\" in section [SpecialStrings] is not a field, \"~\" and "
            "the alive code such as \"Vital Status~1\": \"" +
                std::string(registry::CaseFieldName(registry::kVitalStatus)) + "\"");
}

}  // namespace
