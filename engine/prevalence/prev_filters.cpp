/*
 * Sets up the number filters of the prevalence pages through one helper, so that a page builder
 * picks a format by its index.
 */
#include "engine/prevalence/prev_filters.h"

#include "engine/prevalence/prev_calc_parameters.h"
#include "library/core/qm_exception.h"

namespace {

void Configure(QmNumberFilter& filter, bool leadingZero, int16_t decimals, int16_t rounding, bool thousands,
               const char* suffix) {
  // With false the filter keeps the setting it already has; nothing here turns a leading zero off.
  if (leadingZero) {
    filter.SetLeadingZero(true);
  }
  filter.SetRoundingVars(rounding);
  filter.SetDecimalPlaces(decimals);
  filter.SetThousandSeparator(thousands);
  filter.SetSuffixVars(suffix);
}

}  // namespace

void SetupPrevFilters(PrevNumberFilters& filters, int16_t decimalPlaces) try {
  Configure(filters[0], false, 0, 1, true, "");
  Configure(filters[1], true, 0, 1, true, "");
  // Rounding is the negated number of places, so 2 places pass -2; the whole-number filters pass
  // 1.
  Configure(filters[2], true, decimalPlaces, static_cast<int16_t>(-decimalPlaces), false, "%");
  Configure(filters[3], true, 0, 1, true, "");
  Configure(filters[4], true, 4, -4, false, "");
  Configure(filters[5], true, 0, 1, true, "");
  Configure(filters[6], false, 0, 1, true, "");
  Configure(filters[7], true, 1, -1, true, "");
}
QM_TRAIL("SetupFilters()", prev_calc::kClassName)
