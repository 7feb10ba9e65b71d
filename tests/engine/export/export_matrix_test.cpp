// The data file of rate and frequency exports: records per visible row and column group, level and cell fields
// under every setting that shapes them, the header record, and the frame: cancelling or failing leaves every target
// as it was, and the matrix's number filters are given back.
#include "engine/export/export_matrix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/export/export_fields.h"
#include "engine/export/export_statistics.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::BuildMatrix;
using export_test::Statistic;
using export_test::Variable;

class ExportMatrixTest : public export_test::ExportFixture {
 protected:
  ExportMatrixTest() { session_.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"})); }
};

TEST_F(ExportMatrixTest, TheBuiltInSettingsGiveTabsCrLfAndBlanksForMissingCells) {
  VellMatrix3 matrix;
  // The values are chosen for their rounding and grouping: 12.345 is shown as 12.35 in the rate
  // column, 13.345 as 13 in the count column, and 1013.345 as 1,013. The missing rate becomes a
  // single blank between its tabs.
  BuildMatrix(matrix, session_, {{"Rate", 0x40, 1}, {"Count", 0x200}},
              [](int32_t, int32_t r, int32_t c) { return r == 1 && c == 0 ? kMissingValue : 1000.0 * r + 12.345 + c; });
  EXPECT_EQ(Export(matrix), "0\t12.35\t13\r\n1\t \t1,013\r\n");
  // The full list is compared, so a step added to the export or moved within it shows up here. The
  // dictionary is announced before the first page.
  EXPECT_EQ(progress_.messages,
            (std::vector<std::string>{"Retrieving matrix information", "Writing dictionary", "Writing page 1 of 1"}));
  EXPECT_EQ(progress_.percents.back(), 100);
}

// One page and one row of a session without page or row variables: no level fields.
TEST_F(ExportMatrixTest, ASingleRowWithoutVariablesHasNoLevelFields) {
  TSession session(statistic_codes::kCrudeRates);
  VellMatrix3 matrix;
  BuildMatrix(matrix, session, export_test::RateStatistics(), [](int32_t, int32_t, int32_t c) { return c + 0.5; });
  // Export works with the fixture's session, so it has to be replaced by the one this matrix was
  // built from. The fixture's own session has a row variable that the matrix lacks.
  session_ = session;
  // The rates keep two decimals, while count and population are rounded to whole numbers with
  // halves going up: 4.5 gives 5 and 5.5 gives 6.
  EXPECT_EQ(Export(matrix), "0.50\t1.50\t2.50\t3.50\t5\t6\r\n");
}

TEST_F(ExportMatrixTest, CellFieldsFollowTheQuoteSeparatorAndFlagSettings) {
  VellMatrix3 matrix;
  // The first rate is missing and flagged with the asterisk, the second is 5.5 flagged with the
  // number sign. Both counts are 1234 and carry the tilde flag, which must not appear because that
  // column shows no symbols.
  BuildMatrix(
      matrix, session_, {{"Rate", 0x40, 1}, {"Count", 0x200}},
      [](int32_t, int32_t r, int32_t c) { return r == 0 && c == 0 ? kMissingValue
                                                 : c == 1         ? 1234
                                                                  : 5.5; },
      [](int32_t, int32_t r, int32_t c) -> uint16_t { return r == 0 && c == 0 ? 0x80
                                                             : c == 1         ? 0x40
                                                                              : 0x100; });
  // A flagged empty cell is its symbols alone; the count column carries no symbols (type 0).
  EXPECT_EQ(Export(matrix), "0\t*\t1,234\r\n1\t5.50#\t1,234\r\n");
  // Without flags the missing cell falls back to its blank, which the asterisk had replaced.
  EXPECT_EQ(Export(matrix, false), "0\t \t1,234\r\n1\t5.50\t1,234\r\n");
  settings_.SetDelimiter(TExportSettings::kComma);
  settings_.SetUseQuotes(true);
  settings_.SetMissing(TExportSettings::kPeriod);
  // The settings add up from here on. The count is quoted because its thousands separator is also
  // the delimiter. The period for missing cells stays unseen, since the flagged cell still shows
  // its asterisk.
  EXPECT_EQ(Export(matrix), "0,*,\"1,234\"\r\n1,5.50#,\"1,234\"\r\n");
  settings_.SetRemoveSeparators(true);
  settings_.SetRemoveFlags(true);
  settings_.SetUnixFile(true);
  // With the separators gone the count holds no comma and loses its quotes, although quoting is
  // still on. With the flags gone the missing cell shows its period at last.
  EXPECT_EQ(Export(matrix), "0,.,1234\n1,5.50,1234\n");
}

TEST_F(ExportMatrixTest, LevelFieldsAreCodesOrLabelsQuotedAsTheFormatSays) {
  session_.AddVariable(Variable("Race", TSessionVar::kColumn, 0, {"White", "Black, other"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Rate", 0x40}, {"Count", 0x200}},
              [](int32_t, int32_t r, int32_t c) { return 10 * r + c; });
  settings_.SetDelimiter(TExportSettings::kComma);
  // The four columns are two groups of two statistics, and every group gives its own record. Row 0
  // and group 1 take columns 2 and 3, hence "0,1,2.00,3".
  EXPECT_EQ(Export(matrix), "0,0,0.00,1\r\n0,1,2.00,3\r\n1,0,10.00,11\r\n1,1,12.00,13\r\n");
  settings_.SetVariableFormat(TExportSettings::kQuotedLabels);
  // This format quotes all labels, even "White", which holds no comma, and does so while the quote
  // setting is still off.
  EXPECT_EQ(Export(matrix),
            "\"Male\",\"White\",0.00,1\r\n\"Male\",\"Black, other\",2.00,3\r\n"
            "\"Female\",\"White\",10.00,11\r\n\"Female\",\"Black, other\",12.00,13\r\n");
  settings_.SetVariableFormat(TExportSettings::kLabels);
  settings_.SetUseQuotes(true);
  // Plain labels are quoted only where they hold the delimiter, so "Black, other" gets quotes and
  // "White" does not.
  EXPECT_EQ(Export(matrix),
            "Male,White,0.00,1\r\nMale,\"Black, other\",2.00,3\r\nFemale,White,10.00,11\r\nFemale,\"Black, other\","
            "12.00,13\r\n");
  // A double quote inside a quoted field is doubled.
  matrix.GetPage(0)->GetColLabel(2)->SetLabel("Black, \"other\"", 0);
  // Only column 2, the first of the second group, was given the new label, so the group's text is
  // read from its first column. The 47 characters are the first record, 19 with its line end, and
  // the second up to its rate.
  EXPECT_EQ(Export(matrix).substr(0, 47), "Male,White,0.00,1\r\nMale,\"Black, \"\"other\"\"\",2.00");
}

// Hidden rows give no records; a hidden statistic column gives no field but still counts in the group, so the
// groups stay aligned; a group whose columns are all hidden keeps its level fields.
TEST_F(ExportMatrixTest, HiddenRowsAndColumnsAreLeftOutWithTheGroupsAligned) {
  session_.AddVariable(Variable("Race", TSessionVar::kColumn, 0, {"White", "Black"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Rate", 0x40}, {"Count", 0x200}},
              [](int32_t, int32_t r, int32_t c) { return 10 * r + c; });
  VellMatrix2& page = *matrix.GetPage(0);
  page.GetRowLabel(0)->SetFlags(page.GetRowLabel(0)->GetFlags() | 0x2);
  // Adds the hiding bit to the flags and keeps the rest, because the statistic's mask is stored
  // there too and the group size depends on it.
  page.GetColLabel(0)->SetFlags(page.GetColLabel(0)->GetFlags() | 0x2);
  // Row 1 holds 10, 11, 12 and 13. With the first rate hidden, group 0 keeps only the 11. If
  // hidden columns were not counted, 12 would slip into the first group.
  EXPECT_EQ(Export(matrix), "1\t0\t11\r\n1\t1\t12.00\t13\r\n");
  page.GetColLabel(1)->SetFlags(page.GetColLabel(1)->GetFlags() | 0x2);
  // Group 0 now has its two level fields and the tab behind them, with nothing after it. The
  // record is kept, so the number of records does not depend on which columns are hidden.
  EXPECT_EQ(Export(matrix), "1\t0\t\r\n1\t1\t12.00\t13\r\n");
}

TEST_F(ExportMatrixTest, EveryPageGivesItsRecordsWithItsPageLevels) {
  session_.AddVariable(Variable("Registry", TSessionVar::kPage, 0, {"East", "West"}));
  VellMatrix3 matrix;
  // The value shows page and row, so 101 can only be the second row of the second page. The page
  // level comes before the row level in records and in the header.
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t p, int32_t r, int32_t) { return 100 * p + r; });
  settings_.SetVariableFormat(TExportSettings::kLabels);
  settings_.SetFieldNames(true);
  const std::string data = Export(matrix);
  EXPECT_EQ(data,
            "\"Registry\"\t\"Sex\"\t\"Count\"\r\nEast\tMale\t0\r\nEast\tFemale\t1\r\n"
            "West\tMale\t100\r\nWest\tFemale\t101\r\n");
  // The first two messages belong to the preparation and the dictionary, so the pages start at
  // index 2.
  EXPECT_EQ(progress_.messages[2], "Writing page 1 of 2");
  EXPECT_EQ(progress_.messages[3], "Writing page 2 of 2");
}

TEST_F(ExportMatrixTest, TheHeaderNamesTheStatisticsOfVisibleColumns) {
  // The header record takes the whole string, tilde included. The dictionary, by contrast, writes
  // only the part before the tilde.
  session_.SetSpecialString(special_strings::kCountVar, "Cases~of cancer");
  session_.SetParameter(rate_parameters::kUseSummaryFiles, 1);
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, export_test::RateStatistics(), [](int32_t, int32_t, int32_t) { return 1; });
  VellMatrix2& page = *matrix.GetPage(0);
  page.GetColLabel(5)->SetFlags(page.GetColLabel(5)->GetFlags() | 0x2);
  settings_.SetFieldNames(true);
  const std::string data = Export(matrix);
  EXPECT_EQ(data.substr(0, data.find('\n') + 1),
            "\"Sex\"\t\"Crude Rate\"\t\"Standard Error\"\t\"Lower Confidence Interval\"\t"
            "\"Upper Confidence Interval\"\t\"Cases~of cancer\"\r\n");
}

TEST_F(ExportMatrixTest, KeepingColumnsWritesOneRecordPerRowWithNamedColumns) {
  session_.AddVariable(Variable("Race", TSessionVar::kColumn, 0, {"White", "Black"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Rate", 0x40}, {"Count", 0x200}},
              [](int32_t, int32_t r, int32_t c) { return 10 * r + c; });
  settings_.SetColumnVars(true);
  settings_.SetFieldNames(true);
  settings_.SetVariableFormat(TExportSettings::kLabels);
  // The set is made from the finished matrix and its visible columns at this moment. Export gets
  // only a pointer to it, so it has to outlive the calls below.
  const TColumnNameSet names = BuildColumnNameSet(matrix, session_);
  // The column variable gives no level field in this layout. Its label moves into the names
  // instead, joined to the statistic by an underscore, and all four cells of a row stay in one
  // record.
  EXPECT_EQ(Export(matrix, true, &names),
            "\"Sex\"\t\"White_Rate\"\t\"White_Count\"\t\"Black_Rate\"\t\"Black_Count\"\r\n"
            "Male\t0.00\t1\t2.00\t3\r\nFemale\t10.00\t11\t12.00\t13\r\n");
  // Without the set the layout cannot be written, nor with a set that names another number of columns.
  EXPECT_THROW(Export(matrix), QmException);
  // Leaves three visible columns while the set still names four. After a column is hidden or
  // shown, the set has to be built anew.
  matrix.GetPage(0)->GetColLabel(3)->SetFlags(matrix.GetPage(0)->GetColLabel(3)->GetFlags() | 0x2);
  EXPECT_THROW(Export(matrix, true, &names), QmException);
}

TEST_F(ExportMatrixTest, AMatrixWithoutStatisticColumnsIsRefused) {
  VellMatrix3 matrix;
  // The column's mask is not one the export knows as a statistic, so the group size comes out as 0
  // and there is nothing to step through the columns by.
  BuildMatrix(matrix, session_, {{"Other", 0x1000000}}, [](int32_t, int32_t, int32_t) { return 1; });
  try {
    Export(matrix);
    FAIL() << "exported";
  } catch (const QmException& error) {
    EXPECT_NE(std::string(error.GetErrorMessage()).find("groups of 0 statistics"), std::string::npos);
  }
}

// A cancel during the first page leaves none of the three files, and targets that existed are as they were.
TEST_F(ExportMatrixTest, ACancelLeavesEveryTargetAsItWas) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, export_test::RateStatistics(), [](int32_t, int32_t, int32_t) { return 1; });
  // The empty folder has to come first, because the second round leaves its old files behind.
  for (const bool existing : {false, true}) {
    if (existing) {
      for (const char* name : {"data.txt", "data.dic", "data.sas"}) {
        // The stream is a temporary that closes at the end of the statement, so the old text is on
        // disk before the export starts.
        std::ofstream(Path(name)) << "old " << name;
      }
    }
    // Go on through the dictionary, the SAS program and the first row, then stop.
    record_test::ScriptedProgress progress(4);
    // A cancel is reported by the return value and not by an exception, unlike the failures in the
    // other tests.
    EXPECT_FALSE(ExportMatrix(progress, matrix, settings_, session_, Path("data.txt").c_str(), Path("data.dic").c_str(),
                              Path("data.sas").c_str(), "r.vim", true, nullptr));
    const std::vector<std::string> expected =
        existing ? std::vector<std::string>{"data.dic", "data.sas", "data.txt"} : std::vector<std::string>{};
    // The folder's whole listing is compared, so a leftover working file would fail the test as
    // well as a leftover target.
    EXPECT_EQ(Files(), expected);
    if (existing) {
      EXPECT_EQ(Read("data.txt"), "old data.txt");
      EXPECT_EQ(Read("data.dic"), "old data.dic");
      EXPECT_EQ(Read("data.sas"), "old data.sas");
    }
  }
}

// A failure while the records are written (a row heading without the text of its second row variable) leaves every
// target as it was and gives the number filters back.
TEST_F(ExportMatrixTest, AFailureLeavesTheTargetsAndTheFiltersAsTheyWere) {
  session_.AddVariable(Variable("Race", TSessionVar::kRow, 1, {"White"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Rate", 0x40}, {"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1234; });
  matrix.GetPage(0)->GetRowLabel(1)->ClearStrings();
  // Only the first of the two row texts is put back. The heading of the first row is intact, so
  // the export fails on the second row, after writing has begun.
  matrix.GetPage(0)->GetRowLabel(1)->AddLabel(-1, "Female", 1, 0);
  std::ofstream(Path("data.txt")) << "old";
  // These two settings make the export change how the matrix shows its numbers. Without them
  // nothing would need to be given back and the checks on the filter would prove little.
  settings_.SetRemoveSeparators(true);
  settings_.SetRemoveFlags(true);
  EXPECT_THROW(Export(matrix), QmException);
  EXPECT_EQ(Read("data.txt"), "old");
  EXPECT_FALSE(Exists("data.dic"));
  EXPECT_TRUE(matrix.GetPage(0)->GetFilter(1)->GetThousandSeparator());
  char text[32];
  // Besides the filter's own setting, the cell is formatted once more: 1234 has to come out as
  // "1,234" again, as it did before the export.
  matrix.GetPage(0)->GetElement(text, sizeof text, 0, 1);
  EXPECT_STREQ(text, "1,234");
}

TEST_F(ExportMatrixTest, EqualFileNamesAreRefused) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  // Names are compared without their folders and without regard to case, so "a/out.txt" and
  // "b/OUT.TXT" count as equal. The rows cover data with dictionary, dictionary with SAS, and data
  // with SAS.
  const struct {
    const char* data;
    const char* dictionary;
    const char* sas;
    const char* message;
  } cases[] = {
      {"a/out.txt", "b/OUT.TXT", "", "for the Data File and Dictionary File."},
      {"out.txt", "out.dic", "x/Out.Dic", "and for the SAS File."},
      {"out.txt", "out.dic", "OUT.txt", "and for the SAS File."},
  };
  for (const auto& c : cases) {
    try {
      // An empty SAS name means that no SAS program is wanted. It is passed on as it is, because
      // Path would turn it into the path of the folder.
      ExportMatrix(progress_, matrix, settings_, session_, Path(c.data).c_str(), Path(c.dictionary).c_str(),
                   *c.sas ? Path(c.sas).c_str() : "", "r", true, nullptr);
      ADD_FAILURE() << c.data;
    } catch (const QmException& error) {
      EXPECT_EQ(std::string(error.GetErrorMessage()).rfind("ERROR:\n\nYou must use unique file names", 0), 0u);
      EXPECT_TRUE(std::string(error.GetErrorMessage()).ends_with(c.message)) << error.GetErrorMessage();
    }
  }
}

TEST_F(ExportMatrixTest, ACompressedDataFileHoldsThePlainBytes) {
  session_.AddVariable(Variable("Race", TSessionVar::kColumn, 0, {"White", "Black"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, export_test::RateStatistics(),
              [](int32_t, int32_t r, int32_t c) { return r * 1000.5 + c; });
  const std::string plain = Export(matrix);
  settings_.SetSaveAsGZip(true);
  const std::string packed = Export(matrix);
  // A gzip file has at least 10 bytes of header and 8 of trailer. The check stops the test here if
  // the file is shorter, before its parts are looked at.
  ASSERT_GE(packed.size(), 18u);
  // These two bytes open every gzip file. They show that the file really is compressed, and the
  // comparison below shows that unpacking gives the same records.
  EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(export_test::Gunzip(packed), plain);
}

// The group sizes the page-type exporters step by: from the innermost column level, and from a survival page's
// statistic masks.
TEST(GroupSizeTest, GroupsAreFoundFromTheHeadingsOrTheStatistics) {
  TSession session(statistic_codes::kCauseSpecificProbSurvival);
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, 0, {"Male", "Female"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session, {{"Alive", 0x40}, {"Observed", 0x800}, {"SE", 0x800}, {"Relative", 0x20000}},
              [](int32_t, int32_t, int32_t) { return 1; });
  // The page has eight columns, four statistics for each sex. The size is the number of columns
  // after which the innermost column level changes.
  EXPECT_EQ(GetColGroupSize(*matrix.GetPage(0)), 4);
  // Statistic 10: [0x40] + 2[0x800] + 3[0x20000]; standard errors add 2[0x800] and 3[0x20000].
  EXPECT_EQ(GetSurvStatGroupSize(matrix, 0, session), 1 + 2 + 3);
  // One column marked as a standard error is enough to add both extra parts, so 6 becomes 11. A
  // mask counts once however many columns carry it: 0x800 stands in two columns per group here.
  matrix.GetPage(0)->GetColLabel(2)->SetFlags(0x800 | 0x200000);
  EXPECT_EQ(GetSurvStatGroupSize(matrix, 0, session), 1 + 2 + 2 + 3 + 3);
  EXPECT_EQ(GetSurvStatGroupSize(matrix, -1, session), 0);
  session.SetStatistic(statistic_codes::kRelativeSurvival);
  // The page is unchanged, but for this statistic the 0x20000 column adds nothing, so 1, 2 and the
  // standard errors' 2 make 5. The size depends on the session as well as on the page.
  EXPECT_EQ(GetSurvStatGroupSize(matrix, 0, session), 1 + 2 + 2);
  VellMatrix3 empty;
  empty.AddPage(empty.NewPage(1, 1), -1);
  // A page without column headings has no level to measure, and -1 says so. A caller has to check
  // for it before stepping by the result.
  EXPECT_EQ(GetColGroupSize(*empty.GetPage(0)), -1);
}

// Bits 6 to 13 have one symbol each, written from the lowest bit up: 0x2140 is 0x40, 0x100 and
// 0x2000 and gives "~#&". Bits 0 to 5 and the top two give nothing.
TEST(BuildFlagStringTest, FollowTheBitOrder) {
  const struct {
    uint16_t flags;
    const char* symbols;
  } cases[] = {
      {0, ""},      {0x3F, ""},      {0x40, "~"},          {0x80, "*"},          {0x100, "#"},
      {0x200, "!"}, {0x400, "^"},    {0x800, "+"},         {0x1000, "@"},        {0x2000, "&"},
      {0xC000, ""}, {0x2140, "~#&"}, {0x3FC0, "~*#!^+@&"}, {0xFFFF, "~*#!^+@&"},
  };
  for (const auto& c : cases) {
    // Room for all eight symbols and the closing null. The cases 0x3FC0 and 0xFFFF fill it to the
    // last byte.
    char buffer[9];
    EXPECT_STREQ(BuildFlagString(c.flags, buffer), c.symbols) << c.flags;
  }
}

}  // namespace
