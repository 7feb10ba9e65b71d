/*
 * Runs a case listing from set-up to sorted table. The set-up ties each table field and person-ID
 * field to a 32-bit slot that the record source fills; RunSteps then selects records file by file,
 * creates the table for the number found, extracts the values and sorts. The selections made in
 * the first pass over the files are kept and put back in the second, so both passes must take the
 * files in the same order. Extraction runs on several workers where the values come in columns,
 * and record by record otherwise. The person key of the last record is carried from run to run and
 * from file to file.
 */
#include "engine/calc/case_calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "engine/calc/calc_walk.h"
#include "engine/calc/case_list_table.h"
#include "engine/calc/number_text.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "TCaseCalc";
// The Expected Rate primary data type.
constexpr int32_t kExpectedRate = 3;
// The most selected records a run of the extraction holds, so that the records waiting to be handed to the table in
// order stay few.
constexpr int32_t kRunRecords = 1 << 18;

// The format must take exactly two int32_t values; a text longer than 127 characters is cut.
std::string Printed(const char* format, int32_t first, int32_t second) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, first, second);
  return buffer;
}

// The count is held to INT32_MAX before the cast, since ThousandsText gets a signed number:
// 3000000000 is shown as 2147483647 instead of turning negative.
std::string Thousands(uint32_t value) {
  return ThousandsText(static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)));
}

}  // namespace

TCaseCalc::TCaseCalc(const TSession* session, TCalcProgressSink* window) : TCalc(session, window) {
  init();
}

// Defined here because the header only declares TCaseListTable and QmSet, and the unique_ptr
// members need the complete types to delete them.
TCaseCalc::~TCaseCalc() = default;

// Levels without a variable are left out, so an index into the result is not necessarily the
// variable's level.
std::vector<TSessionVar*> TCaseCalc::VariablesOf(int32_t dimension) const {
  std::vector<TSessionVar*> variables;
  const int32_t count = session_.GetNumVariablesInDimension(dimension);
  for (int16_t level = 0; level < count; ++level) {
    if (TSessionVar* variable = session_.GetVariableAt(dimension, level)) {
      variables.push_back(variable);
    }
  }
  return variables;
}

void TCaseCalc::init() {
  const double divisor = session_.GetParameter(session_parameters::kPopulationDivisor);
  // A divisor of 0 counts as 1, whose logarithm gives the count field 0 decimals in
  // CreateFieldArray.
  countDivisor_ = divisor != 0 ? static_cast<int32_t>(divisor) : 1;
  const std::vector<TSessionVar*> listed = VariablesOf(TSessionVar::kColumn);
  const std::vector<TSessionVar*> sorted = VariablesOf(TSessionVar::kRow);
  listedVarCount_ = static_cast<int16_t>(listed.size());
  sortVarCount_ = static_cast<int16_t>(sorted.size());
  tableFieldCount_ = listedVarCount_;
  // A sort variable that is also listed shares the listed field: listing A, B, C and sorting by B,
  // D makes 4 fields. The count must match the fields CreateFieldArray adds, because the person-ID
  // slots start at this index.
  for (const TSessionVar* sortVar : sorted) {
    const bool alsoListed = std::any_of(listed.begin(), listed.end(), [sortVar](const TSessionVar* variable) {
      return std::string(variable->GetName()) == sortVar->GetName();
    });
    tableFieldCount_ += alsoListed ? 0 : 1;
  }
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      hasMergedVars_ = true;
      hasOtherGroup_ = hasOtherGroup_ || variable->GetAddOther();
    }
  }
  // One entry per case file, null until GetSubsettedFile finds records there; GetInputData skips
  // the files left null.
  selections_.resize(static_cast<size_t>(session_.GetNumFiles(TVellFile::kCase)));
  // Without person shading the count stays 0, so the person keys are empty and no person-ID field
  // is registered.
  if (session_.GetParameter(case_listing_parameters::kPersonShading) != 0) {
    personIdFieldCount_ = static_cast<int16_t>(session_.GetSpecialStringNames(special_strings::kPersonIdVars).size());
  }
}

// Two case files with a database selection, a person selection and a person-specific statement
// take 5 steps each; with sort variables the job has 2 * 5 + 1 + 2 = 13. The sum is held to
// INT16_MAX so that the cast cannot wrap.
int16_t TCaseCalc::CalcNumJobSteps() const {
  int32_t perFile = 2;
  if (session_.GetNumSubsets(TSubset::kStdPrimary) > 0) {
    ++perFile;
  }
  if (session_.GetParameter(session_parameters::kSelectionType) != selection_type::kAllMatches) {
    ++perFile;
    QmString additional;
    if (*session_.GetSelectionStatement(TSubset::kPersonSpecific, additional, false) != '\0') {
      ++perFile;
    }
  }
  const int32_t steps = session_.GetNumFiles(TVellFile::kCase) * perFile + 1 + (sortVarCount_ > 0 ? 2 : 0);
  return static_cast<int16_t>(std::min<int32_t>(steps, INT16_MAX));
}

int32_t TCaseCalc::Calculate(const char* tempMatrixName) try {
  int32_t result = kNoError;
  Prepare();
  {
    // The table and the record source live for the run; the calculation forgets them when they go. A cancel during
    // the set-up leaves no record source to take.
    const std::unique_ptr<TObCalcDatabase> source = IsRunning() ? TakeRecordSource(TObCalcDatabase::kCases) : nullptr;
    // Declared after source and so destroyed before it: the table goes and recordSource_ is
    // cleared while the record source still exists, also when an exception leaves the block.
    struct Forget {
      TCaseCalc& calc;
      ~Forget() {
        calc.table_.reset();
        calc.recordSource_ = nullptr;
      }
    } forget{*this};
    table_->SetTableName(tempMatrixName);
    recordSource_ = source.get();
    try {
      result = IsRunning() ? RunSteps() : kUserCancel;
    } catch (const QmCanceledException&) {
      // A search or sort stopped by the cancel request: the user's cancel, not a failure.
      if (IsRunning()) {
        // A cancel exception while the calculation is still running was not caused by a cancel
        // request, so it is passed on instead of becoming kUserCancel.
        throw;
      }
      result = kUserCancel;
    }
  }
  // Stands after the block, so the table and the record source are already released when the
  // result is reported.
  return EndCalculation(result, GetErrorText);
}
QM_TRAIL("Calculate(const char *sTempMatrixName)", kClassName)

int32_t TCaseCalc::RunSteps() {
  // The subsets come first because CreateMtxTable needs their results: selectedRecords_ for the
  // table's size and personCount_ for its notes.
  int32_t result = CreateSubsets();
  if (result == kNoError && IsRunning()) {
    result = CreateMtxTable();
  }
  if (result == kNoError && IsRunning()) {
    table_->OpenForWriting();
    // With nothing selected the table is still opened and closed, which leaves a listing without
    // records, and the sort below is skipped.
    if (selectedRecords_ > 0) {
      result = GetInputData();
    }
    if (result == kNoError && IsRunning()) {
      table_->CloseForWriting();
    }
  }
  if (result == kNoError && IsRunning() && sortVarCount_ > 0 && selectedRecords_ > 0) {
    result = SortTableFile();
  }
  return result;
}

void TCaseCalc::PrepareRun() try {
  progress_->SetNumSteps(CalcNumJobSteps());
  UpdateProgress("Setting up calculation", 0);
  // The key starts as zeros and is not reset between files, so the first record of the listing is
  // compared with zeros and the first of a later file with the last record before it.
  previousKey_.assign(static_cast<size_t>(personIdFieldCount_), 0);
  // The table's fields take the first tableFieldCount_ places and the person-ID fields the rest.
  // The slots point into fieldValues_ and are themselves registered by address, so neither vector
  // may be resized after this set-up.
  const auto count = static_cast<size_t>(tableFieldCount_ + personIdFieldCount_);
  fieldValues_.assign(count, 0);
  fieldSlots_.assign(count, FldVal_Struct{});
  for (size_t i = 0; i < count; ++i) {
    fieldSlots_[i].targetType = 'I';
    fieldSlots_[i].target = &fieldValues_[i];
  }
  // Made before the cancel check, because Calculate names the table even when the set-up was
  // cancelled.
  table_ = std::make_unique<TCaseListTable>(nullptr);
  if (!IsRunning()) {
    return;
  }
  // The pointer set here serves the set-up only; Calculate takes the record source over and sets
  // recordSource_ again for the run.
  const RecordSourceForgotten forget(*this);
  recordSource_ = &OpenRecordSource(TObCalcDatabase::kCases);
  CreateFieldArray();
  CheckPersonFields(*recordSource_);
}
QM_TRAIL("PrepareRun()", kClassName)

// A variable's field that the record source lacks is refused naming its base name.
void TCaseCalc::CreateFieldArray() try {
  TCaseListTable& table = *table_;
  const auto refuse = [this](const TSessionVar& variable) {
    RefuseBaseField(kClassName, PositionOf(variable), variable,
                    recordSource_->GetRelatedFile() != nullptr
                        ? "a field of the case files or of the file related to them, which the listing reads"
                        : "a field of the case files, which the listing reads");
  };
  QmString countVar;
  session_.GetSpecialVariable(special_strings::kCountVar, countVar);
  const bool expectedRates =
      static_cast<int32_t>(session_.GetParameter(session_parameters::kPrimaryDataType)) == kExpectedRate;
  // The next table field's number and also its slot's index. It advances once per added field,
  // merged ones included, so that the table's field i and fieldSlots_[i] stay together.
  int16_t q = 0;
  const auto registerField = [this, &q](const TSessionVar& variable) {
    return recordSource_->RegisterField(variable.GetBaseName(), &fieldSlots_[static_cast<size_t>(q)], true);
  };
  // A merged variable has no field in the record source, so no slot is registered for it. Its
  // table field and its TCalcVar are added in step: merged field m belongs to vars_[m], and
  // GetMergedGroup is later asked with the same m.
  const auto addMerged = [this, &table, &q](TSessionVar& variable, bool sortOnly) {
    table.AddField(variable, false, false, sortOnly);
    table.AddMergedField(q);
    vars_.push_back(std::make_unique<TCalcVar>(variable));
  };
  for (TSessionVar* variable : VariablesOf(TSessionVar::kColumn)) {
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      addMerged(*variable, false);
    } else {
      const bool isCountVar = countVar == variable->GetName();
      int16_t decimals = 0;
      if (isCountVar) {
        // Only the count variable gets decimals: 6 for expected rates, otherwise the whole part of
        // the divisor's base-10 logarithm, so a divisor of 1000 gives 3 and one of 1 gives 0.
        decimals = expectedRates ? int16_t{6} : static_cast<int16_t>(std::floor(std::log10(countDivisor_)));
      }
      const int16_t number = registerField(*variable);
      if (number < 0) {
        refuse(*variable);
      }
      table.AddField(recordSource_->GetField(number), fieldSlots_[static_cast<size_t>(q)], variable->GetName(),
                     decimals, false, 0, isCountVar);
    }
    ++q;
  }
  for (TSessionVar* variable : VariablesOf(TSessionVar::kRow)) {
    // Succeeds when the table already has a field of this name, as for a listed variable, and then
    // nothing is added. Otherwise the variable gets a field of its own, and the second call below
    // must succeed.
    if (table.AddSortField(variable->GetName(), sortVarCount_)) {
      continue;
    }
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      addMerged(*variable, true);
    } else {
      const int16_t number = registerField(*variable);
      if (number < 0) {
        refuse(*variable);
      }
      table.AddField(recordSource_->GetField(number), fieldSlots_[static_cast<size_t>(q)], variable->GetName(), 0,
                     false, 0, false);
    }
    if (!table.AddSortField(variable->GetName(), sortVarCount_)) {
      QmException::ThrowFormatted("The table has no room for the sort key %s", kClassName, variable->GetName());
    }
    ++q;
  }
  // Counts the merged variables only, as vars_ holds no others; it is for these that GetInputData
  // builds group sets.
  SetNumVars(static_cast<int16_t>(vars_.size()));
  currentValues_.assign(vars_.size(), 0);
  if (session_.GetParameter(case_listing_parameters::kPersonShading) != 0) {
    // The person-ID fields shade the records by person: each must be one the record source holds.
    for (const std::string& name : session_.GetSpecialStringNames(special_strings::kPersonIdVars)) {
      // q goes on from the table's last field, so the person-ID values land behind the table's
      // values, where ExtractRecords and WriteTableRecord look for them. They are registered for
      // delivery but are not fields of the table.
      if (recordSource_->RegisterField(name.c_str(), &fieldSlots_[static_cast<size_t>(q++)], true) < 0) {
        TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                                   session_text::SpecialStringKey(special_strings::kPersonIdVars),
                                   session_.GetSpecialString(special_strings::kPersonIdVars),
                                   "fields of the case files, by which the listing shades the records of each person "
                                   "(its field \"" +
                                       name + "\" is none)");
      }
    }
  }
}
QM_TRAIL("CreateFieldArray()", kClassName)

int32_t TCaseCalc::CreateSubsets() try {
  const int16_t files = recordSource_->GetNumFiles();
  // The first file that fails ends the loop, and its code becomes the result of the calculation.
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    const int32_t result = GetSubsettedFile(files, i);
    if (result != kNoError) {
      return result;
    }
  }
  return IsRunning() ? kNoError : kUserCancel;
}
QM_TRAIL("CreateSubsets()", kClassName)

int32_t TCaseCalc::GetSubsettedFile(int16_t fileCount, int16_t fileIndex) try {
  QmFile* related = SearchLink();
  recordSource_->OpenFile(fileIndex);
  CBFFile& file = *recordSource_->GetFile();
  CheckIndexes(file);
  // The file starts with all its records. The database selection, if there is one, runs before the
  // case-list search and hands its outcome on only through the file, since its return value is not
  // used.
  file.AllRecords();
  QmString statement;
  if (session_.GetNumSubsets(TSubset::kStdPrimary) > 0) {
    session_.GetSelectionStatement(TSubset::kStdPrimary, statement, false);
    ObExecSimpleSearch(file, statement.GetCString(), progress_.get(),
                       Printed("Database selection file (%d of %d)", fileIndex + 1, fileCount).c_str(), related);
  }
  session_.GetSelectionStatement(TSubset::kCaseList, statement, false);
  const int32_t found = ObExecExpandedSearch(file, statement.GetCString(), progress_.get(),
                                             Printed("Subsetting file (%d of %d)", fileIndex + 1, fileCount).c_str(),
                                             personCount_, related);
  // A file without matches is no error: its entry in selections_ stays null and the next file
  // follows.
  if (found > 0) {
    // The search's selection must lead to a record of the file.
    const int32_t first = file.GetSystemSet().GetNextInSet(0);
    if (first == 0 || first > file.GetNumRecords() || file.GotoFirstRecord() == 0) {
      return kInvalidSearch;
    }
    // A clone is kept because the files are opened one after another; GetInputData opens this one
    // again and puts the clone back as its selection.
    selections_[static_cast<size_t>(fileIndex)] = file.GetSystemSet().Clone();
    selectedRecords_ += static_cast<uint32_t>(found);
  }
  return IsRunning() ? kNoError : kUserCancel;
}
QM_TRAIL("GetSubsettedFile(...)", kClassName)

int32_t TCaseCalc::CreateMtxTable() try {
  const std::string text = "Setting up matrix (" + Thousands(selectedRecords_) + " records)";
  UpdateProgress(text.c_str(), 0);
  // The title lines that are not empty are joined with "~", and the notes follow after "<| ": the
  // titles "A", "" and "B" with the note "x" give "A~B<| x".
  std::string information;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    const std::string line = session_.GetTitleLine(i);
    if (!line.empty()) {
      information += (information.empty() ? "" : "~") + line;
    }
  }
  std::string notes;
  // Tabs are dropped and each CR LF pair becomes "; ", while a lone CR or LF is kept. Looking at
  // p[1] stays within the text, because p[0] is not its terminating zero.
  for (const char* p = session_.GetSpecialString(special_strings::kFootnote); *p != '\0'; ++p) {
    if (*p == '\t') {
      continue;
    }
    if (p[0] == '\r' && p[1] == '\n') {
      notes += "; ";
      ++p;
      continue;
    }
    notes += *p;
  }
  bool alternation = false;
  if (static_cast<int32_t>(session_.GetParameter(session_parameters::kSelectionType)) == selection_type::kPerson) {
    // A negative person count is shown as 0; cast to unsigned it would become a huge number.
    notes += " Number of people: " + Thousands(static_cast<uint32_t>(std::max(personCount_, 0))) + "; ";
    alternation = session_.GetParameter(case_listing_parameters::kPersonShading) != 0;
  }
  if (hasOtherGroup_) {
    notes += "[OTHER] is calculated at run time.; ";
  }
  // Each note ends in "; ", so the last separator is cut: " Number of people: 12; " becomes "
  // Number of people: 12".
  if (notes.size() >= 2 && notes.compare(notes.size() - 2, 2, "; ") == 0) {
    notes.resize(notes.size() - 2);
  }
  if (!notes.empty()) {
    information += "<| " + notes;
  }
  // The table is created for the number of records selected in all files; a refusal is reported as
  // the size limit.
  if (!table_->CreateTableFile(information.c_str(), selectedRecords_, alternation, nullptr)) {
    return kSizeLimit;
  }
  if (!IsRunning()) {
    return kUserCancel;
  }
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
  return kNoError;
}
QM_TRAIL("CreateMtxTable()", kClassName)

int32_t TCaseCalc::GetInputData() try {
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    // The text names the total of all files, while the percentages shown with it during extraction
    // are of the current file.
    const std::string text = Printed("Extracting variable values (file %d of %d)\nTotal records: ", i + 1, files) +
                             Thousands(selectedRecords_);
    UpdateProgress(text.c_str(), 0);
    CheckIndexes(file);
    QmSet* selection = selections_[static_cast<size_t>(i)].get();
    if (selection != nullptr) {
      // The group sets are built over the file's case selection, which is what the records are tested against.
      file.GetSystemSet() = *selection;
      file.CheckSystemSet();
      CreateFormatSets(text.c_str(), varCount_, file);
      const bool completed = ExtractRecords(text.c_str(), file.GetRecordsInSelection());
      // Freed before the result is looked at, so a cancelled extraction gives up the file's group
      // sets as well.
      FreeMergedVarSets(varCount_);
      if (!completed) {
        return kUserCancel;
      }
    }
    if (!IsRunning()) {
      return kUserCancel;
    }
    UpdateProgress(text.c_str(), 100);
    progress_->AdvanceStep();
  }
  return IsRunning() ? kNoError : kUserCancel;
}
QM_TRAIL("GetInputData()", kClassName)

// What a worker of the extraction makes each table record with: a record of its own filled from the batch's columns
// (and the merged groups), and the person key of the record, to tell where a person begins.
class TCaseCalc::RecordMaker {
 public:
  // The members are initialised in the order of their declaration, which matters: bytes_ views the
  // buffer of record_, and key_ takes the targets left after fields_. The targets are held by
  // reference and must outlive the maker.
  RecordMaker(TCaseCalc& calc, const std::vector<const void*>& targets)
      : calc_(calc),
        table_(*calc.table_),
        targets_(targets),
        fields_(static_cast<size_t>(table_.GetNumFields())),
        record_(table_.NewRecord()),
        bytes_(dynamic_cast<CBFRec&>(*record_).GetBytes()),
        length_(static_cast<size_t>(record_->GetRecordBufferLength())),
        columns_(targets.size()),
        key_(targets.size() - fields_) {
    // Merged groups are put through the record, so a single merged field rules out straight
    // writing, as does any delivered field that the table cannot put straight.
    straight_ = table_.GetNumMergedFields() == 0;
    for (size_t i = 0; i < fields_; ++i) {
      straight_ = straight_ && (targets_[i] == nullptr || table_.CanPutStraight(static_cast<int16_t>(i)));
    }
  }

  size_t GetLength() const noexcept { return length_; }
  const std::vector<int32_t>& GetKey() const noexcept { return key_; }
  // Must follow each Read and precede Make for its rows, as Make takes the values from the column
  // pointers fetched here. A field without a target gets a null column, which Make passes over.
  void Batch(TCalcWalk& walk) {
    for (size_t i = 0; i < targets_.size(); ++i) {
      columns_[i] = targets_[i] != nullptr ? walk.GetColumn(targets_[i]) : nullptr;
    }
  }
  // Row r of the batch into bytes, which are 0; true when its person differs from the record's before (or first is
  // set). Without merged fields the values go straight into the bytes where the fields allow.
  bool Make(TCalcWalk& walk, int32_t row, uint8_t* bytes, bool first) {
    const int32_t merged = table_.GetNumMergedFields();
    // Straight values go into the caller's bytes. Otherwise they go into the maker's own record,
    // which is reused from row to row and so cleared first, and is copied out at the end.
    const std::span<uint8_t> target = straight_ ? std::span<uint8_t>(bytes, length_) : bytes_;
    if (!straight_) {
      std::fill(target.begin(), target.end(), uint8_t{0});
    }
    for (size_t i = 0; i < fields_; ++i) {
      if (columns_[i] != nullptr) {
        table_.PutSlotValue(*record_, target, static_cast<int16_t>(i), columns_[i][row]);
      }
    }
    for (int32_t m = 0; m < merged; ++m) {
      const int32_t group = calc_.GetMergedGroup(m, walk.GetRecordNumber(row));
      // A record in none of the variable's groups gets the missing code.
      table_.PutField(*record_, table_.GetMergedField(m), group >= 0 ? group : TCaseListTable::kMissingCode);
    }
    if (!straight_) {
      record_->GetRecordBuffer(bytes);
    }
    bool newPerson = first;
    // The loop does not stop at the first difference, because key_ must hold the whole key of this
    // row for the next comparison. After (7, 1) the key (7, 2) begins a new person.
    for (size_t k = 0; k < key_.size(); ++k) {
      const int32_t value = columns_[fields_ + k][row];
      newPerson = newPerson || value != key_[k];
      key_[k] = value;
    }
    return newPerson;
  }

 private:
  TCaseCalc& calc_;
  TCaseListTable& table_;
  const std::vector<const void*>& targets_;
  size_t fields_;
  std::unique_ptr<QmFileRecord> record_;
  std::span<uint8_t> bytes_;
  size_t length_;
  std::vector<const int32_t*> columns_;
  std::vector<int32_t> key_;
  bool straight_ = false;
};

// Each worker makes the table records of its runs, each record flagged where its person begins (the first of a run
// tentatively, settled in run order against the person before it). While the table holds its records in memory the
// workers write them in their places there; otherwise each run's records wait in a buffer and are handed to the
// table in run order. So the table gets what one walk in record order writes.
bool TCaseCalc::ExtractRecords(const char* text, int32_t inFile) try {
  // The targets are in the order RecordMaker expects: the table's fields, then the person-ID
  // fields.
  const auto fields = static_cast<size_t>(table_->GetNumFields());
  std::vector<const void*> targets(fields + static_cast<size_t>(personIdFieldCount_));
  for (size_t i = 0; i < fields; ++i) {
    targets[i] = table_->GetSlotTarget(static_cast<int16_t>(i));
  }
  for (int16_t k = 0; k < personIdFieldCount_; ++k) {
    targets[fields + static_cast<size_t>(k)] = &fieldValues_[static_cast<size_t>(tableFieldCount_ + k)];
  }
  {
    // Every value must come from a column, or the records are delivered one by one.
    const std::unique_ptr<TObBatchWalk> probe = recordSource_->NewWalk(1, 0);
    if (!std::all_of(targets.begin(), targets.end(), [&probe](const void* target) {
          return target == nullptr || probe->GetColumn(target) != nullptr;
        })) {
      return ExtractRecordByRecord(text, inFile);
    }
  }
  int16_t reported = 0;
  // Updates the display only after a gain of at least 5 points: of 1000 records, 49 give 4 percent
  // and show nothing, 50 give 5 and are shown.
  const auto report = [&](int64_t records) {
    const auto percent = static_cast<int16_t>(static_cast<double>(records) * 100.0 / inFile);
    if (percent >= reported + 5) {
      reported = percent;
      UpdateProgress(text, percent);
    }
  };
  int64_t held = 0;
  if (table_->ReserveRecords(inFile, held)) {
    // One byte per record, indexed by the record's ordinal in the file. Runs cover separate
    // ordinals, so the workers write without a lock; a std::vector<bool> would pack neighbouring
    // flags into shared bytes and make that a data race.
    std::vector<uint8_t, QmAllocator<uint8_t>> newPersons(static_cast<size_t>(inFile));
    // Each run's first record and the person keys of its first and last records.
    struct RunEnds {
      int64_t first = -1;
      std::vector<int32_t> firstKey;
      std::vector<int32_t> lastKey;
    };
    std::vector<RunEnds> ends;
    std::mutex lock;
    const auto work = [&](TCalcWalk& walk, int32_t) {
      RecordMaker maker(*this, targets);
      RunEnds runEnds;
      // Counts on from the selected records before the run. With held at 5000 and a run starting
      // at ordinal 200, its first record goes to place 5200 of the table.
      int64_t number = walk.GetRunOrdinal();
      for (int32_t count; (count = walk.Read()) > 0;) {
        maker.Batch(walk);
        // Make needs zeroed bytes, since straight writing does not clear them itself.
        table_->ZeroHeldRecords(held + number, count);
        for (int32_t row = 0; row < count; ++row, ++number) {
          const bool first = runEnds.first < 0;
          newPersons[static_cast<size_t>(number)] = maker.Make(walk, row, table_->GetHeldRecord(held + number), first);
          if (first) {
            runEnds.first = number;
            runEnds.firstKey = maker.GetKey();
          }
        }
      }
      runEnds.lastKey = maker.GetKey();
      const std::lock_guard<std::mutex> hold(lock);
      // Whichever run finishes first sizes the vector; for the others the resize changes nothing.
      // The lock is needed because runs can finish at the same time.
      ends.resize(static_cast<size_t>(walk.GetRunCount()));
      ends[static_cast<size_t>(walk.GetRun())] = std::move(runEnds);
    };
    if (!WalkSelectedRecords(0, GetWorkerCount(), work, report)) {
      return false;
    }
    // The first record of each run against the last record before it.
    for (const RunEnds& run : ends) {
      // A run without records keeps first at -1 and is passed over, so previousKey_ stays that of
      // the last real record. If one run ends with person 12 and the next begins with 12, the
      // tentative 1 becomes 0.
      if (run.first >= 0) {
        newPersons[static_cast<size_t>(run.first)] = run.firstKey != previousKey_ ? 1 : 0;
        previousKey_ = run.lastKey;
      }
    }
    table_->SettleRecords(held, newPersons.data(), inFile);
    writtenRecords_ += static_cast<uint32_t>(inFile);
    return true;
  }
  struct RunOutput {
    std::vector<uint8_t, QmAllocator<uint8_t>> records;
    std::vector<uint8_t> newPersons;
    std::vector<int32_t> firstKey;
    std::vector<int32_t> lastKey;
  };
  std::mutex lock;
  // Finished runs by number. A run that is done early waits here until all runs before it have
  // been handed over.
  std::map<int32_t, RunOutput> finished;
  int32_t nextRun = 0;
  // Hands over as many consecutive runs as are ready: with 0 and 2 finished, 0 goes to the table
  // and 2 waits for 1. It is called from the progress report and after the walk, not by the work
  // function, so nextRun and previousKey_ need no lock.
  const auto handOver = [&] {
    for (;;) {
      RunOutput output;
      {
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = finished.find(nextRun);
        if (found == finished.end()) {
          return;
        }
        // The run is moved out under the lock and appended after its release, so that workers are
        // not held up by the table.
        output = std::move(found->second);
        finished.erase(found);
      }
      ++nextRun;
      const auto count = static_cast<int32_t>(output.newPersons.size());
      if (count > 0) {
        if (personIdFieldCount_ > 0) {
          output.newPersons[0] = output.firstKey != previousKey_ ? 1 : 0;
          previousKey_ = output.lastKey;
        }
        table_->AppendRecords(output.records.data(), output.newPersons.data(), count);
        writtenRecords_ += static_cast<uint32_t>(count);
      }
    }
  };
  const auto work = [&](TCalcWalk& walk, int32_t) {
    RunOutput output;
    RecordMaker maker(*this, targets);
    for (int32_t count; (count = walk.Read()) > 0;) {
      maker.Batch(walk);
      for (int32_t row = 0; row < count; ++row) {
        // Growing the buffer can move it, so the record's address is worked out anew for each row:
        // with records of 40 bytes the third starts at offset 80.
        output.records.resize(output.records.size() + maker.GetLength());
        // Read before push_back, after which the vector is no longer empty.
        const bool first = output.newPersons.empty();
        output.newPersons.push_back(
            maker.Make(walk, row, output.records.data() + output.records.size() - maker.GetLength(), first) ? 1 : 0);
        if (first) {
          output.firstKey = maker.GetKey();
        }
      }
    }
    output.lastKey = maker.GetKey();
    const std::lock_guard<std::mutex> hold(lock);
    // A run without records is stored too, because handOver stops at the first number it does not
    // find.
    finished.emplace(walk.GetRun(), std::move(output));
  };
  const auto progress = [&](int64_t records) {
    report(records);
    handOver();
  };
  const bool completed = WalkSelectedRecords(0, GetWorkerCount(), work, progress, kRunRecords);
  if (completed) {
    // Takes the runs that finished after the last progress report. After a cancel the waiting runs
    // are dropped.
    handOver();
  }
  return completed;
}
QM_TRAIL("ExtractRecords()", kClassName)

bool TCaseCalc::ExtractRecordByRecord(const char* text, int32_t inFile) {
  int32_t done = 0;
  int16_t reported = 0;
  bool cancelled = false;
  const bool completed = ForEachSelectedRecord([&](int32_t recordNumber) {
    WriteTableRecord(recordNumber);
    // The factor 100.0 makes this a double product; in int32_t it would overflow beyond 21474836
    // records.
    const auto percent = static_cast<int16_t>(++done * 100.0 / inFile);
    if (percent >= reported + 5) {
      reported = percent;
      UpdateProgress(text, percent);
      // The cancel is looked for only when the display is updated. It is remembered so that the
      // file counts as cancelled even if the walk reaches its end.
      cancelled = !IsRunning();
    }
  });
  return completed && !cancelled;
}

void TCaseCalc::WriteTableRecord(int32_t recordNumber) try {
  // The slot values and the merged groups must both be in the table's record before WriteRecord.
  // The person key is compared field by field with that of the record before; without person-ID
  // fields no record begins a person here.
  table_->PutFields();
  WriteMergedFields(recordNumber);
  bool newPerson = false;
  for (int16_t i = 0; i < personIdFieldCount_; ++i) {
    const int32_t value = fieldValues_[static_cast<size_t>(tableFieldCount_ + i)];
    if (value != previousKey_[static_cast<size_t>(i)]) {
      previousKey_[static_cast<size_t>(i)] = value;
      newPerson = true;
    }
  }
  table_->WriteRecord(newPerson, false);
  ++writtenRecords_;
}
QM_TRAIL("WriteTableRecord()", kClassName)

void TCaseCalc::WriteMergedFields(int32_t recordNumber) try {
  for (int32_t i = 0; i < table_->GetNumMergedFields(); ++i) {
    const int32_t group = GetMergedGroup(i, recordNumber);
    table_->PutField(table_->GetMergedField(i), group >= 0 ? group : TCaseListTable::kMissingCode, false);
  }
}
QM_TRAIL("WriteMergedFields()", kClassName)

int32_t TCaseCalc::SortTableFile() try {
  const std::string text = "Sorting " + Thousands(selectedRecords_) + " records";
  UpdateProgress(text.c_str(), 0);
  // A cancel during the sort leaves as an exception, which Calculate turns into kUserCancel.
  table_->Sort(progress_.get(), false);
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
  return kNoError;
}
QM_TRAIL("SortTableFile()", kClassName)

const char* TCaseCalc::GetErrorText(int32_t code, QmString& text) {
  switch (code) {
    case kNoError:
      text = "No errors";
      break;
    case kMemory:
      text = "ERROR:  Memory allocation";
      break;
    case kInvalidSearch:
      text = "ERROR:  Invalid search";
      break;
    case kInvalidData:
      text = "ERROR:  Invalid data";
      break;
    case kFileOpen:
      text = "ERROR:  File open";
      break;
    case kWritingMatrix:
      text = "ERROR:  Writing matrix";
      break;
    case kLogon:
      text = "ERROR:  QmLogon";
      break;
    case kUserCancel:
      text = kUserCancelText;
      break;
    case kVariableNotFound:
      text = "ERROR:  Variable not found";
      break;
    case kSizeLimit:
      text = "ERROR:  Matrix size exceeds system limit";
      break;
    default: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "ERROR:  Unknown Type - # %d", code);
      text = buffer;
      break;
    }
  }
  // The pointer belongs to text, so it holds only as long as the caller keeps that string
  // unchanged.
  return text.GetCString();
}
