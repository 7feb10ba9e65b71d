// The choices of the survival Parameters and Output pages that only some statistics offer: the z test, the
// cumulative rates of the summary, the flagged standard errors, the adjustments of relative survival and the test of
// heterogeneity. The pages offer them by these rules and store a choice they do not offer as off, so a session that
// holds one runs as the pages would have stored it.
#pragma once

#include <cstdint>

class TSession;

namespace survival_choices {

// The z test: relative survival or the crude probability using expected survival, neither listed by case nor by the
// period method.
bool ZTestOffered(int32_t statistic, bool listing, bool period);
// What expected survival gives (relative survival, the crude probability using expected survival): the cumulative
// expected and relative rates of the summary, the flagged standard errors, the adjustments and the heterogeneity.
bool ExpectedSurvivalChoices(int32_t statistic);
// The cumulative crude rate of the summary: the crude probabilities.
bool CrudeRateOffered(int32_t statistic);

}  // namespace survival_choices

// Each choice the pages do not offer for the session's statistic, case listing (survival_parameters::kCaseListing)
// and period method (kPeriodMethod) turned off as they store it: the z test (kZTestInterval 0), the summary's
// cumulative expected, relative and crude rates, and its standard errors and confidence intervals when it shows none
// of the observed, relative and crude rates; the period contribution detail without the period method or with the
// listing; the flagged standard errors and both adjustments (with the crude one below zero), and the heterogeneity
// test.
void CompleteSurvivalChoices(TSession& session);
