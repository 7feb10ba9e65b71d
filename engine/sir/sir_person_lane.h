// What one worker thread of an MP-SIR record pass keeps for itself (SIRCalc's person steps run on several at once):
// the person being inspected (the records from the index record on and their values of the calculation variables),
// the date arithmetic, person time and inspection with their counters, the cell combinations of a record and the
// additions to the result cells, which are made later in record order (SIRCellAdds), so that every sum is the one a
// single thread makes. The calculation's own lane serves the case listing and whoever drives the person steps one at
// a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sir/mpsir_rate_bands.h"
#include "engine/sir/sir_dates.h"
#include "engine/sir/sir_person_inspection.h"
#include "engine/sir/sir_person_time.h"

// One addition to the observed/expected or frequency cells.
struct SIRCellAdd {
  enum Kind : uint8_t {
    kCount,  // the frequency count
    kEvent,  // an observed event: its decimal year and age
    kReach,  // the person's first time in the cell: the age and decimal year at exposure
    kTime,   // person-years and expected events, with the borrowed-rate and zero-rate flags
  };
  uint32_t cell;
  Kind kind;
  uint8_t borrowedRate;
  uint8_t zeroRate;
  double first;
  double second;
};

// The additions of a pass, and what they add up to.
struct SIRCellSums {
  std::vector<int32_t>* counts;
  std::vector<int32_t>* persons;
  std::vector<std::array<double, 6>>* sums;
  std::vector<uint8_t>* borrowedRates;
  std::vector<uint8_t>* zeroRates;
  // Makes the additions in their order.
  void Add(const std::vector<SIRCellAdd>& adds) const;
};

class SIRPersonLane {
 public:
  // The sizes of a lane's tables.
  struct Shape {
    size_t variables;   // calculation variables
    size_t cells;       // result cells
    size_t mergedRoom;  // the merged variables' groups, each group count + 1
    size_t eventRow;    // the event variable's groups of a record, and -1
    size_t rateValues;  // referent-rate variables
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
  std::vector<SIRCellAdd> adds;
  // A record's lists of groups, odometer positions, merged variables' groups and the event variable's groups.
  std::vector<const int32_t*> lists;
  std::vector<int32_t> positions;
  std::vector<int32_t> merged;
  std::vector<int32_t> eventRow;
  // The cells a record reaches, in the record loop's order, and the event variable's position in each.
  std::vector<int32_t> cells;
  std::vector<int32_t> cellEvents;
  // The room of the person's segments: at the referent rates' bands, and without the leap days.
  MPSIRRateBands::PersonSegments bands;
  SIRSegmentList segments;
};
