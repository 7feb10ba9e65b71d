// The eight number filters of the prevalence pages; which column uses which is the page builders'. Filter 2 shows
// proportions with the session's decimal places (prevalence_parameters::kDecimalPlaces, 1 to 9) and a "%" suffix,
// filter 4 four decimals, filter 7 one, the others whole numbers.
#pragma once

#include <array>
#include <cstdint>

#include "library/formats/qm_number_filter.h"

using PrevNumberFilters = std::array<QmNumberFilter, 8>;

// Decimal places outside 1 to 9 raise the filter's "Invalid rounding place (value=%d)".
void SetupPrevFilters(PrevNumberFilters& filters, int16_t decimalPlaces);
