// A PAD table against a std::map of the same keys through a few thousand random operations: inserts (duplicates
// refused), deletes by key (missing keys refused) and by number, modifies that change a key, lookups by key and by
// number, close and reopen, packing and rebuilding. After every step the record count is the map's size and the
// records touched have their ranks as numbers; every few steps all of them are compared. A 450-byte key gives
// t = 4 and leaves of at most 18 records, so the tree grows three node levels high, splits and collapses its root,
// and reuses freed nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "library/core/qm_progress.h"
#include "tests/library/drivers/pad_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using qm_test::RaisedMessage;

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = dir_.Path("M");
    pad_test::CreateTable(name_, {{"KEY", 'A', 450}, {"VALUE", 'U'}}, 1);
    file_ = pad_test::OpenTable(name_);
  }

  std::unique_ptr<QmFileRecord> Record(const std::string& key, uint16_t value) {
    return pad_test::MakeRecord(*file_, {key, std::to_string(value)});
  }
  int32_t Rank(const std::string& key) const {
    return static_cast<int32_t>(std::distance(model_.begin(), model_.find(key))) + 1;
  }
  std::map<std::string, uint16_t>::const_iterator At(int32_t number) const {
    return std::next(model_.begin(), number - 1);
  }
  std::string RandomKey() {
    char key[16];
    std::snprintf(key, sizeof key, "K%05u", static_cast<unsigned>(random_() % 3000));
    return key;
  }
  int32_t RandomNumber() { return static_cast<int32_t>(random_() % model_.size()) + 1; }
  int32_t Height() {
    const std::string dump = pad_test::Dump(*file_);
    return std::stoi(dump.substr(std::string("Index is a B(+)-Tree of height ").size()));
  }

  void Insert() {
    const std::string key = RandomKey();
    const auto value = static_cast<uint16_t>(random_() % 60000);
    if (model_.count(key) != 0) {
      EXPECT_EQ(RaisedMessage([&] { file_->DataAdd(*Record(key, value)); }),
                "Key \"A:" + key + "\" already exists in file");
      return;
    }
    model_[key] = value;
    EXPECT_EQ(file_->DataAdd(*Record(key, value)), Rank(key));
  }
  void DeleteByKey() {
    const std::string key = RandomKey();
    if (model_.count(key) == 0) {
      EXPECT_EQ(RaisedMessage([&] { file_->DataRemove(*Record(key, 0), nullptr); }),
                "Key \"A:" + key + "\" does not exist in file; cannot be deleted");
      return;
    }
    EXPECT_EQ(file_->DataRemove(*Record(key, 0), nullptr), Rank(key));
    model_.erase(key);
  }
  void DeleteByNumber() {
    const int32_t number = RandomNumber();
    std::unique_ptr<QmFileRecord> image = file_->GetNewRecord();
    file_->DataDelete(number, image.get());
    EXPECT_EQ(pad_test::Text(*image), At(number)->first);
    model_.erase(At(number));
  }
  void Modify() {
    const int32_t number = RandomNumber();
    const std::string key = RandomKey();
    std::unique_ptr<QmFileRecord> image = file_->GetNewRecord();
    if (model_.count(key) != 0 && At(number)->first != key) {
      EXPECT_EQ(RaisedMessage([&] { file_->DataModify(number, *Record(key, 1), image.get()); }),
                "Key \"A:" + key + "\" already exists in file");
      return;
    }
    const int32_t moved = file_->DataModify(number, *Record(key, 7), image.get());
    EXPECT_EQ(pad_test::Text(*image), At(number)->first);
    model_.erase(At(number));
    model_[key] = 7;
    EXPECT_EQ(moved, Rank(key));
  }
  void Lookup() {
    const std::string key = RandomKey();
    std::unique_ptr<QmFileRecord> found = file_->GetNewRecord();
    const int32_t number = file_->GotoRecordByPrimaryKeys(*Record(key, 0), found.get());
    if (model_.count(key) == 0) {
      EXPECT_EQ(number, 0);
      return;
    }
    EXPECT_EQ(number, Rank(key));
    EXPECT_EQ(pad_test::Text(*found, 1), std::to_string(model_[key]));
    if (!model_.empty()) {
      const int32_t other = RandomNumber();
      file_->GotoRecord(other, found.get());
      EXPECT_EQ(pad_test::Text(*found), At(other)->first);
    }
  }
  void Reopen() {
    file_.reset();
    file_ = pad_test::OpenTable(name_);
  }
  void CompareAll() {
    ASSERT_EQ(file_->GetNumRecords(), static_cast<int32_t>(model_.size()));
    std::unique_ptr<QmFileRecord> record = file_->GetNewRecord();
    int32_t number = 0;
    for (const auto& [key, value] : model_) {
      file_->GotoRecord(++number, record.get());
      ASSERT_EQ(pad_test::Text(*record), key) << number;
      ASSERT_EQ(pad_test::Text(*record, 1), std::to_string(value)) << number;
    }
  }

  // One random step; insertWeight of 10 steps insert.
  void Step(int32_t step, uint32_t insertWeight) {
    const uint32_t choice = random_() % 10;
    if (choice < insertWeight || model_.empty()) {
      Insert();
    } else {
      switch (random_() % 5) {
        case 0:
          DeleteByKey();
          break;
        case 1:
        case 2:
          DeleteByNumber();
          break;
        case 3:
          Modify();
          break;
        default:
          Lookup();
          break;
      }
    }
    ASSERT_EQ(file_->GetNumRecords(), static_cast<int32_t>(model_.size())) << step;
    if (step % 50 == 0) {
      CompareAll();
      const int32_t height = Height();
      maxHeight_ = std::max(maxHeight_, height);
      collapsed_ = collapsed_ || height < lastHeight_;
      lastHeight_ = height;
    }
    if (step % 700 == 350) {
      Reopen();
    } else if (step % 900 == 450) {
      file_->PackData(QmDefaultProgress);
    } else if (step % 1100 == 550) {
      file_->RebuildPrimaryIndex(QmDefaultProgress);
    }
  }

  TempDir dir_;
  std::string name_;
  std::unique_ptr<PADFileClustered> file_;
  std::map<std::string, uint16_t> model_;
  std::mt19937 random_{20240521};
  int32_t maxHeight_ = 0;
  int32_t lastHeight_ = 0;
  bool collapsed_ = false;
};

TEST_F(ModelTest, RecordNumbersAreRanksThroughGrowthChurnAndShrinking) {
  int32_t step = 0;
  while (model_.size() < 1400) {
    ASSERT_NO_FATAL_FAILURE(Step(++step, 9));
  }
  for (int32_t i = 0; i < 1500; ++i) {
    ASSERT_NO_FATAL_FAILURE(Step(++step, 5));
  }
  while (model_.size() > 20) {
    ASSERT_NO_FATAL_FAILURE(Step(++step, 1));
  }
  CompareAll();
  EXPECT_EQ(maxHeight_, 2);
  EXPECT_TRUE(collapsed_);

  // Freed nodes are taken again before the index file grows.
  Reopen();
  file_.reset();
  const std::string index = ReadAll(name_ + ".qdx");
  const int32_t freed = pad_test::Word(index, 48);
  ASSERT_GE(freed, 0);
  file_ = pad_test::OpenTable(name_);
  const auto size = std::filesystem::file_size(name_ + ".qdx");
  const auto freePage = [&] {
    return ReadAll(name_ + ".qdx").substr(static_cast<size_t>(freed + 1) * pad_test::kPage, 4) == "\xDE\xAD\xBE\xEF";
  };
  for (int32_t i = 0; i < 2000 && freePage(); ++i) {
    ASSERT_NO_FATAL_FAILURE(Insert());
  }
  EXPECT_FALSE(freePage());
  EXPECT_EQ(std::filesystem::file_size(name_ + ".qdx"), size);
  CompareAll();
}

}  // namespace
