// The survival export on hand-built result pages: the records and headers of each page kind, the rows of life pages
// that are left out (without touching the result's own row flags), the cumulative summary layout, the dictionary's
// sections and keys, the SAS program that reads the data file, and a cancel.
#include "engine/export/export_surv_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/export/export_statistics.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::Variable;

// One heading: its texts with their indexes, and for a column its statistic mask and type code.
struct Heading {
  std::vector<std::pair<std::string, int32_t>> texts;
  uint32_t mask = 0;
  uint16_t type = 0;
};

// Adds a page of the kind: its name texts, rows and columns (pages of one kind share their headings when the same
// descriptor index is passed), cells value(row, column).
void AddPage(VellMatrix3& matrix, uint16_t kind, int16_t& descriptor, const std::vector<Heading>& name,
             const std::vector<Heading>& rows, const std::vector<Heading>& columns,
             const std::function<double(int32_t, int32_t)>& value) {
  if (descriptor == 0) {
    QmTableDesc headings(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      QmMatrixLabel& label = *headings.GetRowLabel(static_cast<int32_t>(r));
      label.ClearStrings();
      for (const auto& [text, index] : rows[r].texts) {
        label.AddLabel(-1, text.c_str(), index, 0);
      }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      QmMatrixLabel& label = *headings.GetColLabel(static_cast<int32_t>(c));
      label.ClearStrings();
      for (const auto& [text, index] : columns[c].texts) {
        label.AddLabel(-1, text.c_str(), index, 0);
      }
      label.SetFlags(columns[c].mask | 0x30);
      label.SetType(columns[c].type);
    }
    QmNumberFilter numbers;
    numbers.SetDecimalPlaces(2);
    numbers.SetRoundingVars(-2);
    numbers.SetLeadingZero(true);
    headings.SetColFilterForFlag(numbers, 0xFFFFFFC0);
    descriptor = matrix.AddSharedLabel(headings);
  }
  auto page = matrix.NewPage(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()));
  page->SetSharedLabels(descriptor, nullptr);
  page->SetFlags(kind);
  QmMatrixLabel label;
  for (const Heading& heading : name) {
    label.AddLabel(-1, heading.texts[0].first.c_str(), heading.texts[0].second, 0);
  }
  *page->GetNameLabel() = label;
  for (int32_t r = 0; r < static_cast<int32_t>(rows.size()); ++r) {
    for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
      vell_test::SetCell(*page, r, c, value(r, c));
    }
  }
  matrix.AddPage(std::move(page), -1);
}

// One record as a data set holds it: variable -> field.
using SasRecord = std::map<std::string, std::string>;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end = text.find(separator); end != std::string::npos; end = text.find(separator, start)) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string Unquoted(const std::string& field) {
  return field.size() >= 2 && field.front() == '"' && field.back() == '"' ? field.substr(1, field.size() - 2) : field;
}

// Reads a tab-delimited data file with UNIX line ends as the page-type input statements of a SAS program do (list
// input): a record's first field is its page type, and the statement of that type takes the further fields, in
// order, into the variables it names; a variable named twice keeps the later field, and a text ("$") keeps as many
// characters as its length statement gives (8 without one). Records of a type the program does not name (the
// field-name headers) are passed over. Gives the records output to the data set.
std::vector<SasRecord> ReadAsTheProgramDoes(const std::string& program, const std::string& data,
                                            const std::string& dataSet) {
  const std::string opening = "if Page_type = ";
  const std::string closing = " then do;";
  std::map<std::string, std::vector<std::string>> inputs;
  std::map<std::string, size_t> lengths;
  bool lengthStatement = false;
  std::string type;
  std::vector<std::string> names;
  bool reading = false;
  for (const std::string& line : Split(program, '\n')) {
    const size_t at = line.find(opening);
    const std::string word = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    lengthStatement = word.starts_with("length ") || (lengthStatement && word != ";");
    if (lengthStatement) {
      const std::string declared = word.starts_with("length ") ? word.substr(7) : word;
      const size_t dollar = declared.find(" $");
      lengths[declared.substr(0, dollar)] = std::stoul(declared.substr(dollar + 2));
    } else if (at != std::string::npos && line.ends_with(closing)) {
      type = Unquoted(line.substr(at + opening.size(), line.size() - closing.size() - at - opening.size()));
    } else if (word.starts_with("input ") && !type.empty()) {
      names = {word.substr(6)};
      reading = true;
    } else if (reading) {
      reading = word != ";";
      if (reading) {
        names.push_back(word);
      }
    } else if (word == "output " + dataSet + ";") {
      inputs[type] = names;
    }
  }
  std::vector<SasRecord> records;
  for (const std::string& line : Split(data, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    const auto input = inputs.find(Unquoted(fields.front()));
    if (input == inputs.end()) {
      continue;
    }
    SasRecord record;
    for (size_t i = 0; i < input->second.size() && i + 1 < fields.size(); ++i) {
      std::string name = input->second[i];
      std::string field = Unquoted(fields[i + 1]);
      if (name.ends_with(" $")) {
        name.resize(name.size() - 2);
        const auto length = lengths.find(name);
        field.resize(std::min(field.size(), length != lengths.end() ? length->second : 8));
      }
      record[name] = field;
    }
    records.push_back(record);
  }
  return records;
}

class ExportSurvMatrixTest : public export_test::ExportFixture {
 protected:
  ExportSurvMatrixTest() {
    session_ = TSession(statistic_codes::kObservedSurvival);
    session_.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"}));
    session_.SetParameter(survival_parameters::kStandardLifeTable, 1);
    settings_.SetUnixFile(true);
  }

  // Two life pages (Male, Female) of three intervals, alive at start, deaths, interval and cumulative survival; the
  // first page's second interval has nobody alive at its start. Under the period method the pages also name their
  // contributing year.
  void AddLifePages(VellMatrix3& matrix, bool period = false) {
    const std::vector<Heading> rows = {
        {{{"1", 1}, {"< 1 yr", 1}}}, {{{"2", 2}, {"1-< 2 yr", 2}}}, {{{"3", 3}, {"2-< 3 yr", 3}}}};
    const std::vector<Heading> columns = {
        {{{"Alive", 0}}, 0x40}, {{{"Died", 1}}, 0x80}, {{{"Interval", 2}}, 0x800, 1}, {{{"Cum", 3}}, 0x800, 1}};
    int16_t descriptor = 0;
    for (int32_t sex = 0; sex < 2; ++sex) {
      std::vector<Heading> name = {{{{sex == 0 ? "Male" : "Female", sex}}}};
      if (period) {
        name.push_back({{{"2021", 0}}});
      }
      AddPage(matrix, 0x40, descriptor, name, rows, columns,
              [sex](int32_t r, int32_t c) { return sex == 0 && r == 1 && c == 0 ? 0.0 : 10.0 * (r + 1) + c; });
    }
  }

  std::string Export(VellMatrix3& matrix) {
    EXPECT_TRUE(ExportSurvMatrix(progress_, matrix, settings_, session_, Path("data.txt").c_str(),
                                 Path("data.dic").c_str(), Path("data.sas").c_str(), "result.vim", true));
    return Read("data.txt");
  }
};

// A life-page row whose number alive at the start is 0 gives no record, a row hidden in the window gives one, and
// the window's row flags stay as they were.
TEST_F(ExportSurvMatrixTest, LifePagesLeaveOutRowsWithoutCasesAndKeepTheRowFlags) {
  VellMatrix3 matrix;
  AddLifePages(matrix);
  QmMatrixLabel& hidden = *matrix.GetPage(0)->GetRowLabel(2);
  hidden.SetFlags(hidden.GetFlags() | kHiddenHeading);
  EXPECT_EQ(Export(matrix),
            "0\t0\t1\t10.00\t11.00\t12.00\t13.00\n"
            "0\t0\t3\t30.00\t31.00\t32.00\t33.00\n"
            "0\t1\t1\t10.00\t11.00\t12.00\t13.00\n"
            "0\t1\t2\t20.00\t21.00\t22.00\t23.00\n"
            "0\t1\t3\t30.00\t31.00\t32.00\t33.00\n");
  const VellMatrix2& page = *matrix.GetPage(0);
  EXPECT_FALSE(IsHiddenHeading(*page.GetRowLabel(1)));
  EXPECT_TRUE(IsHiddenHeading(*page.GetRowLabel(2)));
}

// One header per page kind, before its first page; the type field is the code, or the type text quoted as the
// settings say; labels take the interval's text.
TEST_F(ExportSurvMatrixTest, EachKindHasOneHeaderAndItsTypeField) {
  VellMatrix3 matrix;
  AddLifePages(matrix);
  int16_t descriptor = 0;
  AddPage(matrix, 0x80, descriptor, {{{{"Summary Rates", 0}}}}, {{{{"Male", 0}}}, {{{"Female", 1}}}},
          {{{{"N", 0}}, 0x40}, {{{"Observed", 1}}, 0x800, 1}}, [](int32_t r, int32_t c) { return r + c + 0.25; });
  settings_.SetFieldNames(true);
  const std::string numeric = Export(matrix);
  EXPECT_EQ(numeric.substr(0, numeric.find('\n')),
            "\"Page type\"\t\"Sex\"\t\"Interval\"\t\"Alive at Start\"\t\"Died\"\t\"Observed Survival (Interval)\"\t"
            "\"Observed Survival (Cum)\"");
  EXPECT_NE(numeric.find("\"Page type\"\t\"Sex\"\t\"N\"\t\"Observed\"\n1\t0\t0.25\t1.25\n1\t1\t1.25\t2.25\n"),
            std::string::npos);
  size_t headers = 0;
  for (size_t at = numeric.find("\"Page type\""); at != std::string::npos; at = numeric.find("\"Page type\"", at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 2U);

  settings_.SetFieldNames(false);
  settings_.SetVariableFormat(TExportSettings::kLabels);
  EXPECT_EQ(Export(matrix).substr(0, 46), "Survival Life Page\tMale\t< 1 yr\t10.00\t11.00\t12.");
  settings_.SetVariableFormat(TExportSettings::kQuotedLabels);
  EXPECT_EQ(Export(matrix).substr(0, 20), "\"Survival Life Page\"");
}

// Summary intervals as columns (interval dimension 1): a record per row and summary interval, with the interval's
// code as a column level; as rows (dimension 0) the interval is a row level of each record.
TEST_F(ExportSurvMatrixTest, SummaryIntervalsAsColumnsOrRows) {
  session_.AddVariable(
      Variable("Summary Interval", TSessionVar::kNotApplicable, 0, {"1 yr", "3 yr"}, TSessionVar::kCalculated));
  session_.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Interval");
  session_.SetParameter(survival_parameters::kSummaryDimension, 1);
  VellMatrix3 columns;
  std::vector<Heading> headings;
  for (int32_t interval = 0; interval < 2; ++interval) {
    const std::string text = interval == 0 ? "1 yr" : "3 yr";
    headings.push_back({{{text, interval}, {"N", 0}}, 0x40});
    headings.push_back({{{text, interval}, {"Observed", 1}}, 0x800, 1});
  }
  int16_t descriptor = 0;
  AddPage(columns, 0x80, descriptor, {{{{"Summary Rates", 0}}}}, {{{{"Male", 0}}}, {{{"Female", 1}}}}, headings,
          [](int32_t r, int32_t c) { return 10.0 * r + c; });
  settings_.SetFieldNames(true);
  EXPECT_EQ(Export(columns),
            "\"Page type\"\t\"Sex\"\t\"Summary Interval\"\t\"N\"\t\"Observed\"\n"
            "1\t0\t0\t0.00\t1.00\n"
            "1\t0\t1\t2.00\t3.00\n"
            "1\t1\t0\t10.00\t11.00\n"
            "1\t1\t1\t12.00\t13.00\n");
  EXPECT_NE(Read("data.dic")
                .find("[Summary Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Sex\r\n"
                      "Var3Name=Summary Interval\r\nVar4Name=N\r\nVar5Name=Observed\r\n"),
            std::string::npos);
  EXPECT_NE(Read("data.dic").find("[Format=Summary Interval]\r\n0=1 yr\r\n1=3 yr\r\n"), std::string::npos);

  session_.SetParameter(survival_parameters::kSummaryDimension, 0);
  VellMatrix3 rows;
  descriptor = 0;
  AddPage(rows, 0x80, descriptor, {{{{"Summary Rates", 0}}}},
          {{{{"Male", 0}, {"1 yr", 0}}}, {{{"Male", 0}, {"3 yr", 1}}}},
          {{{{"N", 0}}, 0x40}, {{{"Observed", 1}}, 0x800, 1}}, [](int32_t r, int32_t c) { return 10.0 * r + c; });
  settings_.SetVariableFormat(TExportSettings::kLabels);
  EXPECT_EQ(Export(rows),
            "\"Page type\"\t\"Sex\"\t\"Summary Interval\"\t\"N\"\t\"Observed\"\n"
            "Survival Summary Page\tMale\t1 yr\t0.00\t1.00\n"
            "Survival Summary Page\tMale\t3 yr\t10.00\t11.00\n");
}

// The cumulative layout without a row per interval: three summary intervals and groups of 7 columns give W = 2, so
// the records of a row hold columns 0, 1, 2 (first interval), 0, 3, 4 and 0, 5, 6, each with its interval's upper
// bound.
TEST_F(ExportSurvMatrixTest, TheCumulativeLayoutSpreadsAGroupOverTheIntervals) {
  session_.SetParameter(survival_parameters::kSummaryDimension, 3);
  session_.SetMatrixInterval("1,3,5");
  session_.SetParameter(survival_parameters::kStandardLifeTable, 0);
  VellMatrix3 matrix;
  std::vector<Heading> columns = {{{{"Cases", 0}}, 0x40}};
  for (const int32_t year : {1, 3, 5}) {
    for (const char* statistic : {"Observed", "Relative"}) {
      const std::string text = "  " + std::to_string(year) + " yr " + statistic;
      columns.push_back({{{text, static_cast<int32_t>(columns.size())}}, 0x800, 1});
    }
  }
  int16_t descriptor = 0;
  AddPage(matrix, 0x80, descriptor, {{{{"Summary Rates", 0}}}}, {{{{"Male", 0}}}, {{{"Female", 1}}}}, columns,
          [](int32_t r, int32_t c) { return 100.0 * r + c; });
  settings_.SetFieldNames(true);
  EXPECT_EQ(Export(matrix),
            "\"Page type\"\t\"Sex\"\t\"Interval\"\t\"Cases\"\t\"Observed\"\t\"Relative\"\n"
            "1\t0\t1\t0.00\t1.00\t2.00\n"
            "1\t0\t3\t0.00\t3.00\t4.00\n"
            "1\t0\t5\t0.00\t5.00\t6.00\n"
            "1\t1\t1\t100.00\t101.00\t102.00\n"
            "1\t1\t3\t100.00\t103.00\t104.00\n"
            "1\t1\t5\t100.00\t105.00\t106.00\n");
  const std::string dictionary = Read("data.dic");
  EXPECT_NE(dictionary.find("[Summary Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Sex\r\nVar3Name=Interval\r\n"
                            "Var4Name=Cases\r\nVar5Name=Observed\r\nVar6Name=Relative\r\n"),
            std::string::npos)
      << dictionary;
  // Without the cumulative layout's period codes the page types stop at 2.
  EXPECT_NE(dictionary.find("[Format=Page type]\r\n0=Life Page\r\n1=Summary Page\r\n2=Z-Statistics Page\r\n\r\n"),
            std::string::npos);
}

// [Session Options] from the session; a statistic without a name writes no "Statistic" line; without the zeroth
// interval the interval codes start at 1; a period analysis without the period variables names the estimate year.
TEST_F(ExportSurvMatrixTest, TheDictionaryDescribesTheSessionAndItsLevels) {
  session_.AddVariable(
      Variable("Interval", TSessionVar::kNotApplicable, 0, {"<1 yr", "1-<2 yr", "2-<3 yr"}, TSessionVar::kCalculated));
  session_.SetSpecialString(special_strings::kSurvivalInterval, "Interval");
  session_.SetSpecialString(special_strings::kBeginYearVar, "Year of Diagnosis~1");
  for (const auto& [parameter, value] :
       std::vector<std::pair<int32_t, double>>{{survival_parameters::kCutoffMonth, 12},
                                               {survival_parameters::kCutoffYear, 2022},
                                               {survival_parameters::kLostMonth, 6},
                                               {survival_parameters::kLostYear, 2021},
                                               {survival_parameters::kIntervalCount, 3},
                                               {survival_parameters::kMonthsPerInterval, 12},
                                               {survival_parameters::kZTestInterval, 2},
                                               {survival_parameters::kShowPercentages, 1}}) {
    session_.SetParameter(parameter, value);
  }
  session_.SetInterval("1-3");
  VellMatrix3 matrix;
  AddLifePages(matrix);
  Export(matrix);
  const std::string dictionary = Read("data.dic");
  EXPECT_NE(dictionary.find("[Session Options]\r\nType=Survival\r\nStatistic=Observed Survival Only\r\n"
                            "SurvivalMethod=Actuarial\r\nSurvivalBeginYear=Year of Diagnosis\r\n"
                            "StudyCutoffDate=12/2022\r\nLostToFollowupDate=6/2021\r\nNumberOfIntervals=3\r\n"
                            "MonthsPerInterval=12\r\nRatesDisplayedAs=Percents\r\nSpecialIntervals=1-3\r\n"
                            "ZTestInterval=2\r\n"),
            std::string::npos)
      << dictionary;
  EXPECT_NE(dictionary.find("[Life Page Variables]\r\nVar1Name=Page type\r\nVar2Name=Sex\r\nVar3Name=Interval\r\n"
                            "Var4Name=Alive at Start\r\nVar5Name=Died\r\nVar6Name=Observed Survival (Interval)\r\n"
                            "Var7Name=Observed Survival (Cum)\r\n"),
            std::string::npos);
  EXPECT_NE(dictionary.find("[Format=Interval]\r\n1=<1 yr\r\n2=1-<2 yr\r\n3=2-<3 yr\r\n"), std::string::npos);
  session_.SetParameter(survival_parameters::kZerothInterval, 1);
  Export(matrix);
  EXPECT_NE(Read("data.dic").find("[Format=Interval]\r\n0=<1 yr\r\n"), std::string::npos);

  session_.SetParameter(survival_parameters::kStatistic, statistic_codes::kCaseListing);
  session_.SetParameter(survival_parameters::kPeriodMethod, 1);
  session_.SetParameter(survival_parameters::kPeriodDetail, 1);
  session_.SetParameter(survival_parameters::kPeriodSingleYear, 2021);
  session_.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  VellMatrix3 periodMatrix;
  AddLifePages(periodMatrix, true);
  Export(periodMatrix);
  const std::string period = Read("data.dic");
  EXPECT_EQ(period.find("Statistic="), std::string::npos);
  EXPECT_NE(period.find("SurvivalMethod=Actuarial/Period\r\n"), std::string::npos);
  EXPECT_NE(period.find("NumberOfPeriodYears=5\r\n"), std::string::npos);
  EXPECT_NE(period.find("[Format=Contributing Life Page Years (Calc)]\r\n0=2021 Estimate\r\n\r\n"), std::string::npos);
  EXPECT_NE(period.find("[Format=Period Estimate Years (Calculated)]\r\n0=2021 Estimate\r\n\r\n"), std::string::npos);
}

// The SAS program of a life and a Z-test export reads each record by its page type.
TEST_F(ExportSurvMatrixTest, TheSasProgramReadsEachKindByItsPageType) {
  VellMatrix3 matrix;
  AddLifePages(matrix);
  int16_t descriptor = 0;
  AddPage(matrix, 0x100, descriptor, {{{{"Z Values", 0}}}}, {{{{"Male", 0}}}, {{{"Female", 1}}}},
          {{{{"Male", 0}}, 0x40}, {{{"Female", 1}}, 0x40}}, [](int32_t r, int32_t c) { return r - c; });
  settings_.SetFieldNames(true);
  Export(matrix);
  // The Z-test section names its last variable twice: the column level, its repeat, is read into a variable of its
  // own with the same label and value format (the program's names follow the variables' names).
  EXPECT_EQ(Read("data.sas"),
            "filename in1 'data.txt';\n"
            "\n"
            "proc format;\n"
            "  value Page_typef\n"
            "    0 = \"Life Page\"\n"
            "    1 = \"Summary Page\"\n"
            "    2 = \"Z-Statistics Page\"\n"
            "    3 = \"Period Life Page\"\n"
            "    4 = \"Period Summary Page\"\n"
            "    ;\n"
            "  value Sexf\n"
            "    0 = \"Male\"\n"
            "    1 = \"Female\"\n"
            "    ;\n"
            "run;\n"
            "\n"
            "data lifedat ztestdat;\n"
            "  infile in1 LRECL = 32000 delimiter = '09'X;\n"
            "\n"
            "  /*NOTE: skipping over field names*/\n"
            "  if _N_ = 1 then input;\n"
            "  input Page_type 1 @;\n"
            "    if Page_type = 0 then do;\n"
            "      input Sex\n"
            "        Interval\n"
            "        Alive_at_Start\n"
            "        Died\n"
            "        Observed_Survival_Interval\n"
            "        Observed_Survival_Cum\n"
            "        ;\n"
            "      output lifedat;\n"
            "    end;\n"
            "    else if Page_type = 2 then do;\n"
            "      input Sex\n"
            "        SexB\n"
            "        Z_Statistics\n"
            "        ;\n"
            "      output ztestdat;\n"
            "    end;\n"
            "    /*NOTE: skipping over field names*/\n"
            "    else input;\n"
            "  label Page_type = \"Page type\"\n"
            "    Sex = \"Sex\"\n"
            "    Interval = \"Interval\"\n"
            "    Alive_at_Start = \"Alive at Start\"\n"
            "    Died = \"Died\"\n"
            "    Observed_Survival_Interval = \"Observed Survival (Interval)\"\n"
            "    Observed_Survival_Cum = \"Observed Survival (Cum)\"\n"
            "    SexB = \"Sex\"\n"
            "    Z_Statistics = \"Z-Statistics\"\n"
            "    ;\n"
            "  format Page_type Page_typef.\n"
            "    Sex Sexf.\n"
            "    SexB Sexf.\n"
            "    ;\n"
            "run;\n"
            "\n");
}

// Every Z-test record, read back as the SAS program reads it, holds its row and its column level in variables of
// their own, in each variable format.
TEST_F(ExportSurvMatrixTest, TheSasProgramReadsEveryZTestRowWithItsOwnLevels) {
  const auto records = [](const std::string& male, const std::string& female) {
    return std::vector<SasRecord>{{{"Sex", male}, {"SexB", male}, {"Z_Statistics", "0.00"}},
                                  {{"Sex", male}, {"SexB", female}, {"Z_Statistics", "-1.00"}},
                                  {{"Sex", female}, {"SexB", male}, {"Z_Statistics", "1.00"}},
                                  {{"Sex", female}, {"SexB", female}, {"Z_Statistics", "0.00"}}};
  };
  const struct {
    int32_t format;
    std::vector<SasRecord> expected;
  } cases[] = {
      {TExportSettings::kNumeric, records("0", "1")},
      {TExportSettings::kLabels, records("Male persons", "Female persons")},
      {TExportSettings::kQuotedLabels, records("Male persons", "Female persons")},
  };
  // Labels longer than a text variable's default length.
  session_ = TSession(statistic_codes::kObservedSurvival);
  session_.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male persons", "Female persons"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    VellMatrix3 matrix;
    int16_t descriptor = 0;
    AddPage(matrix, 0x100, descriptor, {{{{"Z Values", 0}}}}, {{{{"Male persons", 0}}}, {{{"Female persons", 1}}}},
            {{{{"Male persons", 0}}, 0x40}, {{{"Female persons", 1}}, 0x40}},
            [](int32_t r, int32_t c) { return r - c; });
    settings_.SetVariableFormat(c.format);
    settings_.SetFieldNames(true);
    const std::string data = Export(matrix);
    EXPECT_EQ(ReadAsTheProgramDoes(Read("data.sas"), data, "ztestdat"), c.expected) << Read("data.sas") << data;
  }
}

TEST_F(ExportSurvMatrixTest, ACancelLeavesNoFiles) {
  VellMatrix3 matrix;
  AddLifePages(matrix);
  record_test::ScriptedProgress progress(2);
  EXPECT_FALSE(ExportSurvMatrix(progress, matrix, settings_, session_, Path("data.txt").c_str(),
                                Path("data.dic").c_str(), Path("data.sas").c_str(), "r.vim", true));
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
