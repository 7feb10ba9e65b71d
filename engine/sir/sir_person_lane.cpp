/*
 * Builds one worker's lane, with tables sized by the shape and counters starting at zero.
 */
#include "engine/sir/sir_person_lane.h"

// The inspection keeps references, so it is given the lane's own copies through this-> and not the
// like-named parameters; those members are declared before it and so already constructed.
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
      seen(shape.resultCells, 0),
      lists(shape.variables, nullptr),
      positions(shape.variables, 0),
      merged(shape.mergedRoom, -1),
      eventRow(shape.eventRow, -1),
      cells(shape.cells, 0),
      cellEvents(shape.cells, 0) {}
