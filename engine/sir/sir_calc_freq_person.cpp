// SIRCalc: what one inspected person adds to the frequency cells. kIndexOnlyForFrequency counts the index record
// alone; otherwise kPriorRecordsForFrequency counts the person's records before the index record,
// kEventRecordsForFrequency the events of interest after it and kNonEventRecordsForFrequency the records after it that
// are no event. Each counted record takes its own values of the table variables (the index record's for the variables
// marked Index Record), its exit reason, event number and number of events.
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"

using namespace sir_parameters;

namespace {

constexpr int32_t kNoReferentGroup = 16;
constexpr int32_t kRecordCellMissing = 13;

}  // namespace

void SIRCalc::ProcessFreqMatrixAnalysis(int16_t files, int16_t file) try {
  // A record that is no event takes the last value of "Selected Events", its "Not an Event" grouping, in the
  // variable's own offset table (a merged event variable's events take the groups of their records instead).
  const TSessionVar* selected = session_.GetVariable("Selected Events");
  notAnEvent_ = selected != nullptr ? selected->GetMaxValue() : 0;
  ProcessPersons(files, file, &SIRCalc::AddFreqPerson);
}
QM_TRAIL("ProcessFreqMatrixAnalysis()", kClassName)

void SIRCalc::CountFreqRecord(SIRPersonLane& lane, const CellSource& source) const try {
  if (!FindLaneCells(lane, source)) {
    ++lane.selectionCounts[kRecordCellMissing];
    return;
  }
  lane.Add({SIRCellAdd::kCount, 0, 0, 0, 0.0, 0.0}, lane.Cells());
}
QM_TRAIL("ProcessFreqRecord()", kClassName)

void SIRCalc::SetFreqRecordValues(SIRPersonLane& lane, int32_t eventNumber) const {
  SetCalculatedValue(lane, kReasonForExit, lane.inspection.GetExitReason());
  SetCalculatedValue(lane, kEventNumber, eventNumber);
  SetCalculatedValue(lane, kTotalEvents, lane.inspection.GetNumEvents());
}

void SIRCalc::SetIndexRecordIndicators(SIRPersonLane& lane) const {
  const int32_t* index = lane.ValueRow(0);
  for (const int16_t var : freqRecordIndicators_[0]) {
    lane.current[static_cast<size_t>(var)] = index[var];
  }
}

void SIRCalc::AddFreqPerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const try {
  const SIRPersonInspection& person = lane.inspection;
  std::vector<int32_t>& current = lane.current;
  if (!HasValidRateEntry(lane)) {
    ++lane.exclusionCounts[kNoReferentGroup];
    return;
  }
  if (person.GetPersonYears() == 0.0) {
    CountZeroTimePerson(lane, alive, deathCertificates);
  }
  const int32_t indexRecord = lane.records.front().recordNumber;
  const bool eventVar = calculatedVarIndex_[kSelectedEvents] >= 0;
  const auto valuesOf = [&](const int32_t* row) { current.assign(row, row + lane.values); };
  if (Parameter(mpsir_parameters::kIndexOnlyForFrequency) != 0) {
    valuesOf(lane.ValueRow(0));
    EventTable table = EventTable::kOwn;
    if (!isSIRCalculation_ && eventVar) {
      if (person.GetPosition(0).event) {
        table = SetEventGroups(lane, 0);
      } else {
        SetNotAnEvent(lane);
      }
    }
    SetFreqRecordValues(lane, 0);
    CountFreqRecord(lane, {indexRecord, indexRecord, table});
    return;
  }
  if (Parameter(mpsir_parameters::kPriorRecordsForFrequency) != 0) {
    // The person's records before the index record, the nearest first.
    for (size_t b = lane.priorRecords.size(); b-- > 0;) {
      valuesOf(lane.priorValues.data() + b * lane.values);
      SetFreqRecordValues(lane, 0);
      if (eventVar) {
        SetNotAnEvent(lane);
      }
      SetIndexRecordIndicators(lane);
      CountFreqRecord(lane, {lane.priorRecords[b], indexRecord, EventTable::kOwn});
    }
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
    valuesOf(lane.ValueRow(static_cast<size_t>(t)));
    EventTable table = EventTable::kOwn;
    if (eventVar && event) {
      table = SetEventGroups(lane, static_cast<size_t>(t));
    } else if (eventVar) {
      SetNotAnEvent(lane);
    }
    SetFreqRecordValues(lane, event ? eventNumber : 0);
    SetIndexRecordIndicators(lane);
    CountFreqRecord(lane, {indexRecord + t, indexRecord, table});
  }
}
QM_TRAIL("ProcessFreqMatrixAnalysis()", kClassName)
