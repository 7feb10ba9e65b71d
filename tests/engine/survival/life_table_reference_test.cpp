// The life pages and Z values of survival sessions against life_table_reference.txt, which
// make_life_table_reference.R wrote once from the cases of the same generated database (3000 cases, seed 34):
// survival's survfit for Kaplan-Meier and cause-specific survival, KMsurv's lifetab for actuarial tables, the Ederer
// II and Hakulinen expected survival computed from each case's expected rates, the special intervals, the medians
// and the Z statistic with its common ratio found numerically. Values within 1e-12 relative, confidence limits and
// Z within 1e-9 (the normal quantile).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "library/core/qm_missing_value.h"
#include "library/io/qm_io.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using Fields = std::vector<std::string>;

struct LifeReference {
  std::map<std::string, std::string> settings;
  std::vector<Fields> life;
  std::vector<Fields> relative;
  std::vector<Fields> special;
  std::vector<Fields> medians;
  std::vector<Fields> z;
};

std::map<std::string, LifeReference> ReadReference() {
  std::map<std::string, LifeReference> sessions;
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/life_table_reference.txt");
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const Fields fields = survival_test::Split(line, '\t');
    LifeReference& reference = sessions[fields[1]];
    const Fields rest(fields.begin() + 2, fields.end());
    const std::string& kind = fields[0];
    if (kind == "session") {
      for (const std::string& setting : rest) {
        const size_t equals = setting.find('=');
        reference.settings[setting.substr(0, equals)] = setting.substr(equals + 1);
      }
    } else if (kind == "life") {
      reference.life.push_back(rest);
    } else if (kind == "relative") {
      reference.relative.push_back(rest);
    } else if (kind == "special") {
      reference.special.push_back(rest);
    } else if (kind == "median") {
      reference.medians.push_back(rest);
    } else if (kind == "z") {
      reference.z.push_back(rest);
    }
  }
  return sessions;
}

constexpr double kValues = 1e-12;
constexpr double kLimits = 1e-9;

void ExpectCell(const VellMatrix2& page, int32_t row, int32_t col, const std::string& expected, double tolerance,
                const std::string& where) {
  const double actual = page.GetNumber(row, col);
  if (expected == "NA") {
    EXPECT_EQ(actual, kMissingValue) << where << " column " << col;
    return;
  }
  // A limit that underflows is the smallest normal double (the math error rule), where R has 0.
  const double value = std::stod(expected);
  EXPECT_LE(std::fabs(actual - value), std::max(tolerance * std::fabs(value), 2.3e-308))
      << where << " column " << col << ": " << actual << " against " << value;
}

std::string FormatG(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

class LifeTableReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registry_ = new survival_test::GeneratedRegistry(3000, 34);
    references_ = new std::map<std::string, LifeReference>(ReadReference());
  }
  static void TearDownTestSuite() {
    delete references_;
    delete registry_;
  }

  // Runs the session of the reference to its matrix and checks every page against it; zInterval, when given, asks
  // an observed session for Z tests, whose one page follows the life pages.
  static void Check(const std::string& name, int32_t zInterval = 0) {
    SCOPED_TRACE(name);
    const LifeReference& reference = references_->at(name);
    TSession session =
        survival_test::MakeSurvivalSession(registry_->Folder(), survival_test::SettingsOf(reference.settings));
    const bool kaplanMeier = reference.settings.at("km") == "1";
    session.SetParameter(survival_parameters::kKaplanMeier, kaplanMeier ? 1 : 0);
    session.SetParameter(survival_parameters::kZTestInterval,
                         zInterval != 0 ? zInterval : std::stoi(reference.settings.at("z")));
    const std::string output = registry_->Path((name + ".mx").c_str());
    {
      SurvCalc calc(&session, nullptr);
      ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
    }
    VellMatrix3 matrix;
    matrix.SetTempFile(output.c_str());
    {
      QmIO stream(output.c_str(), QM_IO_READ);
      matrix.Read(stream);
    }
    const bool relative = reference.settings.at("statistic") == "5";
    const int32_t intervals = std::stoi(reference.settings.at("intervals"));
    ASSERT_EQ(matrix.GetNumPages(), 2 + (zInterval != 0 ? 1 : static_cast<int32_t>(reference.z.size())));
    // Page columns of the interval and cumulative survival, their SEs and limits, by statistic.
    const std::vector<int32_t> observed =
        relative ? std::vector<int32_t>{5, 6, 11, 12, 13, 14, 15, 16} : std::vector<int32_t>{5, 6, 7, 8, 9, 10, 11, 12};
    for (const Fields& row : reference.life) {
      const VellMatrix2& page = *matrix.GetPage(std::stoi(row[0]));
      const int32_t r = std::stoi(row[1]) - 1;
      const std::string where = "page " + row[0] + " interval " + row[1];
      for (int32_t col = 0; col < 5; ++col) {
        ExpectCell(page, r, col, row[2 + col], kValues, where);
      }
      for (size_t i = 0; i < observed.size(); ++i) {
        ExpectCell(page, r, observed[i], row[7 + i], i < 4 ? kValues : kLimits, where);
      }
    }
    for (const Fields& row : reference.relative) {
      const VellMatrix2& page = *matrix.GetPage(std::stoi(row[0]));
      const int32_t r = std::stoi(row[1]) - 1;
      const std::string where = "page " + row[0] + " relative interval " + row[1];
      const int32_t columns[] = {7, 8, 9, 10, 17, 18, 19, 20, 21, 22};
      for (size_t i = 0; i < std::size(columns); ++i) {
        ExpectCell(page, r, columns[i], row[2 + i], i < 6 ? kValues : kLimits, where);
      }
    }
    for (const Fields& row : reference.special) {
      const VellMatrix2& page = *matrix.GetPage(std::stoi(row[0]));
      const int32_t r = intervals + std::stoi(row[1]);
      const std::string where = "page " + row[0] + " special interval " + row[1];
      ExpectCell(page, r, 0, row[2], kValues, where);
      const std::vector<int32_t> columns =
          relative ? std::vector<int32_t>{6, 12, 15, 16, 8, 10, 18, 21, 22} : std::vector<int32_t>{6, 8, 11, 12};
      for (size_t i = 0; i < columns.size(); ++i) {
        ExpectCell(page, r, columns[i], row[3 + i], i == 2 || i == 3 || i >= 7 ? kLimits : kValues, where);
      }
    }
    for (const Fields& row : reference.medians) {
      const std::string footnote = matrix.GetPage(std::stoi(row[0]))->GetFootnote();
      const auto text = [kaplanMeier, intervals](const char* what, const std::string& median) {
        if (median == "NA") {
          return std::string(what) + " is greater than " + std::to_string(intervals) + " intervals";
        }
        const double value = std::stod(median);
        return std::string(what) + " = " +
               (kaplanMeier ? std::to_string(static_cast<int32_t>(value)) : FormatG(value)) + " intervals";
      };
      EXPECT_NE(footnote.find(text("Observed", row[1])), std::string::npos) << footnote;
      if (relative) {
        EXPECT_NE(footnote.find(text("Relative", row[2])), std::string::npos) << footnote;
      }
    }
    for (const Fields& row : reference.z) {
      const VellMatrix2& page = *matrix.GetPage(2);
      EXPECT_EQ(page.GetFlags(), 0x100);
      ExpectCell(page, std::stoi(row[0]), std::stoi(row[1]), row[2], kLimits, "Z value");
      EXPECT_EQ(page.GetElementFlags(std::stoi(row[0]), std::stoi(row[1])), 0);
      EXPECT_EQ(page.GetNumber(std::stoi(row[1]), std::stoi(row[0])), kMissingValue);
    }
  }

  static survival_test::GeneratedRegistry* registry_;
  static std::map<std::string, LifeReference>* references_;
};

survival_test::GeneratedRegistry* LifeTableReferenceTest::registry_ = nullptr;
std::map<std::string, LifeReference>* LifeTableReferenceTest::references_ = nullptr;

TEST_F(LifeTableReferenceTest, KaplanMeierAndCauseSpecificSurvivalEqualSurvfit) {
  Check("km-observed");
  Check("km-cause-specific");
}

TEST_F(LifeTableReferenceTest, ActuarialSurvivalEqualsLifetab) {
  Check("actuarial-observed");
}

// The relative survival sample's settings as observed survival keep their Z-test interval; the life pages are those
// of the table without it.
TEST_F(LifeTableReferenceTest, ActuarialSurvivalWithAZTestIntervalEqualsLifetab) {
  Check("actuarial-observed", 5);
}

TEST_F(LifeTableReferenceTest, EdererTwoRelativeSurvivalAndZ) {
  Check("relative-ederer");
  Check("relative-km-monthly");
}

TEST_F(LifeTableReferenceTest, HakulinenRelativeSurvival) {
  Check("relative-hakulinen-exact");
  Check("relative-hakulinen-simplified");
}

// Under the Hakulinen method the special rows of observed survival count their cases as without it.
TEST_F(LifeTableReferenceTest, ObservedSpecialRowsUnderTheHakulinenMethod) {
  Check("observed-hakulinen");
}

}  // namespace
