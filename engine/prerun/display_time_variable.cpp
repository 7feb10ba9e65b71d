/*
 * Turns the session's cut points and prevalence settings into one row variable whose groupings are
 * ranges of months, and puts it into the session. BuildDisplayTimeVariable first makes a fresh
 * variable on the side and then compares it with the one the session holds, so that a match leaves
 * the session untouched. The values of the groupings count in months throughout, while their
 * labels speak in years or months as the settings ask. A refusal raises a box through the answers.
 */
#include "engine/prerun/display_time_variable.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/values/interval_list.h"
#include "engine/values/value_range.h"

namespace {

using TForm = TPreRunBox::TForm;

// A cut point's text is read up to this many characters; what follows before the comma is ignored.
constexpr size_t kNumberTextLimit = 99;
constexpr const char* kCutPointCaption = "Invalid Display Time Cut-Point";
// The cut points' name in the words that refuse their text.
constexpr const char* kCutPointsName = "Cut-Points";

// The months of a number of years, held within the 64-bit range.
int64_t MonthsOf(int64_t years) {
  // The largest count of years whose product with 12 still fits; beyond it the result is held at
  // the limit, since signed overflow would be undefined. So 5 gives 60.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 12;
  return years > kLimit ? std::numeric_limits<int64_t>::max() : years < -kLimit ? -kLimit * 12 : years * 12;
}

std::string Text(int64_t number) {
  return std::to_string(number);
}

// A refusal of the cut points with the caption, about the Interval and the settings given.
bool RefuseCutPoints(TPreRunAnswers& answers, const TSession& session, std::string text, const char* caption,
                     int32_t setting) {
  TPreRunBox box = pre_run::Box(TForm::kAlert, TRefusedSetting::kStatistic, std::move(text),
                                {pre_run::SessionPlace("Interval"), pre_run::ParameterPlace(session, setting)});
  box.caption = caption;
  return pre_run::Refused(answers, box);
}

// The display-time variable the settings give (none when the display by time is off); false after the refusal of
// the cut points.
bool MakeDisplayTimeVariable(const TSession& session, TPreRunAnswers& answers, std::optional<TSessionVar>& made) {
  const std::string intervals = session.GetInterval();
  if (!IsIntervalList(intervals, false, true)) {
    TPreRunBox box = pre_run::Box(TForm::kAlert, TRefusedSetting::kStatistic,
                                  InvalidIntervalText(intervals, kCutPointsName), {pre_run::SessionPlace("Interval")});
    box.caption = kInvalidIntervalCaption;
    return pre_run::Refused(answers, box);
  }
  // True with nothing made tells BuildDisplayTimeVariable to take out whatever display-time
  // variable the session still holds.
  if (session.GetParameter(prevalence_parameters::kDisplayByTimePrior) == 0) {
    return true;
  }
  const bool cumulative = session.GetParameter(prevalence_parameters::kIntervalYears) == 0;
  const bool months = session.GetParameter(prevalence_parameters::kCutPointMonths) != 0;
  const int64_t years = session.IntParameter(prevalence_parameters::kDurationYears);
  const int64_t durationMonths = MonthsOf(years);
  const int64_t maximum = session.IntParameter(prevalence_parameters::kMaxIntervals);
  TSessionVar variable(session.GetSpecialString(special_strings::kYearVar), TSessionVar::kRow,
                       static_cast<int32_t>(maximum), TSessionVar::kPrevalenceDisplayTime);
  variable.SetName(kDisplayTimeName);
  variable.SetOrigin(TSessionVar::kCalculated);
  const auto add = [&variable](const std::string& label, const std::string& value) {
    variable.AddFormat(label.c_str(), value.c_str(), nullptr);
  };
  // The label takes its number from the duration but the value runs to the maximum: 5 years with a
  // maximum of 60 gives "<=5 Years Duration" over "0-60".
  add(months ? "<=" + Text(durationMonths) + " Months Duration" : "<=" + Text(years) + " Years Duration",
      "0-" + Text(maximum));
  if (intervals.empty()) {
    return RefuseCutPoints(answers, session, "ALERT:\n\nCut-Points required when displaying by time before prevalence.",
                           "Cut-Point", prevalence_parameters::kDisplayByTimePrior);
  }
  // The lowest month the next cut point may have, and with discrete groupings also the first month
  // of its range; the last cut point in years is kept beside it for the labels only.
  int64_t start = 0;
  int64_t previous = 0;
  bool invalid = false;
  for (size_t from = 0; from <= intervals.size();) {
    const size_t comma = std::min(intervals.find(',', from), intervals.size());
    const int64_t number =
        ReadLeadingNumber(std::string_view(intervals).substr(from, std::min(comma - from, kNumberTextLimit)));
    from = comma + 1;
    // Counted in 64 bits: a number of years too large for the month count stays out of the duration.
    const int64_t m = months ? number : MonthsOf(number);
    const int64_t y = months ? number / 12 : number;
    // A cut point must rise above the one before and stay below the duration: with 5 years, 4
    // passes as 48 and 5 is refused as 60. The loop goes on after a bad one, and the refusal waits
    // until the end.
    if (m < start || m >= durationMonths) {
      invalid = true;
    } else {
      std::string label;
      // Discrete cut points of 1 and 3 years give "<=1 Year Duration" over "1-12" and ">1-3 Years
      // Duration" over "13-36"; cumulative ones keep starting at month 1, so the second is "<=3
      // Years Duration" over "1-36".
      if (cumulative || start == 0) {
        label = "<=" + (months ? Text(m) + " Month" : Text(y) + " Year");
        if (!cumulative) {
          start = 1;
        }
      } else {
        label =
            months ? ">" + Text(start - 1) + "-" + Text(m) + " Month" : ">" + Text(previous) + "-" + Text(y) + " Year";
      }
      label += std::string((months && m > 1) || (!months && y > 1) ? "s" : "") + " Duration";
      const std::string value = cumulative ? (m > 1 ? "1-" + Text(m) : std::string("1"))
                                           : (start < m ? Text(start) + "-" + Text(m) : Text(start));
      add(label, value);
    }
    previous = y;
    start = m == std::numeric_limits<int64_t>::max() ? m : m + 1;
  }
  // The rest after the last cut point: after 3 of 5 years with a maximum of 60, ">3-5 Years
  // Duration" over "37-60". Cumulative groupings need none, as the first grouping already spans
  // the whole.
  if (start != 0 && !cumulative) {
    add(months ? ">" + Text(start - 1) + "-" + Text(durationMonths) + " Months Duration"
               : ">" + Text(previous) + "-" + Text(years) + " Years Duration",
        Text(start) + "-" + Text(maximum));
  }
  // The start is now one month past the last cut point, so a cut at 3 years needs a maximum of at
  // least 37. This is tested before the invalid flag, so this refusal wins when both apply.
  if (maximum < start) {
    return RefuseCutPoints(answers, session, "Cut-Point value exceeds the maximum time.", kCutPointCaption,
                           prevalence_parameters::kMaxIntervals);
  }
  if (variable.GetNumFormats() <= 1 || invalid) {
    return RefuseCutPoints(answers, session, "Invalid Cut-Points were found for display time.", kCutPointCaption,
                           prevalence_parameters::kDurationYears);
  }
  made = std::move(variable);
  return true;
}

// Whether the session's display-time variable is the one made, where the store puts it: alone of its type, on the last
// row, with the same name, field, largest value and groupings.
bool KeptAsMade(const TSession& session, const TSessionVar& made) {
  const TSessionVar* kept = session.GetVariableOfType(TSessionVar::kPrevalenceDisplayTime);
  const auto& variables = session.GetVariables();
  if (kept == nullptr || kept->GetDimension() != TSessionVar::kRow ||
      kept->GetDimensionLevel() != session.GetNumVariablesInDimension(TSessionVar::kRow) - 1 ||
      std::count_if(variables.begin(), variables.end(),
                    [](const auto& v) { return v->GetType() == TSessionVar::kPrevalenceDisplayTime; }) != 1 ||
      std::string_view(kept->GetName()) != made.GetName() ||
      std::string_view(kept->GetBaseName()) != made.GetBaseName() || kept->GetOrigin() != made.GetOrigin() ||
      kept->GetMaxValue() != made.GetMaxValue() || kept->GetNumFormats() != made.GetNumFormats()) {
    return false;
  }
  // The counts were found equal above, so each index is valid in both variables.
  for (int32_t k = 0; k < made.GetNumFormats(); ++k) {
    if (std::string_view(kept->GetFormat(k)->GetLabel()) != made.GetFormat(k)->GetLabel() ||
        std::string_view(kept->GetFormat(k)->GetValue()) != made.GetFormat(k)->GetValue()) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RemoveDisplayTimeVariable(TSession& session) {
  // From the back, so that a removal does not shift the places still to be visited.
  for (int32_t n = session.GetNumVariables() - 1; n >= 0; --n) {
    if (session.GetVariables()[static_cast<size_t>(n)]->GetType() == TSessionVar::kPrevalenceDisplayTime) {
      session.RemoveVariableFromItsDimension(n);
    }
  }
}

bool BuildDisplayTimeVariable(TSession& session, TPreRunAnswers& answers) {
  std::optional<TSessionVar> made;
  if (!MakeDisplayTimeVariable(session, answers, made)) {
    RemoveDisplayTimeVariable(session);
    return false;
  }
  if (made && KeptAsMade(session, *made)) {
    return true;
  }
  RemoveDisplayTimeVariable(session);
  if (made) {
    session.AddVariable(*made);
  }
  return true;
}
