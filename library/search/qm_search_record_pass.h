// QmSearchRecordPass: the record pass of a search over one file (qm_search.h). Every record that a leaf of the file
// still has pending is read once, in record order, and tested against each leaf that has it pending: the positive
// outcome goes into the leaf's result, and the record leaves its pending set.
//
// A leaf whose outcome on a record decides its parent (false under AND, true under OR), and so on up while the
// ancestors join the same way and cover the leaf's file alone, spares the leaves of the other subtrees it decides
// the record: they are not tested on it and take it as decided false, as an index answer spares a sibling leaf
// (QmSearch). Their own results then differ on that record, which no node above the deciding ancestor sees.
//
// The leaves' sets are taken as words of 64 records (QmSet::GetRecordWords) and the records to read are cut into
// runs of whole words, each holding about as many of them. The runs go to the worker threads (qm_parallel_runs.h),
// each reading with a record reader of its own (QmFile::NewRecordReader) and testing with text buffers of its own,
// and writing only its runs' words; a file without record readers is read through GotoRecord on the calling thread.
// The leaves' sets take the words once every run has ended, so a cancelled or failed pass leaves them as they were.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class QmFile;
class QmParallelRuns;
class QmProgressInterface;
class QmRecordReader;
class QmSearchLeaf;
struct QmSearchTexts;

class QmSearchRecordPass {
 public:
  // The leaves, all of the file; minimumRunRecords: the fewest records to read that a run holds.
  QmSearchRecordPass(QmFile& file, std::span<QmSearchLeaf* const> leaves, int32_t minimumRunRecords);
  QmSearchRecordPass(const QmSearchRecordPass&) = delete;
  QmSearchRecordPass& operator=(const QmSearchRecordPass&) = delete;
  ~QmSearchRecordPass();

  // With reporting, the percentage of the records read goes to progress, which is asked whether to continue every
  // 1000 records (a stop raises QmSearchCanceledException "Search cancelled by user").
  void Run(QmProgressInterface& progress, bool reporting);

 private:
  struct Worker;

  // For each leaf and its outcome (negation applied), the later leaves of the pass that the outcome spares.
  void FindSparedLeaves();
  // Runs of words [first, end) holding about the same number of records to read, at least the minimum each.
  std::vector<std::pair<size_t, size_t>> CutRuns(int32_t wanted) const;
  // Tests the records of the run's words; ends early when the pass is to stop.
  void TestRun(const QmParallelRuns& parallel, int32_t run, std::pair<size_t, size_t> words, Worker& worker);
  // Adds the worker's records since its last report to the count, and on the calling thread reports and asks
  // whether to continue (raising the cancel); false when the pass is to stop.
  bool Report(const QmParallelRuns& parallel, int32_t run, Worker& worker);

  QmFile& file_;
  std::span<QmSearchLeaf* const> leaves_;
  int32_t minimumRunRecords_;
  // Per leaf, its pending and result words; the records to read: every leaf's pending records.
  std::vector<std::vector<uint64_t>> pending_;
  std::vector<std::vector<uint64_t>> results_;
  std::vector<uint64_t> visit_;
  std::vector<std::array<std::vector<size_t>, 2>> spared_;
  std::vector<char> negated_;
  int64_t visitCount_ = 0;
  // What the workers share while they run: the records read so far and the stop of a cancel.
  QmProgressInterface* progress_ = nullptr;
  std::atomic<int64_t> done_{0};
  std::atomic<bool> canceled_{false};
};
