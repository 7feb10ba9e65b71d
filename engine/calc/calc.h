// TCalc: the base of every local calculation (rate and frequency, case listing, survival, prevalence, MP-SIR). It
// holds the calculation's own copy of the session, the progress reporter that carries progress and the cancel
// request between the job's worker thread and its job window, the record source of the current run, and the
// calculation variables (TCalcVar) that turn a record's values into flat cell indexes of the result table.
//
// The job window builds one calculation on the GUI thread, runs Calculate on its worker thread (nothing else is
// called meanwhile except Cancel, from the GUI thread) and deletes it after the run. Calculate returns a result code
// (the constants below).
//
// The record loop every calculation follows for each record, over n variables from the first variable:
//   1. the record source delivers the record's values into the current values (the row index of each variable);
//   2. SetMergedVarOffsets fills the row of each merged variable from its group record sets;
//   3. IsRecordExcluded skips a record with a value outside a variable's rows (counted as invalid) or in no group;
//   4. otherwise GetCellIndex gives a cell for each combination of the record's groups, NextCombination turning the
//      positions like an odometer whose last variable turns fastest.
// ForEachSelectedRecord and VisitCells run that loop over the record source's batch walk.
//
// Selection (calc_selection.cpp): the session's statements select each data file's records through the search
// (calc_search.h), person selection and take-first-match keep or drop records per person, and the group record sets
// of merged variables are built per data file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc_progress.h"
#include "engine/calc/calc_var.h"
#include "engine/catalog/fld_val.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_column_decoder.h"

class QmFile;
class QmSet;
class TCalcSearch;

class TCalc {
 public:
  // Result codes of Calculate.
  static constexpr int32_t kNoError = 0;
  static constexpr int32_t kMemory = 11;
  static constexpr int32_t kInvalidSearch = 50;
  static constexpr int32_t kInvalidData = 51;
  static constexpr int32_t kFileOpen = 52;
  static constexpr int32_t kWritingMatrix = 53;
  static constexpr int32_t kLogon = 54;
  static constexpr int32_t kUserCancel = 55;
  static constexpr int32_t kVariableNotFound = 56;
  static constexpr int32_t kSizeLimit = 57;

  // Copies the session; progress goes to the job window's sink (none: nowhere). A session variable whose dimension
  // code is none of 0 to 8 raises.
  TCalc(const TSession* session, TCalcProgressSink* window);
  TCalc(const TCalc&) = delete;
  TCalc& operator=(const TCalc&) = delete;
  virtual ~TCalc();

  // Runs the whole calculation on the worker thread, writing its output to the named file; returns a result code.
  virtual int32_t Calculate(const char* tempMatrixName) = 0;

  // From the GUI thread: the calculation stops at its next test with code 55.
  void Cancel() noexcept;
  bool IsRunning() const noexcept { return progress_ != nullptr && !progress_->IsCancelled(); }
  void UpdateProgress(const char* text, int16_t percent);
  QmCalcProgress& GetProgress() noexcept { return *progress_; }
  // The calculation's own session.
  TSession& GetSession() noexcept { return session_; }
  // The search the selections run through (not owned; it must outlive the calculation).
  void SetSearch(TCalcSearch& search) noexcept { search_ = &search; }

  void SetNumVars(int16_t n) noexcept { varCount_ = n; }
  int16_t GetNumVars() const noexcept { return varCount_; }
  TCalcVar& GetVar(int32_t index) const;
  // The stride of variable n (absolute index).
  int32_t GetVarMultiplier(int16_t n) const;
  // The flat cell index of the current record over the n variables from the first variable.
  int32_t GetCellIndex(int16_t n) const noexcept {
    int32_t cell = 0;
    for (int16_t i = 0; i < n; ++i) {
      cell += vars_[static_cast<size_t>(firstVar_ + i)]->OffsetAt(currentValues_[static_cast<size_t>(i)]);
    }
    return cell;
  }
  // Advances the positions of the n variables like an odometer (the last turns fastest); false when every
  // combination has been visited and all positions are back at 0.
  bool NextCombination(int16_t n) noexcept {
    for (int16_t i = n; i-- > 0;) {
      if (vars_[static_cast<size_t>(firstVar_ + i)]->NextPosition(currentValues_[static_cast<size_t>(i)])) {
        return true;
      }
    }
    return false;
  }
  // Whether the record is skipped: a value outside a variable's rows (counted as invalid) or in no group.
  bool IsRecordExcluded(int16_t n) noexcept {
    for (int16_t i = 0; i < n; ++i) {
      const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
      const int32_t value = currentValues_[static_cast<size_t>(i)];
      if (value < 0 || value >= var.GetRowCount()) {
        ++invalidRecords_;
        return true;
      }
      if (var.OffsetAt(value) == -1) {
        return true;
      }
    }
    return false;
  }
  void ScaleVarOffsets();
  int32_t GetInvalidRecordCount() const noexcept { return invalidRecords_; }

  // Steps 3 and 4 of the record loop for the current values: visit(cell) for each cell the record reaches.
  template <class Visit>
  void VisitCells(int16_t n, Visit&& visit) {
    if (IsRecordExcluded(n)) {
      return;
    }
    do {
      visit(GetCellIndex(n));
    } while (NextCombination(n));
  }
  // Steps 2 to 4 for the count records of the record source's current batch: visit(cell, row) for each cell a record
  // reaches. A chunk of the batch at a time, each variable's value is read straight from the records' bytes (or taken
  // from its column) and turned through a table into its offset, the offsets adding up to each record's cell; a
  // record with a value outside the rows, in no group or in several groups goes through the record loop's own steps.
  // With merged variables (or a variable without a value in the batch) every record goes through the record loop.
  template <class Visit>
  void VisitBatchCells(int16_t n, int32_t count, Visit&& visit) {
    if (!PrepareBatchCells(n)) {
      for (int32_t row = 0; row < count; ++row) {
        recordSource_->DeliverBatchRecord(row);
        SetMergedVarOffsets(recordSource_->GetBatchRecordNumber(row), n);
        VisitCells(n, [&visit, row](int32_t cell) { visit(cell, row); });
      }
      return;
    }
    for (int32_t first = 0; first < count; first += kBatchChunk) {
      const int32_t rows = std::min(kBatchChunk, count - first);
      ComputeBatchCells(n, first, rows);
      for (int32_t i = 0; i < rows; ++i) {
        const uint64_t sum = batchSums_[static_cast<size_t>(i)];
        const int32_t row = first + i;
        if ((sum >> 32) == 0) {
          visit(static_cast<int32_t>(sum), row);
        } else {
          LoadBatchValues(n, row);
          VisitCells(n, [&visit, row](int32_t cell) { visit(cell, row); });
        }
      }
    }
  }
  // The record loop over the record source's selected records, a batch at a time (the cancel request is looked at
  // for every batch): visit(cell, row) as VisitBatchCells. Returns false when the calculation was cancelled.
  template <class Visit>
  bool CountSelectedRecords(int16_t n, Visit&& visit) {
    recordSource_->BeginSelectedRecords();
    for (int32_t count; (count = recordSource_->ReadSelectedRecords()) > 0;) {
      if (!IsRunning()) {
        return false;
      }
      VisitBatchCells(n, count, visit);
    }
    return IsRunning();
  }
  // Step 1 over the record source's selected records: each record's values are delivered and visit(record number)
  // runs. Returns false when the calculation was cancelled on the way.
  template <class Visit>
  bool ForEachSelectedRecord(Visit&& visit) {
    recordSource_->BeginSelectedRecords();
    for (int32_t count; (count = recordSource_->ReadSelectedRecords()) > 0;) {
      for (int32_t row = 0; row < count; ++row) {
        if (!IsRunning()) {
          return false;
        }
        recordSource_->DeliverBatchRecord(row);
        visit(recordSource_->GetBatchRecordNumber(row));
      }
    }
    return IsRunning();
  }

  // Selection (calc_selection.cpp).
  // Runs the statement over the file (with the related file linked when given); with a progress reporter the title
  // is shown at 0 and 100 and the job step advances. Returns the number of records selected.
  int32_t ObExecSimpleSearch(QmFile& file, const char* statement, QmCalcProgress* progress, const char* title,
                             QmFile* related);
  // The case selection of every calculation: the statement, then person selection when the session asks for it.
  int32_t ObExecExpandedSearch(QmFile& file, const char* statement, QmCalcProgress* progress, const char* title,
                               int32_t& personCount, QmFile* related);
  // Person selection over the file's selection (the main matches) within the pre-selection (null: every record).
  void ObExecPersonSelection(QmFile& file, QmSet* preSelection, int32_t found, int32_t comparison,
                             QmCalcProgress* progress, int32_t n, const char* title, int32_t& personCount,
                             QmFile* related);
  // Keeps the first selected record of each run of one person's selected records.
  void ObExecTakeFirstMatch(QmFile& file, int32_t selected, const char* title);
  // The group record sets of the merged variables among the n from the first, over the file's selection.
  void CreateFormatSets(const char* progressText, int16_t n, QmFile& file);
  void FreeMergedVarSets(int16_t n);
  // Step 2 of the record loop: each merged variable's row from its sets, its current value 0.
  void SetMergedVarOffsets(int32_t recordNumber, int16_t n);
  void SetMergedVarOffset(int32_t recordNumber, int32_t varIndex);
  // The first group of a merged variable whose set holds the record, or -1.
  int32_t GetMergedGroup(int32_t varIndex, int32_t recordNumber) const;

 protected:
  // The run's last steps: progress at its end with "Matrix creation ended", a cancel turned into its code, and the
  // error text of a failed run; answers the final result code.
  using ErrorTextFunction = const char* (*)(int32_t code, QmString& text);
  int32_t EndCalculation(int32_t result, ErrorTextFunction errorText);

  std::unique_ptr<QmCalcProgress> progress_;
  // The record source of the current run; not owned.
  TObCalcDatabase* recordSource_ = nullptr;
  bool hasMergedVars_ = false;
  bool hasOtherGroup_ = false;
  int32_t invalidRecords_ = 0;
  std::vector<FldVal_Struct> fieldSlots_;
  std::vector<int32_t> currentValues_;
  std::vector<std::unique_ptr<TCalcVar>> vars_;
  TSession session_;
  int16_t varCount_ = 0;
  int16_t firstVar_ = 0;

 private:
  // The person key of a file: the ID fields (special string 25) and the record-order field (special variable 27).
  struct PersonKey;

  // Where a variable's values come from in a batch: its field in the records' bytes, or its column.
  struct BatchVar {
    CBFIntegerField field;
    const int32_t* column;
  };
  // A variable's table: entries for the values 0 to size - 1 from start on; size is above the row count, and at
  // least 2^bits for a bit string read from the records, which then needs no test against the rows.
  struct BatchTable {
    size_t start;
    uint32_t rowCount;
    uint32_t size;
  };
  // The records a batch's cells are computed for at a time, so that a chunk's bytes stay in the first-level cache
  // while each variable passes over them.
  static constexpr int32_t kBatchChunk = 512;
  // A table entry of a value the record loop must look at itself; any other entry is the value's offset.
  static constexpr uint64_t kRecordLoop = uint64_t{1} << 32;

  // Makes the variables' tables (once per walk) and finds where each variable's values lie in the current batch;
  // false when the batch must go through the record loop itself.
  bool PrepareBatchCells(int16_t n);
  // The cell sums of rows first to first + rows - 1 of the batch, from 0 on: the sum of the offsets, with
  // kRecordLoop added for each value the record loop must look at.
  void ComputeBatchCells(int16_t n, int32_t first, int32_t rows);
  // The current values of one record of the batch.
  void LoadBatchValues(int16_t n, int32_t row);
  // The link fields of the session (special string 42), empty names dropped.
  std::vector<std::string> LinkFields() const;
  PersonKey GetPersonKey(QmFile& file) const;
  // The statement through the calculation's search.
  void RunSearch(QmFile& file, const char* statement, QmFile* related, QmProgressInterface& progress);

  TCalcSearch* search_;
  // The tables of the walk they were made for, one per variable.
  const TObCalcDatabase* batchSource_ = nullptr;
  int64_t batchWalk_ = -1;
  int16_t batchVarCount_ = 0;
  int16_t batchFirstVar_ = 0;
  bool batchTablesUsable_ = false;
  std::vector<uint64_t> batchTables_;
  std::vector<BatchTable> batchTableSpans_;
  std::vector<BatchVar> batchVars_;
  std::vector<uint64_t> batchSums_;
};

// Refuses a file whose index files do not match its fields' index counts: "Index not found for field %d in file:
// %s" (class "CheckIndexes").
void CheckIndexes(QmFile& file);
