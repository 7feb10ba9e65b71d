// What the frequency and rate pre-run checks share: the refusal of fewer cases for hiding statistics than the
// database asks, and the question about variables of one grouping.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

namespace pre_run {

// The refusal of a number of cases for hiding statistics below the database's FreqRateMinCases, required.
TPreRunBox MinimumCasesRefusal(const TSession& session, TObDatabase& database, int32_t required);

// The question about the variables of one grouping on the table or of the Population type, on the Table tab when the
// last of them lies on the table and the Statistic tab otherwise; none without such variables.
std::optional<TPreRunBox> SingleGroupingsQuestion(const TSession& session);

}  // namespace pre_run
