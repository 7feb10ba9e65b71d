/*
 * Composes the title and the footnote of a finished run as plain text with "\r\n" between lines.
 * One Footnote object collects the text while IncCalcFootnote hands it from helper to helper, each
 * reading the session's parameters through it and the table's shape from the layout. The scale and
 * level helper has to come first, because it tells from the still empty text whether a rate scale
 * was written. The results object supplies the flags for symbols that depend on computed cells, so
 * the statistics must be finished before the footnote is built.
 */
#include "engine/calc/inc_calc_footnotes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/calc/inc_calc_layout.h"
#include "engine/calc/inc_calc_parameters.h"
#include "engine/calc/inc_calc_results.h"
#include "engine/calc/number_text.h"
#include "engine/calc/trend_statistics.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_string.h"

namespace {

using namespace inc_calc;

// The text is cut at 511 characters, since snprintf never writes past the buffer. The arguments go
// through a C variadic call, so each must match its conversion and a std::string has to be passed
// as c_str().
template <class... Arguments>
std::string Printed(const char* format, Arguments... arguments) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, arguments...);
  return buffer;
}

// A confidence level in percent, 100 - 100 x alpha.
double Level(double alpha) {
  // An alpha of 0.05 gives 95 and 0.001 gives 99.9; the callers print with %.4g, which hides the
  // rounding noise of the subtraction.
  return 100 - 100 * alpha;
}

std::string WithSeparators(long value, bool insert) {
  QmString text;
  text.printf("%ld", value);
  if (insert) {
    InsertThousandSep(text);
  } else {
    AddThousandSep(text);
  }
  return text.GetCString();
}

// The years of a trend range's first value range.
void RangeYears(const TVariableFormat& format, int16_t& low, int16_t& high) {
  const std::vector<grouping_ranges::ValueRange> ranges = grouping_ranges::ReadGrouping(format.GetValue()).ranges;
  // A grouping without a value range leaves 0 and -1, low above high, which is an interval holding
  // no year.
  low = 0;
  high = -1;
  if (!ranges.empty()) {
    low = static_cast<int16_t>(ranges.front().first);
    high = static_cast<int16_t>(ranges.front().last);
  }
}

// Holds the session by reference, so the session has to outlive the note.
class Footnote {
 public:
  explicit Footnote(const TSession& session) : session_(session) {}

  // Breaks the line only after earlier text, so whichever block happens to write first does not
  // begin with an empty line.
  void NewLine() {
    if (!text_.empty()) {
      text_ += "\r\n";
    }
  }
  void Add(const std::string& text) { text_ += text; }
  double Parameter(int32_t index) const { return session_.GetParameter(index); }
  // The cast drops any fraction, so this suits switches, codes and whole thresholds but not the
  // alpha levels, which are read through Parameter.
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(Parameter(index)); }
  std::string& Text() { return text_; }

 private:
  const TSession& session_;
  std::string text_;
};

void AddScaleAndLevels(Footnote& note, const TIncLayout& layout) {
  const TSession& session = layout.GetSession();
  const int32_t statistic = layout.GetStatistic();
  const std::string scale = WithSeparators(RateScale(note.Parameter(rate_parameters::kRatesAsCasesPer)), false);
  if (statistic == statistic_codes::kCrudeRates || statistic == statistic_codes::kCrudeTrends) {
    note.Add("\tRates are per " + scale);
  } else if (statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends) {
    note.Add("\tRates are per " + scale + " and age-adjusted to the " + session.GetStandardYear() + " standard");
  }
  // A plain frequency table has no interval columns, so its interval switch is ignored unless
  // trends are computed on the frequencies.
  const bool limits = note.IntParameter(rate_parameters::kStdErrorsAndIntervals) != 0 &&
                      (statistic != statistic_codes::kFrequency || layout.IsTrendMode());
  if (!limits) {
    // A frequency has written no scale at this point, and the test keeps a lone full stop out of
    // its footnote.
    if (!note.Text().empty()) {
      note.Add(".");
    }
    return;
  }
  // The interval sentence either opens the footnote with its tab or continues the scale sentence
  // after a semicolon.
  note.Add(note.Text().empty() ? "\t" : ";  ");
  const char* modified = note.IntParameter(rate_parameters::kModifiedGamma) != 0 ? " (Tiwari mod)" : "";
  const double rates = Level(note.Parameter(rate_parameters::kPLevelRate));
  const double trends = Level(note.Parameter(rate_parameters::kPLevelApc));
  // A frequency trend has intervals for its trends alone, so it is tested before the wordings that
  // mention rates. With trends on rates, alphas of 0.05 and 0.05 give one "95% for rates and
  // trends", while 0.05 and 0.1 give "95% for rates and 90% trends".
  if (layout.IsFrequencyTrend()) {
    note.Add(Printed("Confidence intervals are %.4g%% for trends.", trends));
  } else if (layout.IsTrendMode() &&
             note.Parameter(rate_parameters::kPLevelRate) == note.Parameter(rate_parameters::kPLevelApc)) {
    note.Add(Printed("Confidence intervals are %.4g%% for rates%s and trends.", rates, modified));
  } else if (layout.IsTrendMode()) {
    note.Add(Printed("Confidence intervals are %.4g%% for rates%s and %.4g%% trends.", rates, modified, trends));
  } else if (layout.HasRateRatios()) {
    note.Add(Printed("Confidence intervals%s are %.4g%% for rates and ratios.", modified, rates));
  } else {
    note.Add(Printed("Confidence intervals%s are %.4g%% for rates.", modified, rates));
  }
}

void AddSuppression(Footnote& note) {
  const auto minCases = static_cast<long>(note.IntParameter(rate_parameters::kMinCasesForRate));
  // The population limit counts only when its switch is on and its value is above zero; a value
  // left behind with the switch off has no effect.
  const bool population =
      note.IntParameter(rate_parameters::kUseMinPopulation) != 0 && note.Parameter(rate_parameters::kMinPopulation) > 0;
  if (minCases <= 0 && !population) {
    return;
  }
  note.NewLine();
  const int32_t dataType = note.IntParameter(session_parameters::kPrimaryDataType);
  // Counts of this data type are amounts of money, shown with a "$" by the layout's count filter
  // too, so the limit is worded as dollars instead of cases.
  if (dataType == kAccountingData) {
    note.Add("  ^\tNot displayed due to less than $" + std::to_string(minCases) + ".");
    return;
  }
  if (dataType == kExpectedRateData) {
    note.Add("  ^\t\"Hide statistics when less than...\" feature should not be used for this database.");
    return;
  }
  const std::string cases = WithSeparators(minCases, true);
  const std::string people = WithSeparators(static_cast<long>(note.Parameter(rate_parameters::kMinPopulation)), true);
  note.Add("  ^\tStatistic not displayed due to");
  // At least one limit is active after the early return, so the last branch is reached only with a
  // population limit alone.
  if (minCases > 0 && population) {
    note.Add(" fewer than " + cases + " cases or a population of less than " + people +
             ".  Note, counts are not suppressed based on population size.");
  } else if (minCases > 0) {
    note.Add(" fewer than " + cases + " cases.");
  } else {
    note.Add(" a population of less than " + people + ".");
  }
}

void AddTrendMarks(Footnote& note, const TIncLayout& layout, const TIncResults& results) {
  note.NewLine();
  note.Add(Printed("  *\tThe APC is significantly different from zero (p<%0.4g).",
                   note.Parameter(rate_parameters::kPLevelApcToZero)));
  if (note.IntParameter(rate_parameters::kPValuesForApc) != 0) {
    note.Add("  See P-Value in the APC row.");
  }
  if (results.IsApcNotTested()) {
    note.Add("\r\n  +\tThe APC could not be compared to zero.");
  }
  // The index is valid because the layout refuses to be built in trend mode without a trend
  // variable.
  const TSessionVar& trend = *layout.GetSession().GetVariables()[static_cast<size_t>(layout.GetTrendVar())];
  // The ranges are taken in pairs, so two or fewer mean a single trend period and nothing to
  // compare it with.
  if (layout.GetTrendRanges() <= 2) {
    return;
  }
  // The comparison period is named by the first range's label without its last three characters:
  // "2000-2010 PC" becomes "2000-2010". A label shorter than three characters becomes empty.
  std::string first = trend.GetFormat(0)->GetLabel();
  first.resize(first.size() >= 3 ? first.size() - 3 : 0);
  int16_t low = 0;
  int16_t high = 0;
  RangeYears(*trend.GetFormat(0), low, high);
  bool apart = false;
  bool overlapping = results.IsApcNotCompared();
  // Even positions stand for the periods, so six ranges compare formats 2 and 4 with format 0. The
  // loop ends early once both footnotes are known to be needed; periods of both sorts can occur in
  // one table, so both lines may be written.
  for (int32_t k = 1; k < layout.GetTrendRanges() / 2 && !(apart && overlapping); ++k) {
    int16_t otherLow = 0;
    int16_t otherHigh = 0;
    RangeYears(*trend.GetFormat(2 * k), otherLow, otherHigh);
    const bool overlaps = RangesOverlap(low, high, otherLow, otherHigh);
    apart = apart || !overlaps;
    overlapping = overlapping || overlaps;
  }
  if (apart) {
    note.NewLine();
    note.Add(Printed("  #\tThe APC is significantly different from the APC for %s (p<%0.4g).", first.c_str(),
                     note.Parameter(rate_parameters::kPLevelApcToApc)));
    if (note.IntParameter(rate_parameters::kPValuesForApc) != 0) {
      note.Add("  See P-Value in the PC row.");
    }
  }
  if (overlapping) {
    note.NewLine();
    note.Add(Printed("  !\tThe APC could not be compared to the APC for %s.", first.c_str()));
  }
}

void AddRatioMarks(Footnote& note, const TIncLayout& layout) {
  const std::vector<int16_t>& rows = layout.GetDimensionVars(TSessionVar::kRow);
  // The reference is the first group of the innermost row variable, since the layout lists row
  // variables by level. Without row variables the name is empty.
  const std::string reference =
      rows.empty() ? ""
                   : layout.GetSession().GetVariables()[static_cast<size_t>(rows.back())]->GetFormat(0)->GetLabel();
  note.Add(
      Printed("\r\n  #\tThe rate ratio indicates that the rate is significantly different than the rate for %s "
              "(p<%0.4g).",
              reference.c_str(), note.Parameter(rate_parameters::kPLevelRate)));
  // 1 marks a merged ratio variable, whose groupings may overlap, and 2 one whose groupings do
  // overlap; other values add no warning.
  const int32_t overlap = note.IntParameter(rate_parameters::kRateRatioOverlap);
  if (overlap == 1) {
    note.Add(
        "\r\n\tWarning:  Use caution when interpreting ratios and related statistics as the ratio variable is "
        "merged and may contain overlapping groupings.");
  } else if (overlap == 2) {
    note.Add(
        "\r\n\tWarning:  Use caution when interpreting ratios and related statistics as the ratio variable "
        "contains overlapping groupings.");
  }
}

}  // namespace

std::string IncCalcTitle(const TSession& session) {
  std::string title;
  for (int32_t i = 0; i < session.GetNumTitleLines(); ++i) {
    // The break goes before each line but the first, so the title has no trailing break and a
    // session without title lines gives an empty string.
    title += (i == 0 ? "" : "\r\n") + std::string(session.GetTitleLine(i));
  }
  return title;
}

std::string IncCalcFootnote(const TIncLayout& layout, const TIncResults& results, bool hasOtherGroup) {
  Footnote note(layout.GetSession());
  AddScaleAndLevels(note, layout);
  if (layout.IsTrendMode()) {
    note.NewLine();
    note.Add(note.IntParameter(rate_parameters::kOneYearForPc) != 0
                 ? "\tPercent changes were calculated using 1 year for each end point;  "
                 : "\tPercent changes were calculated using 2 years for each end point;  ");
    note.Add(note.IntParameter(rate_parameters::kNonWeightedApcs) != 0
                 ? "APCs were calculated using non-weighted least squares method."
                 : "APCs were calculated using weighted least squares method.");
  }
  if (hasOtherGroup) {
    note.NewLine();
    note.Add("\t[OTHER] is calculated at run time.");
  }
  // This symbol and the next are explained only when the results report having shown them, so the
  // footnote does not describe marks absent from the table.
  if (results.IsMissingShown()) {
    note.NewLine();
    note.Add("  ~\tStatistic could not be calculated.");
  }
  if (results.IsPopulationSetToCountShown()) {
    note.NewLine();
    note.Add(
        "  &\tIn the age-adjustment process, at least one rate for a specific age group could not be calculated "
        "due to a non-zero count with a zero population.  For the calculation,\r\n"
        "\tthe population was set to the count for this age group(s).");
  }
  AddSuppression(note);
  // The layout drops rate ratios in trend mode, so "#" has a single meaning in any one footnote.
  if (layout.IsTrendMode()) {
    AddTrendMarks(note, layout, results);
  } else if (layout.HasRateRatios()) {
    AddRatioMarks(note, layout);
  }
  return note.Text();
}
