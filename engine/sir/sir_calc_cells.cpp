// SIRCalc: the cells a person's record reaches, from a lane's current values, as the record loop finds them
// (TCalc::IsRecordExcluded, GetCellIndex and NextCombination) but without touching the calculation variables, so
// that the lanes of several worker threads find their cells at once. The event variable in the table takes its
// groups from one of its tables: its own, the person-time table (every group) or a record's groups of a merged event
// variable.
#include <algorithm>

#include "engine/calc/calc_var.h"
#include "engine/sir/sir_calc.h"

bool SIRCalc::FindLaneCells(SIRPersonLane& lane, const CellSource& source) const {
  const int16_t n = numCalcVars_;
  const int16_t eventVar = calculatedVarIndex_[kSelectedEvents];
  const std::vector<int16_t>& indexMerged = freqRecordIndicators_[1];
  int32_t* merged = lane.merged.data();
  lane.cells.clear();
  lane.cellEvents.clear();
  for (int16_t i = 0; i < n; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(i)];
    const int32_t value = lane.current[static_cast<size_t>(i)];
    const int32_t* list = nullptr;
    if (i == eventVar && source.eventTable == EventTable::kRecordGroups) {
      list = lane.eventRow.data();
    } else if (var.IsMerged()) {
      const bool index = std::find(indexMerged.begin(), indexMerged.end(), i) != indexMerged.end();
      var.GetMergedOffsets(index ? source.indexRecord : source.record, merged);
      list = merged;
      merged += var.GetGroupCount() + 1;
    } else {
      if (value < 0 || value >= var.GetRowCount()) {
        ++lane.invalid;
        return false;
      }
      const int32_t* rows =
          i == eventVar && source.eventTable == EventTable::kPersonTime ? ptEventOffsets_.data() : var.GetRowData();
      list = rows + static_cast<size_t>(value) * static_cast<size_t>(var.GetRowLength());
    }
    if (list[0] == -1) {
      return false;
    }
    lane.lists[static_cast<size_t>(i)] = list;
    lane.positions[static_cast<size_t>(i)] = 0;
  }
  VisitGroupLists(lane.lists.data(), lane.positions.data(), n, [&](int32_t cell) {
    lane.cells.push_back(cell);
    lane.cellEvents.push_back(eventVar >= 0 ? lane.positions[static_cast<size_t>(eventVar)] : 0);
  });
  return true;
}

SIRCalc::EventTable SIRCalc::SetEventGroups(SIRPersonLane& lane, size_t k) const {
  const SIRInspectedRecord& record = lane.records.at(k);
  const auto event = static_cast<size_t>(calculatedVarIndex_[kSelectedEvents]);
  if (!mergedEventVar_) {
    lane.current[event] = record.block[SIRInspectedRecord::kEventValue];
    return EventTable::kOwn;
  }
  eventCalcVar_->GetMergedOffsets(record.recordNumber, lane.eventRow.data());
  lane.current[event] = 0;
  return EventTable::kRecordGroups;
}

void SIRCalc::SetNotAnEvent(SIRPersonLane& lane) const {
  lane.current[static_cast<size_t>(calculatedVarIndex_[kSelectedEvents])] = notAnEvent_;
}

void SIRCalc::SetCalculatedValue(SIRPersonLane& lane, CalculatedVar var, int32_t value) const noexcept {
  const int16_t index = calculatedVarIndex_[static_cast<size_t>(var)];
  if (index >= 0) {
    lane.current[static_cast<size_t>(index)] = value;
  }
}
