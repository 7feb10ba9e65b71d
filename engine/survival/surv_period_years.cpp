/*
 * Finds the years a database offers the period method, from the formats of the begin and end year
 * variables. The session functions take the variable names from special strings, BeginYearCodes
 * joins the two code ranges, and the result is either counted by YearsOfData or handed to
 * CheckEstimateYears as its bounds.
 */
#include "engine/survival/surv_period_years.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "library/formats/qm_format.h"

namespace {

// A special string up to its first "~".
std::string FirstField(const std::string& text) {
  // Without a "~" find gives npos, and the whole text is returned.
  return text.substr(0, text.find('~'));
}

}  // namespace

TYearCodes YearCodesOf(TObDatabase& database, const std::string& variable) {
  if (variable.empty()) {
    return {};
  }
  const std::shared_ptr<QmFormat> format = database.GetFormat(variable.c_str());
  return format != nullptr ? GetYearRange(*format) : TYearCodes{};
}

TYearCodes BeginYearCodes(TObDatabase& database, const std::string& beginYear, const std::string& endYear) {
  TYearCodes begin = YearCodesOf(database, beginYear);
  const TYearCodes end = YearCodesOf(database, endYear);
  // With both ends at 218, begin stops at 217. An end variable without codes has high 0, which
  // makes begin.high -1 and leaves no years of data.
  if (begin.high >= end.high) {
    begin.high = end.high - 1;
  }
  return begin;
}

int32_t YearsOfData(const TYearCodes& begin) {
  // Both ends count, so 175 to 217 gives 43 years; a low above high gives 0.
  return begin.low != 0 && begin.high != 0 ? std::max(begin.high - begin.low + 1, 0) : 0;
}

std::string BeginYearVariable(const TSession& session) {
  return FirstField(session.GetSpecialString(special_strings::kBeginYearVar));
}

std::string EndYearVariable(const TSession& session) {
  return FirstField(session.GetSpecialString(special_strings::kEndYearVar));
}

int32_t PeriodYearsOfData(const TSession& session, TObDatabase& database) {
  return YearsOfData(BeginYearCodes(database, BeginYearVariable(session), EndYearVariable(session)));
}

TEstimateYears CheckSessionEstimateYears(const TSession& session, TObDatabase& database) {
  const TYearCodes codes = BeginYearCodes(database, BeginYearVariable(session), EndYearVariable(session));
  return CheckEstimateYears(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), codes.low,
                            codes.high, session.IntParameter(survival_parameters::kPeriodMaxYears),
                            session.IntParameter(survival_parameters::kPeriodIntervalYears));
}
