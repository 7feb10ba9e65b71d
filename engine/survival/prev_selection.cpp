/*
 * Builds selection statement text for a prevalence run's case and population records. Both
 * functions start from the session's primary statement and add conditions on date fields that the
 * session's special strings name, together with the first secondary subset if there is one. Join
 * writes " and " only when text already precedes it, so an empty primary statement leaves no stray
 * operator at the front.
 */
#include "engine/survival/prev_selection.h"

#include "engine/session/session.h"
#include "engine/session/subset.h"
#include "library/core/qm_string.h"

namespace {

constexpr int32_t kBeginMonthVar = 7;
constexpr int32_t kBeginYearVar = 8;
constexpr int32_t kMidYearPopulations = 42;

std::string FieldOf(const TSession& session, int32_t index) {
  // Without a "~", find gives npos and substr keeps the whole string.
  const std::string text = session.GetSpecialString(index);
  return text.substr(0, text.find('~'));
}

void Join(std::string& statement, const std::string& text) {
  if (!statement.empty()) {
    statement += " and ";
  }
  statement += text;
}

}  // namespace

std::string PrevCaseSelection(const TSession& session, int prevYear, int prevMonth, int durationYears) {
  QmString primary;
  std::string statement = session.GetSelectionStatement(TSubset::kPrimary, primary, false);
  const std::string year = "{main." + FieldOf(session, kBeginYearVar) + "}";
  const std::string month = "{main." + FieldOf(session, kBeginMonthVar) + "}";
  const std::string p = std::to_string(prevYear);
  const std::string first = std::to_string(prevYear - durationYears);
  const std::string mo = std::to_string(prevMonth);
  Join(statement, "(");
  // The window includes its first month and excludes the prevalence month: prevYear 210, prevMonth
  // 7 and 5 years take month 7 of 205 through month 6 of 210, which is 60 months.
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
  QmString primary;
  const std::string statement = session.GetSelectionStatement(TSubset::kPrimary, primary, true);
  if (!statement.empty()) {
    Join(selection.statement, " (" + statement + ") ");
  }
  if (session.GetNumSubsets(TSubset::kStdSecondary) > 0) {
    Join(selection.statement, std::string(" (") + session.GetSubset(TSubset::kStdSecondary, 0)->GetStatement() + ")");
  }
  if (!selection.statement.empty()) {
    selection.statement += " and ";
  }
  const bool midYear = session.GetParameter(kMidYearPopulations) != 0;
  std::string years = std::to_string(prevYear);
  // For prevYear 210, month 1 with mid-year populations gives "209, 210" and month 7 without them
  // "210, 211"; twoYears tells the caller that two years were selected.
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
