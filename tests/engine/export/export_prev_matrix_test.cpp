// The export of a limited-duration prevalence result: the records of its three page kinds, the header record of each
// kind before its first page, the page-type field under the variable formats, the detailed pages' rows past the end
// of follow-up, the dictionary's page sections and the SAS program that reads them (golden texts), and the number
// filters given back on the first page of each kind.
#include "engine/export/export_prev_matrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/export/export_statistics.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/export/export_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using export_test::Variable;
using Texts = std::vector<std::pair<std::string, int32_t>>;

// A heading: its texts with their indexes, its flag word and its type code.
struct Heading {
  // The position in the list is the heading level: a statistics column holds the group first and
  // the statistic second, each with its own index.
  Texts texts;
  // The plain state of a heading here. Statistic masks are added to it, and 0x32 for the female
  // row adds the bit 0x2 that hides it.
  uint32_t flags = 0x30;
  uint16_t type = 0;
};

// Replaces whatever the label held: the old strings are cleared first, since AddLabel adds to
// them, and flags and type are overwritten rather than merged.
void SetHeading(QmMatrixLabel& label, const Heading& heading) {
  label.ClearStrings();
  for (const auto& [text, index] : heading.texts) {
    label.AddLabel(-1, text.c_str(), index, 0);
  }
  label.SetFlags(heading.flags);
  label.SetType(heading.type);
}

// A page of the given kind with a heading set of its own, which the pages copied from it share; cells show the
// given decimals with a thousands separator.
std::unique_ptr<VellMatrix2> MakePage(VellMatrix3& matrix, uint16_t kind, const std::vector<Heading>& rows,
                                      const std::vector<Heading>& columns, int16_t decimals) {
  // The headings are built once in a table description and registered with the matrix. Pages
  // copied from the result refer to the same set, so a filter changed through one of them changes
  // for all, which the filter tests below depend on.
  QmTableDesc headings(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()));
  headings.AddRowLevel(-1, "");
  headings.AddColLevel(-1, "");
  for (size_t r = 0; r < rows.size(); ++r) {
    SetHeading(*headings.GetRowLabel(static_cast<int32_t>(r)), rows[r]);
  }
  for (size_t c = 0; c < columns.size(); ++c) {
    SetHeading(*headings.GetColLabel(static_cast<int32_t>(c)), columns[c]);
  }
  QmNumberFilter filter;
  filter.SetDecimalPlaces(decimals);
  if (decimals > 0) {
    // The rounding place is the negated number of decimals, so two decimals give -2. Pages of
    // whole numbers keep the filter's default.
    filter.SetRoundingVars(-decimals);
  }
  filter.SetLeadingZero(true);
  filter.SetThousandSeparator(true);
  // The mask covers every bit from 0x40 up. Each statistic mask used here lies in that range,
  // while the heading bits 0x30 and 0x2 lie below it.
  headings.SetColFilterForFlag(filter, 0xFFFFFFC0);
  auto page = matrix.NewPage(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()));
  page->SetSharedLabels(matrix.AddSharedLabel(headings), nullptr);
  // The page flag decides how the export treats the page: 0x40 is a prevalence page, 0x100 the
  // summary and 0x80 a detailed page.
  page->SetFlags(kind);
  return page;
}

// Names the page, fills each cell from the function and hands the page over to the matrix. The
// name is set here and not in MakePage because copies of one page need different names: a detailed
// page tells its cohort by it.
void AddPage(VellMatrix3& matrix, std::unique_ptr<VellMatrix2> page, const Texts& name,
             const std::function<double(int32_t, int32_t)>& value) {
  SetHeading(*page->GetNameLabel(), {name, 0});
  for (int32_t r = 0; r < page->GetNumRowLabels(); ++r) {
    for (int32_t c = 0; c < page->GetNumColLabels(); ++c) {
      vell_test::SetCell(*page, r, c, value(r, c));
    }
  }
  // Ownership moves to the matrix, so the page is reached through GetPage from here on.
  matrix.AddPage(std::move(page), -1);
}

class ExportPrevMatrixTest : public export_test::ExportFixture {
 protected:
  ExportPrevMatrixTest() {
    // Replaces the whole session of the base fixture, so it has to come before the parameters and
    // variables are set.
    session_ = TSession(statistic_codes::kAgeAdjustedPrevalence);
    session_.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
    session_.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
    // Standard errors and limits are switched on to match the columns built below, which makes
    // five visible statistics in each column group.
    session_.SetParameter(prevalence_parameters::kStdErrorsAndLimits, 1);
    session_.SetParameter(prevalence_parameters::kDurationYears, 10);
    session_.SetDatabase("Registry");
    session_.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"}));
    session_.AddVariable(Variable("Stage", TSessionVar::kColumn, 0, {"Local", "Distant"}));
    // The cohort is on no axis of the prevalence pages. Its levels reach the records through the
    // rows of the summary page and the names of the detailed pages.
    TSessionVar cohort = Variable("Year of Diagnosis", TSessionVar::kNotApplicable, 0, {"2011-2015", "2016-2020"});
    // This type sets it apart from the age variable below, which is equally on no axis but gets no
    // field.
    cohort.SetType(TSessionVar::kCohort);
    session_.AddVariable(cohort);
    // The standard population's age groups: not a cohort, so no field of the export.
    session_.AddVariable(Variable("Age", TSessionVar::kNotApplicable, 1, {"0-84", "85+"}));
  }

  // Prevalence pages (the female row hidden, the population columns hidden; counts 1,234.5 and up), the summary page
  // and the detailed pages of the two cohorts (the second one's last interval past the end of follow-up).
  void BuildPrevalenceMatrix(VellMatrix3& matrix, int32_t prevalencePages = 1, bool survival = true) {
    // Twelve columns, two stages of six statistics. The population is hidden, so ten of them are
    // written, five in each record.
    std::vector<Heading> columns;
    const std::pair<const char*, uint32_t> statistics[] = {{"Percent", 0x40},    {"Percent SE", 0x2000},
                                                           {"CI Lower", 0x4000}, {"CI Upper", 0x4000},
                                                           {"Count", 0x80},      {"Population", 0x100}};
    for (int32_t g = 0; g < 2; ++g) {
      for (int32_t s = 0; s < 6; ++s) {
        const auto& [name, mask] = statistics[s];
        // Both indexes go into the heading: column 10 is group 1, statistic 4, the count of the
        // distant stage. The first column of each group also gets type 1.
        columns.push_back({{{g == 0 ? "Local" : "Distant", g}, {name, s}},
                           mask | 0x30 | (mask == 0x100 ? kHiddenHeading : 0),
                           static_cast<uint16_t>(s == 0 ? 1 : 0)});
      }
    }
    auto prevalence = MakePage(matrix, 0x40, {{{{"Male", 0}}}, {{{"Female", 1}}, 0x32}}, columns, 2);
    // These pages are added first, so page p of the matrix is prevalence page p. Apart from the
    // counts, a cell holds 10 * row + column + 0.5 + page: row 1, column 7 of the first page is
    // 17.50. Each page thus gives other percentages, while the counts are the same on all of them.
    for (int32_t p = 0; p < prevalencePages; ++p) {
      AddPage(matrix, std::make_unique<VellMatrix2>(*prevalence), {{"Standard Prevalence", 0}},
              [p](int32_t r, int32_t c) { return c % 6 == 4 ? 1234.5 + r : 10 * r + c + 0.5 + p; });
      // The first cell of the second group carries the footnote flag "*".
      vell_test::SetCell(*matrix.GetPage(p), 0, 6, 6.5 + p, 0x80);
    }
    // Without survival data the matrix ends here and has neither summary nor detailed pages.
    if (!survival) {
      return;
    }
    std::vector<Heading> summary;
    for (int32_t c = 0; c < 8; ++c) {
      // The first six summary columns share one mask and the last two another, so columns of one
      // mask can be told apart by position only.
      summary.push_back({{{"S" + std::to_string(c), 0}}, (c < 6 ? 0x1000000u : 0x2000000u) | 0x30});
    }
    // One row for each cohort, its index being the cohort's level. The values 100 + 10 * row +
    // column show row and column at a glance: 113 is the second cohort's fourth column.
    AddPage(matrix, MakePage(matrix, 0x100, {{{{"2011-2015", 0}}}, {{{"2016-2020", 1}}}}, summary, 0),
            {{"Summary Survival (Kaplan-Meier)", 0}}, [](int32_t r, int32_t c) { return 100 + 10 * r + c; });
    std::vector<Heading> detailed;
    // Bit 19 stands before bit 18 on purpose of the layout: the records follow the order of the
    // columns, not that of the bits.
    for (const int32_t bit : {17, 19, 18, 20, 21, 22, 23}) {
      detailed.push_back({{{"D" + std::to_string(bit), 0}}, (1u << bit) | 0x30});
    }
    // The intervals have the texts 0 to 2 and the indexes 0 to 2, but the export numbers them from
    // 1, so the text "0" is interval 1.
    auto life = MakePage(matrix, 0x80, {{{{"0", 0}}}, {{{"1", 1}}}, {{{"2", 2}}}}, detailed, 0);
    // The cohort is the second text of the page name, with its level as index; the first text is
    // the same on both pages.
    const Texts cohorts[] = {{{"KM Survival", 0}, {"2011-2015", 0}}, {{"KM Survival", 0}, {"2016-2020", 1}}};
    for (int32_t cohort = 0; cohort < 2; ++cohort) {
      // A -1 in the first column marks an interval with no data. The other cells of that row still
      // hold 31 to 36, so the first column alone must be enough to leave the row out.
      AddPage(matrix, std::make_unique<VellMatrix2>(*life), cohorts[cohort],
              [cohort](int32_t r, int32_t c) { return cohort == 1 && r == 2 && c == 0 ? -1.0 : 50 - 10 * r + c; });
    }
  }

  // Runs an export that has to succeed and returns the data file. An empty name for the SAS
  // program is passed on as an empty path, and most tests leave it so. Tests of refusals and
  // cancels call ExportPrevMatrix directly.
  std::string Export(VellMatrix3& matrix, const std::string& sas = "") {
    EXPECT_TRUE(ExportPrevMatrix(progress_, matrix, settings_, session_, Path("data.txt").c_str(),
                                 Path("data.dic").c_str(), sas.empty() ? "" : Path(sas).c_str(), "prev.vim", true));
    return Read("data.txt");
  }
};

// Also shows the order of the fields: page type first, then the levels, then the statistics. Each
// stage of a row becomes a record of its own, so 2 rows and 2 stages give 4 prevalence records.
TEST_F(ExportPrevMatrixTest, EachPageKindGivesItsRecordsAndEmptyIntervalsAreSkipped) {
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix);
  EXPECT_EQ(Export(matrix),
            // Prevalence page: page type, sex, stage, then percent, its error and limits, and the count; the hidden
            // female row is written too, the hidden population columns are not.
            "0\t0\t0\t0.50\t1.50\t2.50\t3.50\t1,234.50\r\n"
            "0\t0\t1\t6.50*\t7.50\t8.50\t9.50\t1,234.50\r\n"
            "0\t1\t0\t10.50\t11.50\t12.50\t13.50\t1,235.50\r\n"
            "0\t1\t1\t16.50\t17.50\t18.50\t19.50\t1,235.50\r\n"
            // Summary page: page type, cohort, every column.
            "1\t0\t100\t101\t102\t103\t104\t105\t106\t107\r\n"
            "1\t1\t110\t111\t112\t113\t114\t115\t116\t117\r\n"
            // Detailed pages: page type, the cohort from the page name, the interval number, every column; the last
            // interval of the second cohort holds -1 and is left out.
            "2\t0\t1\t50\t51\t52\t53\t54\t55\t56\r\n"
            "2\t0\t2\t40\t41\t42\t43\t44\t45\t46\r\n"
            "2\t0\t3\t30\t31\t32\t33\t34\t35\t36\r\n"
            "2\t1\t1\t50\t51\t52\t53\t54\t55\t56\r\n"
            "2\t1\t2\t40\t41\t42\t43\t44\t45\t46\r\n");
  // Four pages: one prevalence page, the summary and two detailed pages. The dictionary is written
  // before the first of them.
  EXPECT_EQ(progress_.messages,
            (std::vector<std::string>{"Retrieving matrix information", "Writing dictionary", "Writing page 1 of 4",
                                      "Writing page 2 of 4", "Writing page 3 of 4", "Writing page 4 of 4"}));
  EXPECT_EQ(progress_.percents.back(), 100);
  // The matrix is left as it was: no row of the detailed page is marked.
  for (int32_t row = 0; row < 3; ++row) {
    // Page 3 is the second cohort's detailed page, the one with the skipped interval, so a mark
    // left behind would show here.
    EXPECT_EQ(matrix.GetPage(3)->GetRowLabel(row)->GetFlags(), 0x30u) << row;
  }
}

TEST_F(ExportPrevMatrixTest, TheDictionaryAndTheSasProgramDescribeEachPageKind) {
  VellMatrix3 matrix;
  // Two prevalence pages, so that a header repeated on each page rather than on each kind would be
  // noticed.
  BuildPrevalenceMatrix(matrix, 2);
  settings_.SetFieldNames(true);
  settings_.SetUnixFile(true);
  settings_.SetDelimiter(TExportSettings::kComma);
  settings_.SetUseQuotes(true);
  // Giving a program name makes the export write the third file as well.
  const std::string data = Export(matrix, "data.sas");
  // Each kind's header just before its first page, once.
  EXPECT_EQ(data.substr(0, data.find('\n') + 1),
            "\"Page type\",\"Sex\",\"Stage\",\"Age-Adjusted Percent\",\"Standard Error (Percent)\","
            "\"Lower Confidence Interval (Percent)\",\"Upper Confidence Interval (Percent)\",\"Count\"\n");
  // The last record of the second prevalence page, 10 + 6 + 0.5 + 1 = 17.50, is followed at once
  // by the summary header. Its count is in quotes because the thousands separator is the same
  // comma that parts the fields.
  EXPECT_NE(data.find("0,1,1,17.50,18.50,19.50,20.50,\"1,235.50\"\n"
                      "\"Page type\",\"Year of Diagnosis\",\"Alive at Start\",\"Alive at Prevalence Date\",\"Lost\","
                      "\"Dead\",\"Last Used Monthly Interval\",\"Alive Last Used Monthly Interval\","
                      "\"Average Alive Per Interval Used\",\"Average Alive Per Last Interval Used\"\n1,0,100,"),
            std::string::npos)
      << data;
  // The same join between the last summary record and the detailed header, which adds the interval
  // as a field after the cohort.
  EXPECT_NE(data.find("1,1,110,111,112,113,114,115,116,117\n"
                      "\"Page type\",\"Year of Diagnosis\",\"Interval\",\"Alive\",\"Lost\",\"Dead\","
                      "\"Interval Observed\",\"Cumulative Observed\",\"Number Used Interval\","
                      "\"Number Used as Last Interval\"\n2,0,1,50,"),
            std::string::npos)
      << data;
  // The search starts behind the first header, so the next one found must be that of the summary
  // page: the second prevalence page has written none.
  EXPECT_EQ(data.find("\"Page type\"", 1), data.find("\"Page type\",\"Year of Diagnosis\",\"Alive at"));

  // The dictionary holds the full path of the data file, which differs from run to run, so the
  // folder is put into the expected text.
  const std::string folder = Path("");
  // The dictionary keeps CR LF line ends although the UNIX format is on; that setting acts on the
  // data and the SAS program. The number in each VarNName line is the field's place in a record of
  // that kind, so it restarts at 1 in each section. The interval's levels start at 1 and the
  // others at 0, as in the records.
  EXPECT_EQ(
      Read("data.dic"),
      "[System]\r\nOutput filename=" + folder +
          "data.txt\r\nMatrix filename=prev.vim\r\n"
          "Database name=Registry\r\n\r\n"
          "[Session Options]\r\nType=Limited-Duration Prevalence\r\nPrevDateMonth=1\r\nPrevDateYear=2021\r\n"
          "PrevDuration=10\r\n\r\n"
          "[Export Options]\r\nGZipped=false\r\nVariable format=numeric\r\nFile format=UNIX\r\n"
          "Field delimiter=comma\r\nMissing character=space\r\nFields with delimiter in quotes=true\r\n"
          "Remove thousands separators=false\r\nFlags included=true\r\nVariable names included=true\r\n"
          "Column Variables as Stats=false\r\n\r\n"
          "[Prevalence Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Sex\r\nVar2Dimension=Row\r\n"
          "Var3Name=Stage\r\nVar3Dimension=Column\r\nVar4Name=Age-Adjusted Percent\r\n"
          "Var5Name=Standard Error (Percent)\r\nVar6Name=Lower Confidence Interval (Percent)\r\n"
          "Var7Name=Upper Confidence Interval (Percent)\r\nVar8Name=Count\r\n\r\n"
          "[Summary Survival Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Year of Diagnosis\r\n"
          "Var3Name=Alive at Start\r\nVar4Name=Alive at Prevalence Date\r\nVar5Name=Lost\r\nVar6Name=Dead\r\n"
          "Var7Name=Last Used Monthly Interval\r\nVar8Name=Alive Last Used Monthly Interval\r\n"
          "Var9Name=Average Alive Per Interval Used\r\nVar10Name=Average Alive Per Last Interval Used\r\n\r\n"
          "[Detailed Survival Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Year of Diagnosis\r\n"
          "Var3Name=Interval\r\nVar4Name=Alive\r\nVar5Name=Lost\r\nVar6Name=Dead\r\nVar7Name=Interval Observed\r\n"
          "Var8Name=Cumulative Observed\r\nVar9Name=Number Used Interval\r\n"
          "Var10Name=Number Used as Last Interval\r\n\r\n"
          "[Format=Page type]\r\n0=Prevalence Page\r\n1=Summary Survival Page\r\n2=Detailed Survival Page\r\n\r\n"
          "[Format=Sex]\r\n0=Male\r\n1=Female\r\n\r\n"
          "[Format=Stage]\r\n0=Local\r\n1=Distant\r\n\r\n"
          "[Format=Year of Diagnosis]\r\n0=2011-2015\r\n1=2016-2020\r\n\r\n"
          "[Format=Interval]\r\n1=0\r\n2=1\r\n3=2\r\n\r\n");
  // Variable names are held to 30 characters: underscores are dropped from the left until the name
  // fits, then the end is cut. Average_Alive_Per_Interval_Used has 31 and loses its first
  // underscore; Average Alive Per Last Interval Used still has 31 without any and loses its last
  // letter. In the data step the trailing @ holds the line, so the page type is read first and
  // picks the input list. A header line further down matches no page type and is skipped by the
  // last else.
  EXPECT_EQ(Read("data.sas"),
            "filename in1 'data.txt';\n"
            "\n"
            "proc format;\n"
            "  value Page_typef\n"
            "    0 = \"Prevalence Page\"\n"
            "    1 = \"Summary Survival Page\"\n"
            "    2 = \"Detailed Survival Page\"\n"
            "    ;\n"
            "  value Sexf\n"
            "    0 = \"Male\"\n"
            "    1 = \"Female\"\n"
            "    ;\n"
            "  value Stagef\n"
            "    0 = \"Local\"\n"
            "    1 = \"Distant\"\n"
            "    ;\n"
            "  value Year_of_Diagnosisf\n"
            "    0 = \"2011-2015\"\n"
            "    1 = \"2016-2020\"\n"
            "    ;\n"
            "  value Intervalf\n"
            "    1 = \"0\"\n"
            "    2 = \"1\"\n"
            "    3 = \"2\"\n"
            "    ;\n"
            "run;\n"
            "\n"
            "data prevdat sumsvdat survdat;\n"
            "  infile in1 LRECL = 32000 delimiter = ',';\n"
            "\n"
            "  /*NOTE: skipping over field names*/\n"
            "  if _N_ = 1 then input;\n"
            "  input Page_type 1 @;\n"
            "    if Page_type = 0 then do;\n"
            "      input Sex\n"
            "        Stage\n"
            "        Age_Adjusted_Percent\n"
            "        Standard_Error_Percent\n"
            "        LowerConfidenceIntervalPercent\n"
            "        UpperConfidenceIntervalPercent\n"
            "        Count\n"
            "        ;\n"
            "      output prevdat;\n"
            "    end;\n"
            "    else if Page_type = 1 then do;\n"
            "      input Year_of_Diagnosis\n"
            "        Alive_at_Start\n"
            "        Alive_at_Prevalence_Date\n"
            "        Lost\n"
            "        Dead\n"
            "        Last_Used_Monthly_Interval\n"
            "        AliveLastUsed_Monthly_Interval\n"
            "        AverageAlive_Per_Interval_Used\n"
            "        AverageAlivePerLastIntervalUse\n"
            "        ;\n"
            "      output sumsvdat;\n"
            "    end;\n"
            "    else if Page_type = 2 then do;\n"
            "      input Year_of_Diagnosis\n"
            "        Interval\n"
            "        Alive\n"
            "        Lost\n"
            "        Dead\n"
            "        Interval_Observed\n"
            "        Cumulative_Observed\n"
            "        Number_Used_Interval\n"
            "        Number_Used_as_Last_Interval\n"
            "        ;\n"
            "      output survdat;\n"
            "    end;\n"
            "    /*NOTE: skipping over field names*/\n"
            "    else input;\n"
            "  label Page_type = \"Page type\"\n"
            "    Sex = \"Sex\"\n"
            "    Stage = \"Stage\"\n"
            "    Year_of_Diagnosis = \"Year of Diagnosis\"\n"
            "    Interval = \"Interval\"\n"
            "    Age_Adjusted_Percent = \"Age-Adjusted Percent\"\n"
            "    Standard_Error_Percent = \"Standard Error (Percent)\"\n"
            "    LowerConfidenceIntervalPercent = \"Lower Confidence Interval (Percent)\"\n"
            "    UpperConfidenceIntervalPercent = \"Upper Confidence Interval (Percent)\"\n"
            "    Count = \"Count\"\n"
            "    Alive_at_Start = \"Alive at Start\"\n"
            "    Alive_at_Prevalence_Date = \"Alive at Prevalence Date\"\n"
            "    Lost = \"Lost\"\n"
            "    Dead = \"Dead\"\n"
            "    Last_Used_Monthly_Interval = \"Last Used Monthly Interval\"\n"
            "    AliveLastUsed_Monthly_Interval = \"Alive Last Used Monthly Interval\"\n"
            "    AverageAlive_Per_Interval_Used = \"Average Alive Per Interval Used\"\n"
            "    AverageAlivePerLastIntervalUse = \"Average Alive Per Last Interval Used\"\n"
            "    Alive = \"Alive\"\n"
            "    Interval_Observed = \"Interval Observed\"\n"
            "    Cumulative_Observed = \"Cumulative Observed\"\n"
            "    Number_Used_Interval = \"Number Used Interval\"\n"
            "    Number_Used_as_Last_Interval = \"Number Used as Last Interval\"\n"
            "    ;\n"
            "  format Page_type Page_typef.\n"
            "    Sex Sexf.\n"
            "    Stage Stagef.\n"
            "    Year_of_Diagnosis Year_of_Diagnosisf.\n"
            "    Interval Intervalf.\n"
            "    ;\n"
            "run;\n"
            "\n");
}

// The page-type field and the levels under the variable formats: bare labels unless quoted labels or quotes are
// asked for (quoted even without a delimiter inside).
TEST_F(ExportPrevMatrixTest, ThePageTypeFieldFollowsTheVariableFormatAndTheQuotes) {
  // Each text is the start of a record, up to its first statistic. With quotes on, plain labels
  // such as Male stay bare because they hold no semicolon, yet the page type is quoted. The
  // interval stays a number in all three cases.
  const struct {
    int32_t format;
    bool quotes;
    const char* prevalence;
    const char* summary;
    const char* detailed;
  } cases[] = {
      {TExportSettings::kLabels, false, "Prevalence Page;Male;Local;0.50", "Summary Survival Page;2011-2015;100",
       "Detailed Survival Page;2016-2020;1;50"},
      {TExportSettings::kLabels, true, "\"Prevalence Page\";Male;Local;0.50", "\"Summary Survival Page\";2011-2015;100",
       "\"Detailed Survival Page\";2016-2020;1;50"},
      {TExportSettings::kQuotedLabels, false, "\"Prevalence Page\";\"Male\";\"Local\";0.50",
       "\"Summary Survival Page\";\"2011-2015\";100", "\"Detailed Survival Page\";\"2016-2020\";1;50"},
  };
  // One matrix serves all three exports, which works because an export leaves it as it was.
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix);
  settings_.SetDelimiter(TExportSettings::kSemicolon);
  for (const auto& c : cases) {
    settings_.SetVariableFormat(c.format);
    settings_.SetUseQuotes(c.quotes);
    // The line feed in front lets the very first record be found in the same way as the others, by
    // the line end before it.
    const std::string data = "\n" + Export(matrix);
    for (const char* start : {c.prevalence, c.summary, c.detailed}) {
      EXPECT_NE(data.find(std::string("\n") + start), std::string::npos) << start << "\n" << data;
    }
    EXPECT_EQ(data.find("Format="), std::string::npos);
    // With labels in the data the page type needs no table of levels. The interval is still
    // written as a number and keeps its table.
    EXPECT_EQ(Read("data.dic").find("[Format=Page type]"), std::string::npos);
    EXPECT_NE(Read("data.dic").find("[Format=Interval]"), std::string::npos);
  }
}

TEST_F(ExportPrevMatrixTest, WithoutSurvivalPagesOnlyThePrevalenceKindIsWritten) {
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix, 1, false);
  settings_.SetFieldNames(true);
  const std::string data = Export(matrix, "data.sas");
  // The last header found is at the very start of the file, so there is exactly one.
  EXPECT_EQ(data.rfind("\"Page type\""), 0u);
  // A record of the summary page would begin a line with a 1 and a tab.
  EXPECT_EQ(data.find("\r\n1\t"), std::string::npos);
  const std::string dictionary = Read("data.dic");
  // The cohort variable is still in the session; its level table is left out because no field of
  // the prevalence records uses it.
  for (const char* section : {"[Summary Survival Page Variables]", "[Detailed Survival Page Variables]",
                              "[Format=Year of Diagnosis]", "[Format=Interval]"}) {
    EXPECT_EQ(dictionary.find(section), std::string::npos) << section;
  }
  // The data step names one output set instead of three. The line ends are CR LF here, since the
  // UNIX format is not set.
  EXPECT_NE(Read("data.sas").find("data prevdat;\r\n"), std::string::npos);
}

// Removing flags and separators changes the number filters of the first page of each kind (which its other pages
// share) for the export only.
TEST_F(ExportPrevMatrixTest, TheFiltersOfEachKindAreAdjustedAndGivenBack) {
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix, 2);
  // Five pages: two prevalence, one summary and two detailed. Pages of one kind share their
  // filters, so some of these calls set the same filter again.
  for (int32_t page = 0; page < 5; ++page) {
    matrix.GetPage(page)->GetFilter(0)->SetSuffixVars(" y");
  }
  settings_.SetRemoveSeparators(true);
  settings_.SetRemoveFlags(true);
  const std::string data = Export(matrix);
  // The first record of the second prevalence page, whose percentages are 1 higher than on the
  // first. Its count has lost the comma, so the change made through the first page has reached
  // this one too.
  EXPECT_NE(data.find("0\t0\t0\t1.50\t2.50\t3.50\t4.50\t1234.50\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("2\t1\t2\t40\t41\t42\t43\t44\t45\t46\r\n"), std::string::npos) << data;
  // No suffix may get through from any page, including those that are not the first of their kind.
  EXPECT_EQ(data.find(" y"), std::string::npos) << data;
  char text[64];
  for (int32_t page = 0; page < 5; ++page) {
    // Formats a cell after the export: the suffix shows up again only if the filter behind it was
    // given back. The separator is checked on the filter itself, because the value in this cell is
    // too small to show one.
    matrix.GetPage(page)->GetElement(text, sizeof text, 0, 0);
    EXPECT_TRUE(std::string(text).ends_with(" y")) << page << ": " << text;
    EXPECT_TRUE(matrix.GetPage(page)->GetFilter(0)->GetThousandSeparator()) << page;
  }
}

// A page that carries the flags of two kinds is the first page of both; its filters are still given back.
TEST_F(ExportPrevMatrixTest, APageOfTwoKindsGetsItsFiltersBack) {
  // Were the filters saved once for each kind, the second copy would be taken after the flags had
  // been removed, and giving that copy back last would lose the suffix. The test guards against
  // this.
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix, 1, false);
  // Sets both bits on the one page there is, so the search for the first prevalence page and the
  // one for the first summary page both end at it.
  matrix.GetPage(0)->SetFlags(0x40 | 0x100);
  matrix.GetPage(0)->GetFilter(0)->SetSuffixVars(" y");
  settings_.SetRemoveFlags(true);
  EXPECT_EQ(Export(matrix).find(" y"), std::string::npos);
  EXPECT_STREQ(matrix.GetPage(0)->GetFilter(0)->GetSuffix(), " y");
}

// A damaged column heading that cuts the columns into groups of other statistics than the dictionary names (here the
// fourth column's statistic index 0 makes groups of three) is refused before a record is written: no group is
// written as a record the dictionary does not describe.
TEST_F(ExportPrevMatrixTest, ColumnGroupsOfOtherStatisticsAreRefused) {
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix);
  QmMatrixLabel& damaged = *matrix.GetPage(0)->GetColLabel(3);
  // The second argument picks the statistic level of the heading. The column's index drops from 3
  // to 0, which looks like the start of a new group after three columns.
  damaged.SetIndex(0, 1);
  // Calls the export directly, since the helper expects success. The 5 in the message are the
  // visible statistics: percent, its error, two limits and the count.
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              ExportPrevMatrix(progress_, matrix, settings_, session_, Path("data.txt").c_str(),
                               Path("data.dic").c_str(), "", "prev.vim", true);
            }),
            "The matrix cannot be exported: page 1 has a column group of 3 statistics where its Prevalence Page has 5");
  // Not even the dictionary may be left, although it is normally written before the pages.
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(ExportPrevMatrixTest, ACancelLeavesNoFiles) {
  VellMatrix3 matrix;
  BuildPrevalenceMatrix(matrix);
  record_test::ScriptedProgress progress(5);
  // All three paths are given, so the check below covers the data, the dictionary and the SAS
  // program alike.
  EXPECT_FALSE(ExportPrevMatrix(progress, matrix, settings_, session_, Path("data.txt").c_str(),
                                Path("data.dic").c_str(), Path("data.sas").c_str(), "prev.vim", true));
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
