// The SAS program of an export: golden programs of a rate and a frequency export and, from hand-written
// dictionaries, of the page-type layouts of survival, MP-SIR and prevalence exports; the names it gives; and the
// quoting that keeps paths and labels from changing the program.
#include "engine/export/sas_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/export/export_matrix.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::BuildMatrix;
using export_test::Variable;

class SasProgramTest : public export_test::ExportFixture {
 protected:
  // The program for a dictionary of the given text (its data file named data.txt unless the text names one).
  std::string Program(const std::string& dictionary, const TSession& session, const std::string& sas = "data.sas") {
    std::ofstream(Path("hand.dic")) << dictionary;
    EXPECT_TRUE(ExportSASData(Path(sas).c_str(), Path("hand.dic").c_str(), session));
    return Read(sas);
  }
};

TEST_F(SasProgramTest, ARateExportWithNumericCodesReadsNumbersOnly) {
  TSession session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kUseSummaryFiles, 0);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session, {{"Rate (1 year)", 0x40, 1}, {"Count", 0x200}},
              [](int32_t, int32_t, int32_t) { return 1; });
  settings_.SetFieldNames(true);
  settings_.SetUnixFile(true);
  record_test::ScriptedProgress progress;
  ASSERT_TRUE(ExportMatrix(progress, matrix, settings_, session, Path("rates.txt").c_str(), Path("rates.dic").c_str(),
                           Path("rates.sas").c_str(), "rates.vim", true, nullptr));
  EXPECT_EQ(Read("rates.sas"),
            "filename in1 'rates.txt';\n"
            "\n"
            "proc format;\n"
            "  value Sexf\n"
            "    0 = \"Male\"\n"
            "    1 = \"Female\"\n"
            "    ;\n"
            "run;\n"
            "\n"
            "data ratedat;\n"
            "  infile in1 LRECL = 32000 delimiter = '09'X;\n"
            "\n"
            "  /*NOTE: skipping over field names*/\n"
            "  if _N_ = 1 then input;\n"
            "  input Sex\n"
            "    Crude_Rate\n"
            "    Count\n"
            "    ;\n"
            "  label Sex = \"Sex\"\n"
            "    Crude_Rate = \"Crude Rate\"\n"
            "    Count = \"Count\"\n"
            "    ;\n"
            "  format Sex Sexf.\n"
            "    ;\n"
            "run;\n"
            "\n");
}

TEST_F(SasProgramTest, AFrequencyExportWithLabelsReadsTextsOfTheirLength) {
  TSession session(statistic_codes::kFrequency);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"}));
  session.AddVariable(Variable("Year", TSessionVar::kPage, 0, {"1992-1996", "1997-2001"}));
  VellMatrix3 matrix;
  BuildMatrix(matrix, session, {{"", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  settings_.SetVariableFormat(TExportSettings::kQuotedLabels);
  settings_.SetDelimiter(TExportSettings::kComma);
  record_test::ScriptedProgress progress;
  ASSERT_TRUE(ExportMatrix(progress, matrix, settings_, session, Path("freq.txt.gz").c_str(), Path("freq.dic").c_str(),
                           Path("freq.sas").c_str(), "freq.vfm", true, nullptr));
  EXPECT_EQ(Read("freq.sas"),
            "filename in1 pipe 'gunzip -c freq.txt.gz';\r\n"
            "/*NOTE: If running PC SAS, you must first unzip the file */\r\n"
            "/*     then use the name of the unzipped file as follows: */\r\n"
            "/* filename in1 'freq.txt'; */\r\n"
            "\r\n"
            "data freqdat;\r\n"
            "  /*NOTE: The data file was created using the Windows format line delimiter.*/\r\n"
            "  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS version 9.*/\r\n"
            "  infile in1 dsd LRECL = 32000 delimiter = ',' TERMSTR = CRLF;\r\n"
            "\r\n"
            "  length Year $9\r\n"
            "    Sex $6\r\n"
            "    ;\r\n"
            "  input Year $\r\n"
            "    Sex $\r\n"
            "    Count\r\n"
            "    ;\r\n"
            "  label Year = \"Year\"\r\n"
            "    Sex = \"Sex\"\r\n"
            "    Count = \"Count\"\r\n"
            "    ;\r\n"
            "run;\r\n"
            "\r\n");
}

TEST_F(SasProgramTest, SurvivalPagesAreReadByTheirPageType) {
  const std::string dictionary =
      "[System]\nOutput filename=" + Path("surv.txt") +
      "\n[Export Options]\nFile format=UNIX\nVariable format=numeric\nField delimiter=semi-colon\n"
      "Variable names included=true\n"
      "[Life Page Variables]\nVar1Name=Page type\nVar2Name=Sex\nVar2Dimension=Row\nVar3Name=Interval\n"
      "Var4Name=Alive at Start\n"
      "[Z-Statistics Page Variables]\n"
      "[Summary Page Variables]\nVar1Name=Page type\nVar2Name=Sex\nVar3Name=Observed\n"
      "[Format=Sex]\n0=Male\n1=Fe\"male\n";
  EXPECT_EQ(Program(dictionary, TSession(statistic_codes::kRelativeSurvival), "surv.sas"),
            "filename in1 'surv.txt';\n"
            "\n"
            "proc format;\n"
            "  value Sexf\n"
            "    0 = \"Male\"\n"
            "    1 = \"Female\"\n"
            "    ;\n"
            "run;\n"
            "\n"
            "data lifedat sumdat;\n"
            "  infile in1 LRECL = 32000 delimiter = ';';\n"
            "\n"
            "  /*NOTE: skipping over field names*/\n"
            "  if _N_ = 1 then input;\n"
            "  input Page_type 1 @;\n"
            "    if Page_type = 0 then do;\n"
            "      input Sex\n"
            "        Interval\n"
            "        Alive_at_Start\n"
            "        ;\n"
            "      output lifedat;\n"
            "    end;\n"
            "    else if Page_type = 1 then do;\n"
            "      input Sex\n"
            "        Observed\n"
            "        ;\n"
            "      output sumdat;\n"
            "    end;\n"
            "    /*NOTE: skipping over field names*/\n"
            "    else input;\n"
            "  label Sex = \"Sex\"\n"
            "    Page_type = \"Page type\"\n"
            "    Interval = \"Interval\"\n"
            "    Alive_at_Start = \"Alive at Start\"\n"
            "    Observed = \"Observed\"\n"
            "    ;\n"
            "  format Sex Sexf.\n"
            "    ;\n"
            "run;\n"
            "\n");
}

TEST_F(SasProgramTest, MpSirAndPrevalencePagesTakeTheirLabelledPageTypes) {
  TSession sir(statistic_codes::kMpSir);
  sir.AddVariable(Variable("Site", TSessionVar::kRow, 0, {"Breast", "Colon and rectum"}));
  const std::string sirDictionary =
      "[System]\nOutput filename=sir.txt\n[Export Options]\nFile format=UNIX\nVariable format=labels\n"
      "Field delimiter=tab\n"
      "[MPSir O/E Page Variables]\nVar1Name=Page type\nVar2Name=Site\nVar3Name=O/E\n"
      "[MPSir Frequency Page Variables]\nVar1Name=Page type\nVar2Name=Site\nVar3Name=Count\n";
  const std::string program = Program(sirDictionary, sir);
  EXPECT_NE(program.find("data oedat freqdat;\n"), std::string::npos);
  EXPECT_NE(program.find("  length Site $16\n    Site $16\n    ;\n"), std::string::npos) << program;
  EXPECT_NE(program.find("  input Page_type $ 60 @;\n    if Page_type = \"MPSir OE Page\" then do;\n"
                         "      input Site $\n        O_E\n        ;\n      output oedat;\n    end;\n"
                         "    else if Page_type = \"MPSir Frequency Page\" then do;\n"),
            std::string::npos)
      << program;
  EXPECT_EQ(program.find("else input;"), std::string::npos);

  const std::string prevalenceDictionary =
      "[System]\nOutput filename=prev.txt\n[Export Options]\nFile format=UNIX\nVariable format=numeric\n"
      "[Detailed Survival Page Variables]\nVar1Name=Page type\nVar2Name=Interval\n"
      "[Prevalence Page Variables]\nVar1Name=Page type\nVar2Name=Count\n";
  const std::string prevalence = Program(prevalenceDictionary, TSession(statistic_codes::kCrudePrevalence));
  EXPECT_NE(prevalence.find("data prevdat survdat;\n  infile in1 LRECL = 32000 delimiter = ' ';\n"), std::string::npos)
      << prevalence;
  EXPECT_NE(prevalence.find("    if Page_type = 0 then do;\n      input Count\n"), std::string::npos);
  EXPECT_NE(prevalence.find("    else if Page_type = 2 then do;\n      input Interval\n"), std::string::npos);
}

TEST_F(SasProgramTest, ADataFileInAnotherFolderIsNamedByItsPath) {
  const std::string other = "/srv/exports/it's here/data.gz";
  const std::string program = Program("[System]\nOutput filename=" + other + "\n[Variables]\nVar1Name=Count\n",
                                      TSession(statistic_codes::kCrudeRates));
  EXPECT_EQ(program.substr(0, program.find("data ratedat")),
            "  /*NOTE: Be sure to modify the file path if running under UNIX.*/\r\n"
            "filename in1 pipe 'gunzip -c ''/srv/exports/it''\\''''s here/data.gz''';\r\n"
            "/*NOTE: If running PC SAS, you must first unzip the file */\r\n"
            "/*     then use the name of the unzipped file as follows: */\r\n"
            "/* filename in1 'data'; */\r\n"
            "\r\n");
  const std::string plain = Program("[System]\nOutput filename=/srv/x/it's.txt\n[Variables]\nVar1Name=Count\n",
                                    TSession(statistic_codes::kCrudeRates));
  EXPECT_EQ(plain.substr(0, plain.find("\r\n\r\n")),
            "  /*NOTE: Be sure to modify the file path if running under UNIX.*/\r\nfilename in1 '/srv/x/it''s.txt';");
}

// Quotes in labels are doubled; a label with a macro trigger is a single-quoted literal; a format label loses its
// quotes; names and keys that would change the program are refused.
TEST_F(SasProgramTest, FreeTextsCannotChangeTheProgram) {
  const std::string program = Program(
      "[System]\nOutput filename=data.txt\n[Export Options]\nFile format=UNIX\n"
      "[Variables]\nVar1Name=Say \"hi\"\nVar2Name=R&D %sysexec(ls)\n[Format=Say \"hi\"]\n1=a \"b\" 'c' %x\n",
      TSession(statistic_codes::kCrudeRates));
  EXPECT_NE(program.find("    1 = 'a b c %x'\n"), std::string::npos) << program;
  EXPECT_NE(program.find("  label Say_hi = \"Say \"\"hi\"\"\"\n    R_D_sysexec_ls = 'R&D %sysexec(ls)'\n"),
            std::string::npos)
      << program;
  for (const std::string& bad : {std::string("[System]\nOutput filename=a*/b.txt\n"),
                                 std::string("[System]\nOutput filename=x.txt\n[Format=S]\n1;run=x\n")}) {
    EXPECT_THROW(Program(bad, TSession(statistic_codes::kCrudeRates)), QmException) << bad;
  }
}

TEST(MakeSasNameTest, NamesAreCleanedShortenedAndMadeUnique) {
  TSasNames names;
  const struct {
    const char* name;
    const char* sasName;
    int32_t position;
  } cases[] = {
      {"1st Year", "V1st_Year", 0},
      {"Rate (1 year)", "Rate_1_year", 1},
      {"[Rate (1 year)]", "Rate_1_year", 1},
      {"Abcdefghij_Klmnopqrst_Uvwxyzabcd_Efghijklmn", "AbcdefghijKlmnopqrstUvwxyzabcd", 2},
      {"AbcdefghijKlmnopqrstUvwxyzabcdEfghijklmn", "AbcdefghijKlmnopqrstUvwxyzabcdB", 3},
      {"Abcdefghij_Klmnopqrst_Uvwxyzabcd_Efghijklmx", "AbcdefghijKlmnopqrstUvwxyzabcdC", 4},
      {"Rate [1 year]", "Rate_1_yearB", 5},
      {"RATE 1 YEAR", "RATE_1_YEARC", 6},
      {"Rate-1-year", "Rate_1_yearD", 7},
      {"%", "V", 8},
  };
  for (const auto& c : cases) {
    const int32_t position = MakeSasName(c.name, names, nullptr);
    EXPECT_EQ(position, c.position) << c.name;
    EXPECT_EQ(names.sasNames[static_cast<size_t>(position)], c.sasName) << c.name;
  }
  // A repeat of a name in one input statement is a name of its own, found again as such.
  const int32_t repeat = MakeSasName("1st Year", names, nullptr, 1);
  EXPECT_EQ(names.sasNames[static_cast<size_t>(repeat)], "V1st_YearB");
  EXPECT_EQ(MakeSasName("1st Year", names, nullptr, 1), repeat);
  // A session gives the length of the longest label.
  TSession session(statistic_codes::kCrudeRates);
  session.AddVariable(Variable("Site", TSessionVar::kRow, 0, {"Lung", "Colon and rectum"}));
  session.AddVariable(Variable("Age", TSessionVar::kRow, 1, {}));
  EXPECT_EQ(names.lengths[static_cast<size_t>(MakeSasName("Site", names, &session))], 16);
  EXPECT_EQ(names.lengths[static_cast<size_t>(MakeSasName("Age", names, &session))], 0);
}

}  // namespace
