// The MP-SIR calculation's set-up and cohort selection on a small case file and referent-rate table: the job-step
// budget, a cancel during set-up, the event-value tables, the calculated variables' cut points, the frequency
// structures, the 2-gigabyte refusal, the selection statements, the subsetting counts per index-tumour rule and the
// "Cohort Selection Counts" report.
#include "engine/sir/sir_calc.h"
#include "engine/session/statistic_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"
#include "tests/engine/sir/sir_test_support.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/support/scripted_search.h"

namespace {

using sir_test::Failure;
using sir_test::Formats;
using sir_test::Variable;

// What a frequency table counts: one of these set at a time.
constexpr int32_t kFrequencyRecordParameters[] = {
    mpsir_parameters::kIndexOnlyForFrequency, mpsir_parameters::kEventRecordsForFrequency,
    mpsir_parameters::kPriorRecordsForFrequency, mpsir_parameters::kNonEventRecordsForFrequency};

// Person ID, record order, sequence number, behaviour, report source, sex, site, vital status.
const std::vector<cbf_test::FieldShape> kCaseFields = {
    {"PID", 'N', 4, 0, 1},    {"ORD", 'S', 0, 0, 0, 8}, {"SEQ", 'S', 0, 0, 0, 8},  {"BEH", 'S', 0, 0, 0, 4},
    {"SRC", 'S', 0, 0, 0, 4}, {"Sex", 'S', 0, 0, 0, 4}, {"Site", 'S', 0, 0, 0, 8}, {"VS", 'S', 0, 0, 0, 4}};

// Three people: 1 with a first malignant primary then a benign one, 2 with a benign first primary then a malignant
// one reported by death certificate, 3 alone and malignant.
const calc_test::Rows kCases = {
    {"1", "1", "1", "3", "1", "1", "3", "1"}, {"1", "2", "2", "0", "1", "1", "5", "1"},
    {"2", "1", "1", "0", "1", "2", "6", "4"}, {"2", "2", "2", "3", "7", "2", "3", "4"},
    {"3", "1", "0", "3", "1", "2", "5", "1"},
};

// Records the progress texts and cancels the calculation at a chosen text.
class CancelAt : public TCalcProgressSink {
 public:
  explicit CancelAt(std::string text) : text_(std::move(text)) {}
  void ShowProgress(const TJobProgress& progress) override {
    texts.emplace_back(progress.text);
    if (calc != nullptr && texts.back() == text_)
      calc->Cancel();
  }
  TCalc* calc = nullptr;
  std::vector<std::string> texts;

 private:
  std::string text_;
};

class SIRCalcTest : public calc_test::CalcFixture {
 protected:
  SIRCalcTest() {
    TSession rateSession = sir_test::RateSession();
    EXPECT_TRUE(sir_test::WriteRateTable(rateTable_, rateSession, {{0, 0, 2, 1000}, {1, 1, 3, 1000}}));
    mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, 1);
    mpsir_.SetParameter(mpsir_parameters::kGeneralStandardSelections, 0);
    // A rate table chosen and the study dates of a session the MP-SIR dialog lets through.
    mpsir_.SetParameter(mpsir_parameters::kRateTableId, 1);
    mpsir_.SetParameter(mpsir_parameters::kCutoffMonth, 12);
    mpsir_.SetParameter(mpsir_parameters::kCutoffYear, 2010);
    mpsir_.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
    mpsir_.SetParameter(mpsir_parameters::kStudyStartYear, 1980);
    TSessionVar event = Variable("Site", TSessionVar::kNotApplicable, 9, TSessionVar::kMpSirEvent, sir_test::kSites);
    QmSet selected(4);
    selected.SelectRecord(1, true);
    selected.SelectRecord(3, true);
    event.SetEvents(&selected);
    mpsir_.AddVariable(event);
    mpsir_.AddVariable(Variable("Sex", TSessionVar::kRow, 2, 0, {{"Male", "1"}, {"Female", "2"}}));
    TSessionVar latency =
        Variable("Latency", TSessionVar::kColumn, 1199, 0,
                 {{"0-11 months", "0-11"}, {"1-4 years", "12-59"}, {"5+ years", "60-1199"}, {"Total", "0-1199"}});
    latency.SetOrigin(TSessionVar::kCalculated);
    latency.SetNonDiscrete(4);
    mpsir_.AddVariable(latency);
    mpsir_.SetSpecialString(special_strings::kMpSirEventVar, "Site");
    mpsir_.SetSpecialString(special_strings::kPersonIdVars, "PID");
    mpsir_.SetSpecialString(special_strings::kRecordOrderVar, "ORD");
    mpsir_.SetSpecialString(special_strings::kVitalStatusVar, "VS~1~4");
    mpsir_.SetSpecialString(special_strings::kTumorBehaviorVar, "BEH~3");
    mpsir_.SetSpecialString(special_strings::kRecordSequenceVar, "SEQ~0,1~extra");
    mpsir_.SetSpecialString(special_strings::kReportSourceVar, "SRC~1-6");  // every source but the death certificate
    mpsir_.SetSpecialString(special_strings::kFirstMalignantVar, "BEH~3");
    mpsir_.SetSpecialString(special_strings::kSexSelectionVar, "Sex~1,2");
    mpsir_.AddFile(TVellFile::kRate, rateTable_.c_str());
    mpsir_.AddFile(TVellFile::kCase, Table("cases", kCaseFields, kCases).c_str());
    search_.Define("{main.SEQ}=0,1", [](QmFile& file, const QmFileRecord& record) {
      const int16_t sequence = record.GetShort(static_cast<uint16_t>(file.GetFieldNumber("SEQ")));
      return sequence == 0 || sequence == 1;
    });
    search_.DefineEquals("{main.BEH}=3", "BEH", 3);
    search_.Define("{main.SRC}=1-6", [](QmFile& file, const QmFileRecord& record) {
      return record.GetShort(static_cast<uint16_t>(file.GetFieldNumber("SRC"))) != 7;
    });
    search_.Define("{main.Sex}=1,2", [](QmFile&, const QmFileRecord&) { return true; });
    search_.DefineEquals("{main.VS}=1", "VS", 1);
    search_.Define("{main.SRC}!=1-6", [](QmFile& file, const QmFileRecord& record) {
      return record.GetShort(static_cast<uint16_t>(file.GetFieldNumber("SRC"))) == 7;
    });
  }

  std::unique_ptr<SIRCalc> Calc(TCalcProgressSink* sink = nullptr) {
    auto calc = std::make_unique<SIRCalc>(&mpsir_, sink);
    calc->SetSearch(search_);
    return calc;
  }
  std::string Output() const { return dir_.Path("result"); }
  // A calculation set up over the session's case file: its steps counted, set up, the case file as its record source
  // (made after the set-up) and its fields numbered.
  struct Prepared {
    std::unique_ptr<SIRCalc> calc;
    std::unique_ptr<TObCalcDatabase> source;
  };
  Prepared Prepare(bool mergedVariables = false) {
    Prepared prepared{Calc(), nullptr};
    prepared.calc->CalcNumJobSteps(mergedVariables, false);
    prepared.calc->Setup();
    prepared.source = std::make_unique<TObCalcDatabase>(&mpsir_, TObCalcDatabase::kCases);
    prepared.calc->SetRecordSource(prepared.source.get());
    prepared.calc->SetFieldNumbers();
    return prepared;
  }

  std::string rateTable_ = dir_.Path("referent.vlm");
  TSession mpsir_{statistic_codes::kMpSir};
  calc_test::ScriptedSearch search_;
};

TEST_F(SIRCalcTest, TheMinimalSessionHas13JobStepsAndWritesItsMatrix) {
  auto calc = Calc();
  EXPECT_EQ(calc->CalcNumJobSteps(false, false), 4);
  EXPECT_EQ(calc->GetProgress().GetNumSteps(), 13);
  EXPECT_EQ(calc->Calculate(Output().c_str()), TCalc::kNoError);
  EXPECT_EQ(calc->GetSelectionCounts()[0], 5);
  EXPECT_EQ(calc->GetSelectionCounts()[1], 3);  // first primary in the database: one record per person
  EXPECT_EQ(calc->GetSelectionCounts()[8], 3);
  EXPECT_EQ(calc->GetSelectionCounts()[10], 3);
  ASSERT_EQ(calc->GetCaseFileSubsets().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Output()));

  // Each selection adds its step for every case file; a merged event variable adds one, or two with all events.
  mpsir_.SetParameter(mpsir_parameters::kMalignantOnly, 1);
  mpsir_.SetParameter(mpsir_parameters::kExcludeDeathCertificates, 1);
  mpsir_.SetParameter(mpsir_parameters::kGeneralStandardSelections, 0x400 | 0x40 | 0x800);
  mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, 3);
  mpsir_.AddSubset("A", "A", TSubset::kStdPrimary);
  mpsir_.AddSubset("B", "B", TSubset::kMpSir);
  mpsir_.SetParameter(mpsir_parameters::kStopAtMalignantTumor, 1);
  mpsir_.AddFile(TVellFile::kCase, "second.cbf");
  auto busy = Calc();
  busy.get()->CalcNumJobSteps(true, true);
  EXPECT_EQ(busy->GetProgress().GetNumSteps(), 10 + 2 * 11 + 2 + 2 + 2 + 2);
}

TEST_F(SIRCalcTest, ACancelDuringSetupGives55WithoutOpeningTheRecordSource) {
  mpsir_.RemoveAllFiles();
  mpsir_.AddFile(TVellFile::kRate, rateTable_.c_str());
  mpsir_.AddFile(TVellFile::kCase, dir_.Path("missing.cbf").c_str());
  CancelAt sink("Setting up reference arrays");
  auto calc = Calc(&sink);
  sink.calc = calc.get();
  EXPECT_EQ(calc->Calculate(Output().c_str()), TCalc::kUserCancel);
  ASSERT_FALSE(sink.texts.empty());
  EXPECT_THAT(sink.texts, testing::Not(testing::Contains("Matrix creation ended")));
  EXPECT_EQ(sink.texts.back(), "ERROR:  User cancel");
  EXPECT_EQ(calc->GetRates(), nullptr);
}

// The event-value rows go as far as the larger MaxValue of the session's and the table's event variable, but no
// further than the session's event groupings name: a value past the rows is no event, as one in no grouping is.
TEST_F(SIRCalcTest, EventValueRowsComeFromTheLargerMaxValueAsFarAsTheGroupings) {
  mpsir_.GetVariable("Site")->SetMaxValue(5);  // the rate table's event variable goes to 9, the groupings to 7
  auto calc = Calc();
  calc->CalcNumJobSteps(false, false);
  calc->Setup();
  EXPECT_EQ(calc->GetEventValueRows(), 8);
  EXPECT_EQ(calc->GetEventValueWidth(), 2);  // no value lies in two groupings: one group and the end marker
  const auto row = [](const int32_t* entries) { return entries == nullptr ? -9 : entries[0]; };
  // Lung (group 0) and Other (group 2) are selected; Colon only in the all-events table.
  EXPECT_EQ(row(calc->GetEventValueRow(3)), 0);
  EXPECT_EQ(row(calc->GetEventValueRow(5)), -1);
  EXPECT_EQ(row(calc->GetEventValueRow(7)), 2);
  EXPECT_EQ(row(calc->GetAllEventsRow(5)), 1);
  EXPECT_EQ(row(calc->GetEventValueRow(10)), -9);  // past the rows: no event
  EXPECT_EQ(row(calc->GetEventValueRow(-1)), -9);

  mpsir_.SetParameter(mpsir_parameters::kExitAtEvent, 1);  // selected events only: no all-events table
  auto selected = Calc();
  selected->CalcNumJobSteps(false, false);
  selected->Setup();
  EXPECT_EQ(row(selected->GetEventValueRow(5)), -1);
  EXPECT_EQ(selected->GetAllEventsRow(5), nullptr);

  // A table whose event variable has a grouping and a MaxValue of 83935328 made 84 million rows of each table.
  std::filesystem::remove(rateTable_);
  TSession wide = sir_test::RateSession();
  TSessionVar& site = *wide.GetVariable("Site");
  site.SetMaxValue(83935328);
  site.AddFormat("Far", "83935328", nullptr);
  ASSERT_TRUE(sir_test::WriteRateTable(rateTable_, wide, {{0, 0, 2, 1000}}));
  mpsir_.SetParameter(mpsir_parameters::kExitAtEvent, 0);
  auto far = Calc();
  far->CalcNumJobSteps(false, false);
  far->Setup();
  EXPECT_EQ(far->GetEventValueRows(), 8);
  EXPECT_EQ(row(far->GetAllEventsRow(5)), 1);
}

TEST_F(SIRCalcTest, CalculatedVariablesGetCutPointsAndIndexes) {
  TSessionVar age = Variable("Attained Age", TSessionVar::kPage, 1199, 0,
                             {{"0-4", "0-59"}, {"5-99", "60-1199"}, {"Total", "0-1199"}});
  age.SetOrigin(TSessionVar::kCalculated);
  age.SetNonDiscrete(3);
  mpsir_.AddVariable(age);
  // The study of the 1990s, which the year group holds.
  mpsir_.SetParameter(mpsir_parameters::kStudyStartYear, 1990);
  mpsir_.SetParameter(mpsir_parameters::kCutoffYear, 1999);
  TSessionVar year =
      Variable("Attained Calendar Year", TSessionVar::kPage, 3000, 0, {{"1990-1999", "2280-2399"}, {"All", "0-3000"}});
  year.SetOrigin(TSessionVar::kCalculated);
  year.SetDimensionLevel(1);
  year.SetNonDiscrete(2);
  mpsir_.AddVariable(year);
  auto calc = Calc();
  calc->CalcNumJobSteps(false, false);
  calc->Setup();
  EXPECT_EQ(calc->GetNumCalcVars(), 4);
  EXPECT_EQ(calc->GetNumCalculatedVars(), 3);
  EXPECT_EQ(calc->GetCalculatedVarIndex(SIRCalc::kLatency), 1);
  EXPECT_EQ(calc->GetCalculatedVarIndex(SIRCalc::kAttainedAge), 2);
  EXPECT_EQ(calc->GetCalculatedVarIndex(SIRCalc::kAttainedYear), 3);
  EXPECT_EQ(calc->GetCalculatedVarIndex(SIRCalc::kSelectedEvents), -1);
  EXPECT_EQ(calc->GetCutPointLows(SIRCalc::kLatency), (std::vector<int16_t>{0, 12, 60}));
  EXPECT_EQ(calc->GetCutPointHighs(SIRCalc::kLatency), (std::vector<int16_t>{11, 59, 1199}));
  EXPECT_EQ(calc->GetCutPointLows(SIRCalc::kAttainedAge), (std::vector<int16_t>{0, 5}));
  EXPECT_EQ(calc->GetCutPointHighs(SIRCalc::kAttainedAge), (std::vector<int16_t>{4, 99}));
  ASSERT_EQ(calc->GetAgeLookup().size(), 100u);  // the last format never becomes a cut point
  EXPECT_EQ(calc->GetAgeLookup()[4], 0);
  EXPECT_EQ(calc->GetAgeLookup()[5], 1);
  EXPECT_EQ(calc->GetCutPointLows(SIRCalc::kAttainedYear), (std::vector<int16_t>{1990}));
  EXPECT_EQ(calc->GetCutPointHighs(SIRCalc::kAttainedYear), (std::vector<int16_t>{1999}));
  // Strides: the last variable turns fastest; 2 sexes x 4 latency x 3 age x 2 year groups.
  EXPECT_EQ(calc->GetNumCells(), 48);
  EXPECT_EQ(calc->GetVar(3).GetMultiplier(), 1);
  EXPECT_EQ(calc->GetVar(0).GetMultiplier(), 24);
  EXPECT_EQ(calc->GetVar(2).GetMatrixMultiplier(), 2);  // page level 0 over the year at level 1
  EXPECT_EQ(calc->GetDimensionSessionIndexes(0), (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(calc->GetDimensionCalcIndexes(1), (std::vector<int16_t>{0}));

  // A person's segments use these groups: latency 12 at the start, aged 31 (group 5-99), in the 1990s.
  SIRPersonTime& time = calc->GetPersonTime();
  time.exposureDate = sir_test::Date(1990, 3, 15);
  time.startDate = sir_test::Date(1991, 3, 15);
  time.exitDate = sir_test::Date(1996, 6, 15);
  time.ComputeLatencyAdjustment();
  calc->GetDates().SetBirthDate(sir_test::Date(1960, 1, 1));
  const auto day = [](int y, int m, int d) {
    return static_cast<int32_t>(sir_test::Date(y, m, d).GetJulianDayFromCalendarStart());
  };
  EXPECT_EQ(calc->ComputePersonCutPoints(31 * 12 + 2),
            (SIRSegmentList{{day(1991, 3, 15), day(1995, 3, 15), 0, 0, 0, 12, 99 * 12, 199 * 12},
                            {day(1995, 3, 15), day(1996, 6, 15), 0, 0, 0, 60, 99 * 12, 199 * 12}}));
}

TEST_F(SIRCalcTest, FrequencyOutputStructures) {
  mpsir_.SetParameter(mpsir_parameters::kOutputTableType, SIRCalc::kFrequencyOutput);
  mpsir_.GetVariable("Sex")->SetDimension(TSessionVar::kAltColumn);
  mpsir_.GetVariable("Sex")->SetRecordType(TSessionVar::kIndexRecord);
  mpsir_.GetVariable("Latency")->SetDimension(TSessionVar::kNotApplicable);
  TSessionVar number = Variable("Event Number", TSessionVar::kAltRow, 50, 0, {{"1", "1"}, {"2", "2"}, {"3+", "3-50"}});
  number.SetOrigin(TSessionVar::kCalculated);
  mpsir_.AddVariable(number);
  const auto range = [](int32_t first, int32_t last) {
    std::vector<int32_t> values;
    for (int32_t e = first; e <= last; ++e)
      values.push_back(e);
    return values;
  };
  struct Case {
    int32_t percentages;
    const char* events;
    int32_t groups;
    std::vector<int32_t> flagged;
  };
  const Case cases[] = {
      {0, "2+", 4, range(2, 50)},   // no percentages: a Total group; "2+" is 2 to 50
      {2, "1, 4-5", 3, {1, 4, 5}},  // percentages by column: none in the Alt Row
      {1, "", 4, {}},
      {0, " 1 , 3-4 ", 4, {1, 3, 4}},  // blanks around the numbers
  };
  for (const Case& c : cases) {
    mpsir_.SetParameter(mpsir_parameters::kPercentagesDimension, c.percentages);
    mpsir_.SetSpecialString(special_strings::kMpSirFrequencyEventVar, c.events);
    auto calc = Calc();
    calc->CalcNumJobSteps(false, false);
    calc->Setup();
    EXPECT_EQ(calc->GetVar(calc->GetCalculatedVarIndex(SIRCalc::kEventNumber)).GetGroupCount(), c.groups)
        << c.percentages;
    std::vector<int32_t> flagged;
    for (int32_t e = 0; e < SIRCalc::kEventsOfInterest; ++e) {
      if (calc->GetEventsOfInterest()[static_cast<size_t>(e)] != 0)
        flagged.push_back(e);
    }
    EXPECT_EQ(flagged, c.flagged) << c.events;
    EXPECT_EQ(calc->GetFreqRecordIndicator(0), (std::vector<int16_t>{0}));
    EXPECT_TRUE(calc->GetFreqRecordIndicator(1).empty());
  }
  // What the check before a run refuses: overlapping, beyond the last event, open ranges, no numbers, falling
  // ranges, and bounds that are not numbers of the list's own ("<5").
  for (const char* bad : {"1-3,2", "2,60", "1-3+", "+", "5-3", "1-<1", "1-<5", "2x"}) {
    mpsir_.SetSpecialString(special_strings::kMpSirFrequencyEventVar, bad);
    auto calc = Calc();
    calc->CalcNumJobSteps(false, false);
    EXPECT_NE(Failure([&] { calc->Setup(); }).find("SIRCalc::SetupFreqEventsOfInterest(): "), std::string::npos);
  }
  // The refusal names the key and quotes the list as the session holds it.
  mpsir_.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "5-3");
  auto falling = Calc();
  falling->CalcNumJobSteps(false, false);
  EXPECT_EQ(Failure([&] { falling->Setup(); }),
            "SIRCalc::SetupFreqEventsOfInterest(): Invalid File - \"MPSIR Frequency Event Var~50\" in section "
            "[SpecialStrings] is not a list of events of interest such as \"1-2,4,6+\": event numbers from 0 to 50 "
            "and rising ranges separated by \",\", each above the one before, where only a last single number may "
            "end in \"+\": \"5-3\"");
}

TEST_F(SIRCalcTest, ATableOf2GigabytesIsRefusedBeforeAnyAllocation) {
  for (const char* name : {"Big1", "Big2"}) {
    Formats formats;
    for (int32_t v = 0; v < 23171; ++v)
      formats.emplace_back(std::to_string(v), std::to_string(v));
    TSessionVar big = Variable(name, TSessionVar::kPage, 23170, 0, formats);
    big.SetDimensionLevel(name[3] == '1' ? 0 : 1);
    mpsir_.AddVariable(big);
  }
  auto calc = Calc();
  calc->CalcNumJobSteps(false, false);
  EXPECT_EQ(Failure([&] { calc->Setup(); }), "Setup: Calculation would require over 2 gigabytes of contiguous memory!");
}

TEST_F(SIRCalcTest, SetupMessages) {
  struct Case {
    std::function<void()> change;
    const char* failure;
  };
  const Case cases[] = {
      {[&] { mpsir_.GetVariable("Site")->SetType(0); },
       "MPSIRRates::SetupMPSirSessionEventVar(): Could not find Event Variable in Session."},
      {[&] { mpsir_.SetSpecialString(special_strings::kVitalStatusVar, "VS~1"); },
       "SIRCalc: Bad Alive/Dead values in Vital Status INI field."},
      {[&] { mpsir_.SetSpecialString(special_strings::kReportSourceVar, "SRC~7~8"); },
       "SIRCalc: Bad values in Reporting Source INI field."},
      {[&] {
         mpsir_.SetParameter(mpsir_parameters::kMalignantOnly, 1),
             mpsir_.SetSpecialString(special_strings::kTumorBehaviorVar, "BEH");
       },
       "SIRCalc: Invalid Exclusion Statement Found:  BEH"},
      {[&] {
         mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, 0),
             mpsir_.SetSpecialString(special_strings::kRecordSequenceVar, "SEQ~");
       },
       "SIRCalc: Invalid Exclusion Statement Found:  SEQ~"},
      {[&] { mpsir_.GetVariable("Site")->AddFormat("Twice", "4,4", nullptr); },
       "SIRCalc: Grouping Twice of Site is invalid!"},
      {[&] { mpsir_.GetVariable("Site")->AddFormat("Past", "12", nullptr); },
       "SIRCalc: Grouping Past of Site holds values outside 0 to 9"},
      // A session text with the event variable on a table axis (the dialog offers "Selected Events" there).
      {[&] { mpsir_.GetVariable("Site")->SetDimension(TSessionVar::kRow); },
       "SIRCalc: Invalid File - \"Type\" in section [Var1] is not a type other than 10 (MPSIR Event): the event "
       "variable has no cells of the table, whose events reach it through \"Selected Events\": \"10 (MPSIR Event)\""},
  };
  for (const Case& c : cases) {
    const TSession kept = mpsir_;
    c.change();
    auto calc = Calc();
    EXPECT_EQ(Failure([&] {
                calc->CalcNumJobSteps(false, false);
                calc->Setup();
              }),
              c.failure);
    mpsir_ = kept;
  }
  mpsir_.GetVariable("Sex")->SetBaseName("Gender");
  auto calc = Calc();
  EXPECT_EQ(Failure([&] { calc->Calculate(Output().c_str()); }),
            "SIRCalc: Invalid File - \"BaseName\" in section [Var2] is not a field of the case files, which the record "
            "pass reads: \"Gender\"");
  mpsir_.RemoveAllFiles();
  auto noTable = Calc();
  EXPECT_EQ(Failure([&] { noTable->CalcNumJobSteps(false, false); }),
            "SIRCalc: Could not open the Referent Rate File and associated session.");
}

TEST_F(SIRCalcTest, SelectionStatementsAndSubsettingCountsPerRule) {
  mpsir_.SetParameter(mpsir_parameters::kMalignantOnly, 1);
  mpsir_.SetParameter(mpsir_parameters::kExcludeDeathCertificates, 1);
  mpsir_.SetParameter(mpsir_parameters::kGeneralStandardSelections, 0x400);
  struct Case {
    int32_t rule;
    const char* standard;
    std::vector<int32_t> counts;  // selection counts 0 to 4 and 8
  };
  const Case cases[] = {
      {0, "{main.SEQ}=0,1", {5, 3, 2, 2, 2, 2}},  // records 1, 3, 5; 1 and 5 malignant
      {1, "", {5, 3, 0, 3, 3, 3}},                // first records 1, 3, 5; the malignancies-only selection not run
      {2, "{main.BEH}=3", {5, 3, 3, 2, 2, 2}},    // malignant 1, 4, 5; 4 by death certificate
      {3, "", {5, 3, 3, 2, 2, 2}},                // malignant 1, 4, 5, each its person's first malignant
      {4, "", {5, 2, 3, 2, 2, 2}},                // malignant, not by death certificate: 1 and 5
  };
  for (const Case& c : cases) {
    mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, c.rule);
    auto calc = Calc();
    EXPECT_EQ(calc->Calculate(Output().c_str()), TCalc::kNoError);
    EXPECT_STREQ(calc->GetStatement(SIRCalc::kStandardIndexStatement).GetCString(), c.standard);
    EXPECT_STREQ(calc->GetStatement(SIRCalc::kMalignantStatement).GetCString(), "{main.BEH}=3");
    EXPECT_STREQ(calc->GetStatement(SIRCalc::kDeathCertStatement).GetCString(), "{main.SRC}=1-6");
    EXPECT_STREQ(calc->GetStatement(SIRCalc::kSexStatement).GetCString(), "{main.Sex}=1,2");
    EXPECT_STREQ(calc->GetAliveStatement().GetCString(), "{main.VS}=1");
    EXPECT_STREQ(calc->GetReportSourceStatement().GetCString(), "{main.SRC}!=1-6");
    const auto& counts = calc->GetSelectionCounts();
    EXPECT_EQ((std::vector<int32_t>{counts[0], counts[1], counts[2], counts[3], counts[4], counts[8]}), c.counts)
        << "rule " << c.rule;
    EXPECT_EQ(counts[10], counts[8]);
  }
}

TEST_F(SIRCalcTest, EarlyExitAndRateTableEventSetsKeepTheSelection) {
  TSession rateSession = sir_test::RateSession();
  rateSession.AddSubset("{main.Site}=3", "", TSubset::kSecondary);
  rateSession.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
  rateSession.SetSpecialString(special_strings::kTumorBehaviorVar, "BEH~3");
  const std::string table = dir_.Path("events.vlm");
  ASSERT_TRUE(sir_test::WriteRateTable(table, rateSession, {{0, 0, 2, 1000}}));
  mpsir_.SetFileName(TVellFile::kRate, 0, table.c_str());
  mpsir_.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 1);
  mpsir_.SetParameter(mpsir_parameters::kStopAtMalignantTumor, 1);
  mpsir_.AddSubset("{main.VS}=4", "", TSubset::kSirExit);
  const auto field = [](QmFile& file, const QmFileRecord& record, const char* name) {
    return record.GetShort(static_cast<uint16_t>(file.GetFieldNumber(name)));
  };
  search_.Define("({main.Site}=3 ) And ({main.BEH} = 3\r\n)", [&](QmFile& file, const QmFileRecord& record) {
    return field(file, record, "Site") == 3 && field(file, record, "BEH") == 3;
  });
  search_.Define("({main.VS}=4) Or ({main.BEH}=3)", [&](QmFile& file, const QmFileRecord& record) {
    return field(file, record, "VS") == 4 || field(file, record, "BEH") == 3;
  });
  auto calc = Calc();
  calc->CalcNumJobSteps(false, false);
  calc->Setup();
  CBFFile file(mpsir_.GetFileName(TVellFile::kCase, 0), QM_IO_READ);
  file.GetSystemSet().ClearAllRecords();
  file.GetSystemSet().SelectRecord(2, true);
  file.CheckSystemSet();
  const auto records = [](QmSet& set) {
    std::vector<int32_t> numbers;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
      numbers.push_back(r);
    return numbers;
  };
  const std::unique_ptr<QmSet> events = calc->ProcessRateTableEventExclusion(file);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(records(*events), (std::vector<int32_t>{1, 4}));
  const std::unique_ptr<QmSet> exits = calc->ProcessSOAdditionalCriteria(file);
  ASSERT_NE(exits, nullptr);
  EXPECT_EQ(records(*exits), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(records(file.GetSystemSet()), (std::vector<int32_t>{2}));
  EXPECT_EQ(file.GetRecordsInSelection(), 1);

  mpsir_.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 0);
  mpsir_.SetParameter(mpsir_parameters::kStopAtMalignantTumor, 0);
  auto plain = Calc();
  plain->CalcNumJobSteps(false, false);
  plain->Setup();
  EXPECT_EQ(plain->ProcessSOAdditionalCriteria(file), nullptr);
}

std::string Golden(const char* name) {
  std::ifstream in(std::string(ORBALUX_FIXTURES) + "/sir/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SIRCalcTest, TheCohortSelectionCountsReport) {
  mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, 0);
  mpsir_.SetParameter(mpsir_parameters::kMalignantOnly, 1);
  mpsir_.SetParameter(mpsir_parameters::kExcludeDeathCertificates, 1);
  mpsir_.SetParameter(mpsir_parameters::kGeneralStandardSelections, 0x400);
  mpsir_.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 1);
  mpsir_.SetSpecialString(special_strings::kExposureMonthVar, "EXPM");
  auto calc = Calc();
  calc->CalcNumJobSteps(false, false);
  calc->Setup();
  for (int32_t i = 0; i < SIRCalc::kSelectionCounts; ++i)
    calc->SelectionCounts()[static_cast<size_t>(i)] = 1000 * (i + 1) + i;
  for (int32_t i = 0; i < SIRCalc::kExclusionCounts; ++i)
    calc->ExclusionCounts()[static_cast<size_t>(i)] = i + 1;
  QmString report("Kept: ");
  calc->WriteExclCounts(report);
  EXPECT_EQ(std::string(report.GetCString()), Golden("cohort_selection_counts.txt"));

  // Rule 4 counts records and puts the first-record line after the user's selection; rule 1 leaves out the
  // malignancies-only line of a selection it did not run, as rule 3 does.
  for (const int32_t rule : {1, 4}) {
    mpsir_.SetParameter(mpsir_parameters::kIndexTumorRule, rule);
    auto other = Calc();
    other->CalcNumJobSteps(false, false);
    other->Setup();
    QmString text;
    other->WriteExclCounts(text);
    const std::string written = text.GetCString();
    EXPECT_EQ(written.find("Malignancies Only") != std::string::npos, rule == 4) << rule;
    EXPECT_EQ(written.find("records remaining") != std::string::npos, rule == 4);
    EXPECT_EQ(written.find("PEOPLE remaining after the FIRST RECORD") != std::string::npos, rule == 4);
  }
}

}  // namespace

namespace {

// Person ID, record order, site, vital status, then age, begin month and year, end month and year, birth month and
// year, exposure month and year, follow-up year (years less 1800), sex.
const std::vector<cbf_test::FieldShape> kDatedFields = {
    {"PID", 'N', 4, 0, 1},     {"ORD", 'S', 0, 0, 0, 8},  {"Site", 'S', 0, 0, 0, 8},  {"VS", 'S', 0, 0, 0, 4},
    {"AGE", 'S', 0, 0, 0, 8},  {"BM", 'S', 0, 0, 0, 8},   {"BY", 'S', 0, 0, 0, 16},   {"EM", 'S', 0, 0, 0, 8},
    {"EY", 'S', 0, 0, 0, 16},  {"BIRM", 'S', 0, 0, 0, 8}, {"BIRY", 'S', 0, 0, 0, 16}, {"EXM", 'S', 0, 0, 0, 8},
    {"EXY", 'S', 0, 0, 0, 16}, {"FUY", 'S', 0, 0, 0, 16}, {"Sex", 'S', 0, 0, 0, 4}};

// Person 1: a colon tumour in March 1990, then a lung tumour (a selected event) in May 1995; alive in June 2000.
// Person 2: one tumour, dead in 1999. Person 3: a later record dated after the last contact.
const calc_test::Rows kDatedCases = {
    {"1", "1", "5", "1", "59", "3", "190", "6", "200", "6", "130", "3", "190", "200", "1"},
    {"1", "2", "3", "1", "64", "5", "195", "6", "200", "6", "130", "5", "195", "200", "1"},
    {"2", "1", "5", "4", "50", "1", "192", "8", "199", "2", "141", "1", "192", "199", "2"},
    {"3", "1", "5", "1", "40", "1", "192", "8", "199", "2", "151", "1", "192", "199", "2"},
    {"3", "2", "5", "1", "42", "1", "201", "8", "201", "2", "151", "1", "201", "201", "2"},
};

// Makes the session read the dated cases: their special variables, a cut-off at December 2010, a study start at
// January 1980.
void UseDatedCases(TSession& mpsir, const std::string& table) {
  mpsir.SetFileName(TVellFile::kCase, 0, table.c_str());
  const std::pair<int32_t, const char*> specials[] = {
      {special_strings::kAgeInYearsVar, "AGE"},     {special_strings::kBeginMonthVar, "BM"},
      {special_strings::kBeginYearVar, "BY"},       {special_strings::kEndMonthVar, "EM"},
      {special_strings::kEndYearVar, "EY"},         {special_strings::kBirthMonthVar, "BIRM"},
      {special_strings::kBirthYear, "BIRY"},        {special_strings::kExposureMonthVar, "EXM"},
      {special_strings::kExposureYearVar, "EXY"},   {special_strings::kMpSirFollowUpYearVar, "FUY"},
      {special_strings::kMpSirEventMonthVar, "BM"}, {special_strings::kMpSirEventYearVar, "BY"}};
  for (const auto& [index, name] : specials)
    mpsir.SetSpecialString(index, name);
  mpsir.SetParameter(mpsir_parameters::kCutoffMonth, 12);
  mpsir.SetParameter(mpsir_parameters::kCutoffYear, 2010);
  mpsir.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  mpsir.SetParameter(mpsir_parameters::kStudyStartYear, 1980);
}

TEST_F(SIRCalcTest, PersonsAreReadFromTheCaseFileAndInspected) {
  UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
  const Prepared prepared = Prepare();
  SIRCalc* calc = prepared.calc.get();
  CBFFile& file = *prepared.source->GetFile();
  QmSet alive(5);
  for (const int32_t r : {1, 2, 4, 5})
    alive.SelectRecord(r, true);

  ASSERT_TRUE(calc->InspectPerson(file, 1, nullptr, nullptr, alive));
  EXPECT_EQ(calc->GetPersonRecords().size(), 2u);
  EXPECT_FALSE(calc->GetPersonRecords()[0].selectedEvent);
  EXPECT_TRUE(calc->GetPersonRecords()[1].selectedEvent);
  EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
  const SIRPersonInspection& inspection = calc->GetInspection();
  EXPECT_EQ(inspection.GetExitReason(), SIRPersonInspection::kAnyEventInRateFile);
  EXPECT_EQ(inspection.GetNumEvents(), 1);
  const double days = 1887;  // 15 March 1990 to 15 May 1995
  EXPECT_DOUBLE_EQ(inspection.GetPersonYears(), days / 365.2425);

  // The person's cells (male: cells 0 to 3, latency 0-11, 12-59 and 60+ months, Total): 365, 1461 and 61 days
  // at the referent rate 2 per 1,000 person-years, the event 62 months after exposure.
  calc->AddOEPerson(alive, nullptr);
  const double groupDays[4] = {365, 1461, 61, 1887};
  for (size_t cell = 0; cell < 4; ++cell) {
    const double years = groupDays[cell] / 365.2425;
    EXPECT_DOUBLE_EQ(calc->GetCellSums()[cell][0], years) << cell;
    EXPECT_DOUBLE_EQ(calc->GetCellSums()[cell][1], years * 0.002) << cell;
    EXPECT_EQ(calc->GetPersonCounts()[cell], 1) << cell;
    EXPECT_EQ(calc->GetObservedCounts()[cell], cell >= 2 ? 1 : 0) << cell;
  }
  for (size_t cell = 4; cell < 8; ++cell)
    EXPECT_EQ(calc->GetPersonCounts()[cell], 0) << cell;

  ASSERT_TRUE(calc->InspectPerson(file, 3, nullptr, nullptr, alive));
  EXPECT_EQ(calc->GetPersonRecords().size(), 1u);
  EXPECT_EQ(inspection.GetExitReason(), SIRPersonInspection::kDeath);
  // A woman has no referent rate for all selected events in this table: counted, no cell reached.
  calc->AddOEPerson(alive, nullptr);
  EXPECT_EQ(calc->ExclusionCounts()[16], 1);
  for (size_t cell = 4; cell < 8; ++cell)
    EXPECT_EQ(calc->GetPersonCounts()[cell], 0) << cell;

  EXPECT_FALSE(calc->InspectPerson(file, 4, nullptr, nullptr, alive));
  EXPECT_EQ(calc->ExclusionCounts()[SIRPersonInspection::kEventAfterLastContact], 1);
  calc->SetRecordSource(nullptr);
}

TEST_F(SIRCalcTest, TheObservedExpectedPassAddsEveryPersonOfTheSelection) {
  UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
  mpsir_.SetSpecialString(special_strings::kReportSourceVar, "");
  const Prepared prepared = Prepare();
  SIRCalc* calc = prepared.calc.get();
  CBFFile& file = *prepared.source->GetFile();
  file.GetSystemSet().ClearAllRecords();
  for (const int32_t r : {1, 3, 4})
    file.GetSystemSet().SelectRecord(r, true);
  file.CheckSystemSet();
  calc->ProcessOEMatrixAnalysis(1, 0);
  // Person 1 as alone; person 2 has no referent rate, person 3 a record after the last contact.
  EXPECT_EQ(calc->GetObservedCounts(), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(calc->GetPersonCounts(), (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(calc->GetCellSums()[3][0], 1887 / 365.2425);
  EXPECT_EQ(calc->ExclusionCounts()[16], 1);
  EXPECT_EQ(calc->ExclusionCounts()[SIRPersonInspection::kEventAfterLastContact], 1);
  EXPECT_EQ(file.GetRecordsInSelection(), 3);
  calc->SetRecordSource(nullptr);
}

// The observed-over-expected page of the man alone (person 1: 61 days in the 5+ years latency group at the referent
// rate 2 per 1,000 person-years, with his lung cancer there), written and read back, at a confidence level and at
// level 0 (no limit columns); the exact intervals, a footnote of the session's own.
class SIROEPageTest : public SIRCalcTest {
 protected:
  SIROEPageTest() {
    UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
    mpsir_.SetSpecialString(special_strings::kReportSourceVar, "");
    mpsir_.SetSpecialString(special_strings::kFootnote, "Note\r\n");
    mpsir_.SetParameter(mpsir_parameters::kExactMethod, 1);
  }

  static constexpr int32_t kLevels[] = {95, 0};
  // The man's person-years in the 5+ years group, and his expected count there.
  static constexpr double kYears = 61 / 365.2425;
  static constexpr double kExpected = kYears * 0.002;
  // The columns of one latency group: 13 with a confidence level, 11 without the limits; its excess risk and the
  // means after it start 8 before its end.
  static int32_t Width(int32_t level) { return level != 0 ? 13 : 11; }
  static int32_t ExcessRisk(int32_t level) { return Width(level) - 8; }
  // The first column of the 5+ years group (the third of 0-11 months, 1-4 years, 5+ years and Total).
  static int32_t FivePlusYears(int32_t level) { return 2 * Width(level); }

  // Runs the pass at the level over the man's records and reads the matrix it writes into matrix_; counts (or null)
  // receives the calculation's exclusion counts text.
  void ReadPage(int32_t level, std::string* counts = nullptr) {
    mpsir_.SetParameter(mpsir_parameters::kConfidenceLevel, level);
    const Prepared prepared = Prepare();
    SIRCalc* calc = prepared.calc.get();
    CBFFile& file = *prepared.source->GetFile();
    file.GetSystemSet().ClearAllRecords();
    file.GetSystemSet().SelectRecord(1, true);
    file.CheckSystemSet();
    calc->ProcessOEMatrixAnalysis(1, 0);
    calc->SetRecordSource(nullptr);
    const std::string output = dir_.Path("oe.mx");
    calc->WriteOutFinalMatrix(output.c_str());
    if (counts != nullptr) {
      QmString text;
      calc->WriteExclCounts(text);
      *counts = text.GetCString();
    }
    matrix_ = std::make_unique<VellMatrix3>();
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix_->Read(stream);
    ASSERT_EQ(matrix_->GetNumPages(), 1) << level;
  }
  const VellMatrix2& Page() const { return *matrix_->GetPage(0); }

  std::unique_ptr<VellMatrix3> matrix_;
};

TEST_F(SIROEPageTest, TheMatrixCarriesTheExclusionCountsAndOneObservedExpectedPage) {
  for (const int32_t level : kLevels) {
    std::string counts;
    ASSERT_NO_FATAL_FAILURE(ReadPage(level, &counts));
    EXPECT_STREQ(matrix_->GetInformation(), counts.c_str()) << level;
    EXPECT_EQ(Page().GetFlags(), 0x40) << "an observed-over-expected page";
    EXPECT_EQ(Page().GetNameLabel()->GetNumLabels(), 0);
  }
}

TEST_F(SIROEPageTest, EachLatencyGroupHas13ColumnsWithAConfidenceLevelAnd11Without) {
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    ASSERT_EQ(Page().GetNumColLabels(), 4 * Width(level)) << level;
    ASSERT_EQ(Page().GetNumRowLabels(), 2);
    EXPECT_STREQ(Page().GetRowLabel(1)->GetLabel(0), "Female");
    EXPECT_EQ(Page().GetRowLabel(1)->GetFlags(), 48u);
  }
}

TEST_F(SIROEPageTest, TheExcessRiskColumnNamesItsGroupAndItsIndexInTheGroup) {
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    const QmMatrixLabel& excess = *Page().GetColLabel(FivePlusYears(level) + ExcessRisk(level));
    EXPECT_STREQ(excess.GetLabel(0), "5+ years");
    EXPECT_STREQ(excess.GetLabel(1), "Excess Risk");
    EXPECT_EQ(excess.GetIndex(1), ExcessRisk(level));
    EXPECT_EQ(excess.GetFlags(), 0x432u);
  }
}

TEST_F(SIROEPageTest, ARatioWhoseExactIntervalExcludesOneIsFlaggedAtEveryLevel) {
  // O/E far above 1: its exact interval excludes 1 ("#"), at level 0 too (no limit columns, but the flag), and the
  // flag's width reaches the ratio column's label.
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    const int32_t k = FivePlusYears(level);
    EXPECT_EQ(TRateCell::Read(Page(), 0, k).value, 1.0);
    EXPECT_DOUBLE_EQ(TRateCell::Read(Page(), 0, k + 1).value, kExpected);
    const TRateCell ratio = TRateCell::Read(Page(), 0, k + 2);
    EXPECT_DOUBLE_EQ(ratio.value, 1.0 / kExpected);
    EXPECT_EQ(ratio.flags, 0x100) << level;
    EXPECT_EQ(Page().GetColLabel(k + 2)->GetType(), 1);
  }
}

TEST_F(SIROEPageTest, TheExcessRiskIsPer10000PersonYearsBesideTheObservedCountAndThePersonYears) {
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    const int32_t v = FivePlusYears(level) + ExcessRisk(level);
    EXPECT_DOUBLE_EQ(TRateCell::Read(Page(), 0, v).value, (1 - kExpected) * 10000 / kYears);
    EXPECT_EQ(TRateCell::Read(Page(), 0, v + 1).value, 1.0);
    EXPECT_DOUBLE_EQ(TRateCell::Read(Page(), 0, v + 2).value, kYears);
  }
}

TEST_F(SIROEPageTest, AGroupWithoutPersonsHasARatioOfZeroWithoutAFlagAndNoMeans) {
  // The woman's cells are empty.
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    const int32_t empty = ExcessRisk(level);
    EXPECT_EQ(TRateCell::Read(Page(), 1, 2).value, 0.0);
    EXPECT_EQ(TRateCell::Read(Page(), 1, 2).flags, 0);
    EXPECT_EQ(TRateCell::Read(Page(), 1, empty + 3).value, 0.0);
    EXPECT_TRUE(QmIsMissingValue(TRateCell::Read(Page(), 1, empty + 4).value));
    EXPECT_TRUE(QmIsMissingValue(TRateCell::Read(Page(), 1, empty + 7).value));
  }
}

TEST_F(SIROEPageTest, TheFootnoteFollowsTheSessionsOwnWithTheExcessRiskUnitAndTheSignificanceLevel) {
  // At level 0 the limits are the medians, and the note says so.
  for (const int32_t level : kLevels) {
    ASSERT_NO_FATAL_FAILURE(ReadPage(level));
    const std::string footnote = Page().GetFootnote();
    EXPECT_EQ(footnote.rfind("Note\r\n\tExcess risk is per 10,000.\r\n\tConfidence intervals are ", 0), 0u) << footnote;
    EXPECT_NE(footnote.find(level != 0 ? "\r\n  #\tP < 0.05" : "\r\n  #\tP < 1"), std::string::npos) << footnote;
  }
}

TEST_F(SIRCalcTest, TheFrequencyPassCountsTheRecordsThatParameters38To41Name) {
  UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
  mpsir_.SetSpecialString(special_strings::kReportSourceVar, "");
  mpsir_.SetParameter(mpsir_parameters::kOutputTableType, SIRCalc::kFrequencyOutput);
  mpsir_.SetParameter(mpsir_parameters::kPercentagesDimension, 1);
  mpsir_.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1");
  mpsir_.GetVariable("Sex")->SetDimension(TSessionVar::kAltColumn);
  mpsir_.GetVariable("Latency")->SetDimension(TSessionVar::kNotApplicable);
  TSessionVar number = Variable("Event Number", TSessionVar::kAltRow, 50, 0, {{"Not an Event", "0"}, {"Event 1", "1"}});
  number.SetOrigin(TSessionVar::kCalculated);
  mpsir_.AddVariable(number);
  // Cells run sex, then event number (Not an Event, Event 1, Total). Only the man is counted: the woman has no
  // referent rate, the third person a record after the last contact. His lung cancer is his first event.
  struct Case {
    int32_t parameter;  // one of kFrequencyRecordParameters set, or 0 for none
    std::vector<int32_t> counts;
  };
  const Case cases[] = {
      {mpsir_parameters::kIndexOnlyForFrequency, {1, 0, 1, 0, 0, 0}},     // the index record alone, no event number
      {mpsir_parameters::kEventRecordsForFrequency, {0, 1, 1, 0, 0, 0}},  // the event of interest 1
      {mpsir_parameters::kPriorRecordsForFrequency, {0, 0, 0, 0, 0, 0}},  // no record before the index record
      // follow-up ends at the event: no later record that is no event
      {mpsir_parameters::kNonEventRecordsForFrequency, {0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (const int32_t p : kFrequencyRecordParameters) {
      mpsir_.SetParameter(p, p == c.parameter ? 1 : 0);
    }
    const Prepared prepared = Prepare();
    SIRCalc* calc = prepared.calc.get();
    CBFFile& file = *prepared.source->GetFile();
    file.GetSystemSet().ClearAllRecords();
    for (const int32_t r : {1, 3, 4})
      file.GetSystemSet().SelectRecord(r, true);
    file.CheckSystemSet();
    calc->ProcessFreqMatrixAnalysis(1, 0);
    calc->SetRecordSource(nullptr);
    EXPECT_EQ(calc->GetObservedCounts(), c.counts) << c.parameter;
    if (c.parameter != 38)
      continue;
    // Row percents: a Total column group with each row's sum, 100 and 100; a row of zeros has no percents.
    const std::string output = dir_.Path("frequency.mx");
    calc->WriteOutFinalMatrix(output.c_str());
    VellMatrix3 matrix;
    {
      QmIO stream(output.c_str(), QM_IO_READ);
      matrix.Read(stream);
    }
    ASSERT_EQ(matrix.GetNumPages(), 1);
    const VellMatrix2& page = *matrix.GetPage(0);
    EXPECT_EQ(page.GetFlags(), 0x80);
    ASSERT_EQ(page.GetNumColLabels(), 9);
    ASSERT_EQ(page.GetNumRowLabels(), 3);
    EXPECT_STREQ(page.GetRowLabel(2)->GetLabel(0), "Total");
    EXPECT_STREQ(page.GetColLabel(6)->GetLabel(0), "Total");
    EXPECT_EQ(page.GetColLabel(6)->GetIndex(0), 2);
    EXPECT_STREQ(page.GetColLabel(7)->GetLabel(1), "Row %");
    EXPECT_EQ(page.GetColLabel(7)->GetFlags(), 0xB0u);
    const double notAnEvent[9] = {1, 100, 100, 0, 0, 100, 1, 100, 100};
    for (int32_t col = 0; col < 9; ++col)
      EXPECT_EQ(TRateCell::Read(page, 0, col).value, notAnEvent[col]) << col;
    for (const int32_t col : {1, 2, 4, 5, 7, 8}) {
      EXPECT_TRUE(QmIsMissingValue(TRateCell::Read(page, 1, col).value)) << col;
      EXPECT_EQ(TRateCell::Read(page, 1, col).flags, 0x40) << col;
    }
    EXPECT_EQ(TRateCell::Read(page, 1, 6).value, 0.0);
    EXPECT_EQ(page.GetColLabel(7)->GetType(), 1);
    EXPECT_STREQ(page.GetFootnote(), "");
  }
}

TEST_F(SIRCalcTest, PersonTimeReachesEveryGroupOfTheEventVariableInTheTable) {
  TSessionVar selected = Variable("Selected Events", TSessionVar::kPage, 9, 0, sir_test::kSites);
  selected.SetOrigin(TSessionVar::kCalculated);
  mpsir_.AddVariable(selected);
  UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
  const Prepared prepared = Prepare();
  SIRCalc* calc = prepared.calc.get();
  CBFFile& file = *prepared.source->GetFile();
  QmSet alive(5);
  for (const int32_t r : {1, 2, 4, 5})
    alive.SelectRecord(r, true);
  ASSERT_TRUE(calc->InspectPerson(file, 1, nullptr, nullptr, alive));
  calc->AddOEPerson(alive, nullptr);
  // The cells run sex, latency, event group (Lung, Colon, Other; the fastest); the man's time reaches every event
  // group of his Total latency column, at the men's referent rate of each group: 2 per 1,000 for lung cancer, none
  // for the others. The lung cancer is observed in the Lung group only.
  const double years = 1887 / 365.2425;
  const double rates[3] = {0.002, 0.0, 0.0};
  for (size_t page = 0; page < 3; ++page) {
    const size_t total = 3 * 3 + page;
    EXPECT_EQ(calc->GetPersonCounts()[total], 1) << page;
    EXPECT_DOUBLE_EQ(calc->GetCellSums()[total][0], years) << page;
    EXPECT_DOUBLE_EQ(calc->GetCellSums()[total][1], years * rates[page]) << page;
    EXPECT_EQ(calc->GetObservedCounts()[total], page == 0 ? 1 : 0) << page;
  }
  calc->SetRecordSource(nullptr);
}

TEST_F(SIRCalcTest, AMergedTableVariableTakesTheGroupsOfTheIndexRecord) {
  TSessionVar status("Status", TSessionVar::kPage, 1, 0);
  status.SetName("Status");
  status.SetOrigin(TSessionVar::kMerged);
  status.AddFormat("Alive", "0", "{main.VS}=1");
  status.AddFormat("Dead", "1", "{main.VS}=4");
  mpsir_.AddVariable(status);
  UseDatedCases(mpsir_, Table("dated", kDatedFields, kDatedCases));
  mpsir_.SetSpecialString(special_strings::kReportSourceVar, "");
  search_.DefineEquals("{main.VS}=4", "VS", 4);
  const Prepared prepared = Prepare(true);
  SIRCalc* calc = prepared.calc.get();
  CBFFile& file = *prepared.source->GetFile();
  file.GetSystemSet().ClearAllRecords();
  file.GetSystemSet().SelectRecord(1, true);
  file.CheckSystemSet();
  calc->ProcessOEMatrixAnalysis(1, 0);
  // The cells run sex, latency, status (the fastest). The man's index record is alive: his time and his event
  // (62 months after exposure) are in the Alive group of his latency groups, nothing in the Dead group.
  const double groupDays[4] = {365, 1461, 61, 1887};
  for (size_t latency = 0; latency < 4; ++latency) {
    const size_t alive = latency * 2;
    EXPECT_DOUBLE_EQ(calc->GetCellSums()[alive][0], groupDays[latency] / 365.2425) << latency;
    EXPECT_EQ(calc->GetPersonCounts()[alive], 1) << latency;
    EXPECT_EQ(calc->GetObservedCounts()[alive], latency >= 2 ? 1 : 0) << latency;
    EXPECT_EQ(calc->GetPersonCounts()[alive + 1], 0) << latency;
    EXPECT_EQ(calc->GetObservedCounts()[alive + 1], 0) << latency;
  }
  EXPECT_EQ(file.GetRecordsInSelection(), 1);
  calc->SetRecordSource(nullptr);
}

// The site event variable as plain codes or as a merged variable (one selection statement per site, values 1 to 3;
// the referent table's event field then holds the 32-bit position of the site), with "Selected Events", the selected
// sites Lung and Other, in the dimension given and, for a frequency table, its last grouping "Not an Event".
void UseEventVariable(TSession& mpsir, bool merged, int32_t dimension, bool notAnEvent, const std::string& rateTable) {
  TSessionVar& site = *mpsir.GetVariable("Site");
  site.ClearFormats();
  site.SetOrigin(merged ? TSessionVar::kMerged : TSessionVar::kUser);
  site.SetMaxValue(merged ? 3 : 9);
  const char* const statements[3] = {"{main.Site}=3", "{main.Site}=5", "{main.Site}=6-7"};
  for (int32_t g = 0; g < 3; ++g) {
    const auto& [label, codes] = sir_test::kSites[static_cast<size_t>(g)];
    site.AddFormat(label.c_str(), merged ? std::to_string(g + 1).c_str() : codes.c_str(),
                   merged ? statements[g] : nullptr);
  }
  TSession rateSession = sir_test::RateSession();
  rateSession.GetVariable("Site")->SetOrigin(site.GetOrigin());
  EXPECT_TRUE(sir_test::WriteRateTable(rateTable, rateSession, {{0, 0, 2, 1000}, {1, 1, 3, 1000}}));
  mpsir.SetFileName(TVellFile::kRate, 0, rateTable.c_str());

  for (size_t i = 0; i < mpsir.GetVariables().size(); ++i) {
    if (std::string(mpsir.GetVariables()[i]->GetName()) == "Selected Events")
      mpsir.RemoveVariable(static_cast<int32_t>(i));
  }
  TSessionVar selected("Selected Events", dimension, merged ? 3 : 9, 0);
  selected.SetName("Selected Events");
  selected.SetOrigin(TSessionVar::kCalculated);
  selected.AddFormat("Lung", merged ? "1" : "3", merged ? statements[0] : nullptr);
  selected.AddFormat("Other", merged ? "3" : "6-7", merged ? statements[2] : nullptr);
  if (notAnEvent) {
    selected.SetMaxValue(selected.GetMaxValue() + 1);
    selected.AddFormat("Not an Event", std::to_string(selected.GetMaxValue()).c_str(), nullptr);
  }
  mpsir.AddVariable(selected);
}

TEST_F(SIRCalcTest, AMergedEventVariableFindsAndCountsTheEventsThePlainOneDoes) {
  // Person 4: a lung tumour in January 1992, then a colon tumour (an event of the rate file, not selected) in March
  // 1996 that ends follow-up.
  calc_test::Rows rows = kDatedCases;
  rows.push_back({"4", "1", "3", "1", "45", "1", "192", "6", "200", "6", "147", "1", "192", "200", "1"});
  rows.push_back({"4", "2", "5", "1", "49", "3", "196", "6", "200", "6", "147", "3", "196", "200", "1"});
  UseDatedCases(mpsir_, Table("dated", kDatedFields, rows));
  mpsir_.SetSpecialString(special_strings::kReportSourceVar, "");
  mpsir_.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1");
  search_.DefineEquals("{main.Site}=3", "Site", 3);
  search_.DefineEquals("{main.Site}=5", "Site", 5);
  search_.Define("{main.Site}=6-7", [](QmFile& file, const QmFileRecord& record) {
    const int16_t site = record.GetShort(static_cast<uint16_t>(file.GetFieldNumber("Site")));
    return site == 6 || site == 7;
  });
  // The man's lung cancer 62 months after exposure is his only event; the woman has no referent rate, the third
  // person a record after the last contact.
  struct Case {
    const char* name;
    int32_t parameter;  // frequency: the events of interest or the records before the index; 0 observed/expected
    std::vector<int32_t> indexRecords;
    std::vector<int32_t> counts;  // frequency counts, sex by Lung, Other, Not an Event
    int32_t noReferentRate;       // persons without a referent rate (women)
    bool eventDateField = false;  // events dated by a field of their own (the exposure date's), not the diagnosis
  };
  const Case cases[] = {
      {"observed/expected", 0, {1, 3, 4}, {}, 1},
      {"an event of the rate file ends follow-up", 0, {6}, {}, 0},
      {"the lung cancer, event 1", mpsir_parameters::kEventRecordsForFrequency, {1, 3, 4}, {1, 0, 0, 0, 0, 0}, 1},
      // With the lung tumour as the index record, the colon tumour before it is no event.
      {"a record before the index", mpsir_parameters::kPriorRecordsForFrequency, {2}, {0, 0, 1, 0, 0, 0}, 0},
      // Index records that can be events: person 4's lung tumour is one, person 1's colon tumour is not (and the
      // third person's colon tumour ends her follow-up at once: she is a woman without a referent rate).
      {"index records alone", mpsir_parameters::kIndexOnlyForFrequency, {1, 3, 4, 6}, {1, 0, 1, 0, 0, 0}, 2, true},
  };
  for (const Case& c : cases) {
    const bool frequency = c.parameter != 0;
    mpsir_.SetParameter(mpsir_parameters::kOutputTableType,
                        frequency ? SIRCalc::kFrequencyOutput : SIRCalc::kStandardOutput);
    for (const int32_t p : kFrequencyRecordParameters) {
      mpsir_.SetParameter(p, p == c.parameter ? 1 : 0);
    }
    mpsir_.SetSpecialString(special_strings::kMpSirEventMonthVar, c.eventDateField ? "EXM" : "BM");
    mpsir_.SetSpecialString(special_strings::kMpSirEventYearVar, c.eventDateField ? "EXY" : "BY");
    mpsir_.GetVariable("Sex")->SetDimension(frequency ? TSessionVar::kAltColumn : TSessionVar::kRow);
    mpsir_.GetVariable("Latency")->SetDimension(frequency ? TSessionVar::kNotApplicable : TSessionVar::kColumn);
    std::vector<int32_t> observed[2];
    std::vector<std::array<double, 6>> sums[2];
    std::vector<int32_t> persons[2];
    for (const bool merged : {false, true}) {
      UseEventVariable(mpsir_, merged, frequency ? TSessionVar::kAltRow : TSessionVar::kPage, frequency,
                       dir_.Path((merged ? "merged" : "plain") + std::to_string(&c - cases) + ".vlm"));
      const Prepared prepared = Prepare();
      SIRCalc* calc = prepared.calc.get();
      CBFFile& file = *prepared.source->GetFile();
      file.GetSystemSet().ClearAllRecords();
      for (const int32_t r : c.indexRecords)
        file.GetSystemSet().SelectRecord(r, true);
      file.CheckSystemSet();
      if (frequency) {
        calc->ProcessFreqMatrixAnalysis(1, 0);
      } else {
        calc->ProcessOEMatrixAnalysis(1, 0);
      }
      calc->SetRecordSource(nullptr);
      EXPECT_EQ(calc->GetEventCalcVar() != nullptr, merged) << c.name;
      EXPECT_EQ(calc->ExclusionCounts()[16], c.noReferentRate) << c.name << merged;
      observed[merged] = calc->GetObservedCounts();
      sums[merged] = calc->GetCellSums();
      persons[merged] = calc->GetPersonCounts();
    }
    EXPECT_EQ(observed[1], observed[0]) << c.name;
    EXPECT_EQ(persons[1], persons[0]) << c.name;
    ASSERT_EQ(sums[1].size(), sums[0].size()) << c.name;
    for (size_t cell = 0; cell < sums[0].size(); ++cell)
      EXPECT_EQ(sums[1][cell], sums[0][cell]) << c.name << cell;
    if (frequency) {
      EXPECT_EQ(observed[1], c.counts) << c.name;
      continue;
    }
    // The cells run sex, latency, event group (Lung, Other; the fastest). The man's time reaches both groups of
    // each latency group, at 2 per 1,000 for lung cancer and none for the others; the event is in Lung, at 5+ years
    // and in Total. Person 4's follow-up ends at his colon tumour, 1521 days after exposure (before 5 years),
    // without an event.
    const bool colon = c.indexRecords.front() == 6;
    const double manDays[4] = {365, 1461, 61, 1887};
    const double colonDays[4] = {366, 1155, 0, 1521};
    const double* groupDays = colon ? colonDays : manDays;
    for (size_t latency = 0; latency < 4; ++latency) {
      for (size_t group = 0; group < 2; ++group) {
        const size_t cell = latency * 2 + group;
        const double years = groupDays[latency] / 365.2425;
        EXPECT_EQ(persons[1][cell], groupDays[latency] > 0 ? 1 : 0) << cell;
        EXPECT_DOUBLE_EQ(sums[1][cell][0], years) << cell;
        EXPECT_DOUBLE_EQ(sums[1][cell][1], group == 0 ? years * 0.002 : 0.0) << cell;
        EXPECT_EQ(observed[1][cell], group == 0 && latency >= 2 && !colon ? 1 : 0) << cell;
      }
    }
  }
}

}  // namespace
