// The parameters from 20 on of a case listing session.
#pragma once

#include <cstdint>

#include "engine/session/session_parameters.h"

namespace case_listing_parameters {

using namespace session_parameters;

inline constexpr int32_t kDatabaseType = 20;
inline constexpr int32_t kGeographicIndicator = 21;
inline constexpr int32_t kExpectedRateDatabase = 22;
inline constexpr int32_t kPersonShading = 23;
// Records written before version 122 hold the selection operator and the match count in 24 and 25.
inline constexpr int32_t kMalignantOnly = 24;
inline constexpr int32_t kOldMatchCount = 25;

}  // namespace case_listing_parameters
