// The rate and frequency samples over a generated database, with the selections tested in the count loop's batches
// and with every statement searched: the same matrix file, byte for byte, on one worker and on four; also with a
// statement of the user's own that joins, negates and ranges, with a statement the batches cannot test (which is then
// searched) and with an invalid statement after one that selects nothing (the search's result code, as before).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/calc_search.h"
#include "engine/calc/inc_calc.h"
#include "engine/session/subset.h"
#include "library/search/qm_search_batch.h"
#include "library/startup/qm_library.h"
#include "tests/support/io_test_support.h"

namespace {

// The library's search, every statement searched.
class SearchedOnly : public TCalcSearch {
 public:
  void Search(QmFile& file, const char* statement, QmFile* related, const std::vector<std::string>& linkFields,
              QmProgressInterface& progress) override {
    GetDefaultCalcSearch().Search(file, statement, related, linkFields, progress);
  }
};

// The library's search, counting the statement lists it compiles for the batches.
class CountedBatches : public SearchedOnly {
 public:
  std::unique_ptr<QmSearchBatch> CompileBatch(QmFile& file, std::span<const std::string> statements) override {
    std::unique_ptr<QmSearchBatch> batch = GetDefaultCalcSearch().CompileBatch(file, statements);
    compiled += batch != nullptr ? 1 : 0;
    return batch;
  }
  int32_t compiled = 0;
};

class IncCalcBatchSelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QmInitializeLibrary();
    folder_ = new io_test::TempDir;
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = folder_->Path("registry");
    options.cases = 6000;
    options.seed = 5;
    synthetic_registry::WriteRegistryDatabase(options);
    samples_ = new std::vector<sample_sessions::SampleSession>(sample_sessions::MakeSampleSessions(options.folder));
  }
  static void TearDownTestSuite() {
    delete samples_;
    delete folder_;
  }

  static const TSession& Sample(const std::string& name) {
    for (const sample_sessions::SampleSession& sample : *samples_) {
      if (sample.fileName == name) {
        return sample.session;
      }
    }
    throw std::runtime_error("no sample " + name);
  }

  // The matrix file's bytes and the result code.
  std::pair<std::string, int32_t> Run(const TSession& session, TCalcSearch& search, int32_t workers) {
    const std::string output = folder_->Path("matrix.tmp");
    std::remove(output.c_str());
    TIncCalc calc(&session, nullptr);
    calc.SetSearch(search);
    calc.SetWorkerCount(workers);
    calc.SetMinimumRunRecords(64);
    const int32_t result = calc.Calculate(output.c_str());
    std::ifstream in(output, std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(in), {}), result};
  }

  // Runs the session both ways on one and on four workers; returns how many statement lists were tested in batches.
  int32_t ExpectTheSameMatrix(const TSession& session) {
    CountedBatches batches;
    SearchedOnly searched;
    for (const int32_t workers : {1, 4}) {
      SCOPED_TRACE(workers);
      const auto [expected, expectedResult] = Run(session, searched, workers);
      const auto [found, result] = Run(session, batches, workers);
      EXPECT_EQ(result, expectedResult);
      EXPECT_FALSE(found.empty());
      EXPECT_TRUE(found == expected);
    }
    return batches.compiled;
  }

  static io_test::TempDir* folder_;
  static std::vector<sample_sessions::SampleSession>* samples_;
};

io_test::TempDir* IncCalcBatchSelectionTest::folder_ = nullptr;
std::vector<sample_sessions::SampleSession>* IncCalcBatchSelectionTest::samples_ = nullptr;

TEST_F(IncCalcBatchSelectionTest, EveryRateAndFrequencySampleGivesTheSameMatrix) {
  // The frequency sample selects every case; the rate samples test the cases of both case files and the populations
  // in batches, on each worker count.
  EXPECT_EQ(ExpectTheSameMatrix(Sample("frequency.vf")), 0);
  for (const char* name : {"crude-rates.vi", "age-adjusted-trends.vi", "referent-rates.vi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ExpectTheSameMatrix(Sample(name)), 6);
  }
}

TEST_F(IncCalcBatchSelectionTest, AUsersStatementIsTestedInBatchesOrSearched) {
  struct Case {
    const char* statement;
    // The statement lists tested in batches: the case files' and the populations', on each worker count.
    int32_t batches;
  };
  const Case cases[] = {
      {"{main.Registry} = 1,3 OR NOT ({main.Primary Site} = 10-20 AND {main.Stage} != 9)\r\n", 6},
      {"{main.Year of Diagnosis} >= 205 AND NOT {main.Vital Status} = 1\r\n", 6},
      // Compared with another field: the cases are searched.
      {"{main.Month of Birth} = {main.Month of Diagnosis}\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    TSession session = Sample("crude-rates.vi");
    session.AddSubset(c.statement, c.statement, TSubset::kSecondary);
    EXPECT_EQ(ExpectTheSameMatrix(session), c.batches);
  }
}

TEST_F(IncCalcBatchSelectionTest, AnInvalidStatementAfterOneThatSelectsNothingGivesTheSearchsResult) {
  TSession session = Sample("frequency.vf");
  session.AddSubset("{main.Sex} = 9\r\n", "nobody", TSubset::kPrimary);
  session.AddSubset("{main.No Such Field} = 1\r\n", "invalid", TSubset::kSecondary);
  EXPECT_EQ(ExpectTheSameMatrix(session), 0);
}

}  // namespace
