// The column-name set proposed for the export that keeps a matrix's columns: short names, the set of a matrix and
// its session, and the generated column names.
#include "engine/export/column_name_set.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/session/frequency_parameters.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::BuildMatrix;
using export_test::Variable;

TEST(ShortenColumnLabelTest, LabelsBecomeShortNames) {
  const struct {
    const char* label;
    const char* name;
  } cases[] = {
      {"Rate (per 100,000)", "Rate"},
      {"Age-Adjusted Rate", "AgeAdj_Rate"},
      {"...", "_"},
      {"  Lower Confidence Interval ", "Lwr_CI"},
      {"Rate~Ratio", "RateRatio"},
      {"Column %", "Column"},
      {"White and Black", "White_Black"},
      {"Cumulative Percent 0-4 years", "Cum_Pct_0_4_yrs"},
      {"(Unknown)", "Unknown"},
      {"Upper - Lower", "Upr_Lwr"},
      {"Year 1992/1993", "Yr_19921993"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortenColumnLabel(c.label), c.name) << c.label;
  }
}

TEST(ColumnNameSetTest, TheSetNamesEveryCombinationTheLastVariableFastest) {
  TSession session(statistic_codes::kFrequency);
  session.SetParameter(frequency_parameters::kPercentagesDimension, 1);
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, 0, {"Male", "Female"}));
  TSessionVar stage = Variable("Stage", TSessionVar::kColumn, 1, {"Local~x", "Distant~y"}, TSessionVar::kMerged);
  stage.SetAddOther(true);
  session.AddVariable(stage);
  session.AddVariable(Variable("Year", TSessionVar::kRow, 0, {"1992", "1993"}));
  session.AddVariable(Variable("Registry", TSessionVar::kPage, 0, {"East"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session, {{"Count", 0x200}, {"Row %", 0x800}, {"Cum %", 0x4000}},
              [](int32_t, int32_t, int32_t) { return 1; });
  TColumnNameOriginals originals;
  const TColumnNameSet set = BuildColumnNameSet(matrix, session, &originals);
  ASSERT_EQ(set.size(), 6u);
  EXPECT_STREQ(set[0].GetName(), "(General Info)");
  const char* header[][2] = {{"0", "_"},
                             {"36", "Columns"},
                             {"3", "Column Variables (Including Stats)"},
                             {"1", "Row Variables"},
                             {"1", "Page Variables"}};
  for (int32_t line = 0; line < 5; ++line) {
    EXPECT_STREQ(set[0].GetLine(line).GetValue(), header[line][0]);
    EXPECT_STREQ(set[0].GetLine(line).GetLabel(), header[line][1]);
  }
  const auto labels = [](const QmFormat& format) {
    std::string text = std::string(format.GetName()) + ":";
    for (int32_t i = 0; i < format.GetNumLines(); ++i) {
      text += std::string(i == 0 ? "" : ",") + format.GetLine(i).GetValue() + "=" + format.GetLine(i).GetLabel();
    }
    return text;
  };
  EXPECT_EQ(labels(set[1]), "Sex:0=Male,1=Female,2=Total");
  EXPECT_EQ(labels(set[2]), "Stage:0=Local,1=Distant,2=OTHER,3=Total");
  EXPECT_EQ(labels(set[3]), "Statistics:0=Count,1=Row,2=Cum");
  EXPECT_EQ(labels(set[4]), "Year:0=1992,1=1993");
  EXPECT_EQ(labels(set[5]), "Registry:0=East");
  const TColumnNameOriginals expected = {{},
                                         {"Male", "Female", "Total"},
                                         {"Local", "Distant", "[OTHER]", "Total"},
                                         {"Count", "Row %", "Cum %"},
                                         {"1992", "1993"},
                                         {"East"}};
  EXPECT_EQ(originals, expected);
  EXPECT_EQ(BuildColumnName(set, 0), "Male_Local_Count");
  EXPECT_EQ(BuildColumnName(set, 1), "Male_Local_Row");
  EXPECT_EQ(BuildColumnName(set, 3), "Male_Distant_Count");
  EXPECT_EQ(BuildColumnName(set, 35), "Total_Total_Cum");
}

TEST(ColumnNameSetTest, ThreeAndFourValuesGiveTwelveNamesAndLongNamesAreCut) {
  TColumnNameSet set(3);
  set[0].AddLine("0", "-");
  for (const char* count : {"12", "2", "0", "0"}) {
    set[0].AddLine(count, "");
  }
  for (const char* value : {"a", "b", "c"}) {
    set[1].AddLine(std::to_string(set[1].GetNumLines()).c_str(), value);
  }
  for (const char* value : {"w", "x", "y", "z"}) {
    set[2].AddLine(std::to_string(set[2].GetNumLines()).c_str(), value);
  }
  std::string names;
  for (int32_t c = 0; c < GetColumnNameCount(set); ++c) {
    names += BuildColumnName(set, c) + " ";
  }
  EXPECT_EQ(names, "a-w a-x a-y a-z b-w b-x b-y b-z c-w c-x c-y c-z ");
  // A name of 61 characters for column 7 keeps its first 52, then "_7...".
  set[1].GetLine(1).SetLabel(std::string(59, 'n').c_str());
  bool cut = false;
  const std::string name = BuildColumnName(set, 7, &cut);
  EXPECT_EQ(name, std::string(52, 'n') + "_7...");
  EXPECT_TRUE(cut);
  set[1].GetLine(1).SetLabel(std::string(58, 'n').c_str());
  EXPECT_EQ(BuildColumnName(set, 7, &cut).size(), 60u);
  EXPECT_FALSE(cut);
}

}  // namespace
