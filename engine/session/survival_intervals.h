// The life-table intervals of a survival session. A period analysis follows its cases month by month over its
// maximum cohort years; any other analysis has the session's number of intervals (of its months per interval each).
#pragma once

#include <cstdint>

class TSession;

// The monthly intervals a period analysis covers: 12 for each of the session's maximum cohort years (held within
// the range of int32_t).
int32_t PeriodIntervalCount(const TSession& session) noexcept;

// The intervals of the session's life tables: the period months under the period method, else the session's number
// of intervals.
int32_t LifeTableIntervalCount(const TSession& session) noexcept;
