// The record pass's loops over a batch's columns: the bit fields read from the records, the survival rules, the cells
// and the places of the counts. Each is a loop the compiler vectorises (this file is built with the vectoriser's full
// cost model), in a copy for processors with AVX2 and BMI2 and one for any other, chosen once.
#include <cstdint>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_case_rules.h"
#include "library/drivers/cbf_column_decoder.h"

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
  const SurvCalc::CaseRules r = rules;
  for (int32_t row = 0; row < count; ++row) {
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
    verdict[row] =
        surv_case_rules::Pick(excluded == SurvCalc::kTaken, stop << SurvCalc::kOutcomeBits | f.code, -excluded);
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

[[gnu::always_inline]] inline void AddEachOffset(int32_t count, const int32_t* __restrict values,
                                                 const int32_t* __restrict table, uint32_t size,
                                                 int32_t* __restrict cells) noexcept {
  for (int32_t row = 0; row < count; ++row) {
    const auto value = static_cast<uint32_t>(values[row]);
    const int32_t offset = value < size ? table[value] : SurvCalc::kNoCell;
    cells[row] = (offset | cells[row]) < 0 ? SurvCalc::kNoCell : cells[row] + offset;
  }
}

[[gnu::always_inline]] inline void ReadEachBits(int32_t count, const uint8_t* __restrict records, size_t length,
                                                const CBFIntegerField* field, int32_t* __restrict column) noexcept {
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
    places[row] = surv_case_rules::Pick(
        (verdict | cell) >= 0,
        SurvCalc::CountPlace(cell, verdict >> SurvCalc::kOutcomeBits, verdict & kOutcomes, blockRows), -1);
  }
}

// A loop's copy for processors with AVX2 and BMI2, its copy for any other, and the one this processor runs.
template <auto Each, class... Args>
__attribute__((target("avx2,bmi2"))) void Wide(Args... args) noexcept {
  Each(args...);
}

template <auto Each, class... Args>
void Narrow(Args... args) noexcept {
  Each(args...);
}

template <auto Each, class... Args>
void RunCopy(Args... args) noexcept {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (wide) {
    Wide<Each>(args...);
  } else {
    Narrow<Each>(args...);
  }
}

}  // namespace

void SurvCalc::DecideRows(const CaseRules& rules, int32_t count, const RowColumns& in,
                          const RowVerdicts& out) noexcept {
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

void SurvCalc::FindCountPlaces(int32_t count, const int32_t* verdicts, const int32_t* cells, int32_t blockRows,
                               int32_t* places) noexcept {
  RunCopy<FindEachPlace>(count, verdicts, cells, blockRows, places);
}
