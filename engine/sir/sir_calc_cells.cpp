// SIRCalc: the cells a person's record reaches, from a lane's current values, as the record loop finds them
// (TCalc::IsRecordExcluded, GetCellIndex and NextCombination) but without touching the calculation variables, so
// that the lanes of several worker threads find their cells at once. The event variable in the table takes its
// groups from one of its tables: its own, the person-time table (every group) or a record's groups of a merged event
// variable.
#include <algorithm>
#include <cstdint>

#include "engine/calc/calc_var.h"
#include "engine/sir/sir_calc.h"

void SIRCalc::SetupCellVars() {
  cellVars_.clear();
  const int16_t eventVar = calculatedVarIndex_[kSelectedEvents];
  const std::vector<int16_t>& indexMerged = freqRecordIndicators_[1];
  for (int16_t i = 0; i < numCalcVars_; ++i) {
    const TCalcVar* var = vars_[static_cast<size_t>(i)].get();
    if (var == nullptr) {
      cellVars_.clear();
      return;
    }
    const bool event = i == eventVar;
    const int32_t* rows = var->GetValueRows().GetEntries().data();
    cellVars_.push_back({var, rows, event && !ptEventOffsets_.empty() ? ptEventOffsets_.data() : rows,
                         var->GetRowLength(), var->IsMerged(),
                         std::find(indexMerged.begin(), indexMerged.end(), i) != indexMerged.end(), event});
  }
}

bool SIRCalc::FindLaneCells(SIRPersonLane& lane, const CellSource& source) const {
  const size_t n = cellVars_.size();
  const int32_t** lists = lane.lists.data();
  int32_t* merged = lane.merged.data();
  const int32_t* values = lane.current.data();
  // The variables with one group add up to the first cell; the others turn like the record loop's odometer.
  int32_t first = 0;
  size_t turning = 0;
  size_t eventTurns = SIZE_MAX;
  for (size_t i = 0; i < n; ++i) {
    const CellVar& cellVar = cellVars_[i];
    const int32_t value = values[i];
    const int32_t* list = nullptr;
    if (cellVar.event && source.eventTable == EventTable::kRecordGroups) {
      list = lane.eventRow.data();
    } else if (cellVar.merged) {
      cellVar.var->GetMergedOffsets(cellVar.indexMerged ? source.indexRecord : source.record, merged);
      list = merged;
      merged += cellVar.var->GetGroupCount() + 1;
    } else {
      const TValueRows& layout = cellVar.var->GetValueRows();
      if (value < 0 || value >= layout.GetValueCount()) {
        ++lane.invalid;
        return false;
      }
      const int32_t* rows =
          cellVar.event && source.eventTable == EventTable::kPersonTime ? cellVar.timeRows : cellVar.rows;
      list = rows + static_cast<size_t>(layout.RowOf(value)) * static_cast<size_t>(cellVar.rowLength);
    }
    if (list[0] == -1) {
      return false;
    }
    first += list[0];
    if (list[1] != -1) {
      if (cellVar.event) {
        eventTurns = turning;
      }
      lists[turning++] = list;
    }
  }
  // The cells in the odometer's order: each turning variable in turn multiplies the cells so far by its groups.
  int32_t* cells = lane.cells.data();
  int32_t* events = lane.cellEvents.data();
  size_t count = 1;
  cells[0] = first;
  events[0] = 0;
  for (size_t k = 0; k < turning; ++k) {
    const int32_t* list = lists[k];
    size_t length = 2;
    while (list[length] != -1) {
      ++length;
    }
    for (size_t c = count; c-- > 0;) {
      const int32_t base = cells[c] - list[0];
      for (size_t p = length; p-- > 0;) {
        cells[c * length + p] = base + list[p];
      }
    }
    if (eventTurns != SIZE_MAX) {
      for (size_t c = count; c-- > 0;) {
        const int32_t event = events[c];
        for (size_t p = length; p-- > 0;) {
          events[c * length + p] = k == eventTurns ? static_cast<int32_t>(p) : event;
        }
      }
    }
    count *= length;
  }
  lane.cellCount = count;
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
