// Record actions: their stream form and registry, the atomic operations with their rollback, the nine kinds'
// commits and inverses, the undo notes, and the transaction and record-action exceptions.
#include "library/search/qm_record_action.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_memory_stream.h"
#include "library/core/qm_string.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_record_action_kinds.h"
#include "library/search/qm_transaction_exception.h"
#include "tests/library/core/stream_test_support.h"
#include "tests/library/files/vector_file.h"
#include "tests/support/qm_test_support.h"

using qm_test::Raised;
using stream_test::Fill;
using stream_test::Held;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The protected operations of the base, for the tests that call them directly.
class ActionProbe : public QmRecordAction {
 public:
  using QmRecordAction::AtomicAdd;
  using QmRecordAction::AtomicAppend;
  using QmRecordAction::UndoAppend;
};

// Raises a commit failure that takes over the earlier exception's call path, then adds its own line.
void RaiseCommitFailureAfter(const QmException& earlier) try {
  QmCommitFailure::Throw("commit", "Test", earlier.GetCallpath());
}
QM_TRAIL("Outer()", "Test")

std::string BytesOf(const QmRecordAction& action) {
  QmMemoryStream stream;
  action.Write(stream);
  return Held(stream);
}

std::string DescriptionOf(const QmRecordAction& action) {
  QmString text;
  action.Describe(text);
  return text.GetCString();
}

std::string TextOf(const QmFileRecord& record) {
  QmString text;
  text << record;
  return text.GetCString();
}

// The storage and upkeep operations called on the table so far (reading records aside).
std::vector<std::string> Changes(const VectorFile& file) {
  std::vector<std::string> changes;
  for (const std::string& call : file.GetCalls()) {
    if (call != "GotoRecord") {
      changes.push_back(call);
    }
  }
  return changes;
}

// Every stored record of the table as its text form, in record order.
std::vector<std::string> Contents(VectorFile& file) {
  std::vector<std::string> contents;
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    file.GotoRecord(n, record.get());
    contents.push_back(TextOf(*record));
  }
  return contents;
}

class RecordActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.OpenTable("actions", 1);
    keyless_.OpenTable("keyless", 0);
  }

  std::unique_ptr<QmFileRecord> Record(int32_t id, const char* name = "X", double value = 0.5) {
    return file_.MakeRecord(id, name, value);
  }
  // The table's records, selection and live sets.
  struct State {
    std::vector<std::string> records;
    int32_t selected;
    int32_t live;
    bool operator==(const State&) const = default;
  };
  State StateOf() { return {Contents(file_), file_.GetSelectionSet().GetNumInSet(), file_.GetLiveSet().GetNumInSet()}; }

  VectorFile file_{10};
  VectorFile keyless_{0};
};

TEST_F(RecordActionTest, DeleteAndNullActionsHaveTheirExactBytes) {
  EXPECT_EQ(BytesOf(QmDeleteAction(5)), std::string("\x44\x05\x00\x00\x00", 5));
  EXPECT_EQ(BytesOf(QmNullAction()), std::string(1, '\0'));
}

TEST_F(RecordActionTest, EveryKindReadsBackWhatItWrote) {
  const std::unique_ptr<QmFileRecord> a = Record(1, "first", 1.25);
  const std::unique_ptr<QmFileRecord> b = Record(2, "second", -3.0);
  std::vector<std::unique_ptr<QmRecordAction>> actions;
  actions.push_back(std::make_unique<QmNullAction>());
  actions.push_back(std::make_unique<QmAddAction>(*a));
  actions.push_back(std::make_unique<QmAppendAction>(*a));
  actions.push_back(std::make_unique<QmDeleteAction>(70000));
  actions.push_back(std::make_unique<QmInsertAction>(3, *a));
  actions.push_back(std::make_unique<QmModifyAction>(4, *a));
  actions.push_back(std::make_unique<QmRemoveAction>(*a));
  actions.push_back(std::make_unique<QmUpdateAction>(*a));
  actions.push_back(std::make_unique<QmReplaceAction>(*a, *b));
  for (const std::unique_ptr<QmRecordAction>& action : actions) {
    const std::string bytes = BytesOf(*action);
    ASSERT_EQ(bytes[0], action->GetType());
    QmMemoryStream stream;
    Fill(stream, bytes + "tail");
    const std::unique_ptr<QmRecordAction> read = QmRecordAction::Read(file_, stream);
    EXPECT_EQ(read->GetType(), action->GetType());
    EXPECT_EQ(BytesOf(*read), bytes) << "type " << action->GetType();
    EXPECT_EQ(DescriptionOf(*read), DescriptionOf(*action));
    EXPECT_EQ(stream.GetRemainingByteCount(), 4) << "the reader reads its data and nothing more";
  }

  // The record comes first, the number after it; the record taken out comes before the record put in.
  const std::string record = BytesOf(QmAppendAction(*a)).substr(1);
  EXPECT_EQ(BytesOf(QmModifyAction(7, *a)), "M" + record + std::string("\x07\x00\x00\x00", 4));
  const std::string second = BytesOf(QmAppendAction(*b)).substr(1);
  EXPECT_EQ(BytesOf(QmReplaceAction(*a, *b)), "C" + record + second);
}

TEST_F(RecordActionTest, TheRegistryRefusesUnknownAndRepeatedTypes) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  for (const Case& c : {Case{"X\x01\x02", "Cannot use file action of type 'X' (88)"},
                        Case{"\xE9\x01\x02", "Cannot use file action of type '\xE9' (-23)"}}) {
    QmMemoryStream stream;
    Fill(stream, c.bytes);
    try {
      QmRecordAction::Read(file_, stream);
      ADD_FAILURE() << "no exception";
    } catch (const QmRecordActionException& raised) {
      EXPECT_NE(dynamic_cast<const QmRecordActionUnknown*>(&raised), nullptr);
      EXPECT_STREQ(raised.GetErrorMessage(), c.message);
      EXPECT_STREQ(raised.GetClassName(), "QmRecordAction");
      EXPECT_THAT(raised.GetCallpath(), HasSubstr("Read() of QmRecordAction"));
    }
    EXPECT_EQ(stream.GetRemainingByteCount(), 2) << "nothing behind the type byte is consumed";
  }

  try {
    QmRecordAction::RegisterAction('A', &QmNullAction::ReadData);
    ADD_FAILURE() << "no exception";
  } catch (const QmRecordActionAgain& raised) {
    EXPECT_STREQ(raised.GetErrorMessage(), "File action for type 'A' (65) already exists");
    EXPECT_EQ(raised.GetLevel(), 0);
  }
  QmMemoryStream stream;
  Fill(stream, BytesOf(QmAddAction(*Record(1))));
  EXPECT_EQ(QmRecordAction::Read(file_, stream)->GetType(), 'A');  // the first reader stays
}

TEST_F(RecordActionTest, ATruncatedActionIsRefusedWithItsReadersTrail) {
  QmMemoryStream stream;
  Fill(stream, std::string("D\x05\x00", 3));
  const QmException raised = Raised([&] { QmRecordAction::Read(file_, stream); });
  EXPECT_THAT(raised.GetCallpath(), HasSubstr("QmDeleteAction() of QmDeleteAction"));
  EXPECT_THAT(raised.GetCallpath(), HasSubstr("ReadData() of QmDeleteAction"));
  EXPECT_THAT(raised.GetCallpath(), HasSubstr("Read() of QmRecordAction"));

  QmMemoryStream cut;
  Fill(cut, BytesOf(QmModifyAction(7, *Record(1))).substr(0, 6));
  EXPECT_THAT(Raised([&] { QmRecordAction::Read(file_, cut); }).GetCallpath(),
              HasSubstr("QmModifyAction() of QmModifyAction"));
}

// Each kind committed and then its inverse committed leaves the table as it was; the inverses are exact: they
// carry the numbers and the whole images that the change produced. A key-based inverse puts a record back by its
// key, at the end of this table.
TEST_F(RecordActionTest, CommitReturnsTheExactInverse) {
  struct Case {
    std::function<std::unique_ptr<QmRecordAction>()> make;
    std::vector<int32_t> idsAfter;
    std::string inverse;  // the description of the inverse
  };
  const std::unique_ptr<QmFileRecord> keyOfFive = file_.GetNewRecord();
  keyOfFive->PutLong(0, 5);
  const std::unique_ptr<QmFileRecord> keyOfSeven = file_.GetNewRecord();
  keyOfSeven->PutLong(0, 7);
  const std::vector<Case> cases = {
      {[&] { return std::make_unique<QmAppendAction>(*Record(11)); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       "delete the record at 11"},
      {[&] { return std::make_unique<QmDeleteAction>(3); },
       {1, 2, 4, 5, 6, 7, 8, 9, 10},
       "insert the record " + TextOf(*Record(3, "R3", 4.5)) + " at 3"},
      {[&] { return std::make_unique<QmInsertAction>(2, *Record(20)); },
       {1, 20, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "delete the record at 2"},
      {[&] { return std::make_unique<QmModifyAction>(4, *Record(4, "changed")); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "modify the record at 4to be " + TextOf(*Record(4, "R4", 6.0))},
      {[&] { return std::make_unique<QmAddAction>(*Record(20)); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20},
       "remove the record " + TextOf(*Record(20))},
      {[&] { return std::make_unique<QmRemoveAction>(*keyOfFive); },
       {1, 2, 3, 4, 6, 7, 8, 9, 10},
       "add the record " + TextOf(*Record(5, "R5", 7.5))},
      {[&] { return std::make_unique<QmUpdateAction>(*Record(6, "changed")); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "update the record " + TextOf(*Record(6, "R6", 9.0))},
      {[&] { return std::make_unique<QmReplaceAction>(*keyOfSeven, *Record(30)); },
       {1, 2, 3, 4, 5, 6, 8, 9, 10, 30},
       "replace record " + TextOf(*Record(7, "R7", 10.5)) + " with record " + TextOf(*Record(30))},
      {[] { return std::make_unique<QmNullAction>(); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "do nothing"},
  };
  for (const Case& c : cases) {
    VectorFile file(10);
    file.OpenTable("inverse", 1);
    const std::vector<std::string> before = Contents(file);
    const std::unique_ptr<QmRecordAction> action = c.make();
    ASSERT_TRUE(action->IsApplicable(file));
    const std::unique_ptr<QmRecordAction> inverse = action->Commit(file);
    EXPECT_EQ(file.Ids(), c.idsAfter) << DescriptionOf(*action);
    EXPECT_EQ(file.GetLiveSet().GetNumRecords(), static_cast<int32_t>(c.idsAfter.size()));
    EXPECT_EQ(DescriptionOf(*inverse), c.inverse);
    inverse->Commit(file);
    std::vector<std::string> after = Contents(file);
    if (!action->IsApplicable(keyless_)) {
      // Put back by its key: the same records, the one put back last.
      EXPECT_THAT(after, ::testing::UnorderedElementsAreArray(before)) << DescriptionOf(*action);
    } else {
      EXPECT_EQ(after, before) << DescriptionOf(*action);
    }
    EXPECT_EQ(file.GetSelectionSet().GetNumInSet(), 10);
  }
}

TEST_F(RecordActionTest, DeletingTheCurrentRecordStillGivesItsImageToTheInverse) {
  file_.GotoRecord(4);
  const std::unique_ptr<QmRecordAction> inverse = QmDeleteAction(4).Commit(file_);
  EXPECT_EQ(file_.GetCurrentRecordNumber(), 3);
  EXPECT_EQ(VectorFile::IdOf(*file_.GetCurrentRecord()), 3);
  EXPECT_EQ(VectorFile::IdOf(dynamic_cast<QmInsertAction&>(*inverse).GetRecord()), 4);
}

TEST_F(RecordActionTest, KeyBasedKindsNeedPrimaryKeyFields) {
  VectorFile keyless(1);
  keyless.OpenTable("keyless", 0);
  const std::unique_ptr<QmFileRecord> record = Record(1);
  EXPECT_FALSE(QmUpdateAction(*record).IsApplicable(keyless));
  EXPECT_FALSE(QmAddAction(*record).IsApplicable(keyless));
  EXPECT_TRUE(QmDeleteAction(1).IsApplicable(keyless));
  EXPECT_TRUE(QmAppendAction(*record).IsApplicable(keyless));
}

TEST_F(RecordActionTest, InversesMadeInAdvanceUseWhatTheTableHoldsNow) {
  EXPECT_EQ(DescriptionOf(*QmDeleteAction(2).GenerateInverse(file_)),
            "insert the record " + TextOf(*Record(2, "R2", 3.0)) + " at 2");
  EXPECT_EQ(QmAppendAction(*Record(11)).GenerateInverse(file_)->GetType(), 'R');
  EXPECT_EQ(DescriptionOf(*QmUpdateAction(*Record(6, "new")).GenerateInverse(file_)),
            "update the record " + TextOf(*Record(6, "R6", 9.0)));
  EXPECT_STREQ(Raised([&] { QmUpdateAction(*Record(60)).GenerateInverse(file_); }).GetErrorMessage(),
               "Keys not found in file");

  try {
    QmModifyAction(7, *Record(7)).GenerateInverse(file_);
    ADD_FAILURE() << "no exception";
  } catch (const QmRollbackFailure& raised) {
    EXPECT_EQ(raised.GetLevel(), 2);
    EXPECT_STREQ(raised.GetErrorMessage(),
                 "Cannot perform delayed rollbacks on modifications; do not know the original value");
    EXPECT_STREQ(raised.GetClassName(), "QmModifyAction");
    EXPECT_STREQ(raised.GetCallpath(), "GenerateInverse ( QmFile &theTable ) of QmModifyAction");
  }
}

// An index step that fails is taken back: the table is as before, and the failure quotes the cause and keeps its
// call path, followed by the lines added on the way out.
TEST_F(RecordActionTest, AFailedIndexStepLeavesTheTableUnchanged) {
  const State before = StateOf();
  file_.FailNext("FileMaintenanceAdd", "index broke");
  try {
    QmAppendAction(*Record(11)).PermanentCommit(file_);
    ADD_FAILURE() << "no exception";
  } catch (const QmCommitFailure& raised) {
    EXPECT_EQ(raised.GetLevel(), 0);
    EXPECT_STREQ(raised.GetErrorMessage(), "The appending of a record failed with message \"index broke\"");
    EXPECT_THAT(raised.GetCallpath(), StartsWith("FileMaintenanceAdd() of VectorFile"));
    EXPECT_THAT(raised.GetCallpath(), EndsWith("PermanentCommit() of QmAppendAction"));
  }
  EXPECT_EQ(StateOf(), before);
  EXPECT_THAT(Changes(file_), ElementsAre("DataAppend", "FileMaintenanceAdd", "DataDelete"));
}

TEST_F(RecordActionTest, AFailedRollbackIsALevelTwoFailure) {
  file_.FailNext("FileMaintenanceAdd", "m1");
  file_.FailNext("DataDelete", "m2");
  try {
    ActionProbe::AtomicAdd(file_, *Record(20));
    ADD_FAILURE() << "no exception";
  } catch (const QmTransactionException& raised) {
    EXPECT_NE(dynamic_cast<const QmRollbackFailure*>(&raised), nullptr);
    EXPECT_EQ(raised.GetLevel(), 2);
    EXPECT_STREQ(raised.GetErrorMessage(),
                 "AtomicAdd() rollback failed with message \"m2\" for an original exception of \"m1\"");
    EXPECT_STREQ(raised.GetCallpath(), "FileMaintenanceAdd() of VectorFile");
  }
}

// Failures that are not library exceptions are reported without a message of their own; one from the rollback
// passes unchanged.
TEST_F(RecordActionTest, ForeignFailuresAreReportedAsUnknown) {
  struct Failure {
    const char* operation;
    bool foreign;
  };
  struct Case {
    std::vector<Failure> failures;
    const char* message;
    int32_t level;
  };
  const std::vector<Case> cases = {
      {{{"DataAppend", true}}, "The appending of a record failed for an unknown reason", 0},
      {{{"FileMaintenanceAdd", true}}, "The appending of a record failed for an unknown reason", 0},
      {{{"FileMaintenanceAdd", true}, {"DataDelete", false}},
       "AtomicAppend() rollback failed with message \"failure\" for an unknown original exception",
       2},
  };
  for (const Case& c : cases) {
    for (const Failure& failure : c.failures) {
      file_.FailNext(failure.operation, "failure", failure.foreign);
    }
    const QmException raised = Raised([&] { ActionProbe::AtomicAppend(file_, *Record(20)); });
    EXPECT_STREQ(raised.GetErrorMessage(), c.message);
    EXPECT_EQ(raised.GetLevel(), c.level);
    EXPECT_STREQ(raised.GetCallpath(), "");
  }
  EXPECT_EQ(file_.GetNumRecords(), 11);  // the record whose appending could not be taken back

  file_.FailNext("FileMaintenanceAdd", "m1");
  file_.FailNext("DataDelete", "foreign", true);
  EXPECT_THROW(ActionProbe::AtomicAppend(file_, *Record(20)), std::runtime_error);
}

// A modification that moves the record moves its upkeep with it; when the new entries cannot be made, the old ones
// are made again and the data step is taken back.
TEST_F(RecordActionTest, AModificationThatMovesTheRecordMovesItsUpkeep) {
  file_.SetMoveOnModify(true);
  const std::unique_ptr<QmRecordAction> inverse = QmModifyAction(4, *Record(4, "changed")).Commit(file_);
  EXPECT_THAT(file_.Ids(), ElementsAre(1, 2, 3, 5, 6, 7, 8, 9, 10, 4));
  EXPECT_EQ(DescriptionOf(*inverse), "modify the record at 10to be " + TextOf(*Record(4, "R4", 6.0)));
  EXPECT_EQ(file_.GetLiveSet().GetNumRecords(), 10);

  file_.FailNext("FileMaintenanceAdd", "new entries");
  file_.FailNext("FileMaintenanceAdd", "old entries");
  const QmException raised = Raised([&] { QmModifyAction(2, *Record(2, "changed")).PermanentCommit(file_); });
  EXPECT_STREQ(raised.GetErrorMessage(),
               "The modification of a record failed with message \"new entries(OutOfPlaceModify() rollback failed "
               "with message \"old entries\")\"");
  EXPECT_THAT(raised.GetCallpath(), HasSubstr("OutOfPlaceModify() of QmRecordAction"));
  EXPECT_THAT(file_.Ids(), ElementsAre(1, 3, 5, 6, 7, 8, 9, 10, 4, 2));  // the data step taken back
}

TEST_F(RecordActionTest, AnUndoNotesWhatFailedAndGoesOn) {
  QmException failure("the inverse could not be made", "Test", 0);
  file_.FailNext("DataDelete", "m");
  ActionProbe::UndoAppend(file_, failure, 10);
  EXPECT_STREQ(failure.GetErrorMessage(), "the inverse could not be made(Could not UndoAppend() of record : \"m\")");
  EXPECT_THAT(Changes(file_), ElementsAre("DataDelete", "FileMaintenanceDelete"));
}

TEST(TransactionExceptionTest, FailuresAreToldApartByClassAndLevel) {
  try {
    QmRollbackFailure::Throw("rollback %d", "Test", nullptr, 1);
  } catch (const QmTransactionException& raised) {
    EXPECT_EQ(raised.GetLevel(), 2);
    EXPECT_STREQ(raised.GetErrorMessage(), "rollback 1");
  }
  try {
    try {
      QmCommissionCanceled::Throw("canceled by %s", "Test", "the user");
    } catch (const QmTransactionException&) {
      ADD_FAILURE() << "a cancellation is not a transaction failure";
    }
  } catch (const QmCanceledException& raised) {
    EXPECT_EQ(raised.GetLevel(), 3);
    EXPECT_STREQ(raised.GetErrorMessage(), "canceled by the user");
  }

  QmException earlier("earlier", "Test", 0);
  earlier.AddCallpath("Inner()", "Test");
  try {
    RaiseCommitFailureAfter(earlier);
  } catch (const QmCommitFailure& raised) {
    EXPECT_EQ(raised.GetLevel(), 0);
    EXPECT_STREQ(raised.GetCallpath(), "Inner() of Test\r\nOuter() of Test");
  }
}

}  // namespace
