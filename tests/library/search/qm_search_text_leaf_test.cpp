// The alpha, date and memo leaves on their own: how they keep and give back their values, the date format of the
// factory and partial dates, refused comparison fields, and records tested after the pass. What they select over a
// whole corpus is checked against SQLite in qm_search_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_flag_type.h"
#include "library/search/qm_search_leaf_alpha.h"
#include "library/search/qm_search_leaf_date.h"
#include "library/search/qm_search_leaf_factory.h"
#include "library/search/qm_search_leaf_memo.h"
#include "tests/library/search/search_tables.h"
#include "tests/library/search/search_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using search_test::Members;
using ::testing::ElementsAre;

using Compare = QmAlphaCompareNoCase;

QmSearchValueTexts Texts(const std::vector<const char*>& texts) {
  return QmSearchValueTexts(texts.begin(), texts.end());
}

std::vector<std::string> Singles(QmSearchLeaf& leaf) {
  QmVector<QmString> values;
  leaf.GetSingleValues(values);
  return {values.begin(), values.end()};
}

std::vector<std::string> Ranges(QmSearchLeaf& leaf) {
  QmSearchRangeTexts ranges;
  leaf.GetRangeValues(ranges);
  std::vector<std::string> texts;
  for (const auto& [low, high] : ranges) {
    texts.push_back(std::string(low.GetCString()) + ".." + high.GetCString());
  }
  return texts;
}

class TextLeafTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { oracle_ = new search_test::SearchOracle(search_test::ReadSearchOracle()); }
  static void TearDownTestSuite() { delete oracle_; }

  uint16_t Field(const char* name) { return static_cast<uint16_t>(tables_.main.GetFieldNumber(name)); }
  QmRelateNode& Main() { return tables_.tree.GetRoot(); }

  static search_test::SearchOracle* oracle_;
  search_test::SearchTables tables_{*oracle_};
  const QmSearchValueTexts none_{};
  const QmFieldNumbers noFields_{};
};

search_test::SearchOracle* TextLeafTest::oracle_ = nullptr;

TEST_F(TextLeafTest, ValuesAsTheLeavesKeepThem) {
  const uint16_t name = Field("NAME1");
  QmSearchLeafAlphaEquals<Compare> equals(Main(), name, Texts({"smith"}), Texts({"m", "a", "b", "c"}), noFields_);
  EXPECT_THAT(Singles(equals), ElementsAre("smith"));
  EXPECT_THAT(Ranges(equals), ElementsAre("a..m", "b..c"));
  QmSearchLeafAlphaContains<Compare> contains(Main(), name, Texts({"ab", "Cd"}), none_, noFields_);
  EXPECT_THAT(Singles(contains), ElementsAre("AB", "CD"));
  QmSearchLeafAlphaLTEquals<Compare> atMost(Main(), name, Texts({"B", "d", "b"}), none_, noFields_);
  QmSearchLeafAlphaGTEquals<Compare> atLeast(Main(), name, Texts({"B", "d", "D"}), none_, noFields_);
  EXPECT_THAT(Singles(atMost), ElementsAre("B"));
  EXPECT_THAT(Singles(atLeast), ElementsAre("d"));
  EXPECT_THAT(Ranges(atLeast), ElementsAre());
  QmSearchLeafAlphaLTEquals<Compare> unbounded(Main(), name, none_, none_, noFields_);
  EXPECT_THAT(Singles(unbounded), ElementsAre(""));
  EXPECT_EQ(unbounded.CheckLeafForGenerality(), QmSearchLeaf::kAlwaysFalse);
  EXPECT_EQ(equals.CheckLeafForGenerality(), QmSearchLeaf::kDependsOnRecords);

  const QmDateFilter filter("%04y%02m%02d");
  const uint16_t dx = Field("DX1");
  QmSearchLeafDateEquals days(Main(), dx, Texts({"19991231"}), Texts({"20050101", "19950101"}), noFields_, filter);
  EXPECT_THAT(Singles(days), ElementsAre("19991231"));
  EXPECT_THAT(Ranges(days), ElementsAre("20050101..19950101"));
  const QmSearchValueTexts dates = Texts({"20010501", "19990101"});
  const QmSearchValueTexts range = Texts({"19950101", "20050101"});
  QmSearchLeafDateLTEquals earliest(Main(), dx, dates, range, noFields_, filter);
  QmSearchLeafDateGTEquals latest(Main(), dx, dates, range, noFields_, filter);
  EXPECT_THAT(Singles(earliest), ElementsAre("19950101"));
  EXPECT_THAT(Singles(latest), ElementsAre("20050101"));
  EXPECT_THAT(Ranges(latest), ElementsAre());
  QmSearchLeafDateLTEquals always(Main(), dx, Texts({"99991231"}), none_, noFields_, filter);
  QmSearchLeafDateGTEquals alwaysToo(Main(), dx, Texts({"00010101"}), none_, noFields_, filter);
  EXPECT_EQ(always.CheckLeafForGenerality(), QmSearchLeaf::kAlwaysTrue);
  EXPECT_EQ(alwaysToo.CheckLeafForGenerality(), QmSearchLeaf::kAlwaysTrue);
  // Compared with its own field, an at-least leaf still tests each record (always true there).
  QmSearchLeafDateGTEquals self(Main(), dx, Texts({"20000101"}), none_, QmFieldNumbers{dx}, filter);
  EXPECT_EQ(self.CheckLeafForGenerality(), QmSearchLeaf::kDependsOnRecords);

  QmSearchLeafMemoContains<Compare> memo(Main(), Field("NOTE"), Texts({"fever"}), none_, noFields_);
  EXPECT_THAT(Singles(memo), ElementsAre("FEVER"));
  EXPECT_FALSE(memo.ExecuteRapidSearch());
}

TEST_F(TextLeafTest, RefusedValuesAndFields) {
  const QmDateFilter filter("%04y%02m%02d");
  const uint16_t name = Field("NAME1");
  const uint16_t dx = Field("DX0");
  const QmFieldNumbers alias{Field("ALIAS")};
  const QmFieldNumbers age{Field("AGE0")};
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] {
         QmSearchLeafAlphaLTEquals<Compare>(Main(), name, none_, Texts({"a", "b"}), noFields_);
       },
       "Range values are nonsense for less than or equals"},
      {[&] {
         QmSearchLeafAlphaGTEquals<Compare>(Main(), name, none_, Texts({"a", "b"}), noFields_);
       },
       "Range values are nonsense for greater than or equals"},
      {[&] {
         QmSearchLeafAlphaContains<Compare>(Main(), name, none_, Texts({"a", "b"}), noFields_);
       },
       "Cannot use range values with Contains operator"},
      {[&] { QmSearchLeafAlphaEquals<Compare>(Main(), name, none_, none_, age); },
       "Only ALPHA fields are allowed; \"AGE0\" is not an alpha field"},
      {[&] { QmSearchLeafDateEquals(Main(), dx, none_, none_, alias, filter); },
       "DATEs can only be compared with other DATEs"},
      {[&] { QmSearchLeafDateLTEquals(Main(), dx, none_, none_, alias, filter); },
       "Only DATE fields are allowed; \"ALIAS\" is not a date field"},
      {[&] { QmSearchLeafDateGTEquals(Main(), dx, Texts({"19990229"}), none_, noFields_, filter); },
       "\"19990229\" is not a valid date!"},
      {[&] {
         QmSearchLeafMemoBegins<Compare>(Main(), Field("NOTE"), none_, Texts({"a", "b"}), noFields_);
       },
       "Cannot use range values with BeginsWith operator"},
      {[&] { QmSearchLeafMemoBegins<Compare>(Main(), Field("NOTE"), none_, none_, alias); },
       "Cannot use field values with BeginsWith operator ona MEMO field"},
  };
  for (const auto& [build, message] : cases) {
    EXPECT_EQ(RaisedMessage(build), message);
  }
}

TEST_F(TextLeafTest, DateFormatsAndPartialDates) {
  QmSearchLeafFactory factory("%02d.%02m.%04y");
  const uint16_t dx = Field("DX1");
  std::unique_ptr<QmSearchLeaf> leaf = factory.Instantiate(0, Main(), dx, Texts({"15.03.1999"}), none_, noFields_);
  EXPECT_THAT(Singles(*leaf), ElementsAre("19990315"));
  EXPECT_THAT(RaisedMessage([&] { factory.Instantiate(0, Main(), dx, Texts({"19990315"}), none_, noFields_); }),
              ::testing::HasSubstr("was not produced by filter"));

  // A zero month or day is a date only on a field whose data come from elsewhere; such a value is then looked for
  // record by record.
  QmSearchLeafFactory plain(nullptr);
  const QmSearchValueTexts partial = Texts({"19990000"});
  EXPECT_THAT(RaisedMessage([&] { plain.Instantiate(0, Main(), dx, partial, none_, noFields_); }),
              ::testing::HasSubstr("is not a valid date!"));
  QmField& field = tables_.main.FieldGetInfo(dx);
  field.SetFlags(field.GetFlags(false) | QmFlagType::kNonNativeDataSource.GetMask(), false);
  leaf = plain.Instantiate(0, Main(), dx, partial, none_, noFields_);
  EXPECT_FALSE(leaf->ExecuteRapidSearch());
}

TEST_F(TextLeafTest, ARecordAddedAfterThePassIsTestedAgainstTheValues) {
  const uint16_t name = Field("NAME1");
  QmSearchLeafAlphaEquals<Compare> leaf(Main(), name, Texts({"zz top"}), none_, noFields_);
  leaf.Evaluate(QmDefaultProgress);
  EXPECT_THAT(Members(leaf.GetResultSet(0)), ElementsAre());
  std::unique_ptr<QmFileRecord> record = tables_.main.GetNewRecord();
  record->PutAlpha(name, "ZZ Top");
  const int32_t added = tables_.main.DataAppend(*record);
  tables_.main.FileMaintenanceAdd(added, *record);
  EXPECT_THAT(Members(leaf.GetResultSet(0)), ElementsAre(added));
}

}  // namespace
