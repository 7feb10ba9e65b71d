// TCalcSearch: how a calculation runs one selection statement over a data file. The statement runs over the file's
// current selection and leaves the records found as its selection. With a related file, whose every record is
// selected first, the search spans the two: the data file is the root node "main" of a relate tree and the related
// file the node "link" under it, joined by one field pair per link variable (the same name in both files), relation
// type 3 with the outer-join flag. The search reports to the progress object and polls its continue test; a
// cancelled search raises a cancellation of the library (QmCanceledException), which the calculations report as
// code 55.
//
// A pass that reads every record of the file's selection in batches anyway may ask for statements over the data file
// alone as a test of each batch's records instead (CompileBatch): the records that pass are those the statements,
// searched one after another, would have left selected.
//
// Every calculation searches through the library's search run (QmExecSimpleSearch) within the files' selections,
// and tests batches through the library's compiled statements (QmSearchBatch); TCalc::SetSearch replaces it for one
// calculation.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

class QmFile;
class QmProgressInterface;
class QmRelateTree;
class QmSearchBatch;
class TObCalcDatabase;
class TSession;

class TCalcSearch {
 public:
  virtual ~TCalcSearch() = default;
  virtual void Search(QmFile& file, const char* statement, QmFile* related, const std::vector<std::string>& linkFields,
                      QmProgressInterface& progress) = 0;
  // The statements (none empty) as a test of the file's records, or null when they must be searched (the default).
  // A statement the search would refuse raises what Search raises.
  virtual std::unique_ptr<QmSearchBatch> CompileBatch(QmFile& file, std::span<const std::string> statements);
};

// The library's search run, which every calculation starts with.
TCalcSearch& GetDefaultCalcSearch();

// The related file a selection statement over a record source's records is searched with: the record source's
// related file when the session's file link type is 1 (Search) or 3 (Both Search and Table) and its records are case
// records; none for population, summary and standard-population records. Those count people by group and hold no
// person, so no link variable relates them to the linked database: a statement on a linked field selects cases.
QmFile* SearchRelatedFile(const TSession& session, const TObCalcDatabase& source);

// The relate tree that the library's search runs a statement over: the data file's own (QmSearchStump), or with a
// related file the tree of "main" and "link" above. The files must outlive it.
std::unique_ptr<QmRelateTree> MakeSearchTree(QmFile& file, QmFile* related, const std::vector<std::string>& linkFields);
