// The referent-rate table export: the records read back through the case-listing table reader, the rounding of the
// rates, missing values, the refusals and the cancellations that leave nothing behind.
#include "engine/export/export_mpsir_rates.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/calc/case_list_header.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/startup/qm_library.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using export_test::BuildMatrix;
using export_test::Statistic;
using export_test::Variable;

// Rate, count, population: the order in which the group functions below return their three values
// and in which Records expects fields 3 to 5. Refusals shows that a fourth statistic or another
// order is turned down.
const std::vector<Statistic> kReferentStatistics = {{"Rate", 0x40, 1}, {"Count", 0x200}, {"Pop", 0x400}};

// Sets up a session the export accepts: two sexes as pages, two ages as rows and three sites as
// columns, which gives 2 * 2 * 3 = 12 records. Tests change one thing at a time from this state.
class ExportMPSIRRatesTest : public export_test::ExportFixture {
 protected:
  ExportMPSIRRatesTest() {
    // Paired with the shutdown in the destructor, so every test body runs between its own start
    // and stop of the library.
    QmInitializeLibrary();
    session_.SetParameter(rate_parameters::kMpSirReferentRates, 1);
    session_.AddTitleLine("Referent rates");
    session_.AddTitleLine("Second line");
    // Names Site as the event variable, the field the records are sorted by first. Refusals swaps
    // in a name that no session variable carries.
    session_.SetSpecialString(special_strings::kMpSirEventVar, "Site~1~2");
    session_.AddVariable(Variable("Sex", TSessionVar::kPage, 0, {"Male", "Female"}));
    session_.AddVariable(Variable("Age", TSessionVar::kRow, 0, {"0-49", "50+"}));
    session_.AddVariable(Variable("Site", TSessionVar::kColumn, 0, {"Lung", "Colon", "Breast"}));
  }
  ~ExportMPSIRRatesTest() override { QmShutdownLibrary(); }

  // Builds the matrix with the cells of one group (rate, count, population) from the function and exports it.
  bool Export(const std::function<std::array<double, 3>(int32_t page, int32_t row, int32_t group)>& group,
              const std::vector<Statistic>& statistics = kReferentStatistics) {
    // A new matrix for each call, so one test can export several times with different statistics.
    matrix_ = std::make_unique<VellMatrix3>();
    const auto size = static_cast<int32_t>(statistics.size());
    BuildMatrix(*matrix_, session_, statistics, [&](int32_t page, int32_t row, int32_t column) {
      // The column holds group and statistic together: with three statistics, column 7 is group 2
      // and statistic 1, its count. With a list of four the last index would be 3, past the end of
      // the array, so it is held at 2.
      return group(page, row, column / size)[static_cast<size_t>(std::min(column % size, 2))];
    });
    return ExportMPSIRRates(
        progress_,
        [&](const char* text, const char* caption) {
          // Keeps what the export reports; a test that expects silence checks that the text is
          // still empty.
          shown_ = {text, caption};
        },
        *matrix_, session_, Table().c_str());
  }
  std::string Table() const { return Path("rates/referent.vlm"); }

  // Each record's fields as numbers.
  std::vector<std::vector<double>> Records(TSession& session) {
    // Opening the table fills the given session from its header, so callers pass an empty one and
    // can look at its variables afterwards. The field names are appended, never cleared, so a test
    // calls this once.
    CBFFile file;
    // An EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_EQ(ReadCaseListMatrixHeader(Table().c_str(), session, file), kCaseListOpened);
    information_ = file.GetInformation().GetCString();
    for (int16_t f = 0; f < file.GetNumFields(); ++f)
      names_.push_back(file.FieldGetInfo(f).GetName().GetCString());
    std::vector<std::vector<double>> records;
    // Records are numbered from 1, unlike the fields, which start at 0.
    for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
      file.GotoRecord(r);
      std::vector<double> values;
      const QmFileRecord& record = *file.GetCurrentRecord();
      // The first three fields are level indexes stored as unsigned shorts, the last three are the
      // statistics; each kind needs its own getter.
      for (uint16_t f = 0; f < 3; ++f)
        values.push_back(record.GetUnsignedShort(f));
      for (uint16_t f = 3; f < 6; ++f)
        values.push_back(record.GetNumber(f));
      records.push_back(values);
    }
    return records;
  }

  std::unique_ptr<VellMatrix3> matrix_;
  // Message text first, caption second.
  std::pair<std::string, std::string> shown_;
  std::string information_;
  std::vector<std::string> names_;
};

// The two rates near 12.345 fall on either side of a half in the third decimal: 12.3456 becomes
// 12.346 and 12.3454 becomes 12.345.
TEST_F(ExportMPSIRRatesTest, RecordsHoldLevelsAndRoundedStatisticsSortedByTheEventVariable) {
  ASSERT_TRUE(Export([](int32_t page, int32_t row, int32_t group) -> std::array<double, 3> {
    if (page == 0 && row == 0 && group == 0)
      return {12.3456, 5, 40500};
    if (page == 0 && row == 0 && group == 1)
      return {12.3454, 3, 24300};
    if (page == 0 && row == 1 && group == 2)
      return {-1e30, 0, 0};  // missing rate, empty cell: written as 0
    // Gives each remaining cell a rate that tells where it came from: page 1, row 1, group 2 is 1
    // + 0.1 + 0.02 = 1.12.
    return {page + row / 10.0 + group / 100.0, 1, 1000};
  }));
  TSession read;
  const auto records = Records(read);
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(names_, (std::vector<std::string>{"Sex", "Age", "Site", "Stat/Rate", "Stat/Count", "Stat/Population"}));
  // The two title lines are joined by a tilde and stand before the note on the rates, so the text
  // is cut where that note begins.
  EXPECT_EQ(information_.substr(0, information_.find("<|Rates")), "Referent rates~Second line");
  EXPECT_NE(information_.find("<|Rates are per 100,000"), std::string::npos);
  EXPECT_EQ(read.GetVariable("Site")->GetType(), TSessionVar::kMpSirEventBase);
  EXPECT_EQ(session_.GetVariable("Site")->GetType(), TSessionVar::kNotSpecial);  // the caller's session is unchanged
  // Sorted by Site, then Sex, then Age.
  EXPECT_EQ(records[0], (std::vector<double>{0, 0, 0, 12.346, 5, 40500}));
  // A record's place is 4 * site + 2 * sex + age. Place 9 is therefore site 2, sex 0, age 1, the
  // cell with the missing rate, and place 11 is the last level of all three.
  EXPECT_EQ(records[1], (std::vector<double>{0, 1, 0, 0.1, 1, 1000}));
  EXPECT_EQ(records[4], (std::vector<double>{0, 0, 1, 12.345, 3, 24300}));
  EXPECT_EQ(records[9], (std::vector<double>{0, 1, 2, 0, 0, 0}));
  EXPECT_EQ(records[11], (std::vector<double>{1, 1, 2, 1.12, 1, 1000}));
  EXPECT_EQ(progress_.messages,
            (std::vector<std::string>{"Retrieving matrix information", "Writing page 1 of 2", "Writing page 2 of 2"}));
  EXPECT_EQ(progress_.percents.back(), 100);
  EXPECT_TRUE(Exists("rates/referent.vlm"));
  EXPECT_EQ(std::filesystem::directory_iterator(Path("rates"))->path().filename(), "referent.vlm");
}

// Hides the row of the second age group and column 3, the rate of the second site (3 / 3 = 1,
// remainder 0), on both pages. The count of 12 shows that neither takes a record away.
TEST_F(ExportMPSIRRatesTest, HiddenRowsAndColumnsAreExported) {
  VellMatrix3 matrix;
  BuildMatrix(matrix, session_, kReferentStatistics, [](int32_t, int32_t, int32_t) { return 1.0; });
  for (int32_t p = 0; p < matrix.GetNumPages(); ++p) {
    QmMatrixLabel& row = *matrix.GetPage(p)->GetRowLabel(1);
    row.SetFlags(row.GetFlags() | 0x2);
    QmMatrixLabel& column = *matrix.GetPage(p)->GetColLabel(3);
    column.SetFlags(column.GetFlags() | 0x2);
  }
  // No message function is passed, so this call must succeed without having anything to report.
  ASSERT_TRUE(ExportMPSIRRates(progress_, nullptr, matrix, session_, Table().c_str()));
  TSession read;
  EXPECT_EQ(Records(read).size(), 12u);
}

TEST_F(ExportMPSIRRatesTest, ACountOverAZeroPopulationCancelsAndLeavesNothing) {
  // The bad cell sits on the last page and in its last row, so good records come before it. A
  // count of 0 over a population of 0 is accepted in the first test; here the count is 2.
  EXPECT_FALSE(Export([](int32_t page, int32_t row, int32_t group) -> std::array<double, 3> {
    if (page == 1 && row == 1 && group == 1)
      return {0, 2, 0};
    return {1, 1, 1000};
  }));
  EXPECT_EQ(shown_.first, kInvalidMPSIRRatesMessage);
  EXPECT_EQ(shown_.second, "MP-SIR Rate Export");
  EXPECT_EQ(progress_.messages.back(), "Canceled");
  // The folder must be gone too, not just the table in it.
  EXPECT_FALSE(Exists("rates"));
}

// Unlike the invalid rates above, a cancel by the user shows no message.
TEST_F(ExportMPSIRRatesTest, ACancelLeavesNothing) {
  progress_ = record_test::ScriptedProgress(3);
  EXPECT_FALSE(Export([](int32_t, int32_t, int32_t) -> std::array<double, 3> { return {1, 1, 1000}; }));
  EXPECT_TRUE(shown_.first.empty());
  EXPECT_FALSE(Exists("rates"));
}

// Says stop once the last record has been shown (100 percent): a cancel that comes while the table is sorted and
// closed.
class StopOnceWritten : public QmNullProgress {
 public:
  bool SetPercentComplete(int16_t percent) override {
    // Stays set once 100 has been seen, so later calls with other percentages cannot take the stop
    // back. The stop is reported through ShouldContinue alone, since this method keeps returning
    // true.
    written_ = written_ || percent == 100;
    return true;
  }
  bool ShouldContinue() override { return !written_; }

 private:
  bool written_ = false;
};

TEST_F(ExportMPSIRRatesTest, ACancelAfterTheLastRecordLeavesNothing) {
  VellMatrix3 matrix;
  // Column remainder 2 is the population; giving it 1000 and the rate and count 1 keeps the data
  // valid, so the cancel is the one reason for the failure.
  BuildMatrix(matrix, session_, kReferentStatistics,
              [](int32_t, int32_t, int32_t column) { return column % 3 == 2 ? 1000.0 : 1.0; });
  StopOnceWritten progress;
  EXPECT_FALSE(ExportMPSIRRates(progress, nullptr, matrix, session_, Table().c_str()));
  EXPECT_FALSE(Exists("rates"));
}

TEST_F(ExportMPSIRRatesTest, Refusals) {
  // Applies a change to the session, exports valid data and returns the text of the refusal.
  // Changes stay in the session for the following cases, so their order matters and each must be
  // undone before the next.
  const auto message = [&](const std::function<void()>& change,
                           const std::vector<Statistic>& statistics = kReferentStatistics) {
    change();
    try {
      Export([](int32_t, int32_t, int32_t) -> std::array<double, 3> { return {1, 1, 1000}; }, statistics);
    } catch (const QmException& e) {
      return std::string(e.GetErrorMessage());
    }
    return std::string("no refusal");
  };
  // The export wants to create the folder itself; one that is already there counts as a failure.
  // It is removed again so that the next cases get as far as the session checks.
  EXPECT_EQ(message([&] { std::filesystem::create_directory(Path("rates")); }),
            "Could not create directory for rate file.");
  std::filesystem::remove(Path("rates"));
  EXPECT_EQ(message([&] { session_.SetParameter(rate_parameters::kMpSirReferentRates, 0); }),
            "Rate Session not MP-SIR compatible.");
  EXPECT_EQ(message([&] {
              // The parameter goes back to 1 first, which leaves the statistic as the only thing
              // wrong.
              session_.SetParameter(rate_parameters::kMpSirReferentRates, 1);
              session_.SetStatistic(statistic_codes::kCrudeProbSurvival);
            }),
            "Rate Session not MP-SIR compatible.");
  session_.SetStatistic(statistic_codes::kCrudeRates);
  // The three needed statistics are all present, but the standard error between them breaks the
  // expected layout.
  const std::vector<Statistic> withErrors = {{"Rate", 0x40, 1}, {"SE", 0x80}, {"Count", 0x200}, {"Pop", 0x400}};
  EXPECT_EQ(message([] {}, withErrors), "Rate Session not MP-SIR compatible.");
  // The right three statistics with count and rate exchanged.
  const std::vector<Statistic> reordered = {{"Count", 0x200}, {"Rate", 0x40, 1}, {"Pop", 0x400}};
  EXPECT_EQ(message([] {}, reordered), "Rate Session not MP-SIR compatible.");
  // Comes last because the event variable is not put back afterwards.
  session_.SetSpecialString(special_strings::kMpSirEventVar, "Behavior~3");
  EXPECT_EQ(message([] {}), "Rate Session not MP-SIR compatible.");
  EXPECT_FALSE(Exists("rates"));
}

}  // namespace
