/*
 * Builds the statement texts that select the cases, the populations and the standard population of
 * a prevalence run, and turns the Age subset's text back into single-year ages. The statement
 * builders start from one clause and append the others with Join, so an absent subset leaves no
 * stray "and". PrevAgeSet goes the other way, from text to one flag per age, and throws on a value
 * that has no age. Nothing is kept between calls.
 */
#include "engine/prevalence/prev_selection.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

using special_strings::kBeginMonthVar;
using special_strings::kBeginYearVar;

// The field name is what stands before the first "~"; without one, find gives npos and substr
// returns the whole text.
std::string FieldOf(const TSession& session, int32_t index) {
  const std::string text = session.GetSpecialString(index);
  return text.substr(0, text.find('~'));
}

// An empty statement takes the text alone, so the first clause present gets no leading "and",
// whichever it is.
void Join(std::string& statement, const std::string& text) {
  if (!statement.empty()) {
    statement += " and ";
  }
  statement += text;
}

// "(" + the Age subset's text + ")", or empty without an Age subset.
std::string AgeClause(const TSession& session) {
  if (session.GetNumSubsets(TSubset::kAge) == 0) {
    return {};
  }
  return std::string("(") + session.GetSubset(TSubset::kAge, 0)->GetStatement() + ")";
}

}  // namespace

// The window is half-open and spans whole years of months. With year code 200, month 7 and a
// duration of 5 it runs from month 7 of 195 through month 6 of 200, which is 60 months.
std::string PrevCaseSelection(const TSession& session, int prevYear, int prevMonth, int durationYears) {
  QmString primary;
  std::string statement = session.GetSelectionStatement(TSubset::kPrimary, primary, false);
  const std::string year = "{main." + FieldOf(session, kBeginYearVar) + "}";
  const std::string month = "{main." + FieldOf(session, kBeginMonthVar) + "}";
  const std::string p = std::to_string(prevYear);
  const std::string first = std::to_string(prevYear - durationYears);
  const std::string mo = std::to_string(prevMonth);
  // The outer bracket opens here and closes after the lower bound, which keeps the "Or" of each
  // bound from mixing with the clauses joined before and after.
  Join(statement, "(");
  statement += " (" + year + " < " + p + " Or (" + year + " = " + p + " And " + month + " < " + mo + "))";
  statement += " And (" + year + " > " + first + " Or (" + year + " = " + first + " And " + month + " >= " + mo + "))";
  statement += ")";
  if (session.GetNumSubsets(TSubset::kSecondary) > 0) {
    Join(statement, std::string(" (") + session.GetSubset(TSubset::kSecondary, 0)->GetStatement() + ") ");
  }
  return statement;
}

PrevPopSelection MakePrevPopSelection(const TSession& session, int prevYear, int prevMonth) {
  PrevPopSelection selection;
  selection.statement = AgeClause(session);
  QmString primary;
  const std::string statement = session.GetSelectionStatement(TSubset::kPrimary, primary, true);
  if (!statement.empty()) {
    Join(selection.statement, " (" + statement + ") ");
  }
  if (session.GetNumSubsets(TSubset::kStdSecondary) > 0) {
    Join(selection.statement, std::string(" (") + session.GetSubset(TSubset::kStdSecondary, 0)->GetStatement() + ")");
  }
  // The year clause below is added in every case, so this "and" has something to join.
  if (!selection.statement.empty()) {
    selection.statement += " and ";
  }
  const bool midYear = session.GetParameter(prevalence_parameters::kMidYearPopulations) != 0;
  std::string years = std::to_string(prevYear);
  // Two years are listed when the prevalence date falls halfway between two population dates: code
  // 200 gives "199, 200" here and "200, 201" in the July branch. twoYears tells the caller that
  // both years' records are selected.
  if (midYear && prevMonth == 1) {
    years = std::to_string(prevYear - 1) + ", " + std::to_string(prevYear);
    selection.twoYears = true;
  } else if (!midYear && prevMonth == 7) {
    years = std::to_string(prevYear) + ", " + std::to_string(prevYear + 1);
    selection.twoYears = true;
  }
  selection.statement += " ({main." + FieldOf(session, kBeginYearVar) + "} = " + years + ")";
  return selection;
}

std::string PrevStdPopSelection(const TSession& session, const TSessionVar& stdAgeVariable) {
  std::string statement = AgeClause(session);
  Join(statement,
       " ({Year} = " +
           std::to_string(static_cast<int32_t>(session.GetParameter(prevalence_parameters::kStandardPopulationYear))) +
           "\r\n) ");
  std::string values;
  for (int32_t g = 0; g < stdAgeVariable.GetNumFormats(); ++g) {
    for (const grouping_ranges::ValueRange& range :
         grouping_ranges::ReadGrouping(stdAgeVariable.GetFormat(g)->GetValue()).ranges) {
      // Each range is written out value by value: the ranges 1 to 3 and 5 to 5 give "1,2,3,5,",
      // whose last comma is removed below. The 64-bit counter can step past a last value at the
      // top of the 32-bit range, so the loop ends.
      for (int64_t v = range.first; v <= range.last; ++v) {
        values += std::to_string(v) + ",";
      }
    }
  }
  if (!values.empty()) {
    values.pop_back();
  }
  Join(statement, std::string(" ({") + stdAgeVariable.GetBaseName() + "} = " + values + "\r\n) ");
  if (session.GetNumSubsets(TSubset::kStdAge) > 0) {
    statement += std::string(" and (") + session.GetSubset(TSubset::kStdAge, 0)->GetStatement() + ")";
  }
  return statement;
}

std::vector<bool> PrevAgeSet(const std::string& subsetText, const PrevAgeValues& ageValues) try {
  std::string text;
  std::copy_if(subsetText.begin(), subsetText.end(), std::back_inserter(text),
               [](char c) { return c != '\r' && c != '\n'; });
  // The list starts after the last "="; a text without one is read as a list from its first
  // character.
  const size_t equals = text.rfind('=');
  if (equals != std::string::npos) {
    text.erase(0, equals + 1);
  }
  std::vector<bool> admitted(static_cast<size_t>(ageValues.GetMaxAge()) + 1, false);
  // The ages of each value, so that a value finds its ages without a look at every age.
  std::map<int32_t, std::vector<int32_t>> agesOfValue;
  // Several ages can share one value. If ages 10 to 14 all have the value 3, the item "3" admits
  // all five.
  for (int32_t age = 0; age <= ageValues.GetMaxAge(); ++age) {
    agesOfValue[ageValues.GetValue(age)].push_back(age);
  }
  size_t start = 0;
  // For "3,5-7" the items start at 0 and 2, and the next start, 6, lies past the size of 5 and
  // ends the loop.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    const size_t dash = item.find('-');
    const int32_t low = PrevAgeValues::ReadNumber(item.substr(0, dash));
    const int32_t high = dash == std::string::npos ? low : PrevAgeValues::ReadNumber(item.substr(dash + 1));
    if (low < 0 || high < low) {
      QmException::ThrowFormatted("Invalid item in the Age selection: \"%s\"", prev_calc::kClassName, item.c_str());
    }
    // Each value of a range must be in the map, so "5-7" refuses if 6 is missing even though 5 and
    // 7 are there.
    for (int32_t value = low; value <= high; ++value) {
      const auto ages = agesOfValue.find(value);
      if (ages == agesOfValue.end()) {
        QmException::ThrowFormatted("The Age selection admits the age value %d, which Age Var Values does not list",
                                    prev_calc::kClassName, value);
      }
      for (const int32_t age : ages->second) {
        admitted[static_cast<size_t>(age)] = true;
      }
    }
    start = end + 1;
  }
  return admitted;
}
// The function body is a try block, so its handler has to follow the closing brace, and this macro
// stands in that place.
QM_TRAIL("SetupSelectionArray()", prev_calc::kClassName)
