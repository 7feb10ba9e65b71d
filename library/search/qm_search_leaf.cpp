/*
 * Brings one search condition from all records pending to a finished result set, then keeps that
 * result true while the file changes. A pass lets the index search of the leaf kind decide what it
 * can, reads and tests the records still pending, and complements the result of a negated leaf
 * last, because both earlier steps store positive outcomes. Afterwards the file callbacks move,
 * drop or retest single positions in both sets, and a refresh discards them so that the next use
 * starts over.
 */
#include "library/search/qm_search_leaf.h"

#include <string_view>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_record_set_listener.h"
#include "library/search/qm_relate.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_interior_node.h"

namespace {

constexpr const char* kClassName = "QmSearchLeaf";
// The pass reports its progress, and looks for a cancel, whenever the record number has advanced this far.
constexpr int32_t kReportStep = 1000;
constexpr int32_t kDetailLength = 64;

}  // namespace

QmSearchLeaf::QmSearchLeaf(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode) try
    : fieldNumber_(fieldNumber), relateNode_(&node), operator_(operatorCode) {
  QmFile& file = node.GetFile();
  indexCount_ = static_cast<uint16_t>(file.FieldGetInfo(fieldNumber).GetIndexCount());
  // Registration is the last step: when the field lookup throws, this class's destructor does not
  // run, and the file must not be left holding the leaf.
  file.AddActionListener(*this);
}
QM_TRAIL("QmSearchLeaf()", kClassName)

QmSearchLeaf::~QmSearchLeaf() {
  if (QmFile* file = relateNode_->FindFile()) {
    file->RemoveActionListener(*this);
  }
}

bool QmSearchLeaf::GetValueRanges(std::vector<std::pair<double, double>>&) const {
  return false;
}

void QmSearchLeaf::MakeSets() {
  // A repeated call must not reset the sets, or outcomes already stored would be lost.
  if (!setsMade_) {
    const int32_t records = GetFile().GetNumRecords();
    result_.Reset(records, false);
    pending_.Reset(records, true);
    setsMade_ = true;
  }
}

QmFile& QmSearchLeaf::GetFile() const {
  return relateNode_->GetFile();
}

void QmSearchLeaf::Evaluate(QmProgressInterface& progress) try {
  // The early return also keeps a second call on a finished leaf from complementing its result
  // again.
  if (GetEvaluationCompleted()) {
    return;
  }
  MakeSets();
  QmFile& file = GetFile();
  const int32_t records = file.GetNumRecords();
  progress.SetRange(1, records);
  progress.SetPosition(1);
  progress.SetMessage("Searching...");
  QmSetProgressDetail(progress, kDetailLength, "\"%s\"", file.GetFileName());
  // The answer is not needed here, since the pending set tells what is left: still every undecided
  // record after false, and after true only those that need a comparison with other fields.
  ExecuteRapidSearch();
  int32_t reportAt = kReportStep;
  // Record numbers start at 1, so 0 both starts the walk and ends it. Each test takes r out of the
  // set being walked, which does no harm because the next lookup goes on from the number r.
  for (int32_t r = pending_.GetNextInSet(0); r != 0; r = pending_.GetNextInSet(r)) {
    file.GotoRecord(r);
    SingleRecordVerify(*file.GetCurrentRecord(), r);
    // The next report counts from the record reached: with only 3 and 2500 pending, 2500 is
    // reported and the next report waits for 3500 or later.
    if (r >= reportAt) {
      progress.SetPosition(r);
      reportAt = r + kReportStep;
      if (!progress.ShouldContinue()) {
        // The throw skips ApplyNegation, so the outcomes stored so far stay positive and a later
        // call can go on from them.
        QmSearchCanceledException::ThrowFormatted("Search cancelled by user", kClassName);
      }
    }
  }
  progress.SetPosition(records);
  ApplyNegation();
}
QM_TRAIL("Evaluate()", kClassName)

void QmSearchLeaf::ApplyNegation() try {
  if (negated_) {
    MakeSets();
    result_.NotSet();
    // From here on the stored outcomes are complements, which Retest has to know.
    negationApplied_ = true;
  }
}
QM_TRAIL("ApplyNegation()", kClassName)

QmSet& QmSearchLeaf::GetResultSet(int16_t n) try {
  if (n != 0) {
    QmException::Throw("QmSearchLeaf only contains a single result", kClassName);
  }
  return Result();
}
QM_TRAIL("GetResultSet()", kClassName)

QmRelateNode& QmSearchLeaf::GetRelateNode(int16_t n) try {
  if (n != 0) {
    QmException::Throw("QmSearchLeaf only contains a single relate node", kClassName);
  }
  return *relateNode_;
}
QM_TRAIL("GetRelateNode()", kClassName)

void QmSearchLeaf::LoadSetFromResult(QmRelateTree& tree, QmRelateNode& target, QmSet* targetSet, bool andFlag,
                                     QmProgressInterface& progress) try {
  MakeSets();
  QmSet& set = targetSet != nullptr ? *targetSet : target.GetFile().GetSystemSet();
  // On the same node both sets number the records of one file, so they combine directly; any other
  // target needs its records found through the relation.
  if (target == *relateNode_) {
    if (andFlag) {
      set.AndSet(result_);
    } else {
      set = result_;
    }
    return;
  }
  if (!andFlag) {
    set.ClearAllRecords();
  }
  QmRelate relate(tree);
  relate.Relate(GetFile(), target.GetFile(), &result_, &set, 0, andFlag, progress);
}
QM_TRAIL("LoadSetFromResult()", kClassName)

void QmSearchLeaf::SetLeftChild(std::unique_ptr<QmSearchNode>) {
  QmException::Throw("QmSearchLeaf can not have a left child", kClassName);
}

void QmSearchLeaf::SetRightChild(std::unique_ptr<QmSearchNode>) {
  QmException::Throw("QmSearchLeaf can not have a right child", kClassName);
}

void QmSearchLeaf::SetParent(QmSearchNode* node) try {
  auto* interior = dynamic_cast<QmSearchInteriorNode*>(node);
  // The cast gives null for a null node too, so the node is tested as well: null is allowed and
  // leaves the leaf without a parent.
  if (node != nullptr && interior == nullptr) {
    QmException::Throw("Parent of QmSearchLeaf must be a QmSearchInteriorNode", "QmSearchInteriorNode");
  }
  parent_ = interior;
}
QM_TRAIL("SetParent()", kClassName)

void QmSearchLeaf::RequireFieldType(const char* letters, const char* className) const {
  const QmField& field = GetFile().FieldGetInfo(fieldNumber_);
  if (std::string_view(letters).find(field.GetType()) == std::string_view::npos) {
    QmException::ThrowFormatted("Field \"%s\" of type '%c' cannot be searched by a leaf for fields of type '%c'",
                                className, field.GetName().GetCString(), field.GetType(), letters[0]);
  }
}

void QmSearchLeaf::SingleRecordVerify(const QmRecord& record, int32_t recordNumber) try {
  // This writes both sets and uses the leaf's own buffers, so two threads must not run it on one
  // leaf at once.
  if (GetPendingSet().GetIsInSet(recordNumber)) {
    Decide(recordNumber, TestRecord(record, texts_));
  }
}
QM_TRAIL("SingleRecordVerify()", kClassName)

void QmSearchLeaf::Decide(int32_t recordNumber, bool outcome) {
  // A false outcome has to be written too: a changed record still carries its former outcome in
  // the result.
  result_.SelectRecord(recordNumber, outcome);
  pending_.SelectRecord(recordNumber, false);
}

void QmSearchLeaf::FinishRapidSearch(bool comparisonsRemain) {
  MakeSets();
  // If the index found records 2 and 4 of 5, then 1, 3 and 5 stay pending when comparisons remain.
  // Otherwise none does, and those three are decided as false by their absence from the result.
  if (comparisonsRemain) {
    pending_.RemoveSet(result_);
  } else {
    pending_.ClearAllRecords();
  }
}

void QmSearchLeaf::Retest(const QmFileRecord* record, int32_t recordNumber) {
  if (record == nullptr) {
    return;
  }
  SingleRecordVerify(*record, recordNumber);
  // The test has just stored the positive outcome, so this one record is complemented by hand: a
  // record that meets the condition of a negated leaf ends up outside the result.
  if (negationApplied_ && !pending_.GetIsInSet(recordNumber)) {
    result_.SelectRecord(recordNumber, !result_.GetIsInSet(recordNumber));
  }
}

void QmSearchLeaf::FLClose(QmFile& file) try { file.RemoveActionListener(*this); }
QM_TRAIL("FLClose()", kClassName)

// Sets not made yet will be made over the file's records as they are then, all pending: the callbacks leave them
// alone.
void QmSearchLeaf::FLRecordAdded(QmFile&, int32_t recordNumber, const QmFileRecord* record) try {
  if (!setsMade_) {
    return;
  }
  // Both sets need the new position before Retest reads and writes at that number.
  result_.AddToSet(recordNumber, false);
  pending_.AddToSet(recordNumber, true);
  Retest(record, recordNumber);
}
QM_TRAIL("FLRecordAdded()", kClassName)

void QmSearchLeaf::FLRecordChanged(QmFile&, int32_t recordNumber, const QmFileRecord*, int32_t newRecordNumber,
                                   const QmFileRecord* record) try {
  if (!setsMade_) {
    return;
  }
  QmFollowRecordMove(result_, recordNumber, newRecordNumber);
  QmFollowRecordMove(pending_, recordNumber, newRecordNumber);
  // The old outcome says nothing about the new values, and SingleRecordVerify passes over a record
  // that is not pending.
  pending_.SelectRecord(newRecordNumber, true);
  Retest(record, newRecordNumber);
}
QM_TRAIL("FLRecordChanged()", kClassName)

void QmSearchLeaf::FLRecordRemoved(QmFile&, int32_t recordNumber, const QmFileRecord*) try {
  if (!setsMade_) {
    return;
  }
  pending_.DeleteFromSet(recordNumber);
  result_.DeleteFromSet(recordNumber);
}
QM_TRAIL("FLRecordRemoved()", kClassName)

void QmSearchLeaf::FLRefresh(QmFile&) try {
  setsMade_ = false;
  // The next sets hold positive outcomes again, so Retest must not flip them before a new pass has
  // applied the negation.
  negationApplied_ = false;
}
QM_TRAIL("FLRefresh()", kClassName)

void QmSearchLeaf::FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous,
                                    int32_t newRecordNumber, const QmFileRecord* record, bool, bool) try {
  FLRecordRemoved(file, oldRecordNumber, previous);
  FLRecordAdded(file, newRecordNumber, record);
}
QM_TRAIL("FLRecordReplaced()", kClassName)
