// TCaseCalc: the case-listing calculation. It selects the cases of the session's case files, writes one table record
// per selected case with the listed variables (the session's Column variables, in level order) and sorts the table by
// the sort variables (its Row variables). The output is a case-listing table file without the session header
// (case_list_table.h) under the temporary name the job hands to Calculate.
//
// Job steps: per case file 2, plus 1 with a database selection subset, plus 1 with person selection and 1 more when
// the person-specific statement is not empty; once more 1, and 2 when there are sort variables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/calc/calc.h"
#include "library/core/qm_string.h"

class QmSet;
class TCaseListTable;

class TCaseCalc : public TCalc {
 public:
  TCaseCalc(const TSession* session, TCalcProgressSink* window);
  ~TCaseCalc() override;

  int32_t Calculate(const char* tempMatrixName) override;
  // The text of a result code ("ERROR:  Unknown Type - # %d" for a code without one), into text and returned.
  static const char* GetErrorText(int32_t code, QmString& text);

  uint32_t GetSelectedRecordCount() const noexcept { return selectedRecords_; }
  uint32_t GetWrittenRecordCount() const noexcept { return writtenRecords_; }
  int32_t GetPersonCount() const noexcept { return personCount_; }
  int16_t CalcNumJobSteps() const;

 private:
  class RecordMaker;

  void init();
  // The table's fields, the record source and the fields it delivers.
  void PrepareRun() override;
  // The subsets, the table, the records and the sort, while each gives 0 and the run goes on.
  int32_t RunSteps();
  void CreateFieldArray();
  int32_t CreateSubsets();
  int32_t GetSubsettedFile(int16_t fileCount, int16_t fileIndex);
  int32_t CreateMtxTable();
  int32_t GetInputData();
  // The table records of the file's selected records, on the worker threads; false when cancelled.
  bool ExtractRecords(const char* text, int32_t inFile);
  bool ExtractRecordByRecord(const char* text, int32_t inFile);
  // The record source has delivered the record's values into the field values.
  void WriteTableRecord(int32_t recordNumber);
  void WriteMergedFields(int32_t recordNumber);
  int32_t SortTableFile();
  std::vector<TSessionVar*> VariablesOf(int32_t dimension) const;

  std::unique_ptr<TCaseListTable> table_;
  std::vector<std::unique_ptr<QmSet>> selections_;
  int16_t sortVarCount_ = 0;
  int16_t listedVarCount_ = 0;
  int16_t tableFieldCount_ = 0;
  uint32_t selectedRecords_ = 0;
  uint32_t writtenRecords_ = 0;
  std::vector<int32_t> fieldValues_;
  std::vector<int32_t> previousKey_;
  int16_t personIdFieldCount_ = 0;
  int32_t personCount_ = 0;
  int32_t countDivisor_ = 1;
};
