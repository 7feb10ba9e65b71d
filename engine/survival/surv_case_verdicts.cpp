// The survival rules over a batch's columns, a row at a time in a loop the compiler vectorises (this file is built
// with the vectoriser's full cost model), in a copy for processors with AVX2 and one for any other, chosen once.
#include <cstdint>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_case_rules.h"

namespace {

// The columns as parameters, which tells the compiler they are apart.
[[gnu::always_inline]] inline void DecideEach(const SurvCalc::CaseRules& rules, int32_t count,
                                              const int32_t* __restrict sets, const int32_t* __restrict beginMonth,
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
    const int32_t excluded = r.Decide(f, static_cast<uint32_t>(sets[row]), stop);
    verdict[row] =
        surv_case_rules::Pick(excluded == SurvCalc::kTaken, stop << SurvCalc::kOutcomeBits | f.code, -excluded);
    ageOut[row] = f.age;
    ageMonthOut[row] = f.ageMonth;
    ageYearOut[row] = f.ageYear;
    potential[row] = r.PotentialFollowUp(f.beginYear, f.beginMonth);
  }
}

[[gnu::always_inline]] inline void DecideEach(const SurvCalc::CaseRules& rules, int32_t count,
                                              const SurvCalc::RowColumns& in,
                                              const SurvCalc::RowVerdicts& out) noexcept {
  DecideEach(rules, count, in.sets, in.beginMonth, in.beginYear, in.endMonth, in.endYear, in.age, in.ageMonth,
             in.ageYear, out.verdict, out.age, out.ageMonth, out.ageYear, out.potential);
}

__attribute__((target("avx2"))) void DecideWide(const SurvCalc::CaseRules& rules, int32_t count,
                                                const SurvCalc::RowColumns& in,
                                                const SurvCalc::RowVerdicts& out) noexcept {
  DecideEach(rules, count, in, out);
}

void DecideNarrow(const SurvCalc::CaseRules& rules, int32_t count, const SurvCalc::RowColumns& in,
                  const SurvCalc::RowVerdicts& out) noexcept {
  DecideEach(rules, count, in, out);
}

}  // namespace

void SurvCalc::DecideRows(const CaseRules& rules, int32_t count, const RowColumns& in,
                          const RowVerdicts& out) noexcept {
  static const auto decide = __builtin_cpu_supports("avx2") ? DecideWide : DecideNarrow;
  decide(rules, count, in, out);
}
