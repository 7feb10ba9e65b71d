// Year codes: records, rate tables, formats and sessions hold a year as the calendar year less this base, so that
// 1 to 250 are the years 1801 to 2050 (codes from 251 on are special values).
#pragma once

#include <cstdint>

inline constexpr int32_t kYearBase = 1800;
