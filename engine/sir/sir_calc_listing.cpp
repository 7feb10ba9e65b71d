// SIRCalc: the MP-SIR case listing (output type 1). Every kept person's records are listed: those before the index
// record (event number 251), the index record (252, or 254 when it is an event), the examined records after it
// (the running event number for an event, else 250) and the person's remaining records (250), each with its
// sequence within the person, the months since the index and the age at an event, and on the record where
// follow-up ends the reason for exit and the person-years. Values of the index record and of the first event can be
// repeated on every record of the person (keys 8 and 7).
#include <cmath>
#include <memory>
#include <string>

#include "engine/calc/calc_var.h"
#include "engine/calc/case_list_table.h"
#include "engine/calc/number_text.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "engine/sir/sir_listing_columns.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"

using namespace sir_parameters;

namespace {

// Stands in a column that has nothing to show for a record, such as the months since the index on
// a record before it, or a merged variable for which no group is found.
constexpr double kBlank = TCaseListTable::kMissingCode;
// A position in exclusionCounts_; the two constants after it are positions in selectionCounts_.
constexpr int32_t kNoReferentGroup = 16;
constexpr int32_t kPeopleListed = 11;
constexpr int32_t kRecordsSelected = 10;
// The order of these keys matters: WriteMergedFields works out a value afresh for keys up to
// kAnyRecordKey and takes the value held for the person for the higher ones.
constexpr int16_t kIndexKey = 8;
constexpr int16_t kFirstEventKey = 7;
constexpr int16_t kAnyRecordKey = 6;
constexpr int32_t kPersonTimeDivisor = 10000000;
// Event numbers of the listed records that are no event.
constexpr double kNotAnEvent = 250;
constexpr double kBeforeIndex = 251;
constexpr double kIndexRecord = 252;
constexpr double kIndexEvent = 254;

// The calculated fields by key.
enum ListingField : int16_t {
  // The keys index kListingFieldNames, listingCalcFields_ and the value array in SetListingValues,
  // and loops run from the first to the last, so they must stay consecutive from 0 and in the same
  // order in all these places.
  kEventNumberField = 0,
  kMonthsSinceIndexField = 1,
  kSequenceField = 2,
  kAgeAtEventField = 3,
  kReasonField = 4,
  kPersonTimeField = 5,
};
constexpr const char* kListingFieldNames[] = {"Event Number",
                                              "Months Since Index (Calculated)",
                                              "Sequence Number (Calculated)",
                                              "Age at Event in Months (Calculated)",
                                              "Reason for Exit",
                                              "Person Time Years (Calculated)"};

}  // namespace

// Lays out the listing's columns: the person ID fields, the record order, then the session's
// listing variables. Columns read from the case file go through copyField, calculated ones are
// added by name, and merged variables also get a TCalcVar in vars_. It throws when there is no
// table or a field is not in the case file.
void SIRCalc::SetCaseListFields() try {
  if (caseListTable_ == nullptr) {
    QmException::Throw("The case listing has no table", kClassName);
  }
  TCaseListTable& table = *caseListTable_;
  // Room for the most slots copyField can take: one for each session variable, one for each person
  // ID and one for the record order, so 12 variables and 2 IDs give 15. The vectors get their full
  // size now because registered slots point into them, and growing later would leave those
  // pointers dangling.
  const size_t own = session_.GetVariables().size() + personIdVars_.size() + 1;
  listingValues_.assign(own, 0);
  listingSlots_.assign(own, FldVal_Struct{});
  size_t used = 0;
  const auto copyField = [&](const char* base, const char* name, bool wide) {
    // A field the record source already reads keeps its slot; otherwise one of the slots set aside
    // above is registered for it and then looked up again.
    FldVal_Struct* slot = recordSource_->GetFieldSlot(base);
    if (slot == nullptr) {
      listingSlots_[used] = FldVal_Struct{'\0', 'I', &listingValues_[used]};
      if (recordSource_->RegisterField(base, &listingSlots_[used++], true) < 0) {
        QmException::Throw((std::string("Data Field Not Found In Case File:  ") + base).c_str(), "SetFieldNumbers()");
      }
      slot = recordSource_->GetFieldSlot(base);
    }
    table.AddField(recordSource_->GetField(recordSource_->GetFieldNumber(base)), *slot, name, 0, false,
                   static_cast<int16_t>(wide ? 32 : 0), false);
  };
  for (const std::string& name : personIdVars_) {
    copyField(name.c_str(), name.c_str(), false);
  }
  QmString order;
  session_.GetSpecialVariable(special_strings::kRecordOrderVar, order);
  // The record order variable may already be a column as one of the person IDs, and is then not
  // added twice.
  if (!order.IsEmpty() && !table.HasField(order.GetCString())) {
    copyField(order.GetCString(), order.GetCString(), false);
  }
  // Entries of mergedListing_ refer to vars_ by position, so both are emptied and refilled
  // together.
  mergedListing_.clear();
  vars_.clear();
  int32_t recordTyped = 0;
  for (const auto& variable : session_.GetVariables()) {
    if (!IsSirListingColumn(*variable)) {
      continue;
    }
    const std::string name = variable->GetName();
    if (name == kListingFieldNames[kReasonField]) {
      table.AddField(*variable, false, true, false);
    } else if (name == kListingFieldNames[kEventNumberField]) {
      table.AddField(name.c_str(), 0, 0, true);
    } else if (name == kListingFieldNames[kSequenceField] || name == kListingFieldNames[kMonthsSinceIndexField] ||
               name == kListingFieldNames[kAgeAtEventField]) {
      table.AddField(name.c_str(), 0, 0, false);
    } else if (name == kListingFieldNames[kPersonTimeField]) {
      table.AddField(name.c_str(), static_cast<int16_t>(Parameter(mpsir_parameters::kDefaultDecimalPlaces)),
                     kPersonTimeDivisor, false);
    } else {
      const int32_t type = variable->GetRecordType();
      // Counted before the duplicate check, so a variable that already has a column still adds to
      // the number of sort keys.
      recordTyped += type > TSessionVar::kAnyRecord ? 1 : 0;
      if (table.HasField(name.c_str())) {
        continue;
      }
      // A merged variable's group is worked out for a record by GetMergedGroup instead of being
      // copied from a field. The column is added first, so that its number is the last one in the
      // table, and the entry is stored before the TCalcVar is pushed, so that vars_.size() is the
      // position the new variable will get.
      if (variable->GetOrigin() == TSessionVar::kMerged) {
        table.AddField(*variable, false, false, false);
        const auto field = static_cast<int16_t>(table.GetNumFields() - 1);
        const int16_t key = type == TSessionVar::kIndexRecord        ? kIndexKey
                            : type == TSessionVar::kFirstEventRecord ? kFirstEventKey
                                                                     : kAnyRecordKey;
        mergedListing_.push_back({key, field, static_cast<int16_t>(vars_.size()), -1.0});
        table.AddMergedField(field);
        vars_.push_back(std::make_unique<TCalcVar>(*variable));
      } else {
        copyField(variable->GetBaseName(), name.c_str(), type > TSessionVar::kAnyRecord);
      }
    }
  }
  numCalcVars_ = static_cast<int16_t>(vars_.size());
  hasMergedVars_ = numCalcVars_ > 0;
  // With no variable tied to the index or first event record, no sort field is added here.
  if (recordTyped == 0) {
    return;
  }
  // One key for each person ID, each variable tied to a record and the record order: 2 IDs and 1
  // such variable give 4.
  const auto keys = static_cast<int16_t>(personIdVars_.size() + static_cast<size_t>(recordTyped) + 1);
  // The variables tied to a record sort first. Their values are the same on all records of a
  // person, so the person ID fields and the record order that follow keep each person's records
  // together and in sequence.
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kCaseListingSpecial &&
        variable->GetRecordType() > TSessionVar::kAnyRecord) {
      table.AddSortField(variable->GetName(), keys);
    }
  }
  for (const std::string& name : personIdVars_) {
    table.AddSortField(name.c_str(), keys);
  }
  if (!order.IsEmpty()) {
    table.AddSortField(order.GetCString(), keys);
  }
}
QM_TRAIL("SetFieldNumbers(CBFFile *pCaseFile)", kClassName)

std::string SIRCalc::CaseListPeopleLine(int32_t people) const {
  return "Number of people:  " + ThousandsText(people) + (hasOtherGroup_ ? "; [OTHER] is calculated at run time." : "");
}

// Creates the table file and connects the calculated columns to their keys. It needs the columns
// and sort fields from SetCaseListFields, and must run before records are written.
void SIRCalc::OpenCaseListFile() try {
  TCaseListTable& table = *caseListTable_;
  std::string title;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    const std::string line = session_.GetTitleLine(i);
    if (!line.empty()) {
      // Empty title lines are dropped and the others joined with a tilde, so "A", "" and "B"
      // become "A~B".
      title += (title.empty() ? "" : "~") + line;
    }
  }
  QmString report;
  WriteExclCounts(report);
  // The number of people is still the number selected, as exclusions are found only while the
  // records are processed; FinishCaseList later replaces it with the number listed.
  const std::string information = title + "<|" + CaseListPeopleLine(selectionCounts_[kRecordsSelected]) + "<|" +
                                  TCaseListTable::InformationLines(report.GetCString());
  if (!table.CreateTableFile(information.c_str(), static_cast<uint32_t>(selectionCounts_[kRecordsSelected]), true,
                             nullptr)) {
    QmException::Throw("Case Listing matrix size exceeds system limit.", kClassName);
  }
  table.OpenForWriting();
  sortListing_ = table.GetNumSortKeys() > 0;
  // Marks the calculated columns present in this table, so that SetListingValues passes over the
  // others.
  listingCalcFields_.fill(false);
  for (int16_t key = kEventNumberField; key <= kPersonTimeField; ++key) {
    if (!table.HasField(kListingFieldNames[key])) {
      continue;
    }
    table.AddCalcField(kListingFieldNames[key], key, true);
    listingCalcFields_[static_cast<size_t>(key)] = true;
  }
  for (const auto& variable : session_.GetVariables()) {
    // Merged variables are left out because SetMergedCalcFields and WriteMergedFields handle their
    // values for the index and first event records.
    if (variable->GetDimension() != TSessionVar::kCaseListingSpecial ||
        variable->GetRecordType() <= TSessionVar::kAnyRecord || variable->GetOrigin() == TSessionVar::kMerged) {
      continue;
    }
    table.AddCalcField(variable->GetName(),
                       variable->GetRecordType() == TSessionVar::kIndexRecord ? kIndexKey : kFirstEventKey, false);
  }
  progress_->AdvanceStep();
}
QM_TRAIL("OpenCaseListFile()", kClassName)

void SIRCalc::WriteMergedFields(int32_t recordNumber) try {
  for (const MergedListingField& merged : mergedListing_) {
    double value = merged.value;
    // Variables for any record take the group of the record being written; the others repeat the
    // value that SetMergedCalcFields kept for the person. A negative group is written as blank.
    if (merged.key <= kAnyRecordKey) {
      const int32_t group = GetMergedGroup(merged.calcVar, recordNumber);
      value = group >= 0 ? group : kBlank;
    }
    caseListTable_->PutField(merged.tableField, value, false);
  }
}
QM_TRAIL("WriteMergedFields()", kClassName)

void SIRCalc::SetMergedCalcFields(int32_t recordNumber, int16_t key) try {
  for (MergedListingField& merged : mergedListing_) {
    // Key -1 blanks every entry, which happens before each person so that someone without a later
    // event does not show the previous person's values.
    if (key == -1) {
      merged.value = kBlank;
    } else if (merged.key == key) {
      const int32_t group = GetMergedGroup(merged.calcVar, recordNumber);
      merged.value = group >= 0 ? group : kBlank;
    }
  }
}
QM_TRAIL("SetMergedCalcFields()", kClassName)

void SIRCalc::WriteCaseRecord(int32_t recordNumber, QmFileRecord* record, bool alternation) try {
  // A null record means the caller has already filled the fields from the record to be written.
  if (record != nullptr) {
    recordSource_->FillFields(*record);
  }
  caseListTable_->PutFields();
  WriteMergedFields(recordNumber);
  caseListTable_->WriteRecord(alternation, sortListing_);
}
QM_TRAIL("WriteCaseRecord()", kClassName)

void SIRCalc::SetListingValues(double eventNumber, double monthsSinceIndex, double sequence, double ageAtEvent,
                               double reason, double personYears) {
  // Listed in the order of the ListingField keys, which index this array.
  const double values[] = {eventNumber, monthsSinceIndex, sequence, ageAtEvent, reason, personYears};
  for (int16_t key = kEventNumberField; key <= kPersonTimeField; ++key) {
    if (listingCalcFields_[static_cast<size_t>(key)]) {
      caseListTable_->SetCalcValue(key, values[key]);
    }
  }
}

// Lists the people of one file. For each index record it blanks the repeated values, inspects the
// person and applies the exclusions, then collects the values of the index and first event
// records. Only after that are the person's records written in file order, because the repeated
// values must be known before the first of them goes out.
void SIRCalc::ProcessCaseListingAnalysis(int16_t files, int16_t file) try {
  CBFFile& data = *recordSource_->GetFile();
  const int32_t selected = data.GetRecordsInSelection();
  const int32_t count = data.GetNumRecords();
  const std::string text = "Processing selected cases (file " + std::to_string(file + 1) + " of " +
                           std::to_string(files) +
                           ")\r\nNumber of people: " + ThousandsText(selectionCounts_[kRecordsSelected]);
  const int32_t link = Parameter(session_parameters::kFileLinkType);
  const PassSets sets = MakePassSets(data, text, link == 1 || link == 3);
  UpdateProgress(text.c_str(), 0);
  // Progress is shown about every 4 percent of the people: 120 selected give a step of 5. The
  // minimum of 1 keeps the remainder below from dividing by zero when nothing is selected.
  const int32_t step = std::max(1, static_cast<int32_t>(std::ceil(selected * 0.04)));
  const std::unique_ptr<QmSet> indexRecords = data.GetSystemSet().Clone();
  const std::unique_ptr<QmFileRecord> record = data.GetNewRecord();
  const int32_t rule = Parameter(mpsir_parameters::kIndexTumorRule);
  const SIRPersonInspection& person = mainLane_->inspection;
  int32_t persons = 0;
  for (int32_t r = indexRecords->GetNextInSet(0); r != 0 && IsRunning(); r = indexRecords->GetNextInSet(r)) {
    if (persons++ % step == 0) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(persons * 100 / selected));
    }
    // Clears what the previous person left under both keys; the first event values stay blank when
    // the person has no event after the index.
    caseListTable_->SetCalcValue(kIndexKey, kBlank);
    caseListTable_->SetCalcValue(kFirstEventKey, kBlank);
    SetMergedCalcFields(0, -1);
    if (!InspectPerson(data, r, sets.rateEvents.get(), sets.earlyExits.get(), *sets.alive)) {
      continue;
    }
    if (!GetHasValidRateEntry()) {
      ++exclusionCounts_[kNoReferentGroup];
      continue;
    }
    // These people are passed over before the zero-time and listed counts, so they appear in
    // neither.
    if (Parameter(mpsir_parameters::kLimitToEvents) != 0 && person.GetNumEvents() == 0) {
      continue;
    }
    const double personYears = person.GetPersonYears();
    // A person with no person-time is counted as such but is still listed.
    if (personYears == 0.0) {
      CountZeroTimePerson(*mainLane_, *sets.alive, sets.deathCertificates.get());
      FlushLane(*mainLane_);
    }
    ++selectionCounts_[kPeopleListed];
    // The person's first listed record: the index record, or with the later index-tumour rules the person's first.
    int32_t first = r;
    // Walks back until a record belongs to someone else or the file begins. With the index at
    // record 12, records 10 and 11 of the same person and record 9 of another, first becomes 10.
    // Under rules 0 and 1 the listing starts at the index record itself.
    if (rule != 0 && rule != 1) {
      for (int32_t b = r - 1; b > 0; --b) {
        data.GotoRecord(b, record.get());
        recordSource_->FillFields(*record);
        if (!IsSamePerson()) {
          break;
        }
        first = b;
      }
    }
    const int32_t n = person.GetNumExamined();
    // The walk back may have left another person's values in the fields, so the index record is
    // read again before its values are kept under its key.
    data.GotoRecord(r, record.get());
    recordSource_->FillFields(*record);
    caseListTable_->SetCalcFields(kIndexKey);
    SetMergedCalcFields(r, kIndexKey);
    // The search starts after the index record, so an event on the index record itself does not
    // count as the first event here.
    for (int32_t w = 1; w < n; ++w) {
      if (!person.GetPosition(w).event) {
        continue;
      }
      data.GotoRecord(r + w, record.get());
      recordSource_->FillFields(*record);
      caseListTable_->SetCalcFields(kFirstEventKey);
      SetMergedCalcFields(r + w, kFirstEventKey);
      break;
    }
    // The sequence counts from the first listed record: with first at 10 and the index at 12,
    // records 10 and 11 get 1 and 2, and the index gets 3. Nothing is written here when the index
    // record comes first.
    for (int32_t b = first; b < r; ++b) {
      data.GotoRecord(b, record.get());
      SetListingValues(kBeforeIndex, kBlank, b - first + 1, kBlank, 0, kBlank);
      WriteCaseRecord(b, record.get(), b == first);
    }
    // The exit information goes on the record where follow-up ends (and on an early-exit record).
    const int32_t earlyExit = !isSIRCalculation_ ? person.GetEarlyExitPosition() - 1 : -1;
    // The last examined position carries the exit values, which is the index record when n is 1.
    // An early exit adds a second one: with n at 5 and an early exit position of 3, both w = 2 and
    // w = 4 carry them. An early exit at the index position adds nothing.
    const auto exitValues = [&](int32_t w, double& reason, double& years) {
      const bool exit = w == n - 1 || (earlyExit > 0 && w == earlyExit);
      reason = exit ? person.GetExitReason() : 0;
      years = exit ? personYears : kBlank;
    };
    double reason = 0;
    double years = kBlank;
    const SIRExaminedPosition& index = person.GetPosition(0);
    exitValues(0, reason, years);
    data.GotoRecord(r, record.get());
    SetListingValues(index.event ? kIndexEvent : kIndexRecord, isSIRCalculation_ ? kBlank : index.listingMonths,
                     r - first + 1, isSIRCalculation_ ? kBlank : index.listingAge, reason, years);
    WriteCaseRecord(r, record.get(), r == first);
    // An event on the index record is not numbered, so the first event after it gets 1.
    int32_t events = 0;
    for (int32_t w = 1; w < n && r + w <= count; ++w) {
      const SIRExaminedPosition& position = person.GetPosition(w);
      exitValues(w, reason, years);
      data.GotoRecord(r + w, record.get());
      SetListingValues(position.event ? ++events : kNotAnEvent, position.listingMonths, r + w - first + 1,
                       position.listingAge, reason, years);
      WriteCaseRecord(r + w, record.get(), false);
    }
    // Here the sequence equals after - first + 1: with first at 10, the index at 12 and n at 3,
    // record 15 has ordinal 1 and gets 6.
    for (int32_t after = r + n, ordinal = 1; after <= count; ++after, ++ordinal) {
      data.GotoRecord(after, record.get());
      recordSource_->FillFields(*record);
      if (!IsSamePerson()) {
        break;
      }
      SetListingValues(kNotAnEvent, kBlank, r + n + ordinal - first, kBlank, 0, kBlank);
      // The fields were filled for the same-person test just above, so null avoids filling them
      // twice.
      WriteCaseRecord(after, nullptr, false);
    }
  }
  FreeMergedSets();
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ProcessCaseListingAnalysis()", kClassName)

void SIRCalc::FinishCaseList() try {
  TCaseListTable& table = *caseListTable_;
  // Writing must be closed before the sort. CloseForSorting follows whether or not a sort took
  // place, and the table information is rewritten last.
  table.CloseForWriting();
  progress_->AdvanceStep();
  if (sortListing_) {
    UpdateProgress("Sorting Case Listing records", 0);
    table.Sort(progress_.get(), true);
  }
  table.CloseForSorting();
  QmString report;
  // The report is built again because the pass over the records has added to the exclusion counts
  // since the file was opened.
  WriteExclCounts(report);
  table.ReWriteTableInfo(TCaseListTable::InformationLines(report.GetCString()).c_str(),
                         CaseListPeopleLine(selectionCounts_[kPeopleListed]).c_str());
}
QM_TRAIL("FinishCaseList()", kClassName)
