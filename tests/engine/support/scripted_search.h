// A search for the calculation tests: each statement a test uses is defined as a test of one record; a search keeps
// the selected records that pass it, records how it was called, and stops with a cancellation when its progress
// object says so.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc_search.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

namespace calc_test {

class ScriptedSearch : public TCalcSearch {
 public:
  using Test = std::function<bool(QmFile& file, const QmFileRecord& record)>;

  struct Call {
    std::string statement;
    bool related;
    std::vector<std::string> linkFields;
    bool relatedAllSelected;
  };

  void Define(const std::string& statement, Test test) { tests_[statement] = std::move(test); }
  // A statement that keeps the records whose field holds the value.
  void DefineEquals(const std::string& statement, const char* field, double value) {
    Define(statement, [field, value](QmFile& file, const QmFileRecord& record) {
      const auto number = static_cast<uint16_t>(file.GetFieldNumber(field));
      switch (file.FieldGetInfo(number).GetType()) {
        case 'S':
          return record.GetShort(number) == value;
        case 'U':
          return record.GetUnsignedShort(number) == value;
        default:
          return record.GetNumber(number) == value;
      }
    });
  }

  void Search(QmFile& file, const char* statement, QmFile* related, const std::vector<std::string>& linkFields,
              QmProgressInterface& progress) override {
    calls.push_back({statement, related != nullptr, linkFields,
                     related != nullptr && related->GetRecordsInSelection() == related->GetNumRecords()});
    const auto found = tests_.find(statement);
    if (found == tests_.end()) {
      QmException::ThrowFormatted("No test defined for \"%s\"", "ScriptedSearch", statement);
    }
    if (!progress.SetPercentComplete(50)) {
      QmFileCanceledException::ThrowFormatted("Search cancelled by user", "ScriptedSearch");
    }
    QmSet& selection = file.GetSystemSet();
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (int32_t r = selection.GetNextInSet(0); r != 0; r = selection.GetNextInSet(r)) {
      file.GotoRecord(r, record.get());
      if (!found->second(file, *record)) {
        selection.SelectRecord(r, false);
      }
    }
    file.CheckSystemSet();
  }

  std::vector<Call> calls;

 private:
  std::map<std::string, Test> tests_;
};

}  // namespace calc_test
