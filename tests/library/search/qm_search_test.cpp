// The search run end to end: a corpus of statements over a main and a linked table, on one file and on the tree of
// both, with and without indexes, with and without the within-selection flag, against SQLite over the same rows
// (tests/fixtures/search/make_search_oracle.py); progress, cancelling (nothing written), CBF files, whose fields
// are never blank, and the record pass on worker threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/search/qm_relate_exception.h"
#include "library/search/qm_search.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_stump.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/library/search/search_tables.h"
#include "tests/library/search/search_test_support.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using qm_test::RaisedMessage;
using search_test::Members;
using search_test::Select;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The statement with the index flag "?" of every field made 1 (indexed) or 0.
std::string WithIndexFlag(std::string statement, char flag) {
  std::replace(statement.begin(), statement.end(), '?', flag);
  return statement;
}

class SearchOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { oracle_ = new search_test::SearchOracle(search_test::ReadSearchOracle()); }
  static void TearDownTestSuite() { delete oracle_; }

  // Both tables start from the oracle's selections, which the search keeps to or replaces.
  void SelectStart() {
    Select(tables_.main, oracle_->selections.at("main"));
    Select(tables_.link, oracle_->selections.at("link"));
  }

  static search_test::SearchOracle* oracle_;
  search_test::SearchTables tables_{*oracle_};
};

search_test::SearchOracle* SearchOracleTest::oracle_ = nullptr;

TEST_F(SearchOracleTest, EveryStatementSelectsWhatSqlSelects) {
  ASSERT_GT(oracle_->cases.size(), 60u);
  for (const search_test::OracleCase& c : oracle_->cases) {
    for (const char flag : {'1', '0'}) {
      const std::string statement = WithIndexFlag(c.statement, flag);
      for (const bool within : {true, false}) {
        const std::string mode = within ? "within" : "replace";
        SCOPED_TRACE(c.name + " (" + mode + "): " + statement);
        SelectStart();
        QmExecSimpleSearch(tables_.tree, statement.c_str(), nullptr, within, QmDefaultProgress);
        EXPECT_EQ(Members(tables_.main.GetSystemSet()), c.expected.at(mode).at("main"));
        EXPECT_EQ(Members(tables_.link.GetSystemSet()), c.expected.at(mode).at("link"));
        if (c.tables.size() == 1) {
          // The same statement on its one file alone, through a one-file tree; the other file is not touched.
          SelectStart();
          VectorFile& file = tables_.File(c.tables.front());
          VectorFile& other = tables_.File(c.tables.front() == "main" ? "link" : "main");
          QmExecSimpleSearch(file, statement.c_str(), within, QmDefaultProgress);
          EXPECT_EQ(Members(file.GetSystemSet()), c.expected.at(mode).at(c.tables.front()));
          EXPECT_EQ(Members(other.GetSystemSet()),
                    oracle_->selections.at(c.tables.front() == "main" ? "link" : "main"));
        }
      }
    }
  }
}

TEST_F(SearchOracleTest, NodeListLimitsTheFilesWrittenAndCovered) {
  const search_test::OracleCase& c =
      *std::find_if(oracle_->cases.begin(), oracle_->cases.end(), [](const auto& c) { return c.name == "grouped"; });
  SelectStart();
  QmExecSimpleSearch(tables_.tree, WithIndexFlag(c.statement, '1').c_str(), "link", true, QmDefaultProgress);
  EXPECT_EQ(Members(tables_.link.GetSystemSet()), c.expected.at("within").at("link"));
  EXPECT_EQ(Members(tables_.main.GetSystemSet()), oracle_->selections.at("main"));

  EXPECT_THROW(QmExecSimpleSearch(tables_.tree, "{main.AGE1} > 3", "main|nowhere", true, QmDefaultProgress),
               QmRelateNodeNotFound);
}

TEST_F(SearchOracleTest, SearchWithoutAStatementOrTwice) {
  QmSearch search(tables_.tree, nullptr);
  EXPECT_EQ(RaisedMessage([&] { search.Search(); }), "ParseStatement() must be called first.");
  EXPECT_THAT(RaisedMessage([&] { search.PrepareStatement("{main.AGE1} ~ 3", true); }),
              HasSubstr("Unrecognized operator"));
  EXPECT_EQ(RaisedMessage([&] { search.Search(); }), "ParseStatement() must be called first.");

  SelectStart();
  search.PrepareStatement("{main.AGE1} >= 50 OR {link.SEQ0} = 2", false);
  search.Search();
  const std::vector<int32_t> found = Members(tables_.main.GetSystemSet());
  // A completed search does nothing the second time.
  Select(tables_.main, {1});
  search.Search();
  EXPECT_THAT(Members(tables_.main.GetSystemSet()), ElementsAre(1));
  EXPECT_FALSE(found.empty());
}

// A progress that logs messages ("m:") and percentages ("p:") in order and can stop at a chosen poll.
class LoggingProgress : public QmNullProgress {
 public:
  explicit LoggingProgress(int stopAt = 0) : stopAt_(stopAt) {}

  void SetMessage(const char* text, int16_t) override { log.push_back(std::string("m:") + text); }
  void SetMessage(const char* text) override { log.push_back(std::string("m:") + text); }
  bool SetPercentComplete(int16_t percent) override {
    log.push_back("p:" + std::to_string(percent));
    return true;
  }
  bool ShouldContinue() override { return ++polls != stopAt_; }

  // The percentages shown between the message and the next message.
  std::vector<int> PercentsAfter(const std::string& message) const {
    std::vector<int> percents;
    auto at = std::find(log.begin(), log.end(), "m:" + message);
    for (++at; at < log.end() && at->rfind("p:", 0) == 0; ++at) {
      percents.push_back(std::stoi(at->substr(2)));
    }
    return percents;
  }

  std::vector<std::string> log;
  int polls = 0;

 private:
  int stopAt_;
};

// Larger tables for progress and cancelling: main of 1500 records with ID (indexed) and AGE, link of 1800 records
// with ID (indexed) and SEQ.
class SearchRunTest : public ::testing::Test {
 protected:
  static constexpr search_test::TableField kMain[] = {{"ID", 'I', 4, true, 0}, {"AGE", 'I', 4, false, 1}};
  static constexpr search_test::TableField kLink[] = {{"ID", 'I', 4, true, 0}, {"SEQ", 'I', 4, false, 1}};

  SearchRunTest() {
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 1; r <= 1500; ++r) {
      rows.push_back({std::to_string(r % 700), std::to_string(r % 97)});
    }
    search_test::FillTable(main_, folder_.Path("main.vec"), kMain, rows);
    rows.clear();
    for (int32_t r = 1; r <= 1800; ++r) {
      rows.push_back({std::to_string(r % 800), std::to_string(r % 5)});
    }
    search_test::FillTable(link_, folder_.Path("link.vec"), kLink, rows);
    tree_.PutNode(nullptr, std::make_unique<QmRelateNode>(&main_)).SetName("main");
    auto linked = std::make_unique<QmRelateNode>(&link_);
    linked->SetName("link");
    linked->AddRelation("ID", "ID", 0);
    tree_.PutNode("main", std::move(linked));
    Select(main_, {2, 4, 6});
    Select(link_, {3, 5});
  }

  // A cancel at the first poll raises the search's cancellation and changes no selection.
  void ExpectCancelledWithoutChange(const char* statement, bool within) {
    SCOPED_TRACE(statement);
    LoggingProgress progress(1);
    const QmSearchCanceledException canceled =
        Raised<QmSearchCanceledException>([&] { QmExecSimpleSearch(tree_, statement, nullptr, within, progress); });
    EXPECT_EQ(canceled.GetLevel(), 3);
    EXPECT_THAT(Members(main_.GetSystemSet()), ElementsAre(2, 4, 6));
    EXPECT_THAT(Members(link_.GetSystemSet()), ElementsAre(3, 5));
  }

  io_test::TempDir folder_;
  VectorFile main_;
  VectorFile link_;
  QmRelateTree tree_;
};

TEST_F(SearchRunTest, ProgressGoesFromNoneToAllOncePerFile) {
  LoggingProgress progress;
  QmExecSimpleSearch(tree_, "{main.AGE} > 50 AND {link.SEQ} = 2 OR {main.ID} = 7", nullptr, false, progress);
  EXPECT_EQ(progress.log.front(), "m:Performing indexed searches...");
  EXPECT_THAT(progress.PercentsAfter("Performing indexed searches..."), ElementsAre(0, 0, 33, 66, 100));
  // Two files read, each from 0 to 100 with a report every 1000 records.
  // The leaves are read file by file in the order of the files' names: link (1800 records), then main (1500).
  EXPECT_THAT(progress.PercentsAfter("Searching file 1 of 2..."), ElementsAre(0, 55, 100));
  // The last file's 100 and the search's own before it combines the results.
  EXPECT_THAT(progress.PercentsAfter("Searching file 2 of 2..."), ElementsAre(0, 66, 100, 100));
  for (const char* step : {"m:Combining results...", "m:Saving results...", "m:Done."}) {
    EXPECT_NE(std::find(progress.log.begin(), progress.log.end(), step), progress.log.end()) << step;
  }
  EXPECT_EQ(progress.log.back(), "m:Done.");
}

TEST_F(SearchRunTest, IndexedConstantsReadNoRecord) {
  const auto reads = [](const VectorFile& file) {
    return std::count(file.GetCalls().begin(), file.GetCalls().end(), "GotoRecord");
  };
  const auto mainReads = reads(main_);
  const auto linkReads = reads(link_);
  LoggingProgress progress;
  QmExecSimpleSearch(tree_, "{main.ID} = 5-9 AND {link.ID} >= 700", nullptr, false, progress);
  EXPECT_EQ(reads(main_), mainReads);
  EXPECT_EQ(reads(link_), linkReads);
  EXPECT_THAT(progress.PercentsAfter("Searching file 1 of 2..."), ElementsAre(0, 100));
  EXPECT_THAT(progress.PercentsAfter("Searching file 2 of 2..."), ElementsAre(0, 100, 100));
  // Main records of ID 5 to 9 that share their ID with a link record of ID 700 or more: none.
  EXPECT_THAT(Members(main_.GetSystemSet()), ElementsAre());
}

TEST_F(SearchRunTest, ACancelChangesNoSelection) {
  // In the record pass (at record 1000), while combining (relating), and while saving a single leaf's result into
  // the other file after the first file's result was made.
  ExpectCancelledWithoutChange("{main.AGE} > 50 AND {link.SEQ} = 2", false);
  ExpectCancelledWithoutChange("{main.ID} >= 1 OR {link.ID} = 3", false);
  ExpectCancelledWithoutChange("{main.ID} >= 1", false);
}

TEST_F(SearchRunTest, TheRecordPassPollsEveryThousandRecords) {
  // Record 1000 is the only poll in a file of 1500 records.
  LoggingProgress progress;
  QmExecSimpleSearch(main_, "{main.AGE} = 3", false, progress);
  EXPECT_EQ(progress.polls, 1);
  // Fewer records to read than 1000: never asked.
  Select(main_, {1, 2, 3, 999});
  LoggingProgress untouched(1);
  QmExecSimpleSearch(main_, "{main.AGE} != 3", true, untouched);
  EXPECT_EQ(untouched.polls, 0);
  EXPECT_THAT(Members(main_.GetSystemSet()), ElementsAre(1, 2, 999));
}

// CBF files: fields are never blank (unknown values are the database's codes), and their index files hold texts in
// their stored case.
class CbfSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new io_test::TempDir;
    cbf_test::CreateTable(folder_->Path("cases"),
                          {{"NAME1", 'A', 6, 1}, {"NAME0", 'A', 6, 0}, {"AGE1", 'S', 0, 1}, {"AGE0", 'S', 0, 0}});
    std::vector<std::vector<std::string>> rows;
    const char* const names[] = {"ABC", "abc", "Abd", "\xC9T\xC9", "ZZZ", "abcdef", "", "O_", "OB"};
    for (size_t i = 0; i < std::size(names); ++i) {
      const std::string age = std::to_string(static_cast<int>(i) * 10 - 20);
      rows.push_back({names[i], names[i], age, age});
    }
    cbf_test::AppendRows(folder_->Path("cases"), rows);
  }
  static void TearDownTestSuite() { delete folder_; }

  std::vector<int32_t> Found(const std::string& statement) {
    file_.AllRecords();
    QmExecSimpleSearch(file_, statement.c_str(), false, QmDefaultProgress);
    return Members(file_.GetSystemSet());
  }

  static io_test::TempDir* folder_;
  CBFFile file_{folder_->Path("cases.cbf").c_str(), QM_IO_READ};
};

io_test::TempDir* CbfSearchTest::folder_ = nullptr;

TEST_F(CbfSearchTest, IndexedAndPlainFieldsSelectAlike) {
  struct Case {
    const char* statement;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      // Every caseless-equal key, not only the first.
      {"{NAME?} = abc", {1, 2}},
      // At least Z: a text of a byte above 0x7F too.
      {"{NAME?} >= z", {4, 5}},
      {"{NAME?} < ab", {7}},
      {"{NAME?} &> ab", {1, 2, 3, 6}},
      // Longer than the field: equals nothing, and as a low end it leaves out the text it is cut to.
      {"{NAME?} = abcdefg", {}},
      {"{NAME?} = 'abcdefa'-abd", {3}},
      {"{NAME?} > abcdefg", {3, 4, 5, 8, 9}},
      // Letters fold to upper case: O_ sorts after OB.
      {"{NAME?} <= O_", {1, 2, 3, 6, 7, 8, 9}},
      {"{NAME?} & \xE9", {}},
      {"{AGE?} = -20--10, 60", {1, 2, 9}},
      {"{NAME?} = #Missing# OR {AGE?} = #Missing#", {}},
      {"{NAME?} != #Missing#", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    for (const char flag : {'1', '0'}) {
      const std::string statement = WithIndexFlag(c.statement, flag);
      EXPECT_EQ(Found(statement), c.expected) << statement;
    }
  }
}

// The record pass on worker threads over a CBF file, cut into runs of one 64-record word and more: with 1, 2, 3 and
// 8 threads a search selects the records its conditions select, tested here record by record; a cancel on the
// calling thread stops every worker and changes no selection.
class ThreadedSearchTest : public ::testing::Test {
 protected:
  static constexpr int32_t kRecords = 3000;

  struct Row {
    int age;
    int sex;
    std::string name;
    int site;
  };

  // Record r's values; they repeat after kRecords records.
  static Row RowOf(int32_t r) {
    static const char* const names[] = {"SMITH", "JONES", "Smithson", "BAKER", "WHITE", "jones"};
    r = (r - 1) % kRecords + 1;
    return {(r * 37) % 100, (r / 3) % 2, names[r % 6], (r * 13) % 1000};
  }

  // A table of the rows: the first kRecords made field by field, the rest repeating their record images.
  static void MakeTable(const std::string& name, int32_t records) {
    cbf_test::CreateTable(name, {{"AGE", 'S'},
                                 {"SEX", 'U', 0, 0, 0, 1},
                                 {"NAME", 'A', 8},
                                 {"SITE", 'U', 0, 0, 0, 10},
                                 {"SITE1", 'U', 0, 1, 0, 10}});
    CBFFile file((name + ".cbf").c_str(), QM_IO_READ | QM_IO_WRITE);
    std::vector<uint8_t> images;
    const auto length = static_cast<size_t>(file.GetRecordLength());
    for (int32_t r = 1; r <= std::min(records, kRecords); ++r) {
      const Row row = RowOf(r);
      const std::unique_ptr<QmFileRecord> record =
          cbf_test::MakeRecord(file, {std::to_string(row.age), std::to_string(row.sex), row.name,
                                      std::to_string(row.site), std::to_string(row.site)});
      images.resize(images.size() + length);
      record->GetRecordBuffer(images.data() + images.size() - length);
    }
    for (int32_t done = 0; done < records; done += kRecords) {
      file.AppendRecords(images.data(), std::min(kRecords, records - done));
    }
  }

  static void SetUpTestSuite() {
    folder_ = new io_test::TempDir;
    MakeTable(folder_->Path("cases"), kRecords);
  }
  static void TearDownTestSuite() { delete folder_; }

  // The start selection: every record but each seventh.
  static void SelectStart(QmFile& file) {
    std::vector<int32_t> records;
    for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
      if (r % 7 != 0) {
        records.push_back(r);
      }
    }
    Select(file, records);
  }

  static std::vector<int32_t> Found(QmFile& file, const std::string& statement, bool within, int32_t threads,
                                    int32_t runRecords, QmProgressInterface& progress) {
    SelectStart(file);
    QmSetWorkerThreads(threads);
    QmSearchStump stump(file);
    QmSearch search(stump, nullptr);
    search.SetMinimumRunRecords(runRecords);
    search.PrepareStatement(statement.c_str(), within);
    try {
      search.Search(progress);
    } catch (...) {
      QmSetWorkerThreads(0);
      throw;
    }
    QmSetWorkerThreads(0);
    return Members(file.GetSystemSet());
  }

  static io_test::TempDir* folder_;
  CBFFile file_{folder_->Path("cases.cbf").c_str(), QM_IO_READ};
};

io_test::TempDir* ThreadedSearchTest::folder_ = nullptr;

TEST_F(ThreadedSearchTest, EveryThreadCountSelectsWhatTheConditionsSelect) {
  const auto begins = [](const std::string& text, std::string_view prefix) { return StartsWithNoCase(text, prefix); };
  const auto contains = [](std::string text, const std::string& part) {
    for (char& c : text) {
      c = AsciiUpper(c);
    }
    return text.find(part) != std::string::npos;
  };
  const auto equals = [](const std::string& text, std::string_view value) { return EqualsNoCase(text, value); };
  struct Case {
    const char* statement;
    std::function<bool(const Row&)> holds;
  };
  const Case cases[] = {
      // An AND chain: each leaf's false spares the leaves after it.
      {"{SITE} = 100-299 AND {AGE} >= 50 AND {SEX} = 1 AND {NAME} &> sm",
       [&](const Row& r) {
         return r.site >= 100 && r.site <= 299 && r.age >= 50 && r.sex == 1 && begins(r.name, "SM");
       }},
      {"{AGE} < 20 OR {NAME} = jones OR {SEX} != 1",
       [&](const Row& r) { return r.age < 20 || equals(r.name, "JONES") || r.sex != 1; }},
      {"({AGE} = 10-30 AND {SEX} = 0) OR ({NAME} & it AND {AGE} > 90)",
       [&](const Row& r) {
         return (r.age >= 10 && r.age <= 30 && r.sex == 0) || (contains(r.name, "IT") && r.age > 90);
       }},
      {"NOT ({AGE} >= 50 OR {NAME} &> sm) AND {SITE} < 500",
       [&](const Row& r) { return !(r.age >= 50 || begins(r.name, "SM")) && r.site < 500; }},
      // An index answers the first leaf, which spares its sibling before the pass.
      {"{SITE1} = 100-299 AND {AGE} != 50 AND NOT {SEX} = 1",
       [&](const Row& r) { return r.site >= 100 && r.site <= 299 && r.age != 50 && r.sex != 1; }},
      {"{NAME} != smith, jones AND ({SEX} = 1 OR {AGE} <= 5)",
       [&](const Row& r) {
         return !equals(r.name, "SMITH") && !equals(r.name, "JONES") && (r.sex == 1 || r.age <= 5);
       }},
  };
  for (const Case& c : cases) {
    for (const bool within : {true, false}) {
      std::vector<int32_t> expected;
      for (int32_t r = 1; r <= kRecords; ++r) {
        if ((!within || r % 7 != 0) && c.holds(RowOf(r))) {
          expected.push_back(r);
        }
      }
      for (const int32_t threads : {1, 2, 3, 8}) {
        for (const int32_t runRecords : {1, 200, 4096}) {
          SCOPED_TRACE(std::string(c.statement) + (within ? " (within)" : "") + ", " + std::to_string(threads) +
                       " threads, runs of " + std::to_string(runRecords));
          EXPECT_EQ(Found(file_, c.statement, within, threads, runRecords, QmDefaultProgress), expected);
        }
      }
    }
  }
}

TEST_F(ThreadedSearchTest, ACancelStopsEveryWorkerAndChangesNoSelection) {
  // Large enough that the calling thread reads its 1000 records before the others have read every record.
  MakeTable(folder_->Path("large"), 20 * kRecords);
  CBFFile large(folder_->Path("large.cbf").c_str(), QM_IO_READ);
  LoggingProgress progress(1);
  const QmSearchCanceledException canceled =
      Raised<QmSearchCanceledException>([&] { Found(large, "{AGE} >= 50 AND {SEX} = 1", false, 8, 1, progress); });
  EXPECT_STREQ(canceled.GetErrorMessage(), "Search cancelled by user");
  EXPECT_EQ(progress.polls, 1);
  EXPECT_EQ(large.GetSystemSet().GetNumInSet(), 20 * kRecords - 20 * kRecords / 7);
  EXPECT_FALSE(large.GetSystemSet().GetIsInSet(7));
}

}  // namespace
