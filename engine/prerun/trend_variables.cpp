/*
 * Chooses, builds and removes the pair of trend variables of a session. CompleteTrendVariables
 * first settles the switch for trends on frequencies, then strips a session without trends, leaves
 * one that holds both variables alone, and otherwise picks a year variable and rebuilds the pair.
 * AddTrendVariables builds the pair for a name it is given. Both go through BuildTrendVariables
 * and turn its failure into the same refusal box. The name and the places for the refusal come
 * from the session's Original Trend variable, so they have to be read before the old pair is
 * removed.
 */
#include "engine/prerun/trend_variables.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "engine/calc/inc_calc_layout.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/database_variable.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"

namespace {

constexpr const char* kClass = "TrendVariables";
// More single years than any registry's year variable spans: a wider group is no grouping of years.
constexpr int64_t kMaxTrendYears = 1000;

// The integers of a line that is exactly one range of several values.
std::optional<std::pair<int64_t, int64_t>> MultiValueRange(const QmFormatLine& line) {
  // A line of two ranges is no group here, even if together they span several years.
  if (line.GetNumRanges() != 1) {
    return std::nullopt;
  }
  std::optional<std::pair<int64_t, int64_t>> held = HeldIntegerRange(line.GetRange(0));
  // Equal ends mean a single year: 2003 alone gives nothing, while 2001-2005 gives the pair 2001
  // and 2005.
  if (!held || held->first == held->second) {
    return std::nullopt;
  }
  return held;
}

// The label of the first line of the format that is the one value alone; empty when there is none.
std::string SingleValueLabel(const QmFormat& format, int64_t value) {
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    const QmFormatLine& line = format.GetLine(i);
    if (line.GetNumRanges() != 1 || line.GetRange(0).GetRangeType() != QmFormatRange::kSingleValue) {
      continue;
    }
    // The test for a null held matters, since a single value need not be an integer.
    if (const auto held = HeldIntegerRange(line.GetRange(0)); held && held->first == value) {
      return line.GetLabel();
    }
  }
  return {};
}

// The year variable the Statistic page stores: the session's Original Trend variable when the database offers it
// (a user's regrouping of the session offered to the database first), else the database's year variable when offered,
// else none.
std::string ChosenTrendVariable(const TSession& session, TObDatabase& database) {
  const TSessionVar* saved = session.GetVariableOfType(TSessionVar::kOriginalTrend);
  // Only a name the database has no format for is offered. Whether the offer succeeded is not
  // looked at here, because the list of offered variables below decides.
  if (saved != nullptr && database.GetFormat(saved->GetName()) == nullptr) {
    TSessionVar copy(*saved);
    TVarCounter scratch;
    AddVariableFromSession(database, copy, &scratch, "");
  }
  const std::vector<std::string> offered = OfferedTrendVariables(database);
  const auto isOffered = [&offered](const std::string& name) {
    return std::find(offered.begin(), offered.end(), name) != offered.end();
  };
  if (saved != nullptr && isOffered(saved->GetName())) {
    return saved->GetName();
  }
  // The database's own year variable must pass the same test as the saved one. An empty result
  // makes BuildTrendVariables fail, which ends in the refusal.
  const std::string fallback = database.GetDatabaseKey("YearVar", false).GetCString();
  return isOffered(fallback) ? fallback : std::string();
}

// Where the session names its trend variable: the Original Trend variable's section when it has one, and the setting
// that asks for trends.
std::vector<TSessionPlace> TrendPlaces(const TSession& session) {
  std::vector<TSessionPlace> places;
  if (const TSessionVar* saved = session.GetVariableOfType(TSessionVar::kOriginalTrend)) {
    places.push_back(pre_run::VariablePlace(session, *saved, "Name"));
  }
  // A frequency session asks for trends by its own switch, other sessions by their choice of
  // statistic, so the refusal points at whichever setting applies.
  places.push_back(pre_run::ParameterPlace(session, session.GetStatistic() == statistic_codes::kFrequency
                                                        ? rate_parameters::kTrendsOnFrequencies
                                                        : session_parameters::kStatistic));
  return places;
}

// Callers put this on the right of an || after the build, so it runs only when the build failed
// and its result becomes theirs.
bool RefuseTrendVariable(TPreRunAnswers& answers, std::vector<TSessionPlace> places) {
  TPreRunBox box = pre_run::Box(TPreRunBox::TForm::kStop, TRefusedSetting::kStatistic,
                                "ERROR:\n\nUnable to find the trend variable.", std::move(places));
  box.caption = "Trend";
  return pre_run::Refused(answers, box);
}

// Goes from the last variable to the first, because a removal shifts the indices of the variables
// behind it and a forward walk would skip one.
void RemoveTrendVariables(TSession& session) {
  for (int32_t n = session.GetNumVariables() - 1; n >= 0; --n) {
    const int32_t type = session.GetVariables()[static_cast<size_t>(n)]->GetType();
    if (type == TSessionVar::kTrend || type == TSessionVar::kOriginalTrend) {
      session.RemoveVariableFromItsDimension(n);
    }
  }
}

// The year variable of the name and its trend form added to the session; false when either has no format or a
// merged one's groupings failed their check, which a window given shows.
bool BuildTrendVariables(TSession& session, TObDatabase& database, const std::string& name, TWindow* window) {
  QmString original;
  std::shared_ptr<QmFormat> format;
  std::shared_ptr<QmFormat> originalFormat;
  if (!name.empty()) {
    // The field under the name supplies the labels of the single years later on, since a
    // regrouping may list its years only inside groups. A missing format of either leaves
    // originalFormat null, and each later step is then skipped.
    database.GetOriginalFieldName(name.c_str(), &original, true);
    format = database.GetFormat(name.c_str());
    originalFormat = format != nullptr ? database.GetFormat(original) : nullptr;
  }
  bool ok = originalFormat != nullptr;
  // The groups of several years: each becomes a percent-change and an annual-percent-change line.
  std::vector<const QmFormatLine*> groups;
  // The set drops duplicates and sorts the years. Groups 2000-2004 and 2003-2007 add 10 to
  // yearCount but leave 8 years here, so the limit applies to the sum of the group sizes and not
  // to the distinct years.
  std::set<int64_t> years;
  int64_t yearCount = 0;
  for (int32_t i = 0; ok && i < format->GetNumLines(); ++i) {
    const QmFormatLine& line = format->GetLine(i);
    if (const auto group = MultiValueRange(line)) {
      yearCount += group->second - group->first + 1;
      // Checked before the loop over the years, so a very wide range is refused before the set
      // starts to fill with it.
      if (yearCount > kMaxTrendYears) {
        throw QmException("The groups of the trend variable \"%s\" hold more than %d years", kClass, 0, name.c_str(),
                          static_cast<int>(kMaxTrendYears));
      }
      // These pointers reach into format, which therefore has to stay alive and unchanged until
      // the lines are copied below.
      groups.push_back(&line);
      for (int64_t year = group->first; year <= group->second; ++year) {
        years.insert(year);
      }
    }
  }
  // Original Trend takes the variable's format as it is and goes in first; when this fails, no
  // Trend variable is attempted.
  ok = ok && AddSpecialVariable(database, session, name.c_str(), format.get(), TSessionVar::kOriginalTrend, window);
  if (ok) {
    QmFormat trend;
    trend.Copy(*format);
    for (const QmFormatLine* line : groups) {
      // Each copy keeps the range of its group and changes only the label: a group "2000-2004"
      // gives "2000-2004 PC" and "2000-2004 APC".
      for (const char* suffix : {" PC", " APC"}) {
        QmFormatLine copy(*line);
        copy.SetLabel((std::string(line->GetLabel()) + suffix).c_str());
        trend.AddLine(copy);
      }
    }
    // Single years are labelled as rates unless the trends are on frequencies: 2001 becomes "2001
    // Rate" in the first case and "2001" in the second.
    const bool rates = session.GetParameter(rate_parameters::kTrendsOnFrequencies) == 0;
    for (const int64_t year : years) {
      const std::string value = std::to_string(year);
      const std::string label = SingleValueLabel(*originalFormat, year) + (rates ? " Rate" : "");
      // A format that already lists the year alone under the same label would otherwise hold the
      // line twice.
      if (!FormatHasLine(trend, value.c_str(), label.c_str())) {
        trend.AddLine(value.c_str(), label.c_str());
      }
    }
    ok = AddSpecialVariable(database, session, name.c_str(), &trend, TSessionVar::kTrend, window);
  }
  return ok;
}

}  // namespace

bool HasMultiYearGrouping(const QmFormat& format) {
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    if (MultiValueRange(format.GetLine(i))) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> OfferedTrendVariables(TObDatabase& database) try {
  std::vector<std::string> offered;
  const std::string fallback = database.GetDatabaseKey("YearVar", false).GetCString();
  if (fallback.empty()) {
    return offered;
  }
  // Without a group of several years the year variable itself is left out, yet the user's
  // regroupings of it are still looked at below.
  if (const std::shared_ptr<QmFormat> format = database.GetFormat(fallback.c_str());
      format != nullptr && HasMultiYearGrouping(*format)) {
    offered.push_back(fallback);
  }
  // Numbers from GetNumDataFields() up are the variables that are not data fields; walking down
  // puts the last defined first.
  for (int32_t number = database.GetNumVariables() - 1; number >= database.GetNumDataFields(); --number) {
    const QmField& field = database.GetFieldByNumber(static_cast<uint16_t>(number));
    const uint32_t flags = field.GetFlags(false);
    // The mapped field name ties a regrouping to the field it was made from, so variables made
    // from other fields drop out here.
    if (fallback != field.GetMappedFieldName().GetCString() || (flags & kFieldHidden) != 0 ||
        (flags & kFieldMerged) != 0) {
      continue;
    }
    const char* name = field.GetName().GetCString();
    const std::shared_ptr<QmFormat> format = database.GetUserFormatDict().GetFormat(name, 'I');
    if (format != nullptr && HasMultiYearGrouping(*format)) {
      offered.emplace_back(name);
    }
  }
  return offered;
}
QM_TRAIL("OfferedTrendVariables()", kClass)

bool FrequencyTrendsOffered(TObDatabase& database) {
  return database.HasSpecialVar(special_variable::kYear, true) && !OfferedTrendVariables(database).empty();
}

bool AddTrendVariables(TSession& session, TObDatabase& database, const std::string& name, TPreRunAnswers& answers,
                       TWindow* window) try {
  return BuildTrendVariables(session, database, name, window) || RefuseTrendVariable(answers, TrendPlaces(session));
}
QM_TRAIL("AddTrendVariables()", kClass)

bool CompleteTrendVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  // Settled before ComputesTrends looks at the session, so that a switch turned off here already
  // counts and its trend variables are removed below.
  if (session.GetStatistic() == statistic_codes::kFrequency &&
      session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
    if (!FrequencyTrendsOffered(database)) {
      session.SetParameter(rate_parameters::kTrendsOnFrequencies, 0);
    } else {
      session.SetParameter(rate_parameters::kPercentagesDimension, 0);
    }
  }
  if (!ComputesTrends(session)) {
    RemoveTrendVariables(session);
    return true;
  }
  // One variable of the pair is not enough: the Trend lines are derived from the Original Trend
  // format, so both are built again together.
  if (session.GetVariableOfType(TSessionVar::kTrend) != nullptr &&
      session.GetVariableOfType(TSessionVar::kOriginalTrend) != nullptr) {
    return true;
  }
  // Name and places are taken before the removal, which deletes the Original Trend variable that
  // both are read from.
  const std::string name = ChosenTrendVariable(session, database);
  const std::vector<TSessionPlace> places = TrendPlaces(session);
  RemoveTrendVariables(session);
  // No window is passed, so a merged variable whose groupings fail their check ends in the refusal
  // without being shown.
  return BuildTrendVariables(session, database, name, nullptr) || RefuseTrendVariable(answers, places);
}
QM_TRAIL("CompleteTrendVariables()", kClass)
