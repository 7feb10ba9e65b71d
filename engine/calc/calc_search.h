// TCalcSearch: how a calculation runs one selection statement over a data file. The statement runs over the file's
// current selection and leaves the records found as its selection. With a related file, whose every record is
// selected first, the search spans the two: the data file is the root node "main" of a relate tree and the related
// file the node "link" under it, joined by one field pair per link variable (the same name in both files), relation
// type 3 with the outer-join flag. The search reports to the progress object and polls its continue test; a
// cancelled search raises a cancellation of the library (QmCanceledException), which the calculations report as
// code 55.
//
// Every calculation searches through the library's search run (QmExecSimpleSearch) within the files' selections;
// TCalc::SetSearch replaces it for one calculation.
#pragma once

#include <string>
#include <vector>

class QmFile;
class QmProgressInterface;

class TCalcSearch {
 public:
  virtual ~TCalcSearch() = default;
  virtual void Search(QmFile& file, const char* statement, QmFile* related, const std::vector<std::string>& linkFields,
                      QmProgressInterface& progress) = 0;
};

// The library's search run, which every calculation starts with.
TCalcSearch& GetDefaultCalcSearch();
