// The search run: applies one selection statement to the files of a relate tree (or to one file) and leaves the
// records found in each file's selection set, which the file's navigation then walks.
//
// QmExecSimpleSearch parses the statement into a tree of interior nodes and leaves (qm_search_parser.h), answers
// through the fields' secondary indexes what the leaves can answer there, and lets an answered leaf spare its sibling
// the records whose outcome it already decides. It then reads each file once, in record order and only the records
// some leaf of the file still has pending, testing them against all of that file's leaves; combines the results up
// the tree, carrying each result into the other files of the tree (qm_relate.h); and finally writes the result into
// the selection set of every file searched. With the within-selection flag only the records already selected take
// part (negated leaves included) and the result is intersected with the selection; without it the selection is
// replaced by the result.
//
// Progress: the messages "Performing indexed searches...", "Searching file %d of %d..." (detail: the file's name),
// "Combining results...", "Saving results..." and "Done.", each step's percentage from 0 to 100 (once per file for the
// record pass). The record pass looks for a cancel every 1000 records; relating looks every 500. A cancel raises
// QmSearchCanceledException, and a cancelled or failed search leaves every selection set as it was: the selection
// sets are written only after every file's result exists.
//
// The record pass of a file whose driver has record readers (QmFile::NewRecordReader) runs on the worker threads
// (qm_parallel_runs.h): the records to read are cut into runs of whole 64-record words, and each worker reads its
// runs' records and writes its leaves' outcomes into those words alone, so that the outcome is the one thread's
// whatever the number of threads. Progress and the cancel checks are the calling thread's, counting every thread's
// records; a cancel or a failure stops every worker, and the first failure in record order passes on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/search/qm_search_parser.h"

class QmFile;
class QmProgressInterface;
class QmRelateTree;
class QmSearchLeaf;
class QmSearchNode;

class QmSearchBase {
 public:
  QmSearchBase(const QmSearchBase&) = delete;
  QmSearchBase& operator=(const QmSearchBase&) = delete;
  virtual ~QmSearchBase() = default;

  // Without progress: no messages and no cancel checks.
  virtual void Search() = 0;
  virtual void Search(QmProgressInterface& progress) = 0;

 protected:
  // The relate tree must outlive the search; the node list ("name|name") names the files the statement's nodes
  // cover and the search writes, empty or null for every node; the date format is the leaf factory's.
  QmSearchBase(QmRelateTree& tree, const char* nodeList, const char* dateFormat);

  // Empties the record set of every node of the tree.
  void ClearRelateNodeSets();

  QmSearchParser parser_;
};

class QmSearch : public QmSearchBase {
 public:
  QmSearch(QmRelateTree& tree, const char* nodeList, const char* dateFormat = nullptr);
  ~QmSearch() override;

  // Parses the statement (deleting any earlier tree first; a failure leaves the search without one) and readies its
  // leaves for the within-selection flag.
  void PrepareStatement(const char* statement, bool withinSelection);
  // "ParseStatement() must be called first." without a statement; nothing when the tree is evaluated already.
  void Search() override;
  void Search(QmProgressInterface& progress) override;
  // The fewest records a run of the threaded record pass holds (4096 unless set; tests cut small files finer).
  void SetMinimumRunRecords(int32_t records) noexcept { minimumRunRecords_ = records; }

 private:
  void Run(QmProgressInterface& progress, bool reporting);
  void RapidLeafSearch(QmProgressInterface& progress, bool reporting);
  void PlainLeafSearch(QmProgressInterface& progress, bool reporting);
  // Takes out of the sibling leaf's pending set the records on which the answered leaf decides its parent.
  void ShortCircuit(QmSearchLeaf& leaf);
  void LoadSystemSetsOfInterestString(QmProgressInterface& progress);

  std::unique_ptr<QmSearchNode> root_;
  const std::vector<QmSearchLeaf*>* leaves_ = nullptr;
  bool withinSelection_ = false;
  int32_t minimumRunRecords_ = 4096;
};

// The search of one file, through a one-node tree over it.
void QmExecSimpleSearch(QmFile& file, const char* statement, bool withinSelection, QmProgressInterface& progress);
// The search of the files of a relate tree; the node list (null or empty: every node) as for QmSearch.
void QmExecSimpleSearch(QmRelateTree& tree, const char* statement, const char* nodeList, bool withinSelection,
                        QmProgressInterface& progress);
