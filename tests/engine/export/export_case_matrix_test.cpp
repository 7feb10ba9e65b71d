// The export of case listings: field texts as the table window shows them under every setting that shapes them,
// the dictionary's case-listing sections, the SAS program, progress and cancelling.
#include "engine/export/export_case_matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/startup/qm_library.h"
#include "tests/engine/calc/coded_sex_field.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::Variable;

class ExportCaseMatrixTest : public export_test::ExportFixture {
 protected:
  ExportCaseMatrixTest() {
    QmInitializeLibrary();
    session_ = TSession(statistic_codes::kCaseListing);
    session_.AddVariable(Variable("Site", TSessionVar::kCaseListing, 0, {"Lung", "Colon, rectum", ""}));
    session_.AddVariable(Variable("Count", TSessionVar::kCaseListing, 1, {}));
    session_.AddVariable(Variable("Stage", TSessionVar::kCaseListing, 2, {"In situ", "Local", "Regional"}));
    session_.SetSpecialString(special_strings::kCountVar, "Count");
  }
  ~ExportCaseMatrixTest() override {
    table_.Close();
    QmShutdownLibrary();
  }

  // A table of Site (codes 0 to 2), Count (a number with separators), Stage (shown unformatted) and a field for
  // sorting only; one record per row of values.
  void Write(const std::vector<std::vector<double>>& rows) {
    const std::string path = Path("listing.vlm");
    {
      TCaseListTable table(path.c_str());
      table.AddField(*session_.GetVariable("Site"), true, false, false);
      table.AddField("Count", 0, 0, false);
      table.AddField(*session_.GetVariable("Stage"), true, false, false);
      table.AddField(*session_.GetVariable("Site"), true, false, true);
      ASSERT_TRUE(table.CreateTableFile("", static_cast<uint32_t>(rows.size()), false, &session_));
      table.OpenForWriting();
      for (const std::vector<double>& row : rows) {
        for (int16_t f = 0; f < 3; ++f) {
          table.PutField(f, row[static_cast<size_t>(f)], false);
        }
        table.PutField(3, row[0], false);
        table.WriteRecord(false, false);
      }
      table.CloseForWriting();
    }
    TSession read;
    ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), read, table_), kCaseListOpened);
    table_.FieldGetInfo(2).SetFlags(TCaseListVar::kPlainNumberFlag, true);
  }

  std::string Export(const char* sas = "") {
    const TCaseListColumns columns = GetCaseListColumns(table_, session_);
    EXPECT_EQ(columns.fields, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(ExportCaseMatrix(progress_, table_, settings_, session_, columns.fields, columns.variables,
                                 Path("cases.txt").c_str(), Path("cases.dic").c_str(), *sas ? Path(sas).c_str() : "",
                                 "listing.vlm"));
    EXPECT_EQ(table_.GetCurrentRecordNumber(), 1);
    return Read("cases.txt");
  }

  CBFFile table_;
};

TEST_F(ExportCaseMatrixTest, FieldsAreTheShownTextsQuotedFieldByField) {
  Write({{0, 12345, 1}, {1, TCaseListTable::kMissingCode, 2}, {2, 5, 0}});
  // A missing number is the missing character, an empty label one blank. Count is a number shown unformatted through
  // its field's formatting: quoted only when it holds the delimiter and quotes are used, never for the format.
  EXPECT_EQ(Export(), "Lung\t12,345\t1\r\nColon, rectum\t \t2\r\n \t5\t0\r\n");
  settings_.SetDelimiter(TExportSettings::kComma);
  settings_.SetUseQuotes(true);
  settings_.SetMissing(TExportSettings::kPeriod);
  EXPECT_EQ(Export(), "Lung,\"12,345\",1\r\n\"Colon, rectum\",.,2\r\n ,5,0\r\n");
  settings_.SetRemoveSeparators(true);
  settings_.SetFieldNames(true);
  EXPECT_EQ(Export(), "\"Site\",\"Count\",\"Stage\"\r\nLung,12345,1\r\n\"Colon, rectum\",.,2\r\n ,5,0\r\n");
  settings_.SetFieldNames(false);
  settings_.SetVariableFormat(TExportSettings::kQuotedLabels);
  EXPECT_EQ(Export(), "\"Lung\",12345,1\r\n\"Colon, rectum\",.,2\r\n\" \",5,0\r\n");
}

// The settings ask for numeric codes, which a listing never writes (its fields are the window's texts): the
// dictionary names the labels the data file holds.
TEST_F(ExportCaseMatrixTest, TheDictionaryDescribesTheListedFieldsAndTheCodesOfUnformattedOnes) {
  Write({{0, 1, 1}});
  session_.AddTitleLine("Cases");
  ASSERT_TRUE(settings_.IsNumericFormat());
  Export("cases.sas");
  EXPECT_EQ(Read("cases.dic"),
            "[System]\r\nOutput filename=" + Path("cases.txt") +
                "\r\nMatrix filename=listing.vlm\r\nTitle1=Cases\r\n\r\n"
                "[Session Options]\r\nType=Case Listing\r\n\r\n"
                "[Export Options]\r\nGZipped=false\r\nVariable format=labels\r\nFile format=DOS/Windows\r\n"
                "Field delimiter=tab\r\nMissing character=space\r\nFields with delimiter in quotes=false\r\n"
                "Remove thousands separators=false\r\nVariable names included=false\r\n"
                "Column Variables as Stats=false\r\n\r\n"
                "[Variables]\r\nVar1Name=Site\r\nVar1DisplayType=Formatted\r\nVar2Name=Count\r\n"
                "Var2DisplayType=Unformatted\r\nVar3Name=Stage\r\nVar3DisplayType=Unformatted\r\n\r\n"
                "[Format=Stage]\r\n0=In situ\r\n1=Local\r\n2=Regional\r\n\r\n");
  EXPECT_EQ(Read("cases.sas"),
            "filename in1 'cases.txt';\r\n"
            "\r\n"
            "proc format;\r\n"
            "  value Stagef\r\n"
            "    0 = \"In situ\"\r\n"
            "    1 = \"Local\"\r\n"
            "    2 = \"Regional\"\r\n"
            "    ;\r\n"
            "run;\r\n"
            "\r\n"
            "data casedat;\r\n"
            "  /*NOTE: The data file was created using the Windows format line delimiter.*/\r\n"
            "  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS version 9.*/\r\n"
            "  infile in1 LRECL = 32000 delimiter = '09'X TERMSTR = CRLF;\r\n"
            "\r\n"
            "  length Site $13\r\n"
            "    ;\r\n"
            "  input Site $\r\n"
            "    Count\r\n"
            "    Stage\r\n"
            "    ;\r\n"
            "  label Stage = \"Stage\"\r\n"
            "    Site = \"Site\"\r\n"
            "    Count = \"Count\"\r\n"
            "    ;\r\n"
            "  format Stage Stagef.\r\n"
            "    ;\r\n"
            "run;\r\n"
            "\r\n");
}

// Each variable format: the data file's texts and the format the dictionary names. Numeric codes are not a listing's
// choice: the labels are written, as with the labels format.
TEST_F(ExportCaseMatrixTest, TheDictionaryNamesTheFormatTheDataFileHolds) {
  Write({{0, 12345, 1}, {1, 5, 2}});
  const struct {
    int32_t format;
    const char* data;
    const char* named;
  } cases[] = {
      {TExportSettings::kNumeric, "Lung\t12,345\t1\r\nColon, rectum\t5\t2\r\n", "labels"},
      {TExportSettings::kQuotedLabels, "\"Lung\"\t12,345\t1\r\n\"Colon, rectum\"\t5\t2\r\n", "quotedlabels"},
      {TExportSettings::kLabels, "Lung\t12,345\t1\r\nColon, rectum\t5\t2\r\n", "labels"},
  };
  for (const auto& c : cases) {
    settings_.SetVariableFormat(c.format);
    EXPECT_EQ(Export(), c.data) << c.format;
    EXPECT_NE(Read("cases.dic").find(std::string("\r\nVariable format=") + c.named + "\r\n"), std::string::npos)
        << c.format;
  }
}

// A listed field that names no session variable (an MP-SIR listing lists the person fields so): its text is the
// field's own formatting, as the window shows it, and the dictionary names it with its display type.
TEST_F(ExportCaseMatrixTest, AFieldThatNamesNoSessionVariableIsExportedAsTheWindowShowsIt) {
  Write({{0, 12345, 1}, {2, 5, 0}});
  session_.RemoveVariable(1);
  ASSERT_EQ(session_.GetVariable("Count"), nullptr);
  // Count's field is shown as the plain number, then through its formatting.
  EXPECT_EQ(Export(), "Lung\t12345\t1\r\n \t5\t0\r\n");
  table_.FieldGetInfo(1).SetFlags(0, true);
  EXPECT_EQ(Export(), "Lung\t12,345\t1\r\n \t5\t0\r\n");
  settings_.SetRemoveSeparators(true);
  EXPECT_EQ(Export(), "Lung\t12345\t1\r\n \t5\t0\r\n");
  const std::string dictionary = Read("cases.dic");
  EXPECT_EQ(dictionary.substr(dictionary.find("[Variables]")),
            "[Variables]\r\nVar1Name=Site\r\nVar1DisplayType=Formatted\r\nVar2Name=Count\r\n"
            "Var2DisplayType=Formatted\r\nVar3Name=Stage\r\nVar3DisplayType=Unformatted\r\n\r\n"
            "[Format=Stage]\r\n0=In situ\r\n1=Local\r\n2=Regional\r\n\r\n");
}

// A person's value that an MP-SIR listing widens (the index record's sex) is written as the window shows it, its code
// as a whole number with thousands separators, in every variable format; the variable's own field keeps its labels.
// The dictionary names the widened field unformatted and, as it is shown through its field's formatting, lists no
// labels of it.
TEST_F(ExportCaseMatrixTest, AFieldWidenedForAPersonIsWrittenAsItsCode) {
  TSessionVar sex = Variable("Sex", TSessionVar::kCaseListing, 3, {});
  TSessionVar indexSex = Variable("Index Record.Sex", TSessionVar::kCaseListingSpecial, 0, {}, TSessionVar::kUser);
  indexSex.SetBaseName("Sex");
  for (TSessionVar* variable : {&sex, &indexSex}) {
    variable->AddFormat("Male", "1", nullptr);
    variable->AddFormat("Female", "2", nullptr);
  }
  session_.AddVariable(sex);
  session_.AddVariable(indexSex);
  const std::string path = Path("widened.vlm");
  {
    const CBFField field = CodedSexField();
    int32_t value = 0;
    TCaseListTable table(path.c_str());
    table.AddField(field, FldVal_Struct{'\0', 'I', &value}, "Index Record.Sex", 0, false, 32, false);
    table.AddField(sex, false, false, false);
    ASSERT_TRUE(table.CreateTableFile("", 4, false, &session_));
    table.OpenForWriting();
    const std::pair<int32_t, int32_t> rows[] = {{1, 1}, {2, 2}, {TCaseListTable::kMissingCode, 1}, {12345, 2}};
    for (const auto& [widened, own] : rows) {
      value = widened;
      table.PutFields();
      table.PutField(int16_t{1}, own, false);
      table.WriteRecord(false, false);
    }
    table.CloseForWriting();
  }
  TSession read;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), read, file), kCaseListOpened);
  const TCaseListColumns columns = GetCaseListColumns(file, session_);
  ASSERT_EQ(columns.fields, (std::vector<int32_t>{0, 1}));
  const struct {
    int32_t format;
    bool removeSeparators;
    const char* data;
  } cases[] = {
      {TExportSettings::kNumeric, false, "1\tMale\r\n2\tFemale\r\n \tMale\r\n12,345\tFemale\r\n"},
      {TExportSettings::kLabels, false, "1\tMale\r\n2\tFemale\r\n \tMale\r\n12,345\tFemale\r\n"},
      {TExportSettings::kQuotedLabels, false, "1\t\"Male\"\r\n2\t\"Female\"\r\n \t\"Male\"\r\n12,345\t\"Female\"\r\n"},
      {TExportSettings::kLabels, true, "1\tMale\r\n2\tFemale\r\n \tMale\r\n12345\tFemale\r\n"},
  };
  for (const auto& c : cases) {
    settings_.SetVariableFormat(c.format);
    settings_.SetRemoveSeparators(c.removeSeparators);
    ASSERT_TRUE(ExportCaseMatrix(progress_, file, settings_, session_, columns.fields, columns.variables,
                                 Path("widened.txt").c_str(), Path("widened.dic").c_str(), "", "widened.vlm"));
    EXPECT_EQ(Read("widened.txt"), c.data) << c.format << " " << c.removeSeparators;
  }
  file.Close();
  const std::string dictionary = Read("widened.dic");
  EXPECT_EQ(dictionary.substr(dictionary.find("[Variables]")),
            "[Variables]\r\nVar1Name=Index Record.Sex\r\nVar1Base=Sex\r\nVar1DisplayType=Unformatted\r\n"
            "Var2Name=Sex\r\nVar2DisplayType=Formatted\r\n\r\n");
}

TEST_F(ExportCaseMatrixTest, ProgressCountsTheRecordsAndACancelChangesNothing) {
  Write(std::vector<std::vector<double>>(1500, {0, 1, 1}));
  Export();
  EXPECT_EQ(progress_.messages, (std::vector<std::string>{"Retrieving table information", "Writing dictionary",
                                                          "Writing variable values (1,500 rows)"}));
  EXPECT_EQ(progress_.percents.back(), 100);
  std::ofstream(Path("cases.txt")) << "old";
  std::remove(Path("cases.dic").c_str());
  record_test::ScriptedProgress stopping(3);
  const TCaseListColumns columns = GetCaseListColumns(table_, session_);
  EXPECT_FALSE(ExportCaseMatrix(stopping, table_, settings_, session_, columns.fields, columns.variables,
                                Path("cases.txt").c_str(), Path("cases.dic").c_str(), "", "listing.vlm"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"cases.txt", "listing.vlm"}));
  EXPECT_EQ(Read("cases.txt"), "old");
  EXPECT_EQ(table_.GetCurrentRecordNumber(), 1);
}

// A user variable regrouping a base variable: the line of the base's padded first format with its conversion, then
// the variable's own codes and the base's codes that it does not repeat.
TEST_F(ExportCaseMatrixTest, AnUnformattedRegroupedFieldListsItsOwnAndItsBaseCodes) {
  TSessionVar base = Variable("Code", TSessionVar::kCaseListing, 3, {});
  base.AddFormat("* 000-999", "0-999", nullptr);
  base.AddFormat("One", "1", nullptr);
  base.AddFormat("Two", "2", nullptr);
  base.SetConversion("1,0,99,900");
  TSessionVar user = Variable("Coded", TSessionVar::kCaseListing, 4, {}, TSessionVar::kUser);
  user.SetBaseName("Code");
  user.AddFormat("  One regrouped", "1", nullptr);
  user.AddFormat("Ranges", "3-5", nullptr);
  session_.AddVariable(base);
  session_.AddVariable(user);
  const std::string path = Path("coded.vlm");
  {
    TCaseListTable table(path.c_str());
    table.AddField(user, false, false, false);
    ASSERT_TRUE(table.CreateTableFile("", 1, false, &session_));
    table.OpenForWriting();
    table.PutField(int16_t{0}, 2.0, false);
    table.WriteRecord(false, false);
    table.CloseForWriting();
  }
  TSession read;
  CBFFile file;
  ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), read, file), kCaseListOpened);
  file.FieldGetInfo(0).SetFlags(TCaseListVar::kPlainNumberFlag, true);
  const TCaseListColumns columns = GetCaseListColumns(file, session_);
  ASSERT_TRUE(ExportCaseMatrix(progress_, file, settings_, session_, columns.fields, columns.variables,
                               Path("coded.txt").c_str(), Path("coded.dic").c_str(), "", "coded.vlm"));
  file.Close();
  EXPECT_EQ(Read("coded.txt"), "2\r\n");
  const std::string dictionary = Read("coded.dic");
  EXPECT_EQ(dictionary.substr(dictionary.find("[Format=Coded]")),
            "[Format=Coded]\r\n0-999=* 000-999  Unformatted value +900.\r\n1=One regrouped\r\n2=Two\r\n\r\n");
}

}  // namespace
