// The session-information lines of every session kind: golden texts (the clipboard form) of the sample sessions and
// of an MP-SIR session with its referent-rate session, and the edge cases of the lines as a table. Text is measured
// at 6 units a character on a page of 45 lines of 15 units, 1008 units wide, with a label column of 166.
#include "client/printing/session_info_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "client/jobs/job_templates.h"
#include "client/printing/printing_templates.h"
#include "client/printing/session_info_text.h"
#include "engine/calculations/run_preparation.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/search/qm_search_exception.h"
#include "library/startup/qm_library.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/io_test_support.h"

namespace {

// These are the sizes a Letter landscape page leaves after its margins and a title line. At 15
// units a line, 684 holds 45 full lines with 9 units left over. Changing one of them moves line
// and page breaks in the golden texts.
constexpr int kPageHeight = 684;
constexpr int kTextWidth = 1008;
constexpr int kLabelColumn = 166;

// Fixed measures take the place of real fonts, so that line breaks are the same on every machine.
// Both functions ignore the character they are given; a text of 8 characters measures 48, and a
// full line of 1008 holds 168 characters.
TInfoMeasure Measure() {
  return {[](char, std::string_view text) { return static_cast<int>(text.size()) * 6; }, [](char) { return 15; }};
}

// The line builder is a temporary that writes into the pages object, which is then asked for its
// texts. They come out in their raw form, with the digits and ^ marks that the clipboard text no
// longer shows.
std::vector<std::string> Pages(const TSession& session, bool printUserVarDefs = true) {
  TSessionInfoPages pages(Measure(), kPageHeight, kTextWidth, kLabelColumn, 10);
  TSessionInfoLines(pages, session, "Cite the software.", printUserVarDefs).AddSessionInfo();
  return pages.GetPageTexts();
}

// The clipboard text with LF line ends.
std::string Text(const std::vector<std::string>& pages) {
  std::ostringstream out;
  // The stamp is fixed, so the heading of the text is the same whenever the test runs and can be
  // part of a golden file.
  WriteSessionInfoText(out, "Session", {2009, 4, 14, "4.1.2"}, pages);
  std::string text = out.str();
  // Only a carriage return directly before a line feed is taken out. The search goes on from the
  // same position, which after the erase holds the line feed.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

std::string Text(const TSession& session, bool printUserVarDefs = true) {
  return Text(Pages(session, printUserVarDefs));
}

class SessionInfoLinesTest : public ::testing::Test {
 protected:
  // Registration runs once, before the first test of the suite, and not again for each test.
  static void SetUpTestSuite() {
    RegisterJobTemplates();
    RegisterPrintingTemplates();
  }
};

// Each group is a label with the value list it stands for, such as "50+" for "50-120". The base is
// the database variable and the name is what the session calls it; a user variable differs in the
// two.
TSessionVar Variable(const char* base, const char* name, int32_t dimension, int32_t type, int32_t origin,
                     const std::vector<std::pair<const char*, const char*>>& groups = {}) {
  TSessionVar variable(base, dimension, 99, type);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [label, value] : groups)
    variable.AddFormat(label, value, nullptr);
  return variable;
}

// An MP-SIR session over the referent-rate sample (prepared as its run prepares it): second cancers after a first
// primary by sex, its event variable redefined, a rate inclusion, a user age variable used on two axes and an early
// exit statement.
TSession MpSirSession(const TSession& sample) {
  // Preparing changes the session, so it is done on a copy. The sample itself is still to be
  // compared with its own golden text.
  TSession rates = sample;
  PrepareSessionForRun(rates);
  TSession session(statistic_codes::kMpSir);
  session.SetDatabase("Synthetic Registry Incidence, 4 Registries, 1992-2021");
  session.SetRateTable("Referent rates by sex, year, age and site");
  session.SetRateSession(&rates);
  session.SetParameter(mpsir_parameters::kRateTableId, 1000);
  session.SetParameter(mpsir_parameters::kIndexTumorRule, 1);
  session.SetParameter(mpsir_parameters::kMalignantOnly, 1);
  session.SetParameter(mpsir_parameters::kGeneralStandardSelections, 64);
  session.SetParameter(mpsir_parameters::kLatencyMonths, 2);
  session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  session.SetParameter(mpsir_parameters::kStudyStartYear, 1992);
  session.SetParameter(mpsir_parameters::kCutoffMonth, 12);
  session.SetParameter(mpsir_parameters::kCutoffYear, 2021);
  session.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 1);
  session.SetParameter(mpsir_parameters::kConfidenceLevel, 95);
  session.SetParameter(mpsir_parameters::kExactMethod, 1);
  session.SetParameter(mpsir_parameters::kDefaultDecimalPlaces, 2);
  session.SetSpecialString(special_strings::kExposureDate, "Date of Diagnosis");
  session.SetSpecialString(special_strings::kBeginDate, "Date of Diagnosis");
  session.SetSpecialString(special_strings::kLatency, "0-11 months, 12-59 months, 60+ months");
  session.AddTitleLine("Second cancers after a first primary");
  session.AddSubset("{Sex} = '1'\r\n", "", TSubset::kMpSir);
  session.AddSubset("{Primary Site} = '3'\r\n", "", TSubset::kSirExit);
  QmString event;
  // The event variable's name is read from the prepared rate session and not written out here, so
  // the two sessions agree on it whatever the sample calls it. The MP-SIR side adds the suffix to
  // the same name.
  rates.GetSpecialVariable(special_strings::kMpSirEventVar, event);
  session.SetSpecialString(special_strings::kMpSirEventVar,
                           (std::string(event.GetCString()) + " (Event Variable)").c_str());
  const TSessionVar* base = rates.GetVariable(event);
  // The groupings are copied from the rate session's variable. Should it lack that variable, an
  // empty one of the same name stands in, with no groupings and so no events to select.
  TSessionVar events = base != nullptr ? *base : TSessionVar(event.GetCString());
  events.SetName((std::string(event.GetCString()) + " (Event Variable)").c_str());
  events.SetType(TSessionVar::kMpSirEvent);
  events.SetDimension(TSessionVar::kNotApplicable);
  // The set has one record for each grouping, since the lines look up every grouping in it; a
  // shorter set raises an error, as a test below shows. Records count from 1, so the loop selects
  // 1, 3, 5 and so on, giving both selected and unselected groupings.
  QmSet selected(events.GetNumFormats());
  for (int32_t i = 1; i <= events.GetNumFormats(); i += 2)
    selected.SelectRecord(i, true);
  events.SetEvents(&selected);
  session.AddVariable(events);
  TSessionVar inclusion = Variable("Race", "Race", TSessionVar::kNotApplicable, TSessionVar::kMpSirRateInclusion,
                                   TSessionVar::kBase, {{"White", "1"}});
  // The inclusion carries its statement as the raw label of its first grouping, beside the plain
  // label "White".
  inclusion.GetFormat(0)->SetRawLabel("{Race} = '1'");
  session.AddVariable(inclusion);
  // The base variable goes in along with the user variable made from it, because the definitions
  // of a user variable are written with the labels of its base variable where the values have one.
  session.AddVariable(Variable("Age at Diagnosis", "Age at Diagnosis", TSessionVar::kNotApplicable,
                               TSessionVar::kNotSpecial, TSessionVar::kBase,
                               {{"0-49 years", "0-49"}, {"50+", "50-120"}}));
  const std::vector<std::pair<const char*, const char*>> ages = {{"Under 50", "0-49"}, {"50 and over", "50-120"}};
  // The same name with the same groups is put on the row and on the column axis, a pair whose
  // definition should be written only once.
  session.AddVariable(
      Variable("Age at Diagnosis", "Age 2 groups", TSessionVar::kRow, TSessionVar::kUserAge, TSessionVar::kUser, ages));
  session.AddVariable(Variable("Age at Diagnosis", "Age 2 groups", TSessionVar::kColumn, TSessionVar::kUserAge,
                               TSessionVar::kUser, ages));
  return session;
}

// Keeps the library running and a small database on disk for as long as it lives, so it must
// outlive the sessions made from it. The fixed case count and seed give the same database each
// time, on which the golden texts depend.
struct SampleFolder {
  SampleFolder() {
    QmInitializeLibrary();
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = dir.Path("registry");
    options.cases = 50;
    options.seed = 7;
    test_support::WriteCachedRegistryDatabase(options);
  }
  // The library is shut down in the destructor's body, and the member that holds the folder is
  // destroyed only after that.
  ~SampleFolder() { QmShutdownLibrary(); }
  io_test::TempDir dir;
};

TEST_F(SessionInfoLinesTest, SessionsOfEveryKindGiveTheirGoldenTexts) {
  const SampleFolder folder;
  std::vector<sample_sessions::SampleSession> samples =
      sample_sessions::MakeSampleSessions(folder.dir.Path("registry"));
  // Adding to the vector ends the validity of the loop's iterators and of sample, so the break has
  // to follow at once. The new session is complete before the vector grows. It is built from the
  // referent-rate sample and ends up last, where the page checks below look for it.
  for (const sample_sessions::SampleSession& sample : samples) {
    if (sample.fileName == sample_sessions::kReferentRatesSample) {
      samples.push_back({"mpsir.vr", MpSirSession(sample.session)});
      break;
    }
  }
  for (const sample_sessions::SampleSession& sample : samples) {
    const std::string name = sample.fileName.substr(0, sample.fileName.find('.')) + ".txt";
    // The golden file has the sample's name up to the first dot: "mpsir.vr" is compared with
    // mpsir.txt. A file that cannot be opened reads as empty text, so the comparison fails and
    // does not pass unnoticed.
    std::ifstream golden(std::string(ORBALUX_FIXTURES) + "/printing/session_info/" + name);
    std::stringstream expected;
    expected << golden.rdbuf();
    const std::string actual = Text(sample.session);
    EXPECT_EQ(actual, expected.str()) << name;
    // On a difference the whole text is written to the temporary folder under the golden file's
    // name, where it can be compared with that file or replace it after an intended change.
    if (actual != expected.str()) {
      const char* tmp = std::getenv("TMPDIR");
      std::ofstream((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str()) << actual;
    }
  }
  // The referent-rate session's lines open a page of their own after the MP-SIR lines; the definitions of its
  // single years of diagnosis go on to a fourth.
  const std::vector<std::string> pages = Pages(samples.back().session);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_TRUE(pages[2].starts_with("6Rates:^2Rate Session\n2\n7Citation^2 \n2\n6Data:^2")) << pages[2];
  EXPECT_NE(pages[2].find("7Statistic^2 \n2\n6Statistic:^2Crude Rates"), std::string::npos) << pages[2];
  EXPECT_TRUE(pages[1].ends_with("6Historic:^2Not Selected")) << pages[1];
}

// Sets only the parameters listed, as pairs of index and value; whatever a case does not name
// keeps the session's own default.
TSession Rates(int32_t statistic, const std::vector<std::pair<int, double>>& parameters) {
  TSession session(statistic);
  for (const auto& [index, value] : parameters)
    session.SetParameter(index, value);
  return session;
}

TSession SurvivalIntervals(int32_t months) {
  TSession session = Rates(statistic_codes::kRelativeSurvival, {{survival_parameters::kIntervalCount, 10},
                                                                {survival_parameters::kMonthsPerInterval, months}});
  return session;
}

// Both kinds use the same interval text "5,10"; the parameter alone decides whether it is read as
// running totals or as separate spans.
TSession PrevalenceIntervals(bool discrete) {
  TSession session = Rates(
      12, {{prevalence_parameters::kDisplayByTimePrior, 1}, {prevalence_parameters::kIntervalYears, discrete ? 1 : 0}});
  session.SetInterval("5,10");
  return session;
}

// The version number is what makes this session an older one. Its user variable is set up
// completely, so a missing "Under 50 =" in the text comes from the version and not from missing
// groups.
TSession OlderSession() {
  TSession session(statistic_codes::kCrudeRates);
  session.SetVersion(114);
  session.AddVariable(Variable("Age at Diagnosis", "Age at Diagnosis", TSessionVar::kNotApplicable,
                               TSessionVar::kNotSpecial, TSessionVar::kBase, {{"0-49", "0-49"}}));
  session.AddVariable(Variable("Age at Diagnosis", "Age 2 groups", TSessionVar::kRow, TSessionVar::kUserAge,
                               TSessionVar::kUser, {{"Under 50", "0-49"}, {"50 and over", "50-120"}}));
  return session;
}

TSession CauseSpecific() {
  TSession session = Rates(statistic_codes::kCauseSpecificSurvival, {{survival_parameters::kExcludeUnknownCause, 1}});
  session.SetRateTable("Expected survival 1992-2021");
  // The label packs a name and its statement lines, divided by "~". The text shows "Lung" with the
  // first statement on its line and the OR part on a line of its own, further in.
  TSessionVar cause = Variable("COD", "Cause of Death", TSessionVar::kNotApplicable, TSessionVar::kCauseOfDeath,
                               TSessionVar::kMerged, {{"Lung~{COD} = '22030'~OR {COD} = '22031'", "1"}});
  session.AddVariable(cause);
  return session;
}

// Expected parts mostly begin and end with a line feed, so they match a whole line and not just a
// piece of a longer one.
TEST_F(SessionInfoLinesTest, EdgeCasesOfTheLines) {
  struct Case {
    const char* what;
    std::function<TSession()> session;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Sessions are given as functions, so each is built only when its case runs.
  const Case cases[] = {
      {"row percentages",
       [] {
         return Rates(statistic_codes::kFrequency, {{frequency_parameters::kPercentagesDimension, 1}});
       },
       {"\nPercentages:  Row\n"},
       {}},
      {"frequency trends",
       [] {
         return Rates(statistic_codes::kFrequency, {{frequency_parameters::kTrendsOnFrequencies, 1}});
       },
       {"\nStatistic:  Trends (Frequencies)\n"},
       {}},
      {"one p-value",
       [] {
         // All four levels are the same and shrink to a single value.
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kStdErrorsAndIntervals, 1},
                                                     {rate_parameters::kPLevelRate, 0.05},
                                                     {rate_parameters::kPLevelApc, 0.05},
                                                     {rate_parameters::kPLevelApcToZero, 0.05},
                                                     {rate_parameters::kPLevelApcToApc, 0.05}});
       },
       {"\nP-Values:  0.05\n"},
       {}},
      {"four p-values",
       [] {
         // One level that differs is enough to have all four written, in the order rate, APC, APC
         // to zero, APC to APC, repeats included.
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kStdErrorsAndIntervals, 1},
                                                     {rate_parameters::kPLevelRate, 0.05},
                                                     {rate_parameters::kPLevelApc, 0.05},
                                                     {rate_parameters::kPLevelApcToZero, 0.01},
                                                     {rate_parameters::kPLevelApcToApc, 0.05}});
       },
       {"\nP-Values:  0.05, 0.05, 0.01, 0.05\n"},
       {}},
      {"one decimal place",
       [] {
         // The pair of precision cases pins the singular for 1 and the plural for 2; the interval
         // cases further down do the same for months.
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kDefaultDecimalPlaces, 1}});
       },
       {"\nPrecision:  1 decimal place (default)\n"},
       {}},
      {"decimal places",
       [] {
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kDefaultDecimalPlaces, 2}});
       },
       {"\nPrecision:  2 decimal places (default)\n"},
       {}},
      {"rates per 500",
       [] {
         // The 500 is not shown as it stands: the line falls back to cases per 100,000.
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kRatesAsCasesPer, 500}});
       },
       {"\nDisplay Rates as:  Cases per 100,000\n"},
       {}},
      {"population threshold",
       [] {
         // The population limit takes effect through its own switch. With no case limit set, the
         // sentence names the population alone; the next case sets both and joins them with "or".
         return Rates(statistic_codes::kCrudeRates,
                      {{rate_parameters::kUseMinPopulation, 1}, {rate_parameters::kMinPopulation, 1000000}});
       },
       {"\nSuppress:  Statistics based on a population of less than 1,000,000\n"},
       {}},
      {"both thresholds",
       [] {
         // The case limit has no switch among these parameters; giving it a value is enough. Both
         // numbers get thousands separators.
         return Rates(statistic_codes::kCrudeRates, {{rate_parameters::kMinCasesForRate, 1500},
                                                     {rate_parameters::kUseMinPopulation, 1},
                                                     {rate_parameters::kMinPopulation, 20000}});
       },
       {"\nSuppress:  Statistics based on fewer than 1,500 cases or a population of less than 20,000\n"},
       {}},
      {"cause-specific survival",
       CauseSpecific,
       {"\nExpected Rates:  Expected survival 1992-2021  (Used for Rate Table Exclusions Only)\n",
        "\nUnknown Cause:  Excluded\n", "\nCause of Death:  Cause of Death\n", "\n\t  Lung:  {COD} = '22030'\n",
        "\n\t      OR {COD} = '22031'\n"},
       {"Heterogeneity:"}},
      {"twelve-month intervals", [] { return SurvivalIntervals(12); }, {"\nIntervals:  10 (12 months each)\n"}, {}},
      {"one-month intervals", [] { return SurvivalIntervals(1); }, {"\nIntervals:  10 (1 month each)\n"}, {}},
      {"relative survival", [] { return SurvivalIntervals(12); }, {"\nHeterogeneity:  Not Adjusted\n"}, {}},
      {"cumulative prevalence intervals",
       [] { return PrevalenceIntervals(false); },
       {"\nDisplay By:  Time Prior to Prevalence Date: 5,10 Cumulative Intervals (Total, <=5, <=10 Years)\n"},
       {}},
      {"discrete prevalence intervals",
       [] { return PrevalenceIntervals(true); },
       {"\nDisplay By:  Time Prior to Prevalence Date: 5,10 Discrete Intervals (Total, <=5, >5-10, >10 Years)\n"},
       {}},
      {"older session",
       OlderSession,
       {"Age 2 groups    ** saved with an older session **\n", "\t  **To print values, first view the session**\n"},
       {"Under 50 ="}},
  };
  for (const Case& c : cases) {
    // The text is made once for each case and searched for every part, and it is added to the
    // failure message so that a wrong line can be read there.
    const std::string text = Text(c.session());
    for (const std::string& part : c.present)
      EXPECT_NE(text.find(part), std::string::npos) << c.what << "\n" << text;
    for (const std::string& part : c.absent)
      EXPECT_EQ(text.find(part), std::string::npos) << c.what << "\n" << text;
  }
}

TEST_F(SessionInfoLinesTest, AVariableOnTwoAxesIsDefinedOnceAndTheDefinitionsFollowThePreference) {
  TSession session(statistic_codes::kCrudeRates);
  // The leading spaces in these labels are deliberate: the definitions must come out as "Infant"
  // and "One year" without them.
  session.AddVariable(Variable("Age at Diagnosis", "Age at Diagnosis", TSessionVar::kNotApplicable,
                               TSessionVar::kNotSpecial, TSessionVar::kBase, {{"  Infant", "0"}, {" One year", "1"}}));
  for (const int32_t dimension : {TSessionVar::kRow, TSessionVar::kColumn}) {
    // The value list "0-1" covers two base groupings and is written with both labels. For
    // "2,50-120" the base variable has no labels, so the values themselves are written, parted in
    // the same way.
    session.AddVariable(Variable("Age at Diagnosis", "Age 2 groups", dimension, TSessionVar::kUserAge,
                                 TSessionVar::kUser, {{" Young", "0-1"}, {"Old", "2,50-120"}}));
  }
  const std::string text = Text(session);
  const std::string definition = "\tAge 2 groups [Age at Diagnosis]\n";
  ASSERT_NE(text.find(definition), std::string::npos) << text;
  // Searching again from one character past the first match finds a second definition if there is
  // one; the variable is on two axes but may be defined only once.
  EXPECT_EQ(text.find(definition, text.find(definition) + 1), std::string::npos) << text;
  EXPECT_NE(text.find("\t  Young = Infant,  One year\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t  Old = 2,  50-120\n"), std::string::npos) << "values without a label are written as they are";
  EXPECT_NE(text.find("USER DEFINITIONS"), std::string::npos);
  // With the preference off the heading goes as well as the definitions, so no empty section is
  // left.
  EXPECT_EQ(Text(session, false).find("USER DEFINITIONS"), std::string::npos);
}

TEST_F(SessionInfoLinesTest, AStatementThatDoesNotParseRaisesTheParsersError) {
  TSession session(statistic_codes::kCrudeRates);
  // The first line is valid and the second is not. The error has to come out of the page building
  // itself and not be swallowed in favour of partly written lines.
  session.AddSubset("{Sex} = '1'\r\n{Race} ~~ '2'\r\n", "", TSubset::kPrimary);
  EXPECT_THROW(Pages(session), QmSearchException);
}

TEST_F(SessionInfoLinesTest, AnEventSetShorterThanTheGroupingsRaisesTheSetsError) {
  TSession rates(statistic_codes::kCrudeRates);
  // The rate session names the event variable plainly and the MP-SIR session with the suffix, the
  // same pairing as in the large sample above.
  rates.SetSpecialString(special_strings::kMpSirEventVar, "Site");
  TSession session(statistic_codes::kMpSir);
  session.SetRateSession(&rates);
  session.SetSpecialString(special_strings::kMpSirEventVar, "Site (Event Variable)");
  TSessionVar events = Variable("Site", "Site (Event Variable)", TSessionVar::kNotApplicable, TSessionVar::kMpSirEvent,
                                TSessionVar::kBase, {{"Lung", "3"}, {"Colon", "5"}, {"Other", "6-7"}});
  // Two records for three groupings: the third grouping, "Other", asks for record 3, which the set
  // does not have.
  const QmSet two(2, true);
  events.SetEvents(&two);
  session.AddVariable(events);
  // The exception is caught by hand because its message is checked too. ADD_FAILURE covers the
  // case that nothing is thrown, which would otherwise pass.
  try {
    Pages(session);
    ADD_FAILURE() << "no error";
  } catch (const QmException& error) {
    EXPECT_STREQ(error.GetErrorMessage(), "Set record value of 3 not valid for set with 2 records.");
  }
}

}  // namespace
