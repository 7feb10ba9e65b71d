// The record pass's loops over a batch's columns: the bit fields read from the records, the survival rules, the cells,
// the places of the counts and those of the starts of expected survival. Each is a loop the compiler vectorises, in
// the copies of cpu_copies.h.
#include <cstdint>

#include "engine/survival/cpu_copies.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_case_rules.h"
#include "library/drivers/cbf_column_decoder.h"

using cpu_copies::RunCopy;

namespace {

// The columns as parameters, which tells the compiler they are apart.
template <bool kAges>
[[gnu::always_inline]] inline void DecideEach(const SurvCalc::CaseRules& rules, int32_t count,
                                              const uint8_t* __restrict sets, const int32_t* __restrict beginMonth,
                                              const int32_t* __restrict beginYear, const int32_t* __restrict endMonth,
                                              const int32_t* __restrict endYear, const int32_t* __restrict age,
                                              const int32_t* __restrict ageMonth, const int32_t* __restrict ageYear,
                                              int32_t* __restrict verdict, int32_t* __restrict ageOut,
                                              int32_t* __restrict ageMonthOut, int32_t* __restrict ageYearOut,
                                              int32_t* __restrict potential) noexcept {
  // The rules are copied to a local so that the stores into the output columns cannot change them,
  // and their values can be held across the loop.
  const SurvCalc::CaseRules r = rules;
  for (int32_t row = 0; row < count; ++row) {
    // Values go in by position, so their order must follow the members of CaseFields. Decide works
    // on this row's own copy, and the code and ages below are read from it only afterwards.
    SurvCalc::CaseFields f{0,
                           beginMonth[row],
                           beginYear[row],
                           endMonth[row],
                           endYear[row],
                           age[row],
                           ageMonth[row],
                           ageYear[row],
                           0,
                           0,
                           0,
                           false};
    int32_t stop = 0;
    const int32_t excluded = r.Decide(f, sets[row], stop);
    // A taken case packs its stop above the outcome code, the shift binding before the OR: were
    // kOutcomeBits 3, stop 5 and code 2 would give 42. Otherwise the reason is stored negated, and
    // FindEachPlace tells the two apart by sign alone.
    verdict[row] =
        surv_case_rules::Pick(excluded == SurvCalc::kTaken, stop << SurvCalc::kOutcomeBits | f.code, -excluded);
    // Without kAges these four pointers are not dereferenced and may be null. With it they are
    // written for excluded rows too, which keeps every column aligned by row.
    if constexpr (kAges) {
      ageOut[row] = f.age;
      ageMonthOut[row] = f.ageMonth;
      ageYearOut[row] = f.ageYear;
      potential[row] = r.PotentialFollowUp(f.beginYear, f.beginMonth);
    }
  }
}

template <bool kAges>
[[gnu::always_inline]] inline void DecideRowsOf(const SurvCalc::CaseRules* rules, int32_t count,
                                                const SurvCalc::RowColumns* in,
                                                const SurvCalc::RowVerdicts* out) noexcept {
  DecideEach<kAges>(*rules, count, in->sets, in->beginMonth, in->beginYear, in->endMonth, in->endYear, in->age,
                    in->ageMonth, in->ageYear, out->verdict, out->age, out->ageMonth, out->ageYear, out->potential);
}

// Adds one column's share to a running cell index, so cells is both input and output and must hold
// a start value before the first call. With cell 6 and a table entry of 12 the row moves to cell
// 18.
[[gnu::always_inline]] inline void AddEachOffset(int32_t count, const int32_t* __restrict values,
                                                 const int32_t* __restrict table, uint32_t size,
                                                 int32_t* __restrict cells) noexcept {
  for (int32_t row = 0; row < count; ++row) {
    // As unsigned, a negative value becomes very large (-1 is 4294967295), so the one comparison
    // with size rejects both ends of the range before the table is read.
    const auto value = static_cast<uint32_t>(values[row]);
    const int32_t offset = value < size ? table[value] : SurvCalc::kNoCell;
    // The OR is negative when either operand is, so a row once without a cell stays so through
    // later calls. This relies on kNoCell being negative.
    cells[row] = (offset | cells[row]) < 0 ? SurvCalc::kNoCell : cells[row] + offset;
  }
}

[[gnu::always_inline]] inline void ReadEachBits(int32_t count, const uint8_t* __restrict records, size_t length,
                                                const CBFIntegerField* field, int32_t* __restrict column) noexcept {
  // The kind is set on a local copy, making it a known constant within the loop. The field must
  // therefore be one that can be read as bits, whatever kind it carries.
  CBFIntegerField bits = *field;
  bits.kind = CBFIntegerField::Kind::kBits;
  for (int32_t row = 0; row < count; ++row, records += length) {
    column[row] = bits.Read(records);
  }
}

[[gnu::always_inline]] inline void FindEachPlace(int32_t count, const int32_t* __restrict verdicts,
                                                 const int32_t* __restrict cells, int32_t blockRows,
                                                 int32_t* __restrict places) noexcept {
  constexpr int32_t kOutcomes = (1 << SurvCalc::kOutcomeBits) - 1;
  for (int32_t row = 0; row < count; ++row) {
    const int32_t verdict = verdicts[row];
    const int32_t cell = cells[row];
    // Undoes the packing of DecideEach: 42 with 3 outcome bits gives stop 5 and code 2. CountPlace
    // is evaluated even for rows that end as -1, so it must tolerate negative verdicts and cells.
    places[row] = surv_case_rules::Pick(
        (verdict | cell) >= 0,
        SurvCalc::CountPlace(cell, verdict >> SurvCalc::kOutcomeBits, verdict & kOutcomes, blockRows), -1);
  }
}

[[gnu::always_inline]] inline void FindEachStart(int32_t count, const int32_t* __restrict countPlaces,
                                                 const int32_t* __restrict cells, const int32_t* __restrict bases,
                                                 const int32_t* __restrict ages, const int32_t* __restrict ageMonths,
                                                 const int32_t* __restrict ageYears, const SurvCalc::StartBox* box,
                                                 int32_t* __restrict places) noexcept {
  const SurvCalc::StartBox b = *box;
  for (int32_t row = 0; row < count; ++row) {
    // Computed for every row, counted or not, to keep the loop free of branches; the next line
    // discards the result where the row has no count place.
    const int32_t place = b.PlaceOf(cells[row], bases[row], b.Age(ages[row]), b.Time(ageYears[row], ageMonths[row]));
    places[row] = countPlaces[row] < 0 ? -1 : place;
  }
}

}  // namespace

void SurvCalc::DecideRows(const CaseRules& rules, int32_t count, const RowColumns& in,
                          const RowVerdicts& out) noexcept {
  // The age pointer alone chooses the loop: when it is set, ageMonth, ageYear and potential must
  // be set as well.
  if (out.age != nullptr) {
    RunCopy<DecideRowsOf<true>>(&rules, count, &in, &out);
  } else {
    RunCopy<DecideRowsOf<false>>(&rules, count, &in, &out);
  }
}

void SurvCalc::AddCellOffsets(int32_t count, const int32_t* values, const int32_t* table, uint32_t size,
                              int32_t* cells) noexcept {
  RunCopy<AddEachOffset>(count, values, table, size, cells);
}

void SurvCalc::ReadBitColumn(int32_t count, const uint8_t* records, size_t length, const CBFIntegerField& field,
                             int32_t* column) noexcept {
  RunCopy<ReadEachBits>(count, records, length, &field, column);
}

// Needs the verdicts of DecideRows and cells to which every offset has been added.
void SurvCalc::FindCountPlaces(int32_t count, const int32_t* verdicts, const int32_t* cells, int32_t blockRows,
                               int32_t* places) noexcept {
  RunCopy<FindEachPlace>(count, verdicts, cells, blockRows, places);
}

// Runs after FindCountPlaces, whose negative places mark the rows to skip.
void SurvCalc::FindStartPlaces(int32_t count, const StartColumns& in, const StartBox& box, int32_t* places) noexcept {
  RunCopy<FindEachStart>(count, in.countPlaces, in.cells, in.bases, in.ages, in.ageMonths, in.ageYears, &box, places);
}
