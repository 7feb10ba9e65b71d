#include "engine/sir/sir_person_lane.h"

void SIRCellSums::Add(const std::vector<SIRCellAdd>& adds) const {
  for (const SIRCellAdd& add : adds) {
    const size_t cell = add.cell;
    switch (add.kind) {
      case SIRCellAdd::kCount:
        ++(*counts)[cell];
        break;
      case SIRCellAdd::kEvent:
        ++(*counts)[cell];
        (*sums)[cell][5] += add.first;
        (*sums)[cell][4] += add.second;
        break;
      case SIRCellAdd::kReach:
        ++(*persons)[cell];
        (*sums)[cell][2] += add.first;
        (*sums)[cell][3] += add.second;
        break;
      case SIRCellAdd::kTime:
        (*sums)[cell][0] += add.first;
        (*sums)[cell][1] += add.second;
        (*borrowedRates)[cell] |= add.borrowedRate;
        (*zeroRates)[cell] |= add.zeroRate;
        break;
    }
  }
}

SIRPersonLane::SIRPersonLane(const SIRDates& dates, const SIRPersonTime& time,
                             const SIRPersonInspection::Settings& settings, const Shape& shape)
    : values(shape.variables + 1),
      dates(dates),
      time(time),
      exclusionCounts(shape.exclusionCounts, 0),
      selectionCounts(shape.selectionCounts, 0),
      inspection(settings, this->dates, this->time, exclusionCounts, selectionCounts),
      current(shape.variables + 1, 0),
      indexRateValues(shape.rateValues, 0),
      rateValues(shape.rateValues, 0),
      seen(shape.cells, 0),
      lists(shape.variables, nullptr),
      positions(shape.variables, 0),
      merged(shape.mergedRoom, -1),
      eventRow(shape.eventRow, -1) {}
