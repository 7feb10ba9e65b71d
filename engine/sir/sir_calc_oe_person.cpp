// SIRCalc: what one inspected person adds to the observed/expected cells: the events in the cells of their
// latency, age and year at the event, then the person's time, segment by segment, with the expected events of the
// referent rates, and the person's count and exposure means in every cell reached.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/catalog/ob_calc_database.h"
#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

using namespace sir_parameters;

namespace {

constexpr int32_t kNoReferentGroup = 16;
constexpr int32_t kEventCellMissing = 12;
constexpr int32_t kTimeCellMissing = 13;
constexpr int32_t kZeroTimeCellMissing = 14;
constexpr int32_t kZeroTimeDeathCertificate = 16;
constexpr int32_t kZeroTimeAlive = 17;
constexpr int32_t kZeroTimeWithEvents = 18;
constexpr int32_t kZeroTime = 19;
constexpr int32_t kZeroTimeDead = 20;

}  // namespace

void SIRCalc::SetTimeValues(int32_t latency, int32_t age, int32_t year) noexcept {
  const int32_t values[3] = {latency, age, year};
  for (int32_t v = kLatency; v <= kAttainedYear; ++v) {
    const int16_t index = calculatedVarIndex_[static_cast<size_t>(v)];
    if (index >= 0) {
      currentValues_[static_cast<size_t>(index)] = values[v];
    }
  }
}

void SIRCalc::InstallEventOffsets(EventTable table) {
  if (table == installedEventTable_ && table != EventTable::kRecordGroups) {
    return;
  }
  const auto event = static_cast<size_t>(calculatedVarIndex_[kSelectedEvents]);
  vars_[event]->SetOffsetTable(table == EventTable::kOwn          ? eventOwnOffsets_
                               : table == EventTable::kPersonTime ? ptEventOffsets_
                                                                  : recordGroupOffsets_);
  installedEventTable_ = table;
}

void SIRCalc::SetEventGroups(size_t k) {
  const SIRInspectedRecord& record = personRecords_.at(k);
  const auto event = static_cast<size_t>(calculatedVarIndex_[kSelectedEvents]);
  if (!mergedEventVar_) {
    currentValues_[event] = record.block[SIRInspectedRecord::kEventValue];
    return;
  }
  eventCalcVar_->GetMergedOffsets(record.recordNumber, recordGroupOffsets_.data());
  InstallEventOffsets(EventTable::kRecordGroups);
  currentValues_[event] = 0;
}

void SIRCalc::SetNotAnEvent() {
  if (mergedEventVar_) {
    InstallEventOffsets(EventTable::kOwn);
  }
  currentValues_[static_cast<size_t>(calculatedVarIndex_[kSelectedEvents])] = notAnEvent_;
}

void SIRCalc::CountZeroTimePerson(QmSet& alive, QmSet* deathCertificates) {
  const SIRPersonInspection& person = *inspection_;
  const int32_t index = personRecords_.front().recordNumber;
  ++selectionCounts_[kZeroTime];
  if (person.GetNumEvents() >= 1) {
    ++selectionCounts_[kZeroTimeWithEvents];
  }
  if (deathCertificates != nullptr && deathCertificates->GetIsInSet(index)) {
    ++selectionCounts_[kZeroTimeDeathCertificate];
  } else if (alive.GetIsInSet(index) || person.GetVitalStatusAtExit() == 1) {
    ++selectionCounts_[kZeroTimeAlive];
  } else {
    ++selectionCounts_[kZeroTimeDead];
  }
}

void SIRCalc::AddOEPerson(QmSet& alive, QmSet* deathCertificates) try {
  const SIRPersonInspection& person = *inspection_;
  const int16_t n = numCalcVars_;
  // The referent group of the index record.
  if (!GetHasValidRateEntry()) {
    ++exclusionCounts_[kNoReferentGroup];
    return;
  }
  // The merged variables take their groups from the index record.
  const int32_t indexRecord = personRecords_.front().recordNumber;
  const double personYears = person.GetPersonYears();
  if (personYears == 0.0) {
    CountZeroTimePerson(alive, deathCertificates);
  }
  // The event variable in the table counts an event in the groups of its own code.
  const int16_t eventVar = calculatedVarIndex_[kSelectedEvents];
  if (eventVar >= 0 && !mergedEventVar_) {
    InstallEventOffsets(EventTable::kOwn);
  }
  // Observed events, in the cells of their own latency, age and year.
  for (int32_t k = 0; k < person.GetNumExamined() && person.GetNumEvents() > 0; ++k) {
    const SIRExaminedPosition& position = person.GetPosition(k);
    if (!position.event) {
      continue;
    }
    currentValues_ = GetValueRow(static_cast<size_t>(k));
    if (position.hasEventValues) {
      SetTimeValues(position.monthsSinceExposure, position.ageAtEventMonths, position.eventYearMonths);
    }
    if (eventVar >= 0) {
      SetEventGroups(static_cast<size_t>(k));
    }
    SetMergedVarOffsets(indexRecord, n);
    const auto day = static_cast<uint32_t>(position.eventDay);
    QmTimestamp eventDate;
    eventDate.SetJulianDayFromCalendarStart(day);
    const double eventYears = dates_.ComputeDecimalYear(day);
    const double ageAtEvent = dates_.ComputeAgeInDays(eventDate);
    if (IsRecordExcluded(n)) {
      ++selectionCounts_[kEventCellMissing];
      continue;
    }
    do {
      const auto cell = static_cast<size_t>(GetCellIndex(n));
      ++countArray_[cell];
      statisticRows_[cell][5] += eventYears;
      statisticRows_[cell][4] += ageAtEvent;
    } while (NextCombination(n));
  }
  // Person time, from the index record's values at the start of person time.
  currentValues_ = GetValueRow(0);
  const SIRInspectedRecord& index = personRecords_.front();
  SetTimeValues(personTime_.GetLatencyAtStart(), person.GetAgeAtStartMonths(),
                index.block[SIRInspectedRecord::kBeginYear] * 12 + index.block[SIRInspectedRecord::kBeginMonth] - 1);
  // Person time reaches every group of the event variable, each at the referent rate of its own event group.
  if (eventVar >= 0) {
    currentValues_[static_cast<size_t>(eventVar)] = 0;
    InstallEventOffsets(EventTable::kPersonTime);
  }
  const TCalcVar* eventCalcVar = eventVar >= 0 ? vars_[static_cast<size_t>(eventVar)].get() : nullptr;
  for (const int32_t cell : reachedCells_) {
    seenThisPerson_[static_cast<size_t>(cell)] = 0;
  }
  reachedCells_.clear();
  SetMergedVarOffsets(indexRecord, n);
  const double ageAtExposure = dates_.ComputeAgeInDays(personTime_.exposureDate);
  const double exposureYears = dates_.ComputeDecimalYear(personTime_.exposureDate.GetJulianDayFromCalendarStart());
  const auto reach = [&](size_t cell) {
    if (seenThisPerson_[cell] != 0) {
      return;
    }
    seenThisPerson_[cell] = 1;
    reachedCells_.push_back(static_cast<int32_t>(cell));
    ++personTally_[cell];
    statisticRows_[cell][2] += ageAtExposure;
    statisticRows_[cell][3] += exposureYears;
  };
  const double daysPerYear = dates_.GetDaysPerYear();
  if (personYears > 0.0) {
    // The person's segments; a copy without the leap days under historic compatibility.
    const SIRSegmentList* cut = &ComputePersonCutPoints(person.GetAgeAtStartMonths());
    if (dates_.IsHistoric()) {
      segments_ = *cut;
      SIRDates::RemoveLeapDays(segments_);
      cut = &segments_;
    }
    const SIRSegmentList& segments = *cut;
    const MPSIRRates& rates = *rates_;
    bool missed = false;
    for (size_t s = 0; s < segments.size(); ++s) {
      const std::vector<int32_t>& segment = segments[s];
      int32_t days = segment[1] - segment[0];
      if (dates_.IsHistoric() && s + 1 == segments.size() && person.IsCensored()) {
        ++days;
      }
      rateValues_ = indexRateValues_;
      if (rates.GetAgeVarPos() >= 0) {
        rateValues_[static_cast<size_t>(rates.GetAgeVarPos())] = segment[2];
      }
      if (rates.GetYearVarPos() >= 0) {
        rateValues_[static_cast<size_t>(rates.GetYearVarPos())] = segment[3];
      }
      rateValues_[static_cast<size_t>(rates.GetEventIndex())] = 0;
      SetTimeValues(segment[5], segment[6], segment[7]);
      if (IsRecordExcluded(n)) {
        if (!missed) {
          ++selectionCounts_[kTimeCellMissing];
        }
        missed = true;
        continue;
      }
      const double years = days / daysPerYear;
      double rate = 0.0;
      uint8_t zeroFlag = 0;
      double expected = 0.0;
      const auto lookUpRate = [&] {
        rate = 0.0;
        zeroFlag = 0;
        if (days >= 1) {
          rates_->GetRate(rateValues_.data(), rate, zeroFlag);
          if (rate < 0.0) {
            rate = 0.0;
          }
        }
        expected = years * rate;
      };
      if (eventCalcVar == nullptr) {
        lookUpRate();
      }
      do {
        if (eventCalcVar != nullptr) {
          rateValues_[static_cast<size_t>(rates.GetEventIndex())] = eventCalcVar->GetPosition();
          lookUpRate();
        }
        const auto cell = static_cast<size_t>(GetCellIndex(n));
        reach(cell);
        if (days >= 1) {
          statisticRows_[cell][0] += years;
          statisticRows_[cell][1] += expected;
          rateFlags_[cell] |= static_cast<uint8_t>(segment[4] != 0 ? 1 : 0);
          zeroFlags_[cell] |= zeroFlag;
        }
      } while (NextCombination(n));
    }
  } else if (personYears == 0.0) {
    if (IsRecordExcluded(n)) {
      ++selectionCounts_[kZeroTimeCellMissing];
      return;
    }
    do {
      reach(static_cast<size_t>(GetCellIndex(n)));
    } while (NextCombination(n));
  }
}
QM_TRAIL("ProcessOEMatrixAnalysis()", kClassName)

void SIRCalc::ProcessOEMatrixAnalysis(int16_t files, int16_t file) try {
  ProcessPersons(files, file,
                 [this](QmSet& alive, QmSet* deathCertificates) { AddOEPerson(alive, deathCertificates); });
}
QM_TRAIL("ProcessOEMatrixAnalysis()", kClassName)

void SIRCalc::CreateEventFormatSets(TCalcVar* variable, const char* text, CBFFile& file) try {
  if (variable == nullptr) {
    return;
  }
  TCalcVar* const vars[] = {variable};
  CreateGroupSets(text, vars, file, true);
}
QM_TRAIL("CreateEventFormatSets()", kClassName)

void SIRCalc::FreeMergedSets() {
  for (TCalcVar* variable : {eventCalcVar_.get(), freqEventCalcVar_.get()}) {
    if (variable != nullptr) {
      variable->FreeMergedVarSets();
    }
  }
  FreeMergedVarSets(numCalcVars_);
}

SIRCalc::PassSets SIRCalc::MakePassSets(CBFFile& data, const std::string& text, bool aliveThroughLink) {
  ResetRecordWindow();
  // The merged variables' groups over every record: a person's other records may lie outside the selection.
  if (hasMergedVars_ || eventCalcVar_ != nullptr || freqEventCalcVar_ != nullptr) {
    const std::unique_ptr<QmSet> kept = data.GetSystemSet().Clone();
    data.AllRecords();
    CreateFormatSets(text.c_str(), numCalcVars_, data);
    CreateEventFormatSets(eventCalcVar_.get(), text.c_str(), data);
    CreateEventFormatSets(freqEventCalcVar_.get(), text.c_str(), data);
    data.GetSystemSet().Copy(*kept);
    data.CheckSystemSet();
  }
  PassSets sets;
  sets.alive = SearchAllRecords(data, aliveStatement_.GetCString(), "Vital Status", aliveThroughLink);
  if (!reportSourceStatement_.IsEmpty()) {
    sets.deathCertificates = SearchAllRecords(data, reportSourceStatement_.GetCString(), "Reporting Source", false);
  }
  sets.earlyExits = ProcessSOAdditionalCriteria(data);
  sets.rateEvents = ProcessRateTableEventExclusion(data);
  return sets;
}

void SIRCalc::ProcessPersons(int16_t files, int16_t file, const std::function<void(QmSet&, QmSet*)>& personStep) {
  CBFFile& data = *recordSource_->GetFile();
  const int32_t selected = data.GetRecordsInSelection();
  const std::string text =
      "Processing selected cases (file " + std::to_string(file + 1) + " of " + std::to_string(files) + ")";
  const PassSets sets = MakePassSets(data, text, false);
  UpdateProgress(text.c_str(), 0);
  const int32_t step = std::max(1, static_cast<int32_t>(std::ceil(selected * 0.04)));
  const std::unique_ptr<QmSet> indexRecords = data.GetSystemSet().Clone();
  int32_t persons = 0;
  for (int32_t r = indexRecords->GetNextInSet(0); r != 0 && IsRunning(); r = indexRecords->GetNextInSet(r)) {
    if (persons++ % step == 0) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(persons * 100 / selected));
    }
    if (InspectPerson(data, r, sets.rateEvents.get(), sets.earlyExits.get(), *sets.alive)) {
      personStep(*sets.alive, sets.deathCertificates.get());
    }
  }
  if (calculatedVarIndex_[kSelectedEvents] >= 0 && !ptEventOffsets_.empty()) {
    InstallEventOffsets(EventTable::kOwn);
  }
  FreeMergedSets();
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
