// What one worker thread of an MP-SIR record pass keeps for itself (SIRCalc's person steps run on several at once):
// the person being inspected (the records from the index record on and their values of the calculation variables),
// the date arithmetic, person time and inspection with their counters, the cell combinations of a record and the
// additions to the result cells (sir_cell_adds.h). The calculation's own lane serves the case listing and whoever
// drives the person steps one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/sir/mpsir_rate_bands.h"
#include "engine/sir/sir_cell_adds.h"
#include "engine/sir/sir_dates.h"
#include "engine/sir/sir_person_inspection.h"
#include "engine/sir/sir_person_time.h"

class SIRPersonLane {
 public:
  // The sizes of a lane's tables.
  struct Shape {
    size_t variables;    // calculation variables
    size_t resultCells;  // result cells
    size_t cells;        // the most cells a record reaches
    size_t mergedRoom;   // the merged variables' groups, each group count + 1
    size_t eventRow;     // the event variable's groups of a record, and -1
    size_t rateValues;   // referent-rate variables
    size_t exclusionCounts;
    size_t selectionCounts;
  };
  // With copies of the calculation's date arithmetic and person time (their groups set) and the inspection settings.
  SIRPersonLane(const SIRDates& dates, const SIRPersonTime& time, const SIRPersonInspection::Settings& settings,
                const Shape& shape);
  SIRPersonLane(const SIRPersonLane&) = delete;
  SIRPersonLane& operator=(const SIRPersonLane&) = delete;

  // The person's records, the index record first, and their values of the calculation variables (values per record,
  // the row of record k from k x values on).
  std::vector<SIRInspectedRecord> records;
  std::vector<int32_t> recordValues;
  size_t values;
  const int32_t* ValueRow(size_t k) const noexcept { return recordValues.data() + k * values; }

  // The records of one person that a walk has read so far, in record order, and whether each is an index record;
  // their values of the calculation variables, of the person ID variables and of the referent-rate variables.
  struct Group {
    std::vector<SIRInspectedRecord> records;
    std::vector<uint8_t> index;
    std::vector<int32_t> values;
    std::vector<int32_t> person;
    std::vector<int32_t> rates;
    void Clear() noexcept {
      records.clear();
      index.clear();
      values.clear();
      rates.clear();
    }
  };
  Group group;
  // The person's records before the index record (the frequency pass's records before the index), in record
  // order: their numbers and values.
  std::vector<int32_t> priorRecords;
  std::vector<int32_t> priorValues;

  SIRDates dates;
  SIRPersonTime time;
  std::vector<int32_t> exclusionCounts;
  std::vector<int32_t> selectionCounts;
  int32_t invalid = 0;
  SIRPersonInspection inspection;

  // The current values of the calculation variables, the index record's values of the referent-rate variables and
  // a rate look-up's values.
  std::vector<int32_t> current;
  std::vector<int32_t> indexRateValues;
  std::vector<int32_t> rateValues;
  // The cells the person has reached (flags per cell, and the cells to clear).
  std::vector<uint8_t> seen;
  std::vector<int32_t> reached;
  // The additions to the cells: made at once once every run before the lane's has made its own (direct), else kept
  // to be made in their order.
  const SIRCellSums* direct = nullptr;
  SIRCellAdds adds;
  void Add(const SIRCellAdd& add, std::span<const int32_t> cells) {
    if (direct != nullptr) {
      direct->Add(add, cells);
    } else {
      adds.Add(add, cells);
    }
  }
  // A record's lists of groups, odometer positions, merged variables' groups and the event variable's groups.
  std::vector<const int32_t*> lists;
  std::vector<int32_t> positions;
  std::vector<int32_t> merged;
  std::vector<int32_t> eventRow;
  // The cells a record reaches, in the record loop's order, and the event variable's position in each: room for the
  // most cells a record can reach, the first cellCount found.
  std::vector<int32_t> cells;
  std::vector<int32_t> cellEvents;
  size_t cellCount = 0;
  std::span<const int32_t> Cells() const noexcept { return {cells.data(), cellCount}; }
  // The room of the person's segments: at the referent rates' bands, and without the leap days.
  MPSIRRateBands::PersonSegments bands;
  SIRSegmentList segments;
};
