// A CBF table's own indexes: loading and building them, key search, record actions by key, and indexes that stay
// equal to a fresh build from the data through every kind of record change, failure and reopening.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/files/qm_index.h"
#include "library/io/qm_ini_file.h"
#include "library/search/qm_record_action_kinds.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/library/files/vector_file.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::RaisedMessage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;
enum Field : int32_t { kId, kName, kAge, kNote };

std::vector<int32_t> Members(QmSet& set) {
  std::vector<int32_t> members;
  for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r)) {
    members.push_back(r);
  }
  return members;
}

// Every key's value form and records, in key order, with the record count.
std::string Contents(QmIndex& index) {
  std::string text = std::to_string(index.GetNumRecords()) + ":";
  for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
    std::string value(index.GetKeyLength(), '\0');
    index.GetKeyByNumber(k, value.data());
    QmSet records(index.GetNumRecords(), false);
    index.GetKeyByPosition(k).GetSet(records);
    text += " [" + std::to_string(k) + "]";
    for (const int32_t r : Members(records)) {
      text += " " + std::to_string(r);
    }
  }
  return text;
}

// A table of ID (Number) and NAME (alpha 300), its primary key, AGE (16-bit unsigned) and NOTE (alpha 2000), all
// indexed but NOTE, and NOTE as well when asked. Values longer than 255 and 1024 bytes go through the key search and
// the index upkeep.
class TableIndexTest : public ::testing::Test {
 protected:
  void Create(int32_t records, int16_t noteIndex = 0) {
    cbf_test::CreateTable(
        table, {{"ID", 'N', 0, 1, 1}, {"NAME", 'A', 300, 1}, {"AGE", 'U', 0, 1}, {"NOTE", 'A', 2000, noteIndex}}, 2);
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 1; r <= records; ++r) {
      rows.push_back(Row(r));
    }
    cbf_test::AppendRows(table, rows);
  }
  static std::vector<std::string> Row(int32_t id) {
    static const char* const kNames[] = {"ANN", "BOB", "ann", "CY", "DEE"};
    return {std::to_string(id), std::string(280, ' ') + kNames[id % 5], std::to_string(id % 7 * 10),
            std::string(1990, 'x') + std::to_string(id)};
  }
  std::string Data() const { return table + ".cbf"; }
  std::string IndexFile(int32_t field) const { return table + ".00" + std::to_string(field); }
  // Every indexed field's loaded index equals a fresh build from the data.
  static void ExpectIndexesAsBuilt(CBFFile& file) {
    for (int32_t field = 0; field < file.GetNumFields(); ++field) {
      if (file.FieldGetInfo(field).GetIndexCount() == 0) {
        continue;
      }
      SCOPED_TRACE(file.FieldGetInfo(field).GetName().GetCString());
      QmIndex fresh(file, static_cast<uint16_t>(field), QmDefaultProgress);
      QmIndex& kept = file.GetIndex(field);
      EXPECT_EQ(Contents(kept), Contents(fresh));
      // The record-to-key map, when the index keeps one, names each record's own key.
      if (kept.GetInverseIndex() != nullptr) {
        fresh.BuildInverseIndex(QmDefaultProgress);
        for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
          ASSERT_EQ(kept.GetInverseIndex()->GetKeyNumber(r), fresh.GetInverseIndex()->GetKeyNumber(r)) << r;
        }
      }
    }
  }

  TempDir dir;
  std::string table = dir.Path("people");
};

TEST_F(TableIndexTest, IndexesAreBuiltLoadedAndFoundByTheirFields) {
  Create(30);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    // Built on first use and written when released.
    EXPECT_EQ(file.GetIndex(kName).GetNumKeys(), 5);
    EXPECT_FALSE(std::filesystem::exists(IndexFile(kName)));
    EXPECT_EQ(file.GetIndexFileName(kName), IndexFile(kName).c_str());
    EXPECT_EQ(RaisedMessage([&] { file.GetIndex(kNote); }),
              "Index for field 3 of file \"" + Data() + "\" does not exist");
  }
  EXPECT_TRUE(std::filesystem::exists(IndexFile(kName)));

  // A field mapped to NAME shares NAME's index and file.
  {
    QmIniFile descriptor((table + ".qds").c_str(), true, false, QM_IO_READ);
    descriptor.GetSection("Field5")->SetString("FieldName", "ALIAS");
    descriptor.GetSection("Field5")->SetString("MappedTo", "NAME");
    descriptor.Write(true, QM_IO_READ);
  }
  CBFFile file(Data().c_str(), kReadWrite);
  EXPECT_EQ(&file.GetIndex(4), &file.GetIndex(kName));
  EXPECT_EQ(file.GetIndexFileName(4), IndexFile(kName).c_str());
  EXPECT_EQ(RaisedMessage([&] { file.AddIndex(4, 0, 0, nullptr, 510, QmDefaultProgress); }), "Index already exists");
  EXPECT_EQ(RaisedMessage([&] { file.AddIndex(kAge, 0, 0, nullptr, 510, QmDefaultProgress); }), "(nothing raised)");
  std::filesystem::remove(IndexFile(kName));
  EXPECT_EQ(RaisedMessage([&] { file.AddIndex(4, 0, 0, nullptr, 510, QmDefaultProgress); }),
            "Cannot create an index on a mapped field");

  // The primary key (ID, NAME) finds the lowest record holding both values.
  const std::unique_ptr<QmFileRecord> key = cbf_test::MakeRecord(file, Row(12));
  EXPECT_EQ(file.GetRecordNumberByKey(*key), 12);
  key->PutAlpha(kName, "BOB");
  EXPECT_EQ(file.GetRecordNumberByKey(*key), 0);
  EXPECT_EQ(file.GotoRecordByPrimaryKeys(*key), 0);
  ExpectIndexesAsBuilt(file);
}

// A progress that stops at the given cancel polls (counted from 1).
class StoppingProgress : public QmNullProgress {
 public:
  explicit StoppingProgress(std::vector<int> stops) : stops_(std::move(stops)) {}
  bool ShouldContinue() override {
    ++polls_;
    return std::find(stops_.begin(), stops_.end(), polls_) == stops_.end();
  }

 private:
  std::vector<int> stops_;
  int polls_ = 0;
};

TEST_F(TableIndexTest, VerifyingIndexesRebuildsRemovesAndReportsEveryFailure) {
  Create(300);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    file.VerifyIndexExists(false, QmDefaultProgress, 510);
  }
  WriteAll(IndexFile(kNote), "not an index of a field without one");
  WriteAll(IndexFile(kAge), "damaged");
  CBFFile file(Data().c_str(), kReadWrite);
  file.VerifyIndexExists(true, QmDefaultProgress, 510);
  EXPECT_FALSE(std::filesystem::exists(IndexFile(kNote)));
  ExpectIndexesAsBuilt(file);

  // Polls: 1 at the start, then per field one before its build, one every 128 records of the build and one per key
  // of its inverse index; the builds of ID (poll 3) and AGE (poll 13, after NAME's 5 keys) are stopped.
  file.ClearIndexes(true);
  StoppingProgress stop({3, 13});
  const std::string report = RaisedMessage([&] { file.VerifyIndexExists(false, stop, 510); });
  EXPECT_EQ(report,
            "Error in building index for ID, error = Build of index on field \"ID\" of file \"people\" was halted by "
            "user.\r\nError in building index for AGE, error = Build of index on field \"AGE\" of file \"people\" "
            "was halted by user.\r\n");
}

TEST_F(TableIndexTest, RecordActionsByKeyFindTheirRecordsThroughTheIndexes) {
  Create(10);
  CBFFile file(Data().c_str(), kReadWrite);
  QmTransaction& transaction = *file.BeginTransaction(true);
  const auto row = [&](int32_t id, const char* name) {
    std::unique_ptr<QmFileRecord> record = cbf_test::MakeRecord(file, Row(id));
    record->PutAlpha(kName, name);
    return record;
  };
  transaction.AddAction(file, *std::make_unique<QmAddAction>(*row(11, "ZOE")));
  EXPECT_THAT(RaisedMessage([&] { QmAddAction(*row(2, "ann")).Commit(file); }),
              HasSubstr("the primary keys match those of record 2"));
  transaction.AddAction(file, *std::make_unique<QmRemoveAction>(*row(4, "DEE")));
  std::unique_ptr<QmFileRecord> older = row(5, "ANN");
  older->PutUnsignedShort(kAge, 99);
  transaction.AddAction(file, *std::make_unique<QmUpdateAction>(*older));
  transaction.AddAction(file, *std::make_unique<QmReplaceAction>(*row(1, "BOB"), *row(12, "AL")));
  file.EndTransaction(transaction);
  EXPECT_THAT(RaisedMessage([&] { QmRemoveAction(*row(4, "DEE")).Commit(file); }), HasSubstr("Keys not found in file"));

  std::vector<std::string> names;
  for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
    char name[301];
    names.push_back(file.GetCurrentRecord()->GetAlpha(kName, name, sizeof name, true));
  }
  EXPECT_THAT(names, ElementsAre("ann", "CY", "ANN", "BOB", "ann", "CY", "DEE", "ANN", "ZOE", "AL"));
  file.GotoRecord(3);
  EXPECT_EQ(file.GetCurrentRecord()->GetUnsignedShort(kAge), 99);
  ExpectIndexesAsBuilt(file);
}

// Random changes of every kind, inside and outside transactions, with the table closed and opened between rounds:
// every index always equals a fresh build from the data.
TEST_F(TableIndexTest, IndexesStayAsBuiltThroughEveryKindOfChange) {
  Create(40, 1);
  std::mt19937 random(5);
  int32_t nextId = 1000;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    CBFFile file(Data().c_str(), kReadWrite);
    QmTransaction* transaction = round % 2 == 0 ? file.BeginTransaction(true) : nullptr;
    for (int step = 0; step < 25; ++step) {
      const int32_t count = file.GetNumRecords();
      const int32_t r = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(count));
      std::unique_ptr<QmFileRecord> fresh = cbf_test::MakeRecord(file, Row(nextId++));
      fresh->PutUnsignedShort(kAge, static_cast<uint16_t>(random() % 4));
      std::unique_ptr<QmRecordAction> action;
      switch (random() % 7) {
        case 0:
          action = std::make_unique<QmAppendAction>(*fresh);
          break;
        case 1:
          action = std::make_unique<QmInsertAction>(static_cast<uint32_t>(r), *fresh);
          break;
        case 2:
          action = std::make_unique<QmDeleteAction>(static_cast<uint32_t>(r));
          break;
        case 3:
          action = std::make_unique<QmModifyAction>(static_cast<uint32_t>(r), *fresh);
          break;
        case 4: {
          file.GotoRecord(r);
          std::unique_ptr<QmFileRecord> changed = cbf_test::MakeRecord(file, {});
          changed->LoadFieldsFrom(*file.GetCurrentRecord());
          changed->PutUnsignedShort(kAge, static_cast<uint16_t>(random() % 4 + 70));
          action = std::make_unique<QmUpdateAction>(*changed);
          break;
        }
        case 5:
          file.GotoRecord(r);
          action = std::make_unique<QmReplaceAction>(*file.GetCurrentRecord(), *fresh);
          break;
        default:
          action = std::make_unique<QmAddAction>(*fresh);
      }
      if (transaction != nullptr) {
        transaction->AddAction(file, *action);
      } else {
        action->Commit(file);
      }
    }
    ExpectIndexesAsBuilt(file);
  }
  CBFFile file(Data().c_str(), QM_IO_READ);
  ExpectIndexesAsBuilt(file);
}

TEST_F(TableIndexTest, AFailedUpkeepDropsEveryIndexWhileTheDataIsRestored) {
  Create(20);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    file.VerifyIndexExists(false, QmDefaultProgress, 510);
  }
  CBFFile file(Data().c_str(), kReadWrite);
  // ID's index is loaded and in step; AGE's file is damaged, so the upkeep of an append fails after ID's index
  // took the new record.
  file.GetIndex(kId);
  WriteAll(IndexFile(kAge), "damaged");
  const auto failure = qm_test::Raised([&] { QmAppendAction(*cbf_test::MakeRecord(file, Row(77))).Commit(file); });
  EXPECT_EQ(failure.GetLevel(), 0);
  EXPECT_EQ(file.GetNumRecords(), 20);
  for (const int32_t field : {kId, kName, kAge}) {
    EXPECT_FALSE(std::filesystem::exists(IndexFile(field))) << field;
  }
  ExpectIndexesAsBuilt(file);

  // An index held in memory that no longer describes the file's records is refused the same way.
  file.DataAppend(*cbf_test::MakeRecord(file, Row(78)));
  EXPECT_THAT(RaisedMessage([&] { QmAppendAction(*cbf_test::MakeRecord(file, Row(79))).Commit(file); }),
              HasSubstr("holds 20 records, so record 22 is not one of them"));
  ExpectIndexesAsBuilt(file);
}

TEST_F(TableIndexTest, AnAdditionFindsItsIndexInStepWithTheRecordsBeforeIt) {
  // The index of AGE is missing: the addition builds it from the file, which already holds the new record.
  Create(64);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    QmAppendAction(*cbf_test::MakeRecord(file, Row(65))).Commit(file);
  }
  {
    CBFFile file(Data().c_str(), kReadWrite);
    EXPECT_EQ(file.GetIndex(kAge).GetNumRecords(), 65);
    ExpectIndexesAsBuilt(file);
    // Three records of AGE 555, held as a list (68 / 32 + 1 = 3 turns the fourth into a set).
    for (int32_t id = 66; id <= 68; ++id) {
      std::unique_ptr<QmFileRecord> record = cbf_test::MakeRecord(file, Row(id));
      record->PutUnsignedShort(kAge, 555);
      QmAppendAction(*record).Commit(file);
    }
  }
  // Read for an addition, the stored index of N records takes record N + 1, and its keys speak about N + 1 records,
  // also the one whose list becomes a set.
  {
    CBFFile file(Data().c_str(), kReadWrite);
    std::unique_ptr<QmFileRecord> record = cbf_test::MakeRecord(file, Row(69));
    record->PutUnsignedShort(kAge, 555);
    file.DataAppend(*record);
    EXPECT_EQ(file.GetIndex(kAge, true).GetNumRecords(), 68);
    file.FileMaintenanceAdd(69, *record);
  }
  CBFFile file(Data().c_str(), QM_IO_READ);
  ExpectIndexesAsBuilt(file);
}

TEST_F(TableIndexTest, AChangedIndexThatCanBeNeitherWrittenNorRemovedIsReported) {
  Create(10);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    file.LoadIndexes();
    QmAppendAction(*cbf_test::MakeRecord(file, Row(11))).Commit(file);
    // The index file of NAME became a folder that holds a file: it can be neither replaced nor deleted.
    std::filesystem::remove(IndexFile(kName));
    std::filesystem::create_directory(IndexFile(kName));
    WriteAll(IndexFile(kName) + "/inside", "x");
    EXPECT_THAT(RaisedMessage([&] { file.Close(); }), HasSubstr("could be neither written nor removed"));
    EXPECT_EQ(file.GetNumFields(), 0);
  }
  // The other indexes were written, whole, and no temporary file is left (the log is the table's own).
  std::filesystem::remove_all(IndexFile(kName));
  EXPECT_THAT(dir.Names(), ElementsAre("people.000", "people.002", "people.cbf", "people.qds", "people.qlg"));
  CBFFile file(Data().c_str(), QM_IO_READ);
  ExpectIndexesAsBuilt(file);
}

TEST_F(TableIndexTest, RecordChangesWithIndexingOffLeaveNoIndexFileBehind) {
  Create(10);
  {
    CBFFile file(Data().c_str(), kReadWrite);
    file.VerifyIndexExists(false, QmDefaultProgress, 510);
  }
  CBFFile file(Data().c_str(), kReadWrite);
  file.SetIndexingState(false);
  QmModifyAction(2, *cbf_test::MakeRecord(file, Row(200))).Commit(file);
  EXPECT_FALSE(std::filesystem::exists(IndexFile(kName)));
  file.SetIndexingState(true);
  ExpectIndexesAsBuilt(file);
}

TEST_F(TableIndexTest, IndexFilesKeepTheFormTheirFieldsAskFor) {
  Create(10);
  {
    QmIniFile descriptor((table + ".qds").c_str(), true, false, QM_IO_READ);
    descriptor.GetSection("Field3")->SetString("UseInverseIndex", "false");
    descriptor.Write(true, QM_IO_READ);
  }
  const auto expectForms = [&] {
    CBFFile file(Data().c_str(), QM_IO_READ);
    EXPECT_EQ(file.GetIndex(kAge).GetInverseIndex(), nullptr);
    EXPECT_NE(file.GetIndex(kName).GetInverseIndex(), nullptr);
    ExpectIndexesAsBuilt(file);
  };
  {
    CBFFile file(Data().c_str(), kReadWrite);
    file.VerifyIndexExists(false, QmDefaultProgress, 510);
  }
  expectForms();
  // A change of AGE needs its inverse index in memory; the file written back still has none.
  {
    CBFFile file(Data().c_str(), kReadWrite);
    QmModifyAction(2, *cbf_test::MakeRecord(file, Row(204))).Commit(file);
    EXPECT_NE(file.GetIndex(kAge).GetInverseIndex(), nullptr);
  }
  expectForms();
  // A file that carries one against its field's wish loses it at its next write.
  {
    CBFFile file(Data().c_str(), kReadWrite);
    QmIndex& age = file.GetIndex(kAge);
    age.BuildInverseIndex(QmDefaultProgress);
    age.SetBuildInverse(true);
    age.SetChanged(true);
  }
  {
    CBFFile file(Data().c_str(), QM_IO_READ);
    EXPECT_NE(file.GetIndex(kAge).GetInverseIndex(), nullptr);
  }
  {
    CBFFile file(Data().c_str(), kReadWrite);
    QmModifyAction(3, *cbf_test::MakeRecord(file, Row(207))).Commit(file);
  }
  expectForms();
}

TEST_F(TableIndexTest, ANewTableGetsEmptyIndexFilesThatTakeItsRecords) {
  cbf_test::CreateTable(table, {{"ID", 'N', 0, 1, 1}, {"NAME", 'A', 8, 0}}, 1, true);
  EXPECT_TRUE(std::filesystem::exists(IndexFile(kId)));
  EXPECT_FALSE(std::filesystem::exists(IndexFile(kName)));
  {
    CBFFile file(Data().c_str(), kReadWrite);
    QmTransaction& transaction = *file.BeginTransaction(true);
    for (int32_t id = 1; id <= 3; ++id) {
      file.AppendRecord(transaction, *cbf_test::MakeRecord(file, {std::to_string(id), "X"}));
    }
    file.EndTransaction(transaction);
  }
  CBFFile file(Data().c_str(), kReadWrite);
  EXPECT_EQ(file.GetRecordNumberByKey(*cbf_test::MakeRecord(file, {"2", ""})), 2);
  file.Empty();
  EXPECT_FALSE(std::filesystem::exists(IndexFile(kId)));
}

// A driver that moves a record it rewrites (to the end of the table): the index follows the record there.
TEST(MovingTableIndexTest, ARecordMovedByItsChangeMovesInTheIndex) {
  TempDir dir;
  QmIniFile descriptor;
  descriptor.AddSection("FileInfo");
  const char* const fields[][4] = {{"ID", "I", "4", "0"}, {"NAME", "A", "10", "4"}, {"VALUE", "N", "8", "14"}};
  for (int32_t i = 0; i < 3; ++i) {
    QmIniSection& section = descriptor.AddSection(("Field" + std::to_string(i + 1)).c_str());
    section.SetString("FieldName", fields[i][0]);
    section.SetString("Type", fields[i][1]);
    section.SetString("Length", fields[i][2]);
    section.SetString("ByteOffset", fields[i][3]);
    section.SetInt("Index", 1);
  }
  VectorFile file(6);
  file.Open(dir.Path("moving.vec").c_str(), kReadWrite, "", nullptr, &descriptor);
  file.SetMoveOnModify(true);
  file.LoadIndexes();
  QmModifyAction(2, *file.MakeRecord(20, "R2", 99.5)).Commit(file);
  EXPECT_THAT(file.Ids(), ElementsAre(1, 3, 4, 5, 6, 20));
  for (int32_t field = 0; field < 3; ++field) {
    QmIndex fresh(file, static_cast<uint16_t>(field), QmDefaultProgress);
    EXPECT_EQ(Contents(file.GetIndex(field)), Contents(fresh)) << field;
  }
}

}  // namespace
