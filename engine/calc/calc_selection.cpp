// TCalc's selection: the session's statements run over the data files, person selection, take-first-match and the
// group record sets of merged variables.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/calc_search.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_batch_reader.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "TCalc";

// How often a loop over count items reports: every ceil(count x 0.04) items, at least 1.
int32_t ReportInterval(int32_t count) {
  return std::max(1, static_cast<int32_t>(std::ceil(count * 0.04)));
}

int16_t Percent(int64_t done, int64_t total) {
  return static_cast<int16_t>(total > 0 ? done * 100 / total : 100);
}

}  // namespace

// The person key: the ID fields, then the record-order field, as 32-bit integers. The records are read a block at a
// time and their keys decoded a column at a time, so that walking a person's records costs no read of its own.
struct TCalc::PersonKey {
  CBFFile* file = nullptr;
  CBFColumnDecoder decoder;
  std::vector<int32_t> values;
  size_t idCount = 0;
  // The block held: its first record number and record count, its records and their keys column by column.
  int32_t blockFirst = 0;
  int32_t blockCount = 0;
  std::vector<uint8_t, QmAllocator<uint8_t>> bytes;
  std::vector<std::vector<int32_t>> columns;

  // Reads record r's key.
  void Read(int32_t recordNumber) {
    if (recordNumber < blockFirst || recordNumber >= blockFirst + blockCount) {
      if (recordNumber < 1 || recordNumber > file->GetNumRecords()) {
        // Refused as navigation refuses it.
        file->GotoRecord(recordNumber);
      }
      const int32_t capacity = CBFBatchReader::DefaultCapacity(file->GetRecordLength());
      blockFirst = (recordNumber - 1) / capacity * capacity + 1;
      blockCount = std::min(capacity, file->GetNumRecords() - blockFirst + 1);
      bytes.resize(static_cast<size_t>(capacity) * static_cast<size_t>(file->GetRecordLength()));
      file->ReadRecords(blockFirst, blockCount, bytes.data());
      std::vector<void*> outputs;
      for (std::vector<int32_t>& column : columns) {
        column.resize(static_cast<size_t>(capacity));
        outputs.push_back(column.data());
      }
      decoder.Decode(bytes.data(), blockCount, outputs.data());
    }
    for (size_t k = 0; k < values.size(); ++k) {
      values[k] = columns[k][static_cast<size_t>(recordNumber - blockFirst)];
    }
  }
  int32_t RecordOrder() const { return values[idCount]; }
  // Compared an ID at a time: a person has one or two of them, too few for a call to compare memory.
  bool SamePerson(const std::vector<int32_t>& ids) const {
    for (size_t k = 0; k < ids.size(); ++k) {
      if (ids[k] != values[k]) {
        return false;
      }
    }
    return true;
  }
  // The ID values of the record read, into ids (whose room is kept from record to record).
  void CopyIds(std::vector<int32_t>& ids) const {
    ids.assign(values.begin(), values.begin() + static_cast<ptrdiff_t>(idCount));
  }
};

std::vector<std::string> TCalc::LinkFields() const {
  return session_.GetSpecialStringNames(special_strings::kLinkVars);
}

std::vector<std::string> TCalc::GetPersonFields() const {
  std::vector<std::string> fields = session_.GetSpecialStringNames(special_strings::kPersonIdVars);
  // Decision: without ID fields there is no person to compare, and the session is refused.
  if (fields.empty()) {
    QmException::Throw("Person selection needs the Person ID Vars of the database", kClassName);
  }
  QmString orderVar;
  session_.GetSpecialVariable(special_strings::kRecordOrderVar, orderVar);
  fields.emplace_back(orderVar.GetCString());
  return fields;
}

void TCalc::CheckPersonFields(const TObCalcDatabase& source) const {
  if (session_.GetParameter(session_parameters::kSelectionType) == selection_type::kAllMatches) {
    return;
  }
  const session_text::ParameterKey* key =
      session_text::FindParameterKey(session_.GetSessionType(), session_parameters::kSelectionType);
  for (const std::string& name : GetPersonFields()) {
    const int16_t field = source.GetFieldNumber(name.c_str());
    if (field < 0 || field >= source.GetDataFieldCount()) {
      RaiseParameter(kClassName, session_, session_parameters::kSelectionType,
                     session_text::QuotedValue(*key, selection_type::kAllMatches) +
                         ": a selection of persons compares the person fields of the records, and the files the run "
                         "reads lack \"" +
                         name + "\"");
    }
  }
}

TCalc::PersonKey TCalc::GetPersonKey(QmFile& file) const {
  PersonKey key;
  const std::vector<std::string> names = GetPersonFields();
  std::vector<CBFColumn> fields;
  for (const std::string& name : names) {
    fields.push_back({static_cast<uint16_t>(file.GetFieldNumber(name.c_str())), CBFColumnType::kInt32});
  }
  key.file = dynamic_cast<CBFFile*>(&file);
  if (key.file == nullptr) {
    QmException::Throw("Person selection needs a CBF data file", kClassName);
  }
  key.decoder = CBFColumnDecoder(*key.file, fields);
  key.idCount = names.size() - 1;
  key.values.assign(fields.size(), 0);
  key.columns.resize(fields.size());
  return key;
}

void TCalc::RunSearch(QmFile& file, const char* statement, QmFile* related, QmProgressInterface& progress) {
  if (related != nullptr) {
    related->AllRecords();
  }
  search_->Search(file, statement, related, related != nullptr ? LinkFields() : std::vector<std::string>(), progress);
}

QmFile* TCalc::SearchLink() const {
  return recordSource_ != nullptr ? SearchRelatedFile(session_, *recordSource_) : nullptr;
}

int32_t TCalc::ObExecSimpleSearch(QmFile& file, const char* statement, QmCalcProgress* progress, const char* title,
                                  QmFile* related) try {
  if (progress != nullptr) {
    UpdateProgress(title, 0);
    RunSearch(file, statement, related, *progress);
    UpdateProgress(title, 100);
    progress->AdvanceStep();
  } else {
    RunSearch(file, statement, related, QmDefaultProgress);
  }
  return file.GetRecordsInSelection();
}
QM_TRAIL("ObExecSimpleSearch", kClassName)

bool TCalc::SelectBatchRecords(QmFile& file, std::span<const std::string> statements) {
  std::unique_ptr<QmSearchBatch> selection;
  try {
    selection = search_->CompileBatch(file, statements);
  } catch (const QmException&) {
    // The search raises its error when it reaches the statement, as it always has.
    return false;
  }
  if (selection == nullptr) {
    return false;
  }
  batchSelection_ = std::move(selection);
  return true;
}

int32_t TCalc::ObExecExpandedSearch(QmFile& file, const char* statement, QmCalcProgress* progress, const char* title,
                                    int32_t& personCount, QmFile* related) try {
  const auto selectionType = static_cast<int32_t>(session_.GetParameter(session_parameters::kSelectionType));
  const auto comparison = static_cast<int32_t>(session_.GetParameter(session_parameters::kSelectionOperator));
  const auto others = static_cast<int16_t>(session_.GetParameter(session_parameters::kMatchCount));
  std::string text = statement != nullptr ? statement : "";
  std::unique_ptr<QmSet> preSelection;
  if (selectionType == selection_type::kPerson) {
    preSelection = file.GetSystemSet().Clone();
    QmString recordNumberVar;
    session_.GetSpecialVariable(special_strings::kRecordNumberVar, recordNumberVar);
    if ((comparison == 1 || comparison == 2) && !recordNumberVar.IsEmpty() && others > 0) {
      std::string expanded = "{main." + std::string(recordNumberVar.GetCString()) + "} > " + std::to_string(others);
      if (!text.empty()) {
        expanded += "\r\nAnd (" + text + ")";
      }
      text = expanded;
    }
  }
  if (!text.empty()) {
    ObExecSimpleSearch(file, text.c_str(), progress, title, related);
  }
  int32_t found = file.GetRecordsInSelection();
  if (selectionType != 0) {
    if (found > 0) {
      if (selectionType == 1) {
        ObExecPersonSelection(file, preSelection.get(), found, comparison, progress, others, title, personCount,
                              related);
        found = file.GetRecordsInSelection();
      }
    } else {
      // The steps person selection would have used.
      progress_->AdvanceStep();
      QmString additional;
      if (*session_.GetSelectionStatement(TSubset::kPersonSpecific, additional, false) != '\0') {
        progress_->AdvanceStep();
      }
    }
  }
  return found;
}
QM_TRAIL("ObExecExpandedSearch", kClassName)

// Each person's records lie next to each other in record-order sequence. For each index candidate (the first main
// match of a person) the person's other records inside the pre-selection are counted before and after it (and, with
// an additional statement, those of them it selects); the person qualifies by the comparison with N, and exactly
// the counted records and the index record are then marked by
// session_parameters::kPersonSelectionType. Records outside the pre-selection are
// never selected.
void TCalc::ObExecPersonSelection(QmFile& file, QmSet* preSelection, int32_t found, int32_t comparison,
                                  QmCalcProgress* progress, int32_t n, const char* title, int32_t& personCount,
                                  QmFile* related) try {
  const int32_t recordCount = file.GetNumRecords();
  PersonKey key = GetPersonKey(file);
  std::unique_ptr<QmSet> additional;
  QmString additionalStatement;
  session_.GetSelectionStatement(TSubset::kPersonSpecific, additionalStatement, false);
  if (!additionalStatement.IsEmpty()) {
    const std::unique_ptr<QmSet> mainMatches = file.GetSystemSet().Clone();
    if (preSelection != nullptr) {
      file.GetSystemSet() = *preSelection;
      file.CheckSystemSet();
    } else {
      file.AllRecords();
    }
    ObExecSimpleSearch(file, additionalStatement.GetCString(), progress,
                       ("Additional selection - " + std::string(title != nullptr ? title : "")).c_str(), related);
    additional = file.GetSystemSet().Clone();
    file.GetSystemSet() = *mainMatches;
    file.CheckSystemSet();
  }

  const std::string progressTitle = "Person selection - " + std::string(title != nullptr ? title : "");
  UpdateProgress(progressTitle.c_str(), 0);
  const auto counted = static_cast<int32_t>(session_.GetParameter(session_parameters::kSelectionOption));
  const auto kept = static_cast<int32_t>(session_.GetParameter(session_parameters::kPersonSelectionType));
  const int32_t interval = ReportInterval(found);
  const auto inPreSelection = [&](int32_t record) {
    return preSelection == nullptr || preSelection->GetIsInSet(record);
  };
  const auto inAdditional = [&](int32_t record) { return additional == nullptr || additional->GetIsInSet(record); };

  QmSet& selection = file.GetSystemSet();
  std::vector<int32_t> others;
  std::vector<int32_t> ids;
  int32_t visited = 0;
  int32_t index = selection.GetNextInSet(0);
  while (index != 0 && IsRunning()) {
    if (visited % interval == 0) {
      UpdateProgress(progressTitle.c_str(), Percent(visited, found));
    }
    ++visited;
    key.Read(index);
    if (key.RecordOrder() == 0) {
      index = selection.GetNextInSet(index);
      continue;
    }
    key.CopyIds(ids);
    others.clear();
    int32_t priorCount = 0;
    int32_t subsequentCount = 0;
    if (key.RecordOrder() != 1) {
      for (int32_t record = index - 1; record >= 1; --record) {
        if (!inPreSelection(record)) {
          continue;
        }
        key.Read(record);
        if (!key.SamePerson(ids)) {
          break;
        }
        others.push_back(record);
        priorCount += inAdditional(record) ? 1 : 0;
      }
    }
    int32_t next = 0;
    for (int32_t record = index + 1; record <= recordCount; ++record) {
      if (!inPreSelection(record)) {
        continue;
      }
      key.Read(record);
      if (!key.SamePerson(ids)) {
        next = selection.GetIsInSet(record) ? record : selection.GetNextInSet(record);
        break;
      }
      others.push_back(record);
      subsequentCount += inAdditional(record) ? 1 : 0;
    }
    if (!IsRunning()) {
      break;
    }
    const int32_t count = counted == 0 ? priorCount + subsequentCount : counted == 1 ? priorCount : subsequentCount;
    bool qualifies = true;
    switch (comparison) {
      case 0:
        qualifies = n >= count;
        break;
      case 1:
        qualifies = count == n;
        break;
      case 2:
        qualifies = count >= n;
        break;
      default:
        break;
    }
    personCount += qualifies ? 1 : 0;
    selection.SelectRecord(index, kept == 3 || kept == 1 ? qualifies : false);
    for (const int32_t record : others) {
      selection.SelectRecord(record, kept == 1 ? false : qualifies);
    }
    index = next;
  }
  file.CheckSystemSet();
  UpdateProgress(progressTitle.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ObExecPersonSelection", kClassName)

void TCalc::ObExecTakeFirstMatch(QmFile& file, int32_t selected, const char* title) try {
  PersonKey key = GetPersonKey(file);
  UpdateProgress(title, 0);
  const int32_t interval = ReportInterval(selected);
  QmSet& selection = file.GetSystemSet();
  int32_t visited = 0;
  const auto visit = [&]() {
    if (visited % interval == 0) {
      UpdateProgress(title, Percent(visited, selected));
    }
    ++visited;
  };
  std::vector<int32_t> ids;
  int32_t current = selection.GetNextInSet(0);
  while (current != 0 && IsRunning()) {
    visit();
    key.Read(current);
    if (key.RecordOrder() == 0) {
      current = selection.GetNextInSet(current);
      continue;
    }
    key.CopyIds(ids);
    int32_t next = selection.GetNextInSet(current);
    while (next != 0) {
      key.Read(next);
      if (!key.SamePerson(ids)) {
        break;
      }
      visit();
      const int32_t following = selection.GetNextInSet(next);
      selection.SelectRecord(next, false);
      next = following;
    }
    current = next;
  }
  file.CheckSystemSet();
  UpdateProgress(title, 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ObExecTakeFirstMatch", kClassName)

void TCalc::CreateFormatSets(const char* progressText, int16_t n, QmFile& file) try {
  if (!hasMergedVars_) {
    return;
  }
  std::vector<TCalcVar*> vars;
  for (int16_t i = 0; i < n; ++i) {
    vars.push_back(&GetVar(firstVar_ + i));
  }
  CreateGroupSets(progressText, vars, file);
}
QM_TRAIL("CreateFormatSets", kClassName)

void TCalc::CreateGroupSets(const char* progressText, std::span<TCalcVar* const> vars, QmFile& file,
                            bool emptySelectsNothing) try {
  UpdateProgress(progressText, 0);
  int32_t total = 0;
  for (const TCalcVar* var : vars) {
    total += var->IsMerged() ? var->GetGroupCount() : 0;
  }
  const std::unique_ptr<QmSet> base = file.GetSystemSet().Clone();
  int32_t done = 0;
  for (size_t i = 0; i < vars.size() && IsRunning(); ++i) {
    TCalcVar& var = *vars[i];
    if (!var.IsMerged()) {
      continue;
    }
    const int32_t realGroups = var.GetGroupCount() - (var.HasOtherGroup() ? 1 : 0);
    std::unique_ptr<QmSet> other;
    if (var.HasOtherGroup()) {
      other = std::make_unique<QmSet>(base->GetNumRecords(), false);
    }
    for (int32_t group = 0; group < realGroups && IsRunning(); ++group) {
      const char* statement = var.GetGroupStatement(group);
      if (*statement != '\0') {
        ObExecSimpleSearch(file, statement, nullptr, "", nullptr);
      } else if (emptySelectsNothing) {
        file.GetSystemSet().ClearAllRecords();
      }
      std::unique_ptr<QmSet> groupSet = file.GetSystemSet().Clone();
      if (other != nullptr && var.IsValidGroup(group)) {
        other->OrSet(*groupSet);
      }
      var.SetFormatSet(std::move(groupSet), group);
      file.GetSystemSet() = *base;
      file.CheckSystemSet();
      UpdateProgress(progressText, Percent(++done, total));
    }
    if (other != nullptr && IsRunning()) {
      other->NotSet();
      other->AndSet(*base);
      var.SetFormatSet(std::move(other), var.GetGroupCount() - 1);
      UpdateProgress(progressText, Percent(++done, total));
    }
  }
  UpdateProgress(progressText, 100);
  progress_->AdvanceStep();
}
QM_TRAIL("CreateGroupSets", kClassName)

void TCalc::FreeMergedVarSets(int16_t n) try {
  for (int16_t i = 0; i < n; ++i) {
    TCalcVar& var = GetVar(firstVar_ + i);
    if (var.IsMerged()) {
      var.FreeMergedVarSets();
    }
  }
}
QM_TRAIL("FreeMergedVarSets", kClassName)

void TCalc::SetMergedVarOffsets(int32_t recordNumber, int16_t n) try {
  if (!hasMergedVars_) {
    return;
  }
  for (int16_t i = 0; i < n; ++i) {
    SetMergedVarOffset(recordNumber, firstVar_ + i);
  }
}
QM_TRAIL("SetMergedVarOffsets", kClassName)

void TCalc::SetMergedVarOffset(int32_t recordNumber, int32_t varIndex) try {
  TCalcVar& var = GetVar(varIndex);
  if (var.IsMerged()) {
    var.SetMergedOffsets(recordNumber);
    currentValues_[static_cast<size_t>(varIndex - firstVar_)] = 0;
  }
}
QM_TRAIL("SetMergedVarOffsets", kClassName)

int32_t TCalc::GetMergedGroup(int32_t varIndex, int32_t recordNumber) const try {
  return GetVar(varIndex).GetMergedGroup(recordNumber);
}
QM_TRAIL("GetMergedGroup", kClassName)

void CheckIndexes(QmFile& file) try {
  const std::vector<bool> present = file.IndexFilesExist();
  for (int32_t i = 0; i < file.GetNumFields(); ++i) {
    if ((present[static_cast<size_t>(i)] ? 1 : 0) != file.FieldGetInfo(i).GetIndexCount()) {
      QmException::ThrowFormatted("Index not found for field %d in file: %s", "CheckIndexes", i,
                                  file.GetFullPath().GetCString());
    }
  }
}
QM_TRAIL("CheckIndexes", "calc")

int32_t TCalc::RunUnlessCancelled(const std::function<void()>& step) {
  try {
    step();
  } catch (const QmCanceledException&) {
    if (IsRunning()) {
      throw;
    }
    return kUserCancel;
  }
  return kNoError;
}
