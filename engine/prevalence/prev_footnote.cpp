/*
 * Builds the text under a prevalence page as two strings, from the session's parameters and a few
 * flags of the caller. PrevPageFootnote starts with the user's own text and describes the table;
 * PrevFlagFootnotes returns lines to be appended to it, or an empty string if no condition holds.
 * Added lines begin with their own line break, so that the pieces join without separators.
 */
#include "engine/prevalence/prev_footnote.h"

#include <cstdio>

#include "engine/calc/number_text.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"

namespace {

using namespace prev_calc;

// The cast drops any fraction, which is why the confidence level is read without this helper.
int32_t Parameter(const TSession& session, int32_t index) {
  return static_cast<int32_t>(session.GetParameter(index));
}

// A whole number with a comma every three digits.
std::string Separated(int32_t value) {
  QmString text;
  FormatThousandSep(value, text);
  return text.GetCString();
}

}  // namespace

std::string PrevPageFootnote(const TSession& session, bool populationsAveraged, bool otherAtRunTime) {
  // Any month but 1 is printed as July 1.
  const bool january = Parameter(session, prevalence_parameters::kPrevalenceMonth) == 1;
  const int32_t year = Parameter(session, prevalence_parameters::kPrevalenceYear);
  std::string text = january ? "\tJanuary 1, " : "\tJuly 1, ";
  text += std::to_string(year) + ", " + std::to_string(Parameter(session, prevalence_parameters::kDurationYears)) +
          "-Year Limited Duration Prevalence.";
  if (populationsAveraged) {
    // The two years are those on either side of the date: January 2010 names 2009 and 2010, July
    // 2010 names 2010 and 2011.
    text += "  Populations were estimated by averaging " +
            (january ? std::to_string(year - 1) + " and " + std::to_string(year)
                     : std::to_string(year) + " and " + std::to_string(year + 1)) +
            " populations.";
  }
  if (Parameter(session, prevalence_parameters::kRunWithAgeDx) != 0) {
    text +=
        "\r\n\tDiagnosis age, which is not a population variable, was used in the selection statement or table "
        "definition.  Some statistics may be misleading (see help for details).";
  }
  if (Parameter(session, session_parameters::kStatistic) == kAgeAdjustedPrevalence) {
    text += std::string("\r\n\tPercents are age-adjusted to the ") + session.GetStandardYear() + " standard.";
  }
  if (Parameter(session, prevalence_parameters::kStdErrorsAndLimits) != 0) {
    char level[32];
    // The %g format prints 95 as "95" and 97.5 as "97.5", without trailing zeros.
    std::snprintf(level, sizeof(level), "%g", session.GetParameter(prevalence_parameters::kConfidenceLimit));
    text += std::string("\r\n\tConfidence intervals are ") + level + "%.";
  }
  if (otherAtRunTime) {
    text += "\r\n\t[OTHER] is calculated at run time.";
  }
  // The user's text comes first, and the date line follows it with a tab but no line break.
  return session.GetSpecialString(kFootnote) + text;
}

std::string PrevFlagFootnotes(const TSession& session, bool couldNotCalculate, bool averagedOnPage) {
  std::string text;
  if (couldNotCalculate) {
    text += "\r\n  ~\tStatistic could not be calculated.";
  }
  const int32_t cases = Parameter(session, prevalence_parameters::kMinimumCases);
  const int32_t population = Parameter(session, prevalence_parameters::kMinPopulation);
  // A minimum of 0 could hide nothing, so it drops the line even with its option on.
  const bool byCases = Parameter(session, prevalence_parameters::kHideBelowMinimum) != 0 && cases > 0;
  const bool byPopulation = Parameter(session, prevalence_parameters::kUseMinPopulation) != 0 && population > 0;
  if (byCases || byPopulation) {
    text += "\r\n  ^\tStatistic not displayed due to";
    // One flag stands for both reasons, so a single line has to name whichever minimums are in
    // force.
    if (byCases && byPopulation) {
      text += " fewer than " + Separated(cases) + " prevalent cases or a population of less than " +
              Separated(population) +
              ".  Note, statistics that do not require the population are not suppressed based on population size.";
    } else if (byCases) {
      text += " fewer than " + Separated(cases) + " prevalent cases.";
    } else {
      text += " a population of less than " + Separated(population) + ".";
    }
  }
  // This line and the next depend on the settings alone, whether or not a cell carries the mark;
  // the "~" and "!" lines need a flag from the caller.
  if (Parameter(session, prevalence_parameters::kCasesAliveFirstInterval) != 0) {
    text += "\r\n  *\tStatistic based on at least one survival cohort with fewer than " +
            std::to_string(Parameter(session, prevalence_parameters::kMinimumFirstInterval)) +
            " cases alive at start of first interval.";
  }
  if (Parameter(session, prevalence_parameters::kCasesLastUsedInterval) != 0) {
    text += "\r\n  #\tStatistic based on at least one survival cohort with fewer than " +
            std::to_string(Parameter(session, prevalence_parameters::kMinimumLastInterval)) +
            " cases alive at start of last used interval.";
  }
  if (averagedOnPage) {
    text +=
        "\r\n  !\tStatistic based on at least one survival cohort where survival had to be estimated using averaging "
        "method (see help for details).";
  }
  return text;
}
