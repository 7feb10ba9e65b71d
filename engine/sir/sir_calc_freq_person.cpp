// SIRCalc: what one inspected person adds to the frequency cells. Parameter 38 counts the index record alone;
// otherwise parameter 40 counts the person's records before the index record, 39 the events of interest after it
// and 41 the records after it that are no event. Each counted record takes its own values of the table variables
// (the index record's for the variables marked Index Record), its exit reason, event number and number of events.
#include <functional>
#include <memory>

#include "engine/catalog/ob_calc_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

using namespace sir_parameters;

namespace {

constexpr int32_t kNoReferentGroup = 16;
constexpr int32_t kRecordCellMissing = 13;

}  // namespace

void SIRCalc::ProcessFreqMatrixAnalysis(int16_t files, int16_t file) try {
  // A record that is no event takes the last value of "Selected Events", its "Not an Event" grouping, in the
  // variable's own offset table (a merged event variable's events install the groups of their records instead).
  const TSessionVar* selected = session_.GetVariable("Selected Events");
  notAnEvent_ = selected != nullptr ? selected->GetMaxValue() : 0;
  ProcessPersons(files, file,
                 [this](QmSet& alive, QmSet* deathCertificates) { AddFreqPerson(alive, deathCertificates); });
}
QM_TRAIL("ProcessFreqMatrixAnalysis()", kClassName)

void SIRCalc::ProcessFreqRecord() try {
  const int16_t n = numCalcVars_;
  if (IsRecordExcluded(n)) {
    ++selectionCounts_[kRecordCellMissing];
    return;
  }
  do {
    ++countArray_[static_cast<size_t>(GetCellIndex(n))];
  } while (NextCombination(n));
}
QM_TRAIL("ProcessFreqRecord()", kClassName)

void SIRCalc::SetCalculatedValue(CalculatedVar var, int32_t value) noexcept {
  const int16_t index = calculatedVarIndex_[static_cast<size_t>(var)];
  if (index >= 0) {
    currentValues_[static_cast<size_t>(index)] = value;
  }
}

void SIRCalc::SetFreqRecordValues(int32_t eventNumber) {
  SetCalculatedValue(kReasonForExit, inspection_->GetExitReason());
  SetCalculatedValue(kEventNumber, eventNumber);
  SetCalculatedValue(kTotalEvents, inspection_->GetNumEvents());
}

void SIRCalc::SetIndexRecordIndicators(int32_t indexRecord) {
  for (const int16_t var : freqRecordIndicators_[0]) {
    currentValues_[static_cast<size_t>(var)] = GetValueRow(0)[static_cast<size_t>(var)];
  }
  for (const int16_t var : freqRecordIndicators_[1]) {
    vars_[static_cast<size_t>(var)]->SetMergedOffsets(indexRecord);
  }
}

void SIRCalc::AddFreqPerson(QmSet& alive, QmSet* deathCertificates) try {
  const SIRPersonInspection& person = *inspection_;
  const int16_t n = numCalcVars_;
  if (!GetHasValidRateEntry()) {
    ++exclusionCounts_[kNoReferentGroup];
    return;
  }
  if (person.GetPersonYears() == 0.0) {
    CountZeroTimePerson(alive, deathCertificates);
  }
  const int32_t indexRecord = personRecords_.front().recordNumber;
  const bool eventVar = calculatedVarIndex_[kSelectedEvents] >= 0;
  if (Parameter(mpsir_parameters::kIndexOnlyForFrequency) != 0) {
    currentValues_ = GetValueRow(0);
    SetMergedVarOffsets(indexRecord, n);
    if (!isSIRCalculation_ && eventVar) {
      if (person.GetPosition(0).event) {
        SetEventGroups(0);
      } else {
        SetNotAnEvent();
      }
    }
    SetFreqRecordValues(0);
    ProcessFreqRecord();
    return;
  }
  if (Parameter(mpsir_parameters::kPriorRecordsForFrequency) != 0) {
    QmFile& file = *recordSource_->GetFile();
    const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (int32_t r = indexRecord - 1; r > 0; --r) {
      file.GotoRecord(r, record.get());
      recordSource_->FillFields(*record);
      if (!IsSamePerson()) {
        break;
      }
      SetFreqRecordValues(0);
      if (eventVar) {
        SetNotAnEvent();
      }
      SetMergedVarOffsets(r, n);
      SetIndexRecordIndicators(indexRecord);
      ProcessFreqRecord();
    }
    file.GotoRecord(indexRecord, record.get());
    recordSource_->FillFields(*record);
  }
  const bool events = Parameter(mpsir_parameters::kEventRecordsForFrequency) != 0;
  const bool others = Parameter(mpsir_parameters::kNonEventRecordsForFrequency) != 0;
  if (!events && !others) {
    return;
  }
  int32_t eventNumber = 0;
  for (int32_t t = 1; t < person.GetNumExamined(); ++t) {
    const bool event = person.GetPosition(t).event;
    if (event) {
      ++eventNumber;
    }
    const bool ofInterest =
        event && events && eventNumber < kEventsOfInterest && eventsOfInterest_[static_cast<size_t>(eventNumber)] != 0;
    if (!ofInterest && !(others && !event)) {
      continue;
    }
    currentValues_ = GetValueRow(static_cast<size_t>(t));
    SetMergedVarOffsets(indexRecord + t, n);
    if (eventVar && event) {
      SetEventGroups(static_cast<size_t>(t));
    } else if (eventVar) {
      SetNotAnEvent();
    }
    SetFreqRecordValues(event ? eventNumber : 0);
    SetIndexRecordIndicators(indexRecord);
    ProcessFreqRecord();
  }
}
QM_TRAIL("ProcessFreqMatrixAnalysis()", kClassName)
