// The session's text form: the document written for a session, checked line by line against the form's rules; every
// kind read back; the event runs, merged-variable lines and referent-rate sections; what reading refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_set.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/support/session_expectations.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::RaisedMessage;
using record_test::ExpectSame;

// An ini text: every line followed by CR LF.
std::string IniText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

TSession Imported(const std::string& text, TSession session = TSession(statistic_codes::kFrequency)) {
  TempDir dir;
  const std::string path = dir.Path("session.txt");
  WriteAll(path, text);
  EXPECT_TRUE(session.ImportFromText(path.c_str()));
  return session;
}

std::string Exported(const TSession& session) {
  TempDir dir;
  const std::string path = dir.Path("session.txt");
  EXPECT_TRUE(session.ExportAsText(path.c_str()));
  return ReadAll(path);
}

// The session's document with one value changed (an empty value removes the key), read into target.
void ReadEdited(const TSession& session, const char* section, const char* key, const char* value, TSession& target) {
  QmIniFile document;
  session.WriteText(document, false);
  document.GetSection(section)->SetString(key, value);
  target.ReadText(document, false);
}

TSession ReadEdited(const TSession& session, const char* section, const char* key, const char* value) {
  TSession read(statistic_codes::kFrequency);
  ReadEdited(session, section, key, value, read);
  return read;
}

TSessionVar Variable(const char* name, int32_t dimension, int32_t type) {
  TSessionVar variable(name, dimension, 0, type);
  variable.SetName(name);
  return variable;
}

TSession AgeAdjustedRates() {
  TSession session(statistic_codes::kAgeAdjustedRates);
  session.AddTitleLine("Age-adjusted incidence");
  session.AddTitleLine("All sites");
  session.SetDatabase("Registry 9");
  session.SetStandardYear("2000 US Std Population");
  session.AddFile(TVellFile::kCase, "/data/cases.cbf");
  session.AddFile(TVellFile::kStdPop, "");
  session.AddSubset("{Sex} = 1\r\nAND {Age} >= 50", "Males\r\nAged 50 and over", TSubset::kPrimary);
  TSessionVar age("Age", TSessionVar::kRow, 18, TSessionVar::kUserAge);
  age.SetName("Age groups");
  age.AddFormat("00-49", "0-9", nullptr);
  age.AddFormat("50+", "10", nullptr);
  session.AddVariable(age);
  session.SetSpecialString(special_strings::kAgeVar, "Age Recode");
  session.SetSpecialString(special_strings::kCitation, "Cite as: registry data");
  session.SetParameter(rate_parameters::kPopulationDivisor, 100000);
  session.SetParameter(rate_parameters::kGeneralStandardSelections, 0x44);
  session.SetParameter(rate_parameters::kPLevelRate, 0.05);
  session.SetParameter(rate_parameters::kRatesAsCasesPer, 100000);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  return session;
}

TEST(SessionTextTest, ExportWritesEverySectionInItsForm) {
  const TSession session = AgeAdjustedRates();
  const std::string expected = IniText({
      "[Session]",
      "Version=124",
      "Files=2",
      "Subsets=1",
      "Variables=1",
      "SpecialStrings=2",
      "Flags=43",
      "Type=Rate",
      "Title1=Age-adjusted incidence",
      "Title2=All sites",
      "Database=Registry 9",
      "StandardYear=2000 US Std Population",
      "",
      "[Files]",
      "1=/data/cases.cbf",
      "Type1=1 (Case)",
      "2=Empty",
      "Type2=9 (Std Pop)",
      "",
      "[Subset1]",
      "Type=1 (Primary)",
      "Line1={Sex} = 1",
      "Line2=AND {Age} >= 50",
      "Display1=Males",
      "Display2=Aged 50 and over",
      "",
      "[Var1]",
      "Name=Age groups",
      "BaseName=Age",
      "Type=1 (User Age)",
      "Dimension=0 (Row)",
      "Dimension Level=0",
      "AddOther=false",
      "Origin=0 (Base)",
      "RecordType=0 (Any)",
      "MaxValue=18",
      "Ungrouped=0",
      "NonDiscrete=1",
      "Value1=0-9",
      "Label1=00-49",
      "Value2=10",
      "Label2=50+",
      "",
      "[SpecialStrings]",
      "Age Var~1=Age Recode",
      "Citation~49=Cite as: registry data",
      "",
      "[Flags]",
      "Statistic=2 (Age-adjusted Rates)",
      "Database ID=0",
      "Use Summary Files=true",
      "Primary Data Type=0 (Case)",
      "Selection Type=0 (All Matches)",
      "Selection Option=0 (Both)",
      "Selection Operator=0 (Less Than)",
      "Match Count=0",
      "Person Selection Type=0 (None)",
      "File Link Type=0 (None)",
      "Modified=false",
      "Run With Pop Warning Var=false",
      "Linked Database ID=0",
      "Population Divisor=100000",
      "General Standard Selections=68 (Only Malignant Behavior, Not Unknown Age)",
      "Standard Selections Enabled=0 (None)",
      "Percentages Dimension=0 (None)",
      "Maximum Age Value=0",
      "Geographic Indicator=0 (None)",
      "Standard Pop Year=0",
      "P-Level Rate=0.050000",
      "P-Level EAPC=0.000000",
      "P-Level EAPC to Zero=0.000000",
      "P-Level EAPC to EAPC=0.000000",
      "Std Error, Conf. Intervals=false",
      "Min Cases For Rate=0",
      "Rates As Cases Per=100000",
      "P-Values for EAPC=false",
      "1 Year for PC's=false",
      "Non-weighted EAPCs=false",
      "Minimum Age Value=0",
      "Default Decimal Places=2",
      "Trends on Frequencies=false",
      "Include Count Rows=false",
      "MPSIR Referent Rates=false",
      "Blank Rates and Pops=false",
      "Std Selection - Malignant Behavior=false",
      "Include Rate Ratios=false",
      "Rate Ratio Overlap=0 (None)",
      "Use Min Population For Rate=false",
      "Min Population For Rate=0",
      "Modified Gamma For Conf. Intervals=false",
      "Normal Conf. Intervals For Ratios=false",
      "",
  });
  EXPECT_EQ(Exported(session), expected);

  TSession read = Imported(expected);
  ExpectSame(read, session);
  // A path written as "Empty" reads back empty.
  EXPECT_STREQ(read.GetFileName(TVellFile::kStdPop, 0), "");
}

// The form of each parameter from 20 on per kind, as the parameter tables give it (survival parameter 39, the
// method of expected survival, is an integer): i integer, b flag, r real, e coded value, s survival standard
// selections, - no key.
struct KindForms {
  int32_t statistic;
  const char* forms;
};

constexpr const char* kCommonForms = "eiibeeereieebbiiss";  // parameters 0 to 17

// A value of the form for parameter index of the kind, within the values its key allows: 100 + index for a number
// (the largest allowed when that is less), index + 0.25 for a real (a quarter into its range when the range is
// narrower).
double SampleValue(char form, int32_t index, int32_t kind) {
  session_text::ValueRange range;
  for (const auto keys : {session_text::CommonParameterKeys(), session_text::KindParameterKeys(kind)}) {
    for (const session_text::ParameterKey& key : keys) {
      range = key.index == index ? session_text::AllowedValues(key) : range;
    }
  }
  switch (form) {
    case 'i':
      return std::clamp(100.0 + index, range.low, range.high);
    case 'b':
    case 'e':
      return 1;
    case 'r':
      return index + 0.25 <= range.high ? index + 0.25 : range.low + (range.high - range.low) / 4;
    default:
      return 0x2FF;
  }
}

TEST(SessionTextTest, EveryKindReadsBackEveryParameterThatHasAKey) {
  const KindForms kinds[] = {
      {statistic_codes::kFrequency, "eieirrrrbiibbbiibbbbbbebibb"},
      {statistic_codes::kAgeAdjustedRates, "eieirrrrbiibbbiibbbbbbebibb"},
      {statistic_codes::kObservedSurvival, "isiiiiiiibbbiibbbbbibbbibbbbbibbr-bbbebibb"},
      {statistic_codes::kCaseListing, "iebbb"},
      {11, "iebiiirbebbbbiiibbbbbbbebb"},
      {13, "eiieberbiebbbbibibibiibiiiiiibbbi"},
  };
  for (const KindForms& kind : kinds) {
    TSession session(kind.statistic);
    const TSession nested(statistic_codes::kCrudeRates);
    session.SetRateSession(&nested);
    int32_t keys = 0;
    for (int32_t i = 1; i < 18; ++i) {
      session.SetParameter(i, kCommonForms[i] == 's' ? 0x454 : SampleValue(kCommonForms[i], i, TSession::kRate));
      ++keys;
    }
    // The kind's parameters from 20 on, numbered as data in the order of its form table.
    for (int32_t i = 0; kind.forms[i] != '\0'; ++i) {
      if (kind.forms[i] != '-') {
        session.SetParameter(20 + i, SampleValue(kind.forms[i], 20 + i, session.GetSessionType()));
        ++keys;
      }
    }
    QmIniFile document;
    session.WriteText(document, false);
    // One line per key: no two parameters of a kind share a key.
    EXPECT_EQ(document.GetSection("Flags")->GetNumLines(), keys + 1) << kind.statistic;

    // Parameters without a key for the kind keep the values they had.
    TSession read(statistic_codes::kFrequency);
    read.ReadText(document, false);
    ExpectSame(read, session);
    TSession kept(statistic_codes::kFrequency);
    for (int32_t i : {18, 19, 53, 62, 69}) {
      kept.SetParameter(i, -i);
    }
    kept.ReadText(document, false);
    for (int32_t i : {18, 19, 53, 62, 69}) {
      EXPECT_EQ(kept.GetParameter(i), -i) << i;
    }
  }
}

TEST(SessionTextTest, SurvivalParameters32And33HaveKeysOfTheirOwn) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kSePercentage, 15);
  session.SetParameter(survival_parameters::kMinimumCases, 20);
  session.SetParameter(survival_parameters::kSePercentageOn, 1);
  session.SetParameter(survival_parameters::kSuppressUnderMinimum, 0);
  session.SetParameter(survival_parameters::kSurvivalSelections, 0x20F);
  QmIniFile document;
  session.WriteText(document, false);
  TSession read(statistic_codes::kFrequency);
  read.ReadText(document, false);
  for (int32_t i : {21, 32, 33, 45, 46}) {
    EXPECT_EQ(read.GetParameter(i), session.GetParameter(i)) << i;
  }
  EXPECT_STREQ(document.GetSection("Flags")->GetString("Standard Selections", ""),
               "527 (Not Multiple Primaries, Only Micro Confirmed, Only Actively Followed, Only Malignant Behavior, "
               "Not Second Primaries)");

  // Older files hold only the flags, under keys that differ in letter case; those still read. (They state no count of
  // their parameter lines either.)
  document.GetSection("Session")->SetString("Flags", "");
  QmIniSection& flags = *document.GetSection("Flags");
  flags.SetString("Standard Error Percentage Value", "");
  flags.SetString("Suppress Pages under Min Cases Value", "");
  flags.SetString("Suppress Pages under Min Cases", "");
  flags.AddLine("Suppress Pages Under Min Cases", "true");
  read.ReadText(document, false);
  EXPECT_EQ(read.GetParameter(survival_parameters::kSePercentage), 0);
  EXPECT_EQ(read.GetParameter(survival_parameters::kMinimumCases), 0);
  EXPECT_EQ(read.GetParameter(survival_parameters::kSePercentageOn), 1);
  EXPECT_EQ(read.GetParameter(survival_parameters::kSuppressUnderMinimum), 1);
}

TEST(SessionTextTest, EventSelectionsAreWrittenAsRuns) {
  struct Case {
    int32_t count;
    std::vector<int32_t> selected;
    const char* text;
  };
  const Case cases[] = {
      {12, {1, 2, 3, 7}, "12 Events,1-3,7"},
      {5, {1, 2, 3, 5}, "5 Events,1-3,5"},
      {5, {}, "5 Events,1-5"},
      {3, {1, 2, 3}, "3 Events,1-3"},
      {1, {}, "1 Events,1"},
  };
  for (const Case& c : cases) {
    TSession session(statistic_codes::kMpSir);
    TSessionVar event = Variable("Event", TSessionVar::kColumn, TSessionVar::kMpSirEvent);
    QmSet events(c.count);
    for (int32_t selected : c.selected) {
      events.SelectRecord(selected, true);
    }
    event.SetEvents(&events);
    session.AddVariable(event);
    QmIniFile document;
    session.WriteText(document, false);
    EXPECT_STREQ(document.GetSection("Var1")->GetString("Selected", ""), c.text);
    TSession read(statistic_codes::kFrequency);
    read.ReadText(document, false);
    QmSet* back = read.GetVariables()[0]->GetEvents();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumRecords(), c.count);
    EXPECT_EQ(back->GetNumInSet(), c.selected.empty() ? c.count : static_cast<int32_t>(c.selected.size())) << c.text;
  }

  // Reading passes over numbers outside 1 to the count, and the work stays bounded by the count.
  TSession session(statistic_codes::kMpSir);
  session.AddVariable(Variable("Event", TSessionVar::kColumn, TSessionVar::kMpSirEvent));
  const TSession passedOver = ReadEdited(session, "Var1", "Selected", "5 Events,0-2,4-2000000000,-3");
  QmSet* events = passedOver.GetVariables()[0]->GetEvents();
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(events->GetIsInSet(1) && events->GetIsInSet(2) && !events->GetIsInSet(3) && events->GetIsInSet(4) &&
              events->GetIsInSet(5));
  std::string many = "32767 Events";
  for (int32_t i = 0; i < 20000; ++i) {
    many += ",1-2147483647";
  }
  const TSession all = ReadEdited(session, "Var1", "Selected", many.c_str());
  events = all.GetVariables()[0]->GetEvents();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->GetNumInSet(), 32767);
  EXPECT_EQ(ReadEdited(session, "Var1", "Selected", "0 Events,1-0").GetVariables()[0]->GetEvents(), nullptr);

  for (const char* bad : {"32768 Events,1", "-1 Events", "5 Events,1,x", "5 Events,1-", "Events,1"}) {
    EXPECT_NE(
        RaisedMessage([&] { ReadEdited(session, "Var1", "Selected", bad); }).find("\"Selected\" in section [Var1]"),
        std::string::npos)
        << bad;
  }
}

TEST(SessionTextTest, MergedVariablesWriteTheirDefinitionLines) {
  TSession session(statistic_codes::kFrequency);
  TSessionVar site = Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial);
  site.SetOrigin(TSessionVar::kMerged);
  // Definitions as the statement rebuilds them: a line without a conjunction begins with a blank.
  site.AddFormat("Lung~ {Site} = 1~OR {Site} = 2", "1", " {Site} = 1\r\nOR {Site} = 2\r\nOR {Site} = 3");
  site.AddFormat("Other", "2", "");
  session.AddVariable(site);
  TSessionVar inclusion = Variable("Inclusion", TSessionVar::kColumn, TSessionVar::kMpSirRateInclusion);
  inclusion.AddFormat("Included~kept out", "1", "raw label");
  session.AddVariable(inclusion);

  QmIniFile document;
  session.WriteText(document, false);
  QmIniSection& merged = *document.GetSection("Var1");
  EXPECT_STREQ(merged.GetString("Label1", ""), "Lung");
  EXPECT_STREQ(merged.GetString("Label1Line1", ""), " {Site} = 1");
  EXPECT_STREQ(merged.GetString("Label1Line2", ""), "OR {Site} = 2");
  EXPECT_STREQ(merged.GetString("Label1Line3", "(none)"), "(none)");
  EXPECT_STREQ(merged.GetString("RawLabel1Line3", ""), "OR {Site} = 3");
  EXPECT_STREQ(merged.GetString("Label2", ""), "Other");
  QmIniSection& other = *document.GetSection("Var2");
  EXPECT_STREQ(other.GetString("Label1", ""), "Included");
  EXPECT_STREQ(other.GetString("RawLabel1", ""), "raw label");

  TSession read(statistic_codes::kFrequency);
  read.ReadText(document, false);
  const TSessionVar& back = *read.GetVariables()[0];
  EXPECT_STREQ(back.GetFormat(0)->GetLabel(), "Lung~ {Site} = 1~OR {Site} = 2");
  EXPECT_STREQ(back.GetFormat(0)->GetRawLabel(), " {Site} = 1\r\nOR {Site} = 2\r\nOR {Site} = 3");
  EXPECT_STREQ(back.GetFormat(1)->GetLabel(), "Other");
  EXPECT_STREQ(read.GetVariables()[1]->GetFormat(0)->GetLabel(), "Included");
  EXPECT_STREQ(read.GetVariables()[1]->GetFormat(0)->GetRawLabel(), "raw label");

  // Through a file, the leading blank is kept as well: export, import and export again give the same text.
  TSession sex(statistic_codes::kFrequency);
  sex.SetParameter(frequency_parameters::kModified, 1);  // as an imported session is marked changed
  TSessionVar sexGroups = Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial);
  sexGroups.SetOrigin(TSessionVar::kMerged);
  sexGroups.AddFormat("Male~ {main.Sex} = 1", "1", " {main.Sex} = 1");
  sex.AddVariable(sexGroups);
  const std::string exported = Exported(sex);
  EXPECT_NE(exported.find("Label1Line1=\" {main.Sex} = 1\"\r\n"), std::string::npos) << exported;
  const TSession imported = Imported(exported);
  ExpectSame(imported, sex);
  EXPECT_EQ(Exported(imported), exported);

  // A definition that is no selection statement is refused.
  site.ClearFormats();
  site.AddFormat("Bad~{Site = 1", "1", "");
  TSession bad(statistic_codes::kFrequency);
  bad.AddVariable(site);
  QmIniFile badDocument;
  EXPECT_THROW(bad.WriteText(badDocument, false), QmException);
  // So is a grouping without a value, at which reading would end the groupings.
  TSessionVar stage = Variable("Stage", TSessionVar::kRow, TSessionVar::kNotSpecial);
  stage.AddFormat("Unknown", "", nullptr);
  stage.AddFormat("Local", "1", nullptr);
  TSession unvalued(statistic_codes::kFrequency);
  unvalued.AddVariable(stage);
  EXPECT_EQ(RaisedMessage([&] { unvalued.WriteText(badDocument, false); }),
            "Invalid File - \"Value1\" in section [Var1] is not a grouping's values: whole numbers and ranges such as "
            "\"1-5,8\": \"\"");
}

// A merged rate-inclusion variable carries its raw label in "RawLabel"n as it stands, besides the statement lines
// of its merged form (where a line without a conjunction begins with a blank): the raw label reads back unchanged,
// and export, import and export give the same text.
TEST(SessionTextTest, AMergedRateInclusionKeepsItsRawLabelThroughTheText) {
  struct Case {
    const char* label;
    const char* rawLabel;
  };
  const Case cases[] = {
      {"Included~ {Site} = 1", "{Site} = 1"},
      {"Included", "{Site} = 1"},
      {"Included~ {Site} = 1", ""},
      {"Included~ {Site} = 1", " {Site} = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " / " + c.rawLabel);
    TSession session(statistic_codes::kMpSir);
    session.SetParameter(mpsir_parameters::kModified, 1);  // as an imported session is marked changed
    TSessionVar inclusion = Variable("Site.Include", TSessionVar::kNotApplicable, TSessionVar::kMpSirRateInclusion);
    inclusion.SetOrigin(TSessionVar::kMerged);
    inclusion.AddFormat(c.label, "1", c.rawLabel);
    session.AddVariable(inclusion);

    const std::string exported = Exported(session);
    const TSession imported = Imported(exported);
    ASSERT_EQ(imported.GetVariables().size(), 1u);
    EXPECT_STREQ(imported.GetVariables()[0]->GetFormat(0)->GetRawLabel(), c.rawLabel);
    EXPECT_EQ(Exported(imported), exported);
  }
}

TEST(SessionTextTest, RateSectionsCarryTheReferentRateSession) {
  TSession rates = AgeAdjustedRates();
  rates.SetDatabase("Referent rates");
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 3);
  mpsir.AddVariable(Variable("Event", TSessionVar::kColumn, TSessionVar::kMpSirEvent));
  mpsir.SetRateSession(&rates);

  QmIniFile document;
  mpsir.WriteText(document, false);
  std::vector<std::string> names;
  for (int32_t i = 0; i < document.GetNumSections(); ++i) {
    names.emplace_back(document.GetSectionName(i));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"[Session]", "[Files]", "[Var1]", "[SpecialStrings]", "[Flags]", "[Rate Session]",
                                      "[Rate Files]", "[RateSubset1]", "[RateVar1]", "[RateStrings]", "[RateFlags]"}));
  TSession read(statistic_codes::kFrequency);
  read.ReadText(document, false);
  ASSERT_NE(read.GetRateSession(), nullptr);
  ExpectSame(*read.GetRateSession(), rates);

  // Without a rate table the nested session goes; a session of another kind keeps it.
  QmIniFile plainDocument;
  TSession(statistic_codes::kMpSir).WriteText(plainDocument, false);
  TSession withRates = read;
  withRates.ReadText(plainDocument, false);
  EXPECT_EQ(withRates.GetRateSession(), nullptr);
  withRates = read;
  QmIniFile rateDocument;
  rates.WriteText(rateDocument, false);
  withRates.ReadText(rateDocument, false);
  EXPECT_NE(withRates.GetRateSession(), nullptr);

  // One level only, both ways.
  TSession deep(statistic_codes::kMpSir);
  deep.SetParameter(mpsir_parameters::kRateTableId, 1);
  deep.SetRateSession(&mpsir);
  QmIniFile deepDocument;
  EXPECT_EQ(RaisedMessage([&] { deep.WriteText(deepDocument, false); }),
            "The session text form cannot hold a referent-rate session inside another");
  // The referent-rate session's flags made those of an MP-SIR session with a rate table.
  QmIniSection& flags = *document.GetSection("Flags");
  for (int32_t i = 0; i < flags.GetNumLines(); ++i) {
    document.GetSection("RateFlags")->SetString(flags.GetLine(i).GetKey(), flags.GetLine(i).GetValue());
  }
  EXPECT_EQ(RaisedMessage([&] { read.ReadText(document, false); }),
            "Invalid File - a referent-rate session holds another");
  TSession missing(statistic_codes::kMpSir);
  missing.SetParameter(mpsir_parameters::kRateTableId, 1);
  EXPECT_THROW(missing.WriteText(deepDocument, false), QmException);
}

TEST(SessionTextTest, ReadingRefusesWhatIsNotTheFormAndChangesNothing) {
  const TSession session = AgeAdjustedRates();
  struct Edit {
    const char* section;
    const char* key;
    const char* value;
    const char* message;
  };
  const Edit edits[] = {
      {"Session", "Version", "122", "Invalid File - \"Version\" in section [Session] is not 123 or 124: \"122\""},
      {"Session", "Version", "125", "Invalid File - \"Version\" in section [Session] is not 123 or 124: \"125\""},
      {"Session", "Version", "", "Invalid File - \"Version\" in section [Session] is not 123 or 124: \"\""},
      {"Session", "Type", "rate",
       "Invalid File - \"Type\" in section [Session] is not the name of a kind of session: \"Rate\", \"Survival\", "
       "\"Case Listing\", \"Frequency\", \"MP-SIR\" or \"Limited-Duration Prevalence\": \"rate\""},
      {"Flags", "Statistic", "2",
       "Invalid File - \"Statistic\" in section [Flags] is not a whole number followed by a blank and a name: \"2\""},
      {"Flags", "Selection Type", "",
       "Invalid File - \"Selection Type\" in section [Flags] is not a whole number followed by a blank and a name: "
       "\"\""},
      {"Files", "Type1", "x (Case)",
       "Invalid File - \"Type1\" in section [Files] is not a whole number followed by a blank and a name: "
       "\"x (Case)\""},
      {"Flags", "P-Level Rate", "0.05x",
       "Invalid File - \"P-Level Rate\" in section [Flags] is not a decimal number: \"0.05x\""},
      {"Var1", "Dimension Level", "40000",
       "Invalid File - \"Dimension Level\" in section [Var1] is not a number from -32768 to 32767: \"40000\""},
      {"SpecialStrings", "Citation", "x",
       "Invalid File - \"Citation\" in section [SpecialStrings] is not a name, \"~\" and an index from 0 to 62: "
       "\"Citation\""},
      {"SpecialStrings", "Citation~63", "x",
       "Invalid File - \"Citation~63\" in section [SpecialStrings] is not a name, \"~\" and an index from 0 to 62: "
       "\"Citation~63\""},
  };
  TSession target(statistic_codes::kRelativeSurvival);
  target.SetDatabase("Kept");
  target.AddTitleLine("Kept title");
  const std::string before = Exported(target);
  for (const Edit& edit : edits) {
    EXPECT_EQ(RaisedMessage([&] { ReadEdited(session, edit.section, edit.key, edit.value, target); }), edit.message)
        << edit.key << "=" << edit.value;
    EXPECT_EQ(Exported(target), before);
  }

  // Version 123 reads as well and is kept.
  EXPECT_EQ(ReadEdited(session, "Session", "Version", "123").GetVersion(), 123);
  // The index after the first "~" names the special string, whatever stands before it (a line added by hand adds
  // to the count the Session section states); the footnote reads in the database's one-line form.
  QmIniFile document;
  session.WriteText(document, false);
  document.GetSection("SpecialStrings")->SetString("Anything~36", "A note");
  document.GetSection("Session")->SetString("SpecialStrings", "3");
  TSession read(statistic_codes::kFrequency);
  read.ReadText(document, false);
  EXPECT_STREQ(read.GetSpecialString(special_strings::kFootnote), "\tA note\r\n");
}

TEST(SessionTextTest, ACodeOutsideItsListIsNeitherReadNorWritten) {
  // Dimension 9 would drop the variable from the table and statistic 99 give a table of zeros, without a word.
  TSession session = AgeAdjustedRates();
  session.SetParameter(rate_parameters::kSelectionOperator, 3);
  struct Edit {
    const char* section;
    const char* key;
    const char* value;
    const char* allowed;
  };
  const Edit edits[] = {
      {"Flags", "Statistic", "99 (Frequency)", "0 to 14"},
      {"Flags", "Statistic", "-1 ()", "0 to 14"},
      {"Flags", "Primary Data Type", "5 ()", "0 to 4"},
      {"Flags", "Selection Operator", "4 ()", "0 to 3"},
      {"Flags", "Rate Ratio Overlap", "3 ()", "0 to 2"},
      {"Files", "Type1", "13 ()", "0 to 12"},
      {"Subset1", "Type", "15 ()", "0 to 14"},
      {"Var1", "Dimension", "9 ()", "0 to 8"},
      {"Var1", "Type", "15 ()", "0 to 14"},
      {"Var1", "Origin", "-1 ()", "0 to 4"},
      {"Var1", "RecordType", "4 ()", "0 to 3"},
  };
  for (const Edit& edit : edits) {
    EXPECT_EQ(RaisedMessage([&] { ReadEdited(session, edit.section, edit.key, edit.value); }),
              std::string("Invalid File - \"") + edit.key + "\" in section [" + edit.section + "] is not a code from " +
                  edit.allowed + ": \"" + edit.value + "\"");
  }
  // The codes the program stores without a name read back: no selection operator (3), the period's subset type 14.
  const TSession read = Imported(Exported(session));
  EXPECT_EQ(read.GetParameter(rate_parameters::kSelectionOperator), 3);
  TSession period(statistic_codes::kRelativeSurvival);
  period.AddSubset("{Year} = 100-120", "Period years", 14);
  EXPECT_EQ(Imported(Exported(period)).GetSubset(0, 0)->GetType(), 14);

  // A session read from its binary record may hold such a code; the text form refuses to write what it cannot read.
  TSession binary = session;
  binary.SetParameter(rate_parameters::kStatistic, 99);
  EXPECT_EQ(RaisedMessage([&] { Exported(binary); }),
            "Invalid File - \"Statistic\" in section [Flags] is not a code from 0 to 14: \"99\"");
  TSession dimension(statistic_codes::kCrudeRates);
  dimension.AddVariable(Variable("Sex", 9, TSessionVar::kNotSpecial));
  EXPECT_EQ(RaisedMessage([&] { Exported(dimension); }),
            "Invalid File - \"Dimension\" in section [Var1] is not a code from 0 to 8: \"9\"");
}

TEST(SessionTextTest, ATextCutShortIsRefused) {
  // The Session section states how many files, subsets, variables, special strings and parameter lines follow; a
  // text cut at any line before its last one is refused (it would otherwise run with defaults).
  TSession session = AgeAdjustedRates();
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial));
  const std::string text = Exported(session);
  ExpectSame(Imported(text), session);
  int32_t cuts = 0;
  for (size_t end = text.find("\r\n"); end + 2 < text.size() - 2; end = text.find("\r\n", end + 2)) {
    const std::string cut = text.substr(0, end + 2);
    TempDir dir;
    WriteAll(dir.Path("cut.txt"), cut);
    TSession read(statistic_codes::kFrequency);
    EXPECT_FALSE(read.ImportFromText(dir.Path("cut.txt").c_str()))
        << cut.substr(cut.size() - std::min<size_t>(40, cut.size()));
    ++cuts;
  }
  EXPECT_GT(cuts, 80);
  // The message names what is missing.
  QmIniFile document;
  session.WriteText(document, false);
  document.DeleteSection("Var2");
  EXPECT_EQ(
      RaisedMessage([&] { TSession(statistic_codes::kFrequency).ReadText(document, false); }),
      "Invalid File - \"Variables\" in section [Session] is not the number of variable sections the file holds, 1: "
      "\"2\"");
  // A text written before the counts were states none, and reads as it did.
  document.GetSection("Session")->SetString("Variables", "");
  EXPECT_NO_THROW(TSession(statistic_codes::kFrequency).ReadText(document, false));
  // A text cut inside the parameters' header, or after their first line, names the first key it lost in the section
  // it belongs to.
  const size_t flags = text.find("[Flags]");
  for (const auto& [cut, key] : {std::pair{text.substr(0, flags + 4), "Statistic"},
                                 {text.substr(0, text.find("\r\n", flags + 9) + 2), "Primary Data Type"}}) {
    TempDir dir;
    WriteAll(dir.Path("cut.txt"), cut);
    QmIniFile cutDocument(dir.Path("cut.txt").c_str(), true, false, QmIniFile::kOpenMode);
    EXPECT_EQ(RaisedMessage([&] { TSession(statistic_codes::kFrequency).ReadText(cutDocument, false); }),
              std::string("Invalid File - \"") + key +
                  "\" in section [Flags] is not a whole number followed by a blank and a name: \"\"");
  }
}

TEST(SessionTextTest, TheMethodOfExpectedSurvivalKeepsItsNumber) {
  // Survival parameter 39: 0 Ederer II, 1 exact and 2 simplified Hakulinen; texts that wrote it as a flag still read.
  for (const int32_t method : {0, 1, 2}) {
    TSession session(statistic_codes::kRelativeSurvival);
    session.SetParameter(survival_parameters::kHeterogeneity, method);
    QmIniFile document;
    session.WriteText(document, false);
    EXPECT_STREQ(document.GetSection("Flags")->GetString("Adjust for Heterogeneity", ""),
                 std::to_string(method).c_str());
    EXPECT_EQ(Imported(Exported(session)).GetParameter(survival_parameters::kHeterogeneity), method);
  }
  const TSession session(statistic_codes::kRelativeSurvival);
  for (const auto& [written, read] : {std::pair{"true", 1}, {"false", 0}, {"TRUE", 1}, {"2", 2}}) {
    EXPECT_EQ(ReadEdited(session, "Flags", "Adjust for Heterogeneity", written)
                  .GetParameter(survival_parameters::kHeterogeneity),
              read)
        << written;
  }
}

// A survival session's interval variable, which each run makes again from the session's settings, stored as other
// settings made it: 10 annual intervals and the special interval 1-5 after them, with the session now at 5 intervals.
TSession StaleIntervals() {
  TSession session(statistic_codes::kObservedSurvival);
  for (const auto& [parameter, value] : {std::pair{survival_parameters::kMonthsPerInterval, 12},
                                         {survival_parameters::kCutoffMonth, 12},
                                         {survival_parameters::kCutoffYear, 2020},
                                         {survival_parameters::kLostMonth, 12},
                                         {survival_parameters::kLostYear, 2020}}) {
    session.SetParameter(parameter, value);
  }
  session.SetInterval("1-5");
  TSessionVar interval("Age at Diagnosis", TSessionVar::kNotApplicable, 11, TSessionVar::kNotSpecial);
  interval.SetName(survival_parameters::kIntervalName);
  interval.SetOrigin(TSessionVar::kCalculated);
  for (int32_t year = 1; year <= 10; ++year) {
    interval.AddFormat((std::to_string(year - 1) + "-" + std::to_string(year) + " yr").c_str(),
                       std::to_string(year).c_str(), nullptr);
  }
  interval.AddFormat("0-5 yr", "11", nullptr);
  session.AddVariable(interval);
  session.SetParameter(survival_parameters::kIntervalCount, 5);
  // As a text read back holds it.
  session.SetParameter(session_parameters::kModified, 1);
  return session;
}

TEST(SessionTextTest, AnIntervalVariableOfOtherSettingsReadsBackAndOnlyTheRunsOwnCalculates) {
  const TSession session = StaleIntervals();
  const std::string text = Exported(session);
  EXPECT_NE(text.find("Number of Intervals=5\r\n"), std::string::npos);
  EXPECT_NE(text.find("MaxValue=11\r\n"), std::string::npos);
  const TSession read = Imported(text);
  EXPECT_EQ(Exported(read), text);
  // The calculation takes the variable as the session's own settings make it.
  EXPECT_EQ(RaisedMessage([&] { read.CheckForCalculation(); }),
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 6, the life-table "
            "intervals of the session, 5, and its 1 special intervals after them: \"11\"");
  // Beyond what any settings give the intervals: 12 months of 9999 maximum cohort years, and the special interval.
  TSession target(statistic_codes::kFrequency);
  ReadEdited(session, "Var1", "MaxValue", "119989", target);
  EXPECT_EQ(RaisedMessage([&] { ReadEdited(session, "Var1", "MaxValue", "119990", target); }),
            "Invalid File - \"MaxValue\" in section [Var1] is not a whole number from 0 to 119989, the most "
            "life-table intervals the survival settings give, 119988, and the session's 1 special intervals after "
            "them (each run makes the variable again from the session's settings): \"119990\"");
}

TEST(SessionTextTest, TitlesFilesAndStatementsKeepTheirLines) {
  TSession session = AgeAdjustedRates();
  session.AddTitleLine("");
  session.AddTitleLine("After an empty title");
  session.AddSubset("", "Nothing selected", TSubset::kAge);
  session.AddSubset("{Site} = 1\nOr {Site} = 2\r\n", "One line shown\r\nand another\r\nand a third",
                    TSubset::kSecondary);
  TSession read = Imported(Exported(session));
  // An empty title line ends the title lines read back.
  EXPECT_EQ(read.GetNumTitleLines(), 2);
  ASSERT_EQ(read.GetNumSubsets(0), 3);
  EXPECT_STREQ(read.GetSubset(0, 1)->GetStatement(), "");
  EXPECT_STREQ(read.GetSubset(0, 1)->GetDisplay(), "Nothing selected");
  EXPECT_STREQ(read.GetSubset(0, 2)->GetStatement(), "{Site} = 1\r\nOr {Site} = 2");
  EXPECT_STREQ(read.GetSubset(0, 2)->GetDisplay(), "One line shown\r\nand another\r\nand a third");
}

TEST(SessionTextTest, TheFootnoteKeepsItsLinesInTheDatabasesOneLineForm) {
  struct Case {
    const char* footnote;
    const char* written;
  };
  // The footnote as a database gives it: each line after a tab, each ended by a line break.
  const Case cases[] = {
      {"\tSynthetic data.\r\n\tMade 2026.\r\n", "Synthetic data.~Made 2026."},
      {"\tOne line\r\n", "One line"},
      {"\t\r\n\t\r\n", "~"},
      {"\t~ a\t tab\r\n", nullptr},
      {"\tNo line break", nullptr},
      {"\tA\r\nB\r\n", nullptr},
      {"\t\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.footnote);
    TSession session = AgeAdjustedRates();
    session.SetSpecialString(special_strings::kFootnote, c.footnote);
    if (c.written == nullptr) {
      EXPECT_EQ(RaisedMessage([&] { Exported(session); }),
                "The session's footnote has no one-line form: the text form cannot hold it");
      continue;
    }
    const std::string text = Exported(session);
    EXPECT_NE(text.find(std::string("Footnote~36=") + c.written + "\r\n"), std::string::npos);
    EXPECT_STREQ(Imported(text).GetSpecialString(special_strings::kFootnote), c.footnote);
  }
}

TEST(SessionTextTest, ExportReplacesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.Path("session.vi");
  WriteAll(path, IniText({"[Subset5]", "Type=2 (Secondary)", "Line1={Old} = 1", ""}));
  const TSession session = AgeAdjustedRates();
  ASSERT_TRUE(session.ExportAsText(path.c_str()));
  const std::string written = ReadAll(path);
  EXPECT_EQ(written.find("Subset5"), std::string::npos);

  // A special string with a line break cannot be written; the failure comes after the first sections went out.
  TSession broken = session;
  broken.SetSpecialString(special_strings::kMpSirEventVar, "first line\r\nsecond line");
  EXPECT_THROW(broken.ExportAsText(path.c_str()), QmException);
  EXPECT_EQ(ReadAll(path), written);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"session.vi"});

  // Importing a file that is not there creates none; a refused file leaves the session as it was.
  TSession target = session;
  EXPECT_FALSE(target.ImportFromText(dir.Path("missing.txt").c_str()));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"session.vi"});
  WriteAll(path, IniText({"[Session]", "Version=122", "Type=Rate", ""}));
  EXPECT_FALSE(target.ImportFromText(path.c_str()));
  EXPECT_EQ(Exported(target), written);
}

}  // namespace
