// SIRCalc: what one inspected person adds to the observed/expected cells: the events in the cells of their
// latency, age and year at the event, then the person's time, segment by segment, with the expected events of the
// referent rates, and the person's count and exposure means in every cell reached.
#include <array>
#include <span>
#include <vector>

#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/core/qm_timestamp.h"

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

// Sets the time values of the calculated variables in the table.
void SetTimeValues(std::vector<int32_t>& current, const std::array<int16_t, 8>& indexes, int32_t latency, int32_t age,
                   int32_t year) noexcept {
  const int32_t values[3] = {latency, age, year};
  for (int32_t v = SIRCalc::kLatency; v <= SIRCalc::kAttainedYear; ++v) {
    const int16_t index = indexes[static_cast<size_t>(v)];
    if (index >= 0) {
      current[static_cast<size_t>(index)] = values[v];
    }
  }
}

}  // namespace

void SIRCalc::CountZeroTimePerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const {
  const SIRPersonInspection& person = lane.inspection;
  const int32_t index = lane.records.front().recordNumber;
  std::vector<int32_t>& counts = lane.selectionCounts;
  ++counts[kZeroTime];
  if (person.GetNumEvents() >= 1) {
    ++counts[kZeroTimeWithEvents];
  }
  if (deathCertificates != nullptr && deathCertificates->GetIsInSet(index)) {
    ++counts[kZeroTimeDeathCertificate];
  } else if (alive.GetIsInSet(index) || person.GetVitalStatusAtExit() == 1) {
    ++counts[kZeroTimeAlive];
  } else {
    ++counts[kZeroTimeDead];
  }
}

void SIRCalc::AddOEPerson(QmSet& alive, QmSet* deathCertificates) try {
  AddOEPerson(*mainLane_, alive, deathCertificates);
  FlushLane(*mainLane_);
}
QM_TRAIL("ProcessOEMatrixAnalysis()", kClassName)

void SIRCalc::AddOEPerson(SIRPersonLane& lane, QmSet& alive, QmSet* deathCertificates) const try {
  const SIRPersonInspection& person = lane.inspection;
  std::vector<int32_t>& current = lane.current;
  // The referent group of the index record.
  if (!HasValidRateEntry(lane)) {
    ++lane.exclusionCounts[kNoReferentGroup];
    return;
  }
  // The merged variables take their groups from the index record.
  const int32_t indexRecord = lane.records.front().recordNumber;
  const double personYears = person.GetPersonYears();
  if (personYears == 0.0) {
    CountZeroTimePerson(lane, alive, deathCertificates);
  }
  const int16_t eventVar = calculatedVarIndex_[kSelectedEvents];
  // Observed events, in the cells of their own latency, age and year; the event variable in the table counts an
  // event in the groups of its own code.
  for (int32_t k = 0; k < person.GetNumExamined() && person.GetNumEvents() > 0; ++k) {
    const SIRExaminedPosition& position = person.GetPosition(k);
    if (!position.event) {
      continue;
    }
    const int32_t* row = lane.ValueRow(static_cast<size_t>(k));
    current.assign(row, row + lane.values);
    if (position.hasEventValues) {
      SetTimeValues(current, calculatedVarIndex_, position.monthsSinceExposure, position.ageAtEventMonths,
                    position.eventYearMonths);
    }
    const EventTable table = eventVar >= 0 ? SetEventGroups(lane, static_cast<size_t>(k)) : EventTable::kOwn;
    const auto day = static_cast<uint32_t>(position.eventDay);
    QmTimestamp eventDate;
    eventDate.SetJulianDayFromCalendarStart(day);
    const double eventYears = lane.dates.ComputeDecimalYear(day);
    const double ageAtEvent = lane.dates.ComputeAgeInDays(eventDate);
    if (!FindLaneCells(lane, {indexRecord, indexRecord, table})) {
      ++lane.selectionCounts[kEventCellMissing];
      continue;
    }
    lane.Add({SIRCellAdd::kEvent, 0, 0, 0, eventYears, ageAtEvent}, lane.Cells());
  }
  // Person time, from the index record's values at the start of person time.
  const int32_t* indexRow = lane.ValueRow(0);
  current.assign(indexRow, indexRow + lane.values);
  const SIRInspectedRecord& index = lane.records.front();
  SetTimeValues(current, calculatedVarIndex_, lane.time.GetLatencyAtStart(), person.GetAgeAtStartMonths(),
                index.block[SIRInspectedRecord::kBeginYear] * 12 + index.block[SIRInspectedRecord::kBeginMonth] - 1);
  // Person time reaches every group of the event variable, each at the referent rate of its own event group.
  if (eventVar >= 0) {
    current[static_cast<size_t>(eventVar)] = 0;
  }
  const CellSource source{indexRecord, indexRecord, EventTable::kPersonTime};
  const double ageAtExposure = lane.dates.ComputeAgeInDays(lane.time.exposureDate);
  const double exposureYears = lane.dates.ComputeDecimalYear(lane.time.exposureDate.GetJulianDayFromCalendarStart());
  // The cells the person's time reaches, each once: the person is counted in each with the age and decimal year at
  // exposure when the person's time has been added.
  const auto reach = [&lane](std::span<const int32_t> cells) {
    for (const int32_t cell : cells) {
      uint8_t& seen = lane.seen[static_cast<size_t>(cell)];
      if (seen == 0) {
        seen = 1;
        lane.reached.push_back(cell);
      }
    }
  };
  const double daysPerYear = lane.dates.GetDaysPerYear();
  if (personYears > 0.0) {
    // The person's segments; a copy without the leap days under historic compatibility.
    const SIRSegmentList* cut = &ComputePersonCutPoints(lane, person.GetAgeAtStartMonths());
    if (lane.dates.IsHistoric()) {
      lane.segments = *cut;
      SIRDates::RemoveLeapDays(lane.segments);
      cut = &lane.segments;
    }
    const SIRSegmentList& segments = *cut;
    const MPSIRRates& rates = *rates_;
    std::vector<int32_t>& rateValues = lane.rateValues;
    const auto eventIndex = static_cast<size_t>(rates.GetEventIndex());
    bool missed = false;
    // Consecutive segments in the same groups of the time variables reach the same cells (or miss them alike).
    std::array<int32_t, 3> groups{};
    bool found = false;
    bool invalid = false;
    for (size_t s = 0; s < segments.size(); ++s) {
      const std::span<const int32_t> segment = segments[s];
      int32_t days = segment[1] - segment[0];
      if (lane.dates.IsHistoric() && s + 1 == segments.size() && person.IsCensored()) {
        ++days;
      }
      // The index record's values but for the age, the year and the event group (GetRate changes none).
      if (s == 0) {
        rateValues = lane.indexRateValues;
      }
      if (rates.GetAgeVarPos() >= 0) {
        rateValues[static_cast<size_t>(rates.GetAgeVarPos())] = segment[2];
      }
      if (rates.GetYearVarPos() >= 0) {
        rateValues[static_cast<size_t>(rates.GetYearVarPos())] = segment[3];
      }
      rateValues[eventIndex] = 0;
      const std::array<int32_t, 3> segmentGroups{segment[5], segment[6], segment[7]};
      const bool fresh = s == 0 || segmentGroups != groups;
      if (fresh) {
        groups = segmentGroups;
        SetTimeValues(current, calculatedVarIndex_, groups[0], groups[1], groups[2]);
        const int32_t before = lane.invalid;
        found = FindLaneCells(lane, source);
        invalid = lane.invalid != before;
      } else if (!found && invalid) {
        ++lane.invalid;
      }
      if (!found) {
        if (!missed) {
          ++lane.selectionCounts[kTimeCellMissing];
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
          rates.GetRate(rateValues.data(), rate, zeroFlag);
          if (rate < 0.0) {
            rate = 0.0;
          }
        }
        expected = years * rate;
      };
      if (eventVar < 0) {
        lookUpRate();
      }
      const auto borrowed = static_cast<uint8_t>(segment[4] != 0 ? 1 : 0);
      if (fresh) {
        reach(lane.Cells());
      }
      if (days < 1) {
        continue;
      }
      if (eventVar < 0) {
        lane.Add({SIRCellAdd::kTime, borrowed, zeroFlag, 0, years, expected}, lane.Cells());
        continue;
      }
      for (size_t c = 0; c < lane.cellCount; ++c) {
        rateValues[eventIndex] = lane.cellEvents[c];
        lookUpRate();
        lane.Add({SIRCellAdd::kTime, borrowed, zeroFlag, 0, years, expected}, lane.Cells().subspan(c, 1));
      }
    }
  } else if (personYears == 0.0) {
    if (!FindLaneCells(lane, source)) {
      ++lane.selectionCounts[kZeroTimeCellMissing];
      return;
    }
    reach(lane.Cells());
  }
  if (!lane.reached.empty()) {
    lane.Add({SIRCellAdd::kReach, 0, 0, 0, ageAtExposure, exposureYears}, lane.reached);
    for (const int32_t cell : lane.reached) {
      lane.seen[static_cast<size_t>(cell)] = 0;
    }
    lane.reached.clear();
  }
}
QM_TRAIL("ProcessOEMatrixAnalysis()", kClassName)

void SIRCalc::ProcessOEMatrixAnalysis(int16_t files, int16_t file) try {
  ProcessPersons(files, file, &SIRCalc::AddOEPerson);
}
QM_TRAIL("ProcessOEMatrixAnalysis()", kClassName)
