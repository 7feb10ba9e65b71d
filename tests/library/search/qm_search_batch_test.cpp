// Statements compiled into a test of a CBF file's records: every statement of the search corpus either passes the
// records the search selects within the same start selection, raises what the search raises, or is left to the
// search (text, dates, comparisons with other fields); further statements join, negate and nest the leaves of the
// numeric kinds, several statements pass what searching them one after another leaves, and a batch tested in pieces
// passes what it passes whole.
#include "library/search/qm_search_batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/search/qm_search.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/library/search/field_table.h"
#include "tests/library/search/search_tables.h"
#include "tests/library/search/search_test_support.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using search_test::Members;
using search_test::Select;

// The corpus's main table as a CBF file: its numbers in each way a CBF field holds them (a bit string within a byte,
// one across its word, 16 bits read signed, a Number without a divisor, with 1 and with 100), its texts as Alpha
// fields; a blank number is 0. Its dates and memos have no CBF field. Four more bytes hold the ID's remainders.
class SearchBatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle_ = new search_test::SearchOracle(search_test::ReadSearchOracle());
    folder_ = new io_test::TempDir;
    cbf_test::CreateTable(folder_->Path("main"), {{"ID", 'N', 4, 0, 0},
                                                  {"NAME1", 'A', 12},
                                                  {"NAME0", 'A', 12},
                                                  {"ALIAS", 'A', 12},
                                                  {"AGE1", 'S', 0, 0, 0, 8},
                                                  {"AGE0", 'N', 4, 0, 1},
                                                  {"SITE1", 'U', 0, 0, 0, 16},
                                                  {"SITE0", 'U', 0, 0, 0, 7},
                                                  {"TEMP1", 'S', 0, 0, 0, 16},
                                                  {"TEMP0", 'N', 4, 0, 100},
                                                  {"MOD3", 'U', 0, 0, 0, 8},
                                                  {"MOD5", 'U', 0, 0, 0, 8},
                                                  {"MOD7", 'U', 0, 0, 0, 8},
                                                  {"MOD11", 'U', 0, 0, 0, 8}});
    // The oracle's columns of the fields.
    const size_t columns[] = {0, 1, 1, 2, 3, 3, 6, 6, 7, 7};
    std::vector<std::vector<std::string>> rows;
    for (const std::vector<std::string>& row : oracle_->main) {
      std::vector<std::string>& texts = rows.emplace_back();
      for (size_t f = 0; f < std::size(columns); ++f) {
        const std::string& text = row.at(columns[f]);
        texts.push_back(text != "~" ? text : f >= 1 && f <= 3 ? "" : "0");
      }
      for (const int32_t divisor : {3, 5, 7, 11}) {
        texts.push_back(std::to_string(std::stoi(row.at(0)) % divisor));
      }
    }
    cbf_test::AppendRows(folder_->Path("main"), rows);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete oracle_;
  }

  SearchBatchTest() {
    for (const char* site : {"SITE1", "SITE0"}) {
      search_test::SetFormat(file_, site, 'U',
                             {{"34", "Lung"}, {"50", "Breast"}, {"18-20", "Colon"}, {"60,62-64", "Blood"}});
    }
    search_test::SetFormat(file_, "TEMP1", 'S', {{"0", "Zero"}, {"1-10", "Warm"}});
    search_test::SetFormat(file_, "TEMP0", 'N', {{"0", "Zero"}, {"1-10", "Warm"}});
  }

  const std::vector<int32_t>& Start() const { return oracle_->selections.at("main"); }

  // The statements searched one after another, each within the selection the one before left.
  std::vector<int32_t> Searched(const std::vector<std::string>& statements) {
    Select(file_, Start());
    for (const std::string& statement : statements) {
      QmExecSimpleSearch(file_, statement.c_str(), true, QmDefaultProgress);
    }
    return Members(file_.GetSystemSet());
  }

  // The start selection's records that pass, the file's records tested piece records at a time.
  std::vector<int32_t> Passing(const QmSearchBatch& batch, int32_t piece = 0) {
    const int32_t count = file_.GetNumRecords();
    const auto length = static_cast<size_t>(file_.GetRecordLength());
    std::vector<uint8_t> records(static_cast<size_t>(count) * length);
    file_.ReadRecords(1, count, records.data());
    std::vector<uint8_t> keep(static_cast<size_t>(count), 2);
    QmSearchBatch::Work work;
    piece = piece > 0 ? piece : count;
    for (int32_t first = 0; first < count; first += piece) {
      batch.Select(records.data() + static_cast<size_t>(first) * length, std::min(piece, count - first),
                   keep.data() + first, work);
    }
    std::vector<int32_t> passing;
    for (const int32_t record : Start()) {
      EXPECT_LE(keep[static_cast<size_t>(record - 1)], 1);
      if (keep[static_cast<size_t>(record - 1)] == 1) {
        passing.push_back(record);
      }
    }
    return passing;
  }

  static search_test::SearchOracle* oracle_;
  static io_test::TempDir* folder_;
  CBFFile file_{folder_->Path("main.cbf").c_str(), QM_IO_READ};
};

search_test::SearchOracle* SearchBatchTest::oracle_ = nullptr;
io_test::TempDir* SearchBatchTest::folder_ = nullptr;

TEST_F(SearchBatchTest, EveryCorpusStatementPassesWhatTheSearchSelectsOrIsLeftToIt) {
  std::set<std::string> compiled;
  std::set<std::string> searched;
  for (const search_test::OracleCase& c : oracle_->cases) {
    for (const char flag : {'1', '0'}) {
      std::string statement = c.statement;
      std::replace(statement.begin(), statement.end(), '?', flag);
      SCOPED_TRACE(c.name + ": " + statement);
      std::vector<int32_t> selected;
      const std::string searchRefusal = RaisedMessage([&] { selected = Searched({statement}); });
      std::unique_ptr<QmSearchBatch> batch;
      const std::string batchRefusal =
          RaisedMessage([&] { batch = QmSearchBatch::Compile(file_, std::vector<std::string>{statement}); });
      EXPECT_EQ(batchRefusal, searchRefusal);
      if (searchRefusal != "(nothing raised)") {
        continue;
      }
      if (batch == nullptr) {
        searched.insert(c.name);
        continue;
      }
      compiled.insert(c.name);
      EXPECT_EQ(Passing(*batch), selected);
    }
  }
  // Also the text leaves that hold for every record or none: the missing marker, which a CBF field never is, and a
  // field compared with itself.
  EXPECT_THAT(compiled, ::testing::ElementsAre("alpha_missing", "alpha_not_missing", "alpha_self", "format_label",
                                               "format_label_range", "format_list", "format_not",
                                               "format_range_of_labels", "numeric_at_least", "numeric_at_most",
                                               "numeric_below_above", "numeric_negative_range", "numeric_not_missing",
                                               "numeric_ranges", "numeric_swapped"));
  // Texts, and numbers compared with another field.
  EXPECT_TRUE(searched.contains("alpha_equals"));
  EXPECT_TRUE(searched.contains("mixed_short_circuit_or"));
  EXPECT_TRUE(searched.contains("numeric_fields"));
}

TEST_F(SearchBatchTest, JoinedNegatedAndNestedLeavesPassWhatTheSearchSelects) {
  std::string chain = "{ID} = 1";
  std::string nested = "{ID} = 1";
  for (int32_t id = 2; id <= 300; ++id) {
    chain += (id % 3 == 0 ? " AND {AGE1} != " : " OR {ID} = ") + std::to_string(id);
    if (id <= 60) {
      nested = "{ID} = " + std::to_string(id) + " OR ({AGE1} > " + std::to_string(id) + " AND (" + nested + "))";
    }
  }
  const std::vector<std::vector<std::string>> cases = {
      {"{AGE1} = 20-29 OR NOT ({TEMP1} < 0 AND {SITE1} = 50)"},
      {"NOT (NOT {AGE0} >= 50 OR {TEMP0} = -3)"},
      {"({SITE0} = Blood OR {SITE1} = Colon) AND NOT {TEMP1} = Warm"},
      // Hundredths, a range given high end first, and a value between them.
      {"{TEMP0} > 0.5 OR {TEMP0} = -2.99--3.01, -7.5-8"},
      {"{TEMP1} = -5--1, 7 AND {AGE0} <= 60 OR {SITE0} >= 90"},
      // A list with the missing marker, and the missing marker alone, which no CBF field is.
      {"{AGE1} = 50-59, #Missing#"},
      {"{AGE1} = #Missing# OR {SITE1} = 50"},
      {"{AGE1} != #Missing#"},
      // Leaves that hold for every value or for none.
      {"{AGE1} >= -32768 AND {SITE0} = 40-49"},
      {"{TEMP1} < -32768 OR {SITE0} = 40-49"},
      {"NOT {TEMP1} >= -32768 OR {ID} <= 30"},
      {chain},
      {nested},
      // Tests of bytes joined in steps: more bytes than a step takes, and bytes tested twice.
      {"{MOD3} != 0 AND {MOD5} = 1-3 AND {AGE1} >= 30 AND {MOD7} <= 4 AND {MOD11} != 2 AND {SITE0} != 50"},
      {"{AGE1} >= 30 AND {SITE0} != 50 AND {AGE1} <= 60 AND {SITE0} >= 10 AND {AGE1} != 45 OR {MOD3} = 1"},
      {"{MOD3} = 1 OR {MOD5} = 2 AND {MOD7} != 3 AND {SITE1} > 20 AND {MOD11} < 9 AND {MOD5} != 4"},
      // Words joined with bytes: first or after them, a second word in a step of its own, a byte tested twice.
      {"{SITE1} != 50 AND {MOD3} = 1-2 AND {TEMP1} > 0 AND {MOD5} != 0 AND {MOD7} != 6"},
      {"{MOD3} = 1-2 AND {SITE1} >= 20 AND {MOD3} != 2 AND {TEMP1} < 5 OR {MOD11} = 3 AND {SITE1} < 30"},
      // Several statements, as a pass joins its selections; the standard selections' form.
      {"{AGE1} >= 30", "{SITE1} != 50", "{TEMP1} = -5--1, 7"},
      {"(({main.AGE1}=0-110\r\n) And {main.SITE0}=1-99\r\n) And {main.TEMP1}=-10-10\r\n", "{main.ID} = 1-100\r\n"},
  };
  for (const std::vector<std::string>& statements : cases) {
    SCOPED_TRACE(statements.front());
    const std::unique_ptr<QmSearchBatch> batch = QmSearchBatch::Compile(file_, statements);
    ASSERT_NE(batch, nullptr);
    const std::vector<int32_t> selected = Searched(statements);
    for (const int32_t piece : {0, 1, 7, 64}) {
      EXPECT_EQ(Passing(*batch, piece), selected) << "pieces of " << piece;
    }
  }
}

TEST_F(SearchBatchTest, AStatementTheBatchCannotTestLeavesTheWholeListToTheSearch) {
  // A text leaf in the second statement.
  EXPECT_EQ(QmSearchBatch::Compile(file_, std::vector<std::string>{"{AGE1} >= 30", "{NAME1} = smith"}), nullptr);
  // A bad statement raises as the search raises, whichever statement it is.
  const std::string refusal = RaisedMessage([&] { Searched({"{AGE1} >= 30 AND"}); });
  ASSERT_NE(refusal, "(nothing raised)");
  EXPECT_EQ(RaisedMessage([&] {
              QmSearchBatch::Compile(file_, std::vector<std::string>{"{AGE1} >= 30", "{AGE1} >= 30 AND"});
            }),
            refusal);
}

}  // namespace
