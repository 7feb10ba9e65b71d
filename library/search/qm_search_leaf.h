// QmSearchLeaf: one simple search of a statement (one field of one file, one operator, the values after it), the
// abstract base of every leaf kind. The base owns two sets over the file's records: the result, which holds the
// records satisfying the positive condition, and the pending set, which holds the records not yet decided. A kind
// adds its values and five operations: its generality, its index search, its per-record test and the read-backs of
// its values.
//
// A negated leaf ("!=" is a negated "=") has its result complemented once, at the end of its pass (ApplyNegation);
// afterwards a record that its file adds or changes is tested again and gets the negated outcome. The leaf listens
// to its file, so that its sets keep the file's record positions. The sets are made when they are first needed, over
// the file's records then (none in the result, all pending): a leaf that is only read, as a statement compiled for a
// batch test is (qm_search_batch.h), takes no memory for the file's records. The relate tree must outlive the leaf.
//
// A kind's record test (TestRecord) reads nothing but the record, the leaf's values and the text buffers it is
// handed, so that the search's worker threads test records of one leaf at once, each with buffers of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_set.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_file_listener.h"
#include "library/search/qm_search_node.h"

class QmFile;
class QmRecord;

using QmSearchValueTexts = QmVector<const char*>;
using QmSearchRangeTexts = QmVector<std::pair<QmString, QmString>>;

// The buffers a record test reads field texts and memos into: one set per thread that tests records. The field texts,
// read at every record, lie on cache lines of their own.
struct QmSearchTexts {
  QmLineVector<char> own;
  QmLineVector<char> other;
  std::string upper;
  QmBlob memo;
};

class QmSearchLeaf : public QmSearchNode, public QmFileListener {
 public:
  // The generality types CheckLeafForGenerality answers.
  static constexpr uint8_t kDependsOnRecords = 0;
  static constexpr uint8_t kAlwaysTrue = 1;
  static constexpr uint8_t kAlwaysFalse = 2;

  ~QmSearchLeaf() override;

  // The leaf's own pass when records are pending: the index search, then every pending record tested in record
  // order, the progress and a cancel check every 1000 records (a cancel raises QmSearchCanceledException "Search
  // cancelled by user" and leaves the unvisited records pending), and the negation.
  void Evaluate(QmProgressInterface& progress) override;
  int16_t GetNumResults() override { return 1; }
  QmSet& GetResultSet(int16_t n) override;
  QmRelateNode& GetRelateNode(int16_t n) override;
  bool GetEvaluationCompleted() override { return GetPendingSet().GetAllRecordsClear(); }
  QmSearchNode* GetLeftChild() override { return nullptr; }
  QmSearchInteriorNode* GetParent() override { return parent_; }
  QmSearchNode* GetRightChild() override { return nullptr; }
  void Negate() override { negated_ = !negated_; }
  void LoadSetFromResult(QmRelateTree& tree, QmRelateNode& target, QmSet* targetSet, bool andFlag,
                         QmProgressInterface& progress) override;
  void SetLeftChild(std::unique_ptr<QmSearchNode> node) override;
  void SetParent(QmSearchNode* node) override;
  void SetRightChild(std::unique_ptr<QmSearchNode> node) override;

  void FLClose(QmFile& file) override;
  void FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                       const QmFileRecord* record) override;
  void FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  // A record moved from one position to another: removed, then added.
  void FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                        const QmFileRecord* record, bool wasSelected, bool wasLive) override;
  void FLRefresh(QmFile& file) override;

  // Whether the outcome depends on the records (kDependsOnRecords), or the positive condition holds for every
  // record or none; must not read the file's records.
  virtual uint8_t CheckLeafForGenerality() = 0;
  // Answers what the field's index can answer, taking the decided records out of the pending set; false (and
  // nothing changed) when the records must be tested one by one.
  virtual bool ExecuteRapidSearch() = 0;
  // The values as texts: range pairs (low, high) and single values.
  virtual void GetRangeValues(QmSearchRangeTexts& ranges) = 0;
  virtual void GetSingleValues(QmVector<QmString>& values) = 0;
  // Tests one pending record (record number from 1; the record holds its values): its positive outcome goes to the
  // result set, and it leaves the pending set. A record that is not pending is left alone; a number outside the
  // file raises the set's error.
  void SingleRecordVerify(const QmRecord& record, int32_t recordNumber);
  // Whether the positive condition holds for the record, read with the caller's buffers; safe to call from several
  // threads at once.
  virtual bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const = 0;
  // For a test of many records at once: the positive condition on a record whose field is not blank, when it
  // depends on nothing but the field's value, as the closed ranges (low, high) of the value read as a number of the
  // leaf's type (a double holds every value of the numeric types exactly); no range when it never holds, and one
  // from -infinity to +infinity when it always holds, whatever the field's type. False when the outcome depends on
  // more (text, dates, other fields), the default.
  virtual bool GetValueRanges(std::vector<std::pair<double, double>>& ranges) const;

  // Complements the result of a negated leaf at the end of its pass; from then on re-tested records get the
  // negated outcome.
  void ApplyNegation();
  bool GetNegated() const noexcept { return negated_; }
  uint8_t GetOperator() const noexcept { return operator_; }
  uint16_t GetFieldNumber() const noexcept { return fieldNumber_; }
  uint16_t GetIndexCount() const noexcept { return indexCount_; }
  QmSet& GetPendingSet() {
    MakeSets();
    return pending_;
  }
  // The file searched, through the relate node.
  QmFile& GetFile() const;

 protected:
  // Registers the leaf with its file.
  QmSearchLeaf(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode);

  QmSet& Result() {
    MakeSets();
    return result_;
  }
  // Refuses a field whose type letter is not one of the kind's ("Field \"%s\" of type '%c' cannot be searched by a
  // leaf for fields of type '%c'"), whose values the kind would misread.
  void RequireFieldType(const char* letters, const char* className) const;
  // After a rapid search answered the values: the records found leave the pending set when comparisons with other
  // fields remain to be made for the others, else every record does.
  void FinishRapidSearch(bool comparisonsRemain);

 private:
  // The sets over the file's records, when they are not made yet: none in the result, all pending.
  void MakeSets();
  // Records the outcome of a pending record: into the result, and out of the pending set.
  void Decide(int32_t recordNumber, bool outcome);
  // Tests a record the file added or changed, giving it the negated outcome once the negation was applied.
  void Retest(const QmFileRecord* record, int32_t recordNumber);

  uint16_t fieldNumber_;
  QmRelateNode* relateNode_;
  uint8_t operator_;
  bool negated_ = false;
  bool negationApplied_ = false;
  QmSearchInteriorNode* parent_ = nullptr;
  uint16_t indexCount_ = 0;
  bool setsMade_ = false;
  QmSet result_;
  QmSet pending_;
  // The buffers of SingleRecordVerify.
  QmSearchTexts texts_;
};
