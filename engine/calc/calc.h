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
// ForEachSelectedRecord and VisitCells run that loop over the record source's batch walk; VisitBatchCells computes a
// batch's cells without the current values, and WalkSelectedRecords runs that loop on the worker threads.
//
// Selection (calc_selection.cpp): the session's statements select each data file's records through the search
// (calc_search.h), person selection and take-first-match keep or drop records per person, and the group record sets
// of merged variables are built per data file. A pass that visits its records through the batch loop may instead
// have the statements test each batch's records as the loop reads them (SelectBatchRecords): the loop then skips the
// records that do not pass, and the records it visits are the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/calc/calc_progress.h"
#include "engine/calc/calc_var.h"
#include "engine/catalog/fld_val.h"
#include "engine/catalog/ob_batch_walk.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/search/qm_search_batch.h"

class QmException;
class QmFile;
class QmSet;
class TCalcSearch;
class TCalcWalk;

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
  // The last progress text of a run the user cancelled, whatever its kind (the job then says "Job cancelled").
  static constexpr const char* kUserCancelText = "ERROR:  User cancel";
  // What a field the record passes read must be, as the rule of a refusal that names it: one of the case files, which
  // the record pass of every kind reads; the count of the population files.
  static constexpr const char* kCaseFieldRule = "a field of the case files, which the record pass reads";
  static constexpr const char* kPopulationCountRule =
      "a field of the population files, which the population pass adds up";

  // Copies the session; progress goes to the job window's sink (none: nowhere). A session variable whose dimension
  // code is none of 0 to 8 raises.
  TCalc(const TSession* session, TCalcProgressSink* window);
  TCalc(const TCalc&) = delete;
  TCalc& operator=(const TCalc&) = delete;
  virtual ~TCalc();

  // Runs the whole calculation on the worker thread, writing its output to the named file; returns a result code.
  // Its first step is Prepare, unless that was made before.
  virtual int32_t Calculate(const char* tempMatrixName) = 0;

  // The run's set-up, which reads no record of the session's data files: the calculation variables and the tables
  // the run fills, the record sources the run reads opened and kept for it, the fields its passes read registered with
  // them. It is the check of the session for its run: a value the run cannot work with is refused as the session
  // readers refuse a value, in one sentence that names its section and key (TTextSection::RaiseInvalid). Made once;
  // a cancel while it runs leaves the run to end with 55.
  void Prepare();
  bool IsPrepared() const noexcept { return prepared_; }
  // The record source of a type (TObCalcDatabase::kCases, kPopulations or kSummaries) that the set-up opened for the
  // run, or null: the files the check of the session's statements parses them over.
  TObCalcDatabase* GetPreparedSource(int32_t type) const noexcept;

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
      if (value < 0 || value >= var.GetValueCount()) {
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
  // record with a value in several groups adds up the other combinations of its groups from the rows of its values;
  // a record with a value outside the rows or in no group, or with merged variables, takes the record loop's own
  // steps over its values and its merged groups (so the invalid counts are exactly the record loop's). Only with a
  // variable without a value in the batch is every record delivered into the current values.
  template <class Visit>
  void VisitBatchCells(int16_t n, int32_t count, Visit&& visit) {
    VisitLaneCells(mainLane_, *recordSource_->GetWalk(), n, count, invalidRecords_, visit);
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

  // Counting by value, for a pass whose visits only add into its cells (cells of them; 0: a pass that does not, the
  // default). With exactly one variable whose values lie in several groups (single years and trend ranges over
  // them), the batch loop then visits each record once instead of once per combination of its groups: at a cell of a
  // larger table, one block of cells for each list of groups the variable's values have, the record's cell but for
  // that variable. FoldVisitedCells adds each block into the cells of its groups after the pass: the same sums as
  // visiting every combination, as long as they are whole numbers (which add exactly in any order).
  void SetAdditiveCells(int32_t cells) noexcept;
  // The cells the visits of a pass reach (known once its walk has begun): the additive cells, or those of the blocks
  // when the pass counts by value.
  int32_t GetVisitedCells() const noexcept {
    return foldStarts_.empty() ? additiveCells_ : static_cast<int32_t>(foldStarts_.size() - 1) * additiveCells_;
  }
  // Adds what the visits of a pass added up (GetVisitedCells of them) into its cells.
  template <class Cell, class Block>
  void FoldVisitedCells(std::span<const Block> visited, std::span<Cell> cells) const {
    const size_t count = cells.size();
    if (foldStarts_.empty()) {
      for (size_t c = 0; c < count; ++c) {
        cells[c] = static_cast<Cell>(cells[c] + visited[c]);
      }
      return;
    }
    for (size_t block = 0; block + 1 < foldStarts_.size(); ++block) {
      const Block* values = visited.data() + block * count;
      for (size_t c = 0; c < count; ++c) {
        if (values[c] == 0) {
          continue;
        }
        // A visited cell plus the offset of each of the block's groups is a cell of the table.
        for (uint32_t g = foldStarts_[block]; g < foldStarts_[block + 1]; ++g) {
          Cell& cell = cells[c + static_cast<size_t>(foldOffsets_[g])];
          cell = static_cast<Cell>(cell + values[c]);
        }
      }
    }
  }

  // The worker threads of the record passes (QmGetWorkerThreads unless set; 0: that number again).
  void SetWorkerCount(int32_t count) noexcept { workerCount_ = count; }
  int32_t GetWorkerCount() const noexcept;
  // The fewest selected records of a run when a pass runs on several workers (4096 unless set; tests set fewer to
  // cut a small file into many runs).
  void SetMinimumRunRecords(int32_t records) noexcept { minimumRunRecords_ = std::max(records, 1); }
  // The record loop of a pass on up to workers threads. The open data file's selection is cut into runs (one run
  // for one worker), and each run is walked by one worker with a walk of its own (calc_walk.h): work(walk, worker)
  // runs once per run and reads the run's batches with walk.Read(), keeping what it computes in the worker's own
  // storage; walk.VisitCells counts by the n variables from the first (0: none). progress(records) runs on the
  // calling thread after each of its batches with the number of records read so far by every worker. One worker
  // walks alone when the variables' values cannot all be taken from the batches. The invalid counts of the workers
  // are added to the calculation's. Returns false when the calculation was cancelled; the failure of a run passes on
  // (that of the first run that failed).
  // With a most of records per run above 0 no run holds more selected records than that. With person fields (the
  // data file's fields whose values name a person) no run begins with a record of the person of the selected
  // record before it: each person's records are walked within one run, in order.
  bool WalkSelectedRecords(int16_t n, int32_t workers, const std::function<void(TCalcWalk& walk, int32_t worker)>& work,
                           const std::function<void(int64_t records)>& progress, int32_t mostPerRun = 0,
                           std::span<const std::string> personFields = {});
  // The workers a pass over the selected records of the open data file uses when each keeps a block of bytes of its
  // own: as many as the machine's budget for such blocks allows, at least 1.
  int32_t GetBlockWorkers(int64_t bytesPerWorker) const noexcept;

  // Selection (calc_selection.cpp).
  // The related file the session's statements over the current record source's records are searched with
  // (SearchRelatedFile: only case records relate to the linked database); none without a record source.
  QmFile* SearchLink() const;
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
  // For a pass whose records go through the batch loop (VisitBatchCells, CountSelectedRecords, WalkSelectedRecords):
  // the statements (none empty) compiled by the search into a test of each batch's records (TCalcSearch::CompileBatch),
  // with which the loop visits only the records that pass, the file's selection left as it is; they are the records
  // that the statements, searched one after another within the selection, would have left selected. False, with
  // nothing changed, when a statement must be searched, also one the search refuses (whose error the search raises
  // when it reaches it). The test holds until EndBatchSelection.
  bool SelectBatchRecords(QmFile& file, std::span<const std::string> statements);
  void EndBatchSelection() noexcept { batchSelection_.reset(); }
  // The group record sets of the merged variables among the n from the first, over the file's selection.
  void CreateFormatSets(const char* progressText, int16_t n, QmFile& file);
  // The same for the merged variables of a list of the calculation's own (such as a survival calculation's cohort
  // variables), whatever the matrix variables are; one step done. A group without a statement holds every record
  // of the selection, or none when emptySelectsNothing.
  void CreateGroupSets(const char* progressText, std::span<TCalcVar* const> vars, QmFile& file,
                       bool emptySelectsNothing = false);
  void FreeMergedVarSets(int16_t n);
  // Step 2 of the record loop: each merged variable's row from its sets, its current value 0.
  void SetMergedVarOffsets(int32_t recordNumber, int16_t n);
  void SetMergedVarOffset(int32_t recordNumber, int32_t varIndex);
  // The first group of a merged variable whose set holds the record, or -1.
  int32_t GetMergedGroup(int32_t varIndex, int32_t recordNumber) const;

 protected:
  // The run's last steps: a cancel turned into its code; a run without error shows its progress at the end with the
  // end text, a failed or cancelled one its error text with the progress where it stopped; answers the final result
  // code.
  using ErrorTextFunction = const char* (*)(int32_t code, QmString& text);
  int32_t EndCalculation(int32_t result, ErrorTextFunction errorText, const char* endText = "Matrix creation ended");

  // The record loop's steps 2 and 3 for a record without the current values: each of the n variables' list of groups
  // (offsets ending with -1; value(i) gives variable i's value), a merged variable's from its sets, written into
  // merged (room for each merged variable's group count + 1), the positions at 0. False when a value lies outside
  // its variable's rows (counted as invalid) or in no group.
  template <class Value>
  bool FindGroupLists(int16_t n, int32_t recordNumber, Value&& value, const int32_t** lists, int32_t* positions,
                      int32_t* merged, int32_t& invalid) const {
    for (int16_t i = 0; i < n; ++i) {
      const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
      const int32_t* list;
      if (var.IsMerged()) {
        var.GetMergedOffsets(recordNumber, merged);
        list = merged;
        merged += var.GetGroupCount() + 1;
      } else {
        const int32_t row = value(i);
        if (row < 0 || row >= var.GetValueCount()) {
          ++invalid;
          return false;
        }
        list = var.GetValueRows().ValueRow(row);
      }
      if (list[0] == -1) {
        return false;
      }
      lists[i] = list;
      positions[i] = 0;
    }
    return true;
  }
  // Step 4 over lists of groups: visit(cell) for each combination, the positions turning like the record loop's
  // odometer (while visit runs they stand at the cell's groups).
  template <class Visit>
  static void VisitGroupLists(const int32_t* const* lists, int32_t* positions, int16_t n, Visit&& visit) {
    for (;;) {
      int32_t cell = 0;
      for (int16_t i = 0; i < n; ++i) {
        cell += lists[i][positions[i]];
      }
      visit(cell);
      if (!NextListPosition(lists, positions, n)) {
        return;
      }
    }
  }
  // The odometer over lists of groups: the last turns fastest; false when all are back at 0.
  static bool NextListPosition(const int32_t* const* lists, int32_t* positions, int16_t count) noexcept {
    for (int16_t i = count; i-- > 0;) {
      int32_t& position = positions[i];
      if (lists[i][position + 1] != -1) {
        ++position;
        return true;
      }
      position = 0;
    }
    return false;
  }

  // The kind's own part of Prepare (none by default).
  virtual void PrepareRun() {}
  // The fields of a person's key: the Person ID Vars (special string 25; none raises) and the record-order field
  // (special variable 27).
  std::vector<std::string> GetPersonFields() const;
  // A selection of persons or of first matches (session_parameters::kSelectionType) compares the records by their
  // person fields: the data file of the record source must hold them, else the selection type is refused naming the
  // field.
  void CheckPersonFields(const TObCalcDatabase& source) const;
  // The record source of a type that the run reads, opened now and kept for the run (GetPreparedSource) until it
  // takes it (TakeRecordSource). A data file that does not open is refused naming the session's file: "Invalid File -
  // "<n>" in section [Files] is not a <kind> file the run can open (<reason>): "<path>"", and a session without one
  // naming its count of files.
  TObCalcDatabase& OpenRecordSource(int32_t type);
  // The prepared record source of a type, or one opened now when there is none.
  std::unique_ptr<TObCalcDatabase> TakeRecordSource(int32_t type);
  // Refuses the data files of a record source type, naming the session's first file of the type ("Invalid File -
  // "<n>" in section [Files] is not <expected>: "<path>""), or its count of files when it has none.
  [[noreturn]] void RefuseDataFiles(int32_t type, const std::string& expected) const;
  // Refuses a field the population files lack: that of the variable at position among the session's variables as
  // read, whose session gives it the type given (counted in the population files as one of its type is), naming its
  // "Type"; or the count variable the population pass adds up, naming its special string.
  [[noreturn]] void RefusePopulationField(size_t position, int32_t given, const char* field) const;
  // Refuses the base field of the variable at position among the session's variables as read, a field the record
  // source of a pass lacks, naming its "BaseName", in the words of the kind's class className; rule: what the field
  // must be (kCaseFieldRule).
  [[noreturn]] static void RefuseBaseField(const char* className, size_t position, const TSessionVar& variable,
                                           const std::string& rule);
  // The position of one of the session's variables among them.
  size_t PositionOf(const TSessionVar& variable) const;
  [[noreturn]] void RefusePopulationCount() const;
  // The rule of a record source's data files that did not open: "a <kind> file the run can open with the session's
  // <kind header> file (<the failure's first line>)".
  static std::string DataFileRule(int32_t type, const QmException& failure);

  // Runs a step of the run (its case selections): kNoError when it ended, kUserCancel when the cancel request stopped
  // a search it made; any other failure passes on.
  int32_t RunUnlessCancelled(const std::function<void()>& step);
  // Sets the record source of the current run back to none when the scope that lent it one ends.
  class RecordSourceForgotten {
   public:
    explicit RecordSourceForgotten(TCalc& calc) noexcept : calc_(calc) {}
    RecordSourceForgotten(const RecordSourceForgotten&) = delete;
    RecordSourceForgotten& operator=(const RecordSourceForgotten&) = delete;
    ~RecordSourceForgotten() { calc_.recordSource_ = nullptr; }

   private:
    TCalc& calc_;
  };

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

  friend class TCalcWalk;

  // Where a variable's values come from in a batch: its field in the records' bytes, or its column.
  struct BatchVar {
    CBFIntegerField field;
    const int32_t* column;
  };
  // A variable's table from start on. With a value row per value: entries for the values 0 to more than the values
  // with a row (valueCount), and at least to 2^bits - 1 for a bit string read from the records, which then needs no
  // test against them. With rows of ranges of values: an entry per row and one for the values without a row, a value's
  // row found among the rows' first values (startCount of them from rowStarts on in the calculation's starts). A bit
  // string within one byte of the records (at byteOffset) also has a table of the entries of each of the byte's 256
  // values from byteTable on (kNoByteTable: none).
  static constexpr size_t kNoByteTable = SIZE_MAX;
  struct BatchTable {
    size_t start;
    uint32_t valueCount;
    size_t byteTable;
    size_t byteOffset;
    size_t rowStarts;
    size_t startCount;
  };
  // What one walk's user of the batch loop keeps for itself: where the variables' values lie in the batch, the
  // chunk's cell sums and a record's lists of groups, odometer positions and merged groups.
  struct BatchLane {
    std::vector<BatchVar> vars;
    std::vector<uint64_t> sums;
    // Whether each record of the chunk passes the batch selection, the rows of those that do, and the room of its
    // test.
    std::vector<uint8_t> kept;
    std::vector<int32_t> keptRows;
    QmSearchBatch::Work selection;
    std::vector<const int32_t*> lists;
    std::vector<int32_t> positions;
    std::vector<int32_t> merged;
    int32_t invalid = 0;
    // Whether the tables were made for the whole pass (the lanes of WalkSelectedRecords), else for each walk.
    bool passTables = false;
  };
  // The records a batch's cells are computed for at a time, so that a chunk's bytes stay in the first-level cache
  // while each variable passes over them.
  static constexpr int32_t kBatchChunk = 512;
  // Table entries: a value in one group is its offset; a value in several groups is its first group's offset plus
  // kSeveral; a value outside the rows or in no group is kRecordLoop. Up to 65535 variables add up in each field.
  static constexpr uint64_t kRecordLoop = uint64_t{1} << 32;
  static constexpr uint64_t kSeveral = uint64_t{1} << 48;

  // The batch loop a chunk at a time, over the records of each chunk that pass the batch selection.
  template <class Visit>
  void VisitLaneCells(BatchLane& lane, TObBatchWalk& walk, int16_t n, int32_t count, int32_t& invalid, Visit&& visit) {
    const bool prepared = PrepareLane(lane, walk, n);
    for (int32_t first = 0; first < count; first += kBatchChunk) {
      const int32_t rows = std::min(kBatchChunk, count - first);
      const int32_t kept = SelectChunk(lane, walk, first, rows);
      const auto eachRow = [&lane, kept, first, rows](auto&& body) {
        if (kept < 0) {
          for (int32_t i = 0; i < rows; ++i) {
            body(i, first + i);
          }
          return;
        }
        for (int32_t k = 0; k < kept; ++k) {
          const int32_t i = lane.keptRows[static_cast<size_t>(k)];
          body(i, first + i);
        }
      };
      if (!prepared) {
        eachRow([&](int32_t, int32_t row) {
          walk.Deliver(row);
          SetMergedVarOffsets(walk.GetRecordNumber(row), n);
          VisitCells(n, [&visit, row](int32_t cell) { visit(cell, row); });
        });
      } else if (batchMerged_) {
        eachRow([&](int32_t, int32_t row) { VisitRecordCells(lane, walk, n, row, invalid, visit); });
      } else {
        ComputeBatchCells(lane, walk, n, first, rows);
        eachRow([&](int32_t i, int32_t row) {
          const uint64_t sum = lane.sums[static_cast<size_t>(i)];
          if ((sum >> 32) == 0) {
            visit(static_cast<int32_t>(sum), row);
          } else if (((sum >> 32) & 0xFFFF) == 0) {
            VisitSeveralCells(lane, walk, row, static_cast<int32_t>(sum), visit);
          } else {
            VisitRecordCells(lane, walk, n, row, invalid, visit);
          }
        });
      }
    }
  }
  // The other combinations of a record whose values are each in a group, some in several: the first combination's
  // cell plus, for each variable with several groups, the offset of its group over that of its first, the positions
  // turning like the record loop's odometer.
  template <class Visit>
  void VisitSeveralCells(BatchLane& lane, const TObBatchWalk& walk, int32_t row, int32_t first, Visit&& visit) {
    const auto count = static_cast<int16_t>(severalVars_.size());
    if (count == 1) {
      // One variable with several groups (such as years with trend ranges): its groups' offsets over the first's,
      // in the order of its list.
      const auto at = static_cast<size_t>(severalRows_->RowOf(LaneValue(lane, walk, severalVars_[0], row)));
      visit(first, row);
      const int32_t* const end = severalDeltas_.data() + severalStarts_[at + 1];
      for (const int32_t* delta = severalDeltas_.data() + severalStarts_[at]; delta != end; ++delta) {
        visit(first + *delta, row);
      }
      return;
    }
    for (int16_t m = 0; m < count; ++m) {
      const int16_t i = severalVars_[static_cast<size_t>(m)];
      const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
      lane.lists[static_cast<size_t>(m)] = var.GetValueRows().ValueRow(LaneValue(lane, walk, i, row));
      lane.positions[static_cast<size_t>(m)] = 0;
    }
    for (;;) {
      int32_t cell = first;
      for (int16_t m = 0; m < count; ++m) {
        const int32_t* list = lane.lists[static_cast<size_t>(m)];
        cell += list[lane.positions[static_cast<size_t>(m)]] - list[0];
      }
      visit(cell, row);
      if (!NextLanePosition(lane, count)) {
        return;
      }
    }
  }
  // The record loop's steps 2 to 4 for one record of the batch, over the values in the batch and the merged groups
  // from their record sets, without the current values: the first variable whose value lies outside its rows (counted
  // as invalid) or in no group leaves the record out, else each combination of its groups is visited.
  template <class Visit>
  void VisitRecordCells(BatchLane& lane, const TObBatchWalk& walk, int16_t n, int32_t row, int32_t& invalid,
                        Visit&& visit) {
    const int32_t recordNumber = walk.GetRecordNumber(row);
    if (FindGroupLists(
            n, recordNumber, [&](int16_t i) { return LaneValue(lane, walk, i, row); }, lane.lists.data(),
            lane.positions.data(), lane.merged.data(), invalid)) {
      VisitGroupLists(lane.lists.data(), lane.positions.data(), n, [&visit, row](int32_t cell) { visit(cell, row); });
    }
  }
  static bool NextLanePosition(BatchLane& lane, int16_t count) noexcept {
    return NextListPosition(lane.lists.data(), lane.positions.data(), count);
  }
  // Variable i's value in row r of the batch.
  static int32_t LaneValue(const BatchLane& lane, const TObBatchWalk& walk, int16_t i, int32_t row) noexcept {
    const BatchVar& batchVar = lane.vars[static_cast<size_t>(i)];
    if (batchVar.column != nullptr) {
      return batchVar.column[row];
    }
    return batchVar.field.Read(walk.GetRecords() +
                               static_cast<size_t>(row) * static_cast<size_t>(walk.GetRecordLength()));
  }

  // Of rows records of the batch from row first, those that pass the batch selection: their count, with their rows
  // (from first) in the lane's kept rows; -1 without a batch selection.
  int32_t SelectChunk(BatchLane& lane, const TObBatchWalk& walk, int32_t first, int32_t rows) const;
  // Finds where each variable's values lie in the walk's current batch (and makes the variables' tables once per
  // walk); false when the batch must be delivered record by record.
  bool PrepareLane(BatchLane& lane, TObBatchWalk& walk, int16_t n);
  // Makes the variables' tables for the walk's fields, unless they were made for it.
  void PrepareBatchTables(const BatchLane& lane, const TObBatchWalk& walk, int16_t n);
  // For an additive pass with one variable (table entries from start on) whose values lie in several groups: that
  // variable's entries become its value's block of cells, when the blocks are not too many cells.
  void PrepareValueBlocks(const TCalcVar& var, size_t start);
  // The cell sums of rows first to first + rows - 1 of the batch, from 0 on: the sum of the table entries.
  void ComputeBatchCells(BatchLane& lane, const TObBatchWalk& walk, int16_t n, int32_t first, int32_t rows);
  // Moves the start of every run but the first past the records that share the person of the selected record
  // before it (the values of every person field equal), so that each person's records lie within one run; a run
  // may be left empty.
  void KeepPersonsTogether(std::vector<std::pair<int32_t, int32_t>>& runs, std::span<const std::string> personFields);
  // The link fields of the session (special string 42), empty names dropped.
  std::vector<std::string> LinkFields() const;
  PersonKey GetPersonKey(QmFile& file) const;
  // The statement through the calculation's search.
  void RunSearch(QmFile& file, const char* statement, QmFile* related, QmProgressInterface& progress);

  TCalcSearch* search_;
  bool prepared_ = false;
  // The record sources the set-up opened, by type, until the run takes them.
  std::vector<std::pair<int32_t, std::unique_ptr<TObCalcDatabase>>> preparedSources_;
  int32_t workerCount_ = 0;
  int32_t minimumRunRecords_;
  // The tables of the walk they were made for, one per variable, and the variables with several groups; whether a
  // variable is merged.
  int64_t batchWalk_ = -1;
  int16_t batchVarCount_ = 0;
  int16_t batchFirstVar_ = 0;
  bool batchMerged_ = false;
  std::vector<uint64_t> batchTables_;
  std::vector<BatchTable> batchTableSpans_;
  std::vector<int16_t> severalVars_;
  // The first values of the rows of the variables whose rows hold ranges of values (BatchTable::rowStarts).
  std::vector<uint32_t> batchRowStarts_;
  // For the only variable with several groups, its value rows and each row's offsets of its groups after the first
  // over the first's: row r's from severalStarts_[r] to severalStarts_[r + 1].
  const TValueRows* severalRows_ = nullptr;
  std::vector<int32_t> severalDeltas_;
  std::vector<uint32_t> severalStarts_;
  // The cells of an additive pass (0: none), and when it counts by value, the offsets of each block's groups: block
  // k's from foldStarts_[k] to foldStarts_[k + 1] (empty when it does not).
  int32_t additiveCells_ = 0;
  std::vector<int32_t> foldOffsets_;
  std::vector<uint32_t> foldStarts_;
  // The lane of the record source's own walk.
  BatchLane mainLane_;
  // The statements the batch loop tests the records with (SelectBatchRecords), or null.
  std::unique_ptr<QmSearchBatch> batchSelection_;
};

// Refuses a file whose index files do not match its fields' index counts: "Index not found for field %d in file:
// %s" (class "CheckIndexes").
void CheckIndexes(QmFile& file);
