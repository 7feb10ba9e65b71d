// The dictionary of rate and frequency exports, section by section, and the shared writers that the other exporters
// use: session options of every kind, the interval codes of survival pages, and the refusal of names that name no
// session variable.
#include "engine/export/export_dictionary.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/export/export_matrix.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::BuildMatrix;
using export_test::Variable;

// The text of a document's sections, as the dictionary file holds them.
std::string DocumentText(QmIniFile& document) {
  // Sections without lines are left out, so asking for an optional section by name does not change
  // the text. The name comes with its brackets from GetName, which is why the expected texts start
  // with "[Session Options]" although no bracket is added here.
  std::string text;
  for (int32_t i = 0; i < document.GetNumSections(); ++i) {
    QmIniSection& section = *document.GetSection(i);
    if (section.GetNumLines() == 0) {
      continue;
    }
    text += std::string(section.GetName()) + "\n";
    for (int32_t line = 0; line < section.GetNumLines(); ++line) {
      text += std::string(section.GetLine(line).GetKey()) + "=" + section.GetLine(line).GetValue() + "\n";
    }
  }
  return text;
}

// The lines of one section of a dictionary file's text.
std::string Section(const std::string& dictionary, const std::string& name) {
  // Cuts the lines between the section's heading and the blank line that ends it. A section that
  // is not there gives an empty text, so a comparison with expected lines then fails instead of
  // throwing.
  const size_t start = dictionary.find("[" + name + "]\r\n");
  if (start == std::string::npos) {
    return "";
  }
  // The 4 counts the two brackets and the CR LF of the heading: for "Format=Sex", 10 characters
  // long, the lines begin 14 characters after the opening bracket. The 2 added below keeps the
  // line end of the last line and drops the blank line.
  const size_t body = start + name.size() + 4;
  return dictionary.substr(body, dictionary.find("\r\n\r\n", body) + 2 - body);
}

// Gives the tests a session with one row variable, Sex. Further variables have to be added before
// BuildMatrix runs, because the matrix is built from the session and the export looks its levels
// up there again.
class ExportDictionaryTest : public export_test::ExportFixture {
 protected:
  ExportDictionaryTest() {
    // Off by default here. The test of special string 3 turns it on before it expects the count to
    // take its name from that string.
    session_.SetParameter(rate_parameters::kUseSummaryFiles, 0);
    session_.SetParameter(rate_parameters::kRatesAsCasesPer, 100000);
    session_.SetDatabase("Registry 9");
    session_.AddVariable(Variable("Sex", TSessionVar::kRow, 0, {"Male", "Female"}));
  }

  // Exports and gives the dictionary's text.
  std::string Dictionary(VellMatrix3& matrix) {
    // The export has to come first, since it writes the dictionary that is read back. It writes
    // data.txt as well, so a test can call this only to renew the data file and then read that.
    Export(matrix);
    return Read("data.dic");
  }
};

TEST_F(ExportDictionaryTest, ARateExportDescribesItsFileSessionSettingsFieldsAndCodes) {
  session_.AddTitleLine("Crude rates");
  // An empty title line is skipped and uses up no number: "By sex" is the third line added but is
  // written as Title2.
  session_.AddTitleLine("");
  session_.AddTitleLine("By sex");
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, export_test::RateStatistics(), [](int32_t, int32_t, int32_t) { return 1; });
  // The whole file is compared, which fixes the order of the sections and the blank line after the
  // last one. Section relies on that blank line to find where a section ends.
  EXPECT_EQ(Dictionary(matrix),
            "[System]\r\nOutput filename=" + Path("data.txt") +
                "\r\nMatrix filename=result.vim\r\nDatabase name=Registry 9\r\nTitle1=Crude rates\r\nTitle2=By sex\r\n"
                "\r\n"
                "[Session Options]\r\nType=Rate\r\nRatesAsCasesPer=100000\r\n\r\n"
                "[Export Options]\r\nGZipped=false\r\nVariable format=numeric\r\nFile format=DOS/Windows\r\n"
                "Field delimiter=tab\r\nMissing character=space\r\nFields with delimiter in quotes=false\r\n"
                "Remove thousands separators=false\r\nFlags included=true\r\nVariable names included=false\r\n"
                "Column Variables as Stats=false\r\n\r\n"
                "[Variables]\r\nVar1Name=Sex\r\nVar1Dimension=Row\r\nVar2Name=Crude Rate\r\nVar3Name=Standard Error\r\n"
                "Var4Name=Lower Confidence Interval\r\nVar5Name=Upper Confidence Interval\r\nVar6Name=Count\r\n"
                "Var7Name=Population\r\n\r\n"
                "[Format=Sex]\r\n0=Male\r\n1=Female\r\n\r\n");
}

TEST_F(ExportDictionaryTest, TheLabelFormatsWriteNoFormatSections) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  // With either label format the data records hold the texts themselves, so there are no codes to
  // explain. The same matrix is exported twice and only the setting changes between the rounds.
  for (const int32_t format : {TExportSettings::kQuotedLabels, TExportSettings::kLabels}) {
    settings_.SetVariableFormat(format);
    EXPECT_EQ(Dictionary(matrix).find("[Format="), std::string::npos) << format;
  }
}

TEST_F(ExportDictionaryTest, AMergedVariableWithOtherGetsItAfterItsLastGroup) {
  // The text before the tilde is the group's label, and the part behind it is the condition that
  // names a field in braces. The two groups use different fields on purpose, so that the base line
  // has two names to join.
  TSessionVar stage = Variable("Stage", TSessionVar::kColumn, 0, {"Early~{main.Stage} = 1", "Late~{main.Grade} = 2"},
                               TSessionVar::kMerged);
  // This base name appears nowhere in the expected text. For a merged variable the base line is
  // gathered from the conditions instead: {main.Stage} and {main.Grade} give "Stage~Grade".
  stage.SetBaseName("Stage group");
  // The extra group takes the code after the last real one. With two groups, coded 0 and 1, it is
  // code 2 and gets the label [OTHER], in the dictionary as well as in label records.
  stage.SetAddOther(true);
  session_.AddVariable(stage);
  VellMatrix3 matrix;
  // The cell value tells where it came from: row 1 and column 2 give 12, so the record "1 2 12"
  // shows that the third column belongs to the added group.
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t r, int32_t c) { return 10 * r + c; });
  const std::string dictionary = Dictionary(matrix);
  EXPECT_EQ(Section(dictionary, "Format=Stage"), "0=Early\r\n1=Late\r\n2=[OTHER]\r\n");
  EXPECT_NE(Section(dictionary, "Variables").find("Var2Name=Stage\r\nVar2Base=Stage~Grade\r\nVar2Dimension=Column"),
            std::string::npos)
      << dictionary;
  EXPECT_EQ(Read("data.txt"), "0\t0\t0\r\n0\t1\t1\r\n0\t2\t2\r\n1\t0\t10\r\n1\t1\t11\r\n1\t2\t12\r\n");
  settings_.SetVariableFormat(TExportSettings::kLabels);
  Dictionary(matrix);
  // The 43 characters are the three records of the first row with their line ends: 14 for Early,
  // 13 for Late and 16 for [OTHER].
  EXPECT_EQ(Read("data.txt").substr(0, 43), "Male\tEarly\t0\r\nMale\tLate\t1\r\nMale\t[OTHER]\t2\r\n");
}

// A rate matrix without a visible population column names no population, and the variables after it take the
// next numbers.
TEST_F(ExportDictionaryTest, AHiddenStatisticColumnRenumbersTheLaterVariables) {
  std::vector<export_test::Statistic> statistics = export_test::RateStatistics();
  // Placed behind the population column so that there is a later variable to renumber: it moves
  // from 8 to 7. The tilde in the heading is written as a blank, giving "Rate Ratio".
  statistics.push_back({"Rate~Ratio", 0x8000});
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, statistics, [](int32_t, int32_t, int32_t) { return 1; });
  VellMatrix2& page = *matrix.GetPage(0);
  // The hiding bit is added to the flags already there. The same flags hold the mask by which the
  // column's statistic is recognized, so overwriting them would lose the statistic and not just
  // hide it.
  page.GetColLabel(5)->SetFlags(page.GetColLabel(5)->GetFlags() | 0x2);
  EXPECT_EQ(Section(Dictionary(matrix), "Variables"),
            "Var1Name=Sex\r\nVar1Dimension=Row\r\nVar2Name=Crude Rate\r\nVar3Name=Standard Error\r\n"
            "Var4Name=Lower Confidence Interval\r\nVar5Name=Upper Confidence Interval\r\nVar6Name=Count\r\n"
            "Var7Name=Rate Ratio\r\n");
}

// A variable named like its base name writes no base line, a calculated one never does, a regrouped one names its
// base variable.
TEST_F(ExportDictionaryTest, BaseLinesNameTheFieldsAVariableIsBuiltFrom) {
  TSessionVar age = Variable("Age group", TSessionVar::kRow, 1, {"0-49", "50+"}, TSessionVar::kUser);
  age.SetBaseName("Age at Diagnosis");
  TSessionVar calculated = Variable("Years", TSessionVar::kPage, 0, {"Early"}, TSessionVar::kCalculated);
  // The base name differs from the variable's own name, so the missing Var1Base line comes from
  // the calculated type and not from two equal names.
  calculated.SetBaseName("Year of Diagnosis");
  session_.AddVariable(age);
  // Added last but numbered first. The dictionary lists page variables before row variables and
  // rows by their position, so the order is Years, Sex, Age group whatever order the session holds
  // them in.
  session_.AddVariable(calculated);
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  EXPECT_EQ(Section(Dictionary(matrix), "Variables"),
            "Var1Name=Years\r\nVar1Dimension=Page\r\nVar2Name=Sex\r\nVar2Dimension=Row\r\nVar3Name=Age group\r\n"
            "Var3Base=Age at Diagnosis\r\nVar3Dimension=Row\r\nVar4Name=Count\r\n");
}

// A count named by special string 3 takes its first part in the dictionary; an empty name stays "Count".
TEST_F(ExportDictionaryTest, TheCountTakesItsNameFromSpecialString3) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
  // The switch alone changes nothing while special string 3 is empty, which the first check shows.
  // Only with the string set below does "Cases~Case count" give the name "Cases".
  session_.SetParameter(rate_parameters::kUseSummaryFiles, 1);
  EXPECT_NE(Dictionary(matrix).find("Var2Name=Count\r\n"), std::string::npos);
  session_.SetSpecialString(special_strings::kCountVar, "Cases~Case count");
  EXPECT_NE(Dictionary(matrix).find("Var2Name=Cases\r\n"), std::string::npos);
}

// The page-type exporters also gather their header record while they name the statistics.
TEST_F(ExportDictionaryTest, AStatisticNameCanBeAddedToAHeader) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, {{"Count", 0x200}, {"Pop", 0x400}}, [](int32_t, int32_t, int32_t) { return 1; });
  // Hides the population column while keeping its mask, so the loop below meets one visible and
  // one hidden statistic.
  matrix.GetPage(0)->GetColLabel(1)->SetFlags(0x400 | 0x2);
  QmIniSection section("Prevalence Page Variables");
  std::string header = "\"Page type\"";
  // The counter is passed on from call to call and moves only when a name is written. It starts at
  // 2, the count takes Var2Name, and the hidden population leaves it at 3.
  int32_t counter = 2;
  for (const auto& [mask, name] : {std::pair<uint32_t, const char*>{0x200, "Count"}, {0x400, "Population"}}) {
    // Section, counter and header are changed together. A visible statistic adds the delimiter and
    // its quoted name to the header, and a hidden one leaves all three alone, so header fields and
    // dictionary numbers stay in step.
    OutputStatVarName(section, matrix, mask, name, counter, 0, &header, ";");
  }
  EXPECT_EQ(header, "\"Page type\";\"Count\"");
  EXPECT_EQ(counter, 3);
  EXPECT_STREQ(section.GetString("Var2Name", ""), "Count");
}

// A level that names no session variable is refused; so is one a result cut from a name too long for its levels,
// naming the variable and why. Nothing is written either way.
TEST_F(ExportDictionaryTest, ALevelThatNamesNoSessionVariableIsRefused) {
  // One character longer than the 41 a result keeps. A level of exactly the first 41 characters is
  // taken for this name cut short, while one of 40 characters is just an unknown name and gets the
  // general message.
  const std::string longName(42, 'S');
  const struct {
    const char* sessionName;
    std::string level;
    std::string message;
  } cases[] = {
      {"Sex", "Gender", "The export names a variable that is not in the session: Gender"},
      {longName.c_str(), longName.substr(0, 41),
       "The variable \"" + longName +
           "\" cannot be exported: its name is longer than the 41 characters a result "
           "keeps of it"},
      {longName.c_str(), longName.substr(0, 40),
       "The export names a variable that is not in the session: " + longName.substr(0, 40)},
  };
  for (const auto& c : cases) {
    // The variable is renamed before the matrix is built, and the level's text is then replaced in
    // the finished matrix. That sets the two names apart without disturbing the rest of the
    // headings.
    session_.GetVariable("Sex")->SetName(c.sessionName);
    VellMatrix3 matrix;
    BuildMatrix(matrix, session_, {{"Count", 0x200}}, [](int32_t, int32_t, int32_t) { return 1; });
    matrix.GetPage(0)->GetRowLevels()->SetLabel(c.level.c_str(), 0);
    try {
      Dictionary(matrix);
      ADD_FAILURE() << "exported " << c.level;
    } catch (const QmException& error) {
      EXPECT_EQ(error.GetErrorMessage(), c.message);
    }
    EXPECT_FALSE(Exists("data.txt")) << c.level;
    // The old name is put back because the next round looks the variable up as "Sex" again.
    session_.GetVariable(c.sessionName)->SetName("Sex");
  }
}

TEST_F(ExportDictionaryTest, ExportOptionsFollowTheSettings) {
  const struct {
    int32_t delimiter;
    const char* line;
  } delimiters[] = {{1, "Field delimiter=space"}, {2, "Field delimiter=comma"}, {3, "Field delimiter=semi-colon"}};
  for (const auto& d : delimiters) {
    settings_.SetDelimiter(d.delimiter);
    QmIniSection section("Export Options");
    OutputExpOptions(section, settings_, false, false);
    // "Field delimiter=" is 16 characters long, so the rest of the line is the value: "space",
    // "comma" or "semi-colon".
    EXPECT_STREQ(section.GetString("Field delimiter", ""), std::string(d.line).substr(16).c_str());
  }
  // Stored codes outside the choices name what the data file has: a tab, a blank.
  settings_.SetDelimiter(5);
  settings_.SetMissing(2);
  settings_.SetSaveAsGZip(true);
  settings_.SetUnixFile(true);
  settings_.SetVariableFormat(TExportSettings::kQuotedLabels);
  QmIniSection section("Export Options");
  // Delimiter 5 and missing code 2 fall back to "tab" and "space". With both last arguments true
  // no "Flags included" line is written, and FindKey answers -1 for a key that is not there.
  OutputExpOptions(section, settings_, true, true);
  EXPECT_STREQ(section.GetString("Field delimiter", ""), "tab");
  EXPECT_STREQ(section.GetString("Missing character", ""), "space");
  EXPECT_EQ(section.FindKey("Flags included"), -1);
  EXPECT_STREQ(section.GetString("GZipped", ""), "true");
  EXPECT_STREQ(section.GetString("File format", ""), "UNIX");
  EXPECT_STREQ(section.GetString("Variable format", ""), "quotedlabels");
}

TEST(SessionOptionsTest, EachKindWritesItsOwnOptions) {
  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kPrevalenceMonth, 7);
  prevalence.SetParameter(prevalence_parameters::kPrevalenceYear, 2020);
  // The duration is written in whole years with the fraction cut off, not rounded: 5.9 gives
  // PrevDuration=5.
  prevalence.SetParameter(prevalence_parameters::kDurationYears, 5.9);
  QmIniFile document;
  OutputSessionOptions(document, prevalence, false);
  EXPECT_EQ(
      DocumentText(document),
      "[Session Options]\nType=Limited-Duration Prevalence\nPrevDateMonth=7\nPrevDateYear=2020\nPrevDuration=5\n");

  TSession sir(statistic_codes::kMpSir);
  sir.SetRateTable("rates.rrb");
  sir.SetParameter(mpsir_parameters::kLatencyMonths, 12);
  // Of a code with a label only the part before the tilde is written, so "3~March" gives
  // StartMonth=3. The year below has no tilde and is written whole.
  sir.SetSpecialString(special_strings::kBeginMonthVar, "3~March");
  sir.SetSpecialString(special_strings::kBeginYearVar, "1990");
  // Month and year are separate parameters but share one line: 1 and 1990 become
  // StudyStart=1/1990, and the cutoff pair becomes StudyEnd=12/2020.
  sir.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  sir.SetParameter(mpsir_parameters::kStudyStartYear, 1990);
  sir.SetParameter(mpsir_parameters::kCutoffMonth, 12);
  sir.SetParameter(mpsir_parameters::kCutoffYear, 2020);
  sir.SetParameter(mpsir_parameters::kExitAtEvent, 1);
  sir.SetParameter(mpsir_parameters::kStopAtMalignantTumor, 1);
  sir.SetParameter(mpsir_parameters::kHistoricCompatibility, 1);
  QmIniFile sirDocument;
  OutputSessionOptions(sirDocument, sir, false);
  EXPECT_EQ(DocumentText(sirDocument),
            "[Session Options]\nType=MP-SIR\nRate filename=rates.rrb\nTableType=SIR Tables\n"
            "AnalysisType=Single Outcome\nLatencyExclusionPeriod=12\nStartMonth=3\nStartYear=1990\nStudyStart=1/1990\n"
            "StudyEnd=12/2020\nSingleOutcomeExit=Exit at Events Checked for Display\nEarlyExitAtMalignantTumor=Yes\n"
            "EarlyExitCriteriaSpecified=No\nHistoricCompatibility=SELECTED\n");

  // "RecordsCounted" of a frequency table: event records with the codes' blanks removed, non-event records.
  sir.SetParameter(mpsir_parameters::kOutputTableType, 2);
  sir.SetParameter(mpsir_parameters::kMultipleOutcome, 1);
  sir.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
  sir.SetParameter(mpsir_parameters::kNonEventRecordsForFrequency, 1);
  sir.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1, 2");
  QmIniFile frequencies;
  // The session keeps its earlier settings, so this call shows which lines depend on the table
  // type and outcome. HistoricCompatibility is still switched on in the session, yet its line is
  // gone.
  OutputSessionOptions(frequencies, sir, false);
  QmIniSection& section = *frequencies.GetSection("Session Options");
  EXPECT_STREQ(section.GetString("RecordsCounted", ""), "Event Records (1,2), Non-Event Records (subsequent to index)");
  EXPECT_EQ(section.FindKey("HistoricCompatibility"), -1);
  EXPECT_EQ(section.FindKey("SingleOutcomeExit"), -1);
  EXPECT_STREQ(section.GetString("TableType", ""), "Frequencies");
  // Takes precedence over the two record kinds: both are still switched on, but the line now names
  // only the index record.
  sir.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 1);
  QmIniFile indexOnly;
  OutputSessionOptions(indexOnly, sir, false);
  EXPECT_STREQ(indexOnly.GetSection("Session Options")->GetString("RecordsCounted", ""), "Only the Index Record");
}

// The interval codes of a survival page: numbered from 1, or keyed by the interval's own text.
TEST(IntervalFormatTest, IntervalsAreNumberedOrKeyedByTheirText) {
  VellMatrix3 matrix;
  auto page = matrix.NewPage(3, 1);
  // The first text of a row is its interval and the second its description. The blanks around 1
  // show where trimming happens, and the row with an empty interval has to drop out in both forms.
  const char* rows[][2] = {{" 1 ", "0-1 yr"}, {"", "skipped"}, {"3", "2-3 yrs"}};
  for (int32_t r = 0; r < 3; ++r) {
    page->GetRowLabel(r)->AddLabel(-1, rows[r][0], r, 0);
    page->GetRowLabel(r)->AddLabel(-1, rows[r][1], r, 0);
  }
  // The page is handed over to the matrix here, so its headings have to be filled in before this
  // line.
  matrix.AddPage(std::move(page), -1);
  QmIniFile document;
  // The section is asked for by name in an empty document and used at once, so GetSection has to
  // create it. In this form the value keeps its blanks, and the left-out second row still counts,
  // so the third row is number 3.
  OutputIntervalFormat(*document.GetSection("Format=Interval"), matrix, 0, true);
  EXPECT_EQ(DocumentText(document), "[Format=Interval]\n1= 1 \n3=3\n");
  QmIniFile keyed;
  // Now the interval's text is the key, trimmed from " 1 " to "1", and the description becomes the
  // value.
  OutputIntervalFormat(*keyed.GetSection("Format=Interval"), matrix, 0, false);
  EXPECT_EQ(DocumentText(keyed), "[Format=Interval]\n1=0-1 yr\n3=2-3 yrs\n");
}

}  // namespace
