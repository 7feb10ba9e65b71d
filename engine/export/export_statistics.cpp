/*
 * Answers the exporters' questions about the statistic columns of a result page: whether a
 * statistic is there, how many columns make up one column group, and which names a rate or
 * frequency result gives them. The size functions build on CheckStat, which scans the flag words
 * of a page's column headings for a mask. GetColGroupSize reads the group from the heading indexes
 * instead. A caller that steps through columns passes its size through CheckedGroupSize first. The
 * functions keep no state and only read the matrix and the session.
 */
#include "engine/export/export_statistics.h"

#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "ExportStatistics";

}  // namespace

// A hidden match is only remembered while the scan goes on, because a later visible column still
// outranks it. With a hidden match in column 2 and a visible one in column 5 the result is
// kStatVisible with the type of column 5.
int32_t CheckStat(VellMatrix3& matrix, uint32_t mask, uint16_t* type, int32_t page) try {
  const VellMatrix2& cells = *matrix.GetPage(page);
  int32_t presence = kStatAbsent;
  if (type != nullptr) {
    *type = 0;
  }
  for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
    const QmMatrixLabel& label = *cells.GetColLabel(column);
    if ((label.GetFlags() & mask) == 0) {
      continue;
    }
    if (!IsHiddenHeading(label)) {
      if (type != nullptr) {
        *type = label.GetType();
      }
      return kStatVisible;
    }
    presence = kStatHidden;
  }
  return presence;
}
QM_TRAIL("CheckStat()", kClassName)

int32_t GetStatGroupSize(VellMatrix3& matrix) try {
  // Confidence limits weigh 2 because the lower and the upper limit are separate columns under one
  // mask. A page with 0x40, 0x100 and 0x200 gives 1 + 2 + 1 = 4.
  static constexpr struct {
    uint32_t mask;
    int32_t columns;
  } kWeights[] = {{0x40, 1},  {0x80, 1},   {0x100, 2},  {0x200, 1},   {0x400, 1},
                  {0x800, 1}, {0x4000, 1}, {0x8000, 1}, {0x10000, 2}, {0x20000, 1}};
  int32_t size = 0;
  for (const auto& weight : kWeights) {
    // Hidden columns count too, since they still take up a place in the matrix and a step from
    // group to group has to pass over them.
    if (CheckStat(matrix, weight.mask, nullptr, 0) != kStatAbsent) {
      size += weight.columns;
    }
  }
  return size;
}
QM_TRAIL("GetStatGroupSize()", kClassName)

int32_t GetSurvStatGroupSize(VellMatrix3& matrix, int32_t page, const TSession& session) try {
  if (page < 0) {
    return 0;
  }
  // [m]: 1 when some column of the page carries mask m.
  const auto has = [&](uint32_t mask) { return CheckStat(matrix, mask, nullptr, page) != kStatAbsent ? 1 : 0; };
  const int32_t standardErrorOf = has(0x200000);
  const int32_t limitsOf = has(0x400000);
  // A statistic of `own` columns that has 2 more with standard errors and 4 more with confidence limits.
  const auto withErrors = [&](uint32_t mask, int32_t own) {
    return own * has(mask) + 2 * has(mask) * standardErrorOf + 4 * has(mask) * limitsOf;
  };
  // The terms of the cause-specific crude probabilities from the mask 0x10000 on.
  const auto relativeTerms = [&] {
    return has(0x10000) + 3 * has(0x20000) + 3 * has(0x80000) + 2 * has(0x40000) + 3 * has(0x20000) * standardErrorOf +
           4 * has(0x20000) * limitsOf + 2 * has(0x100000) + 3 * has(0x80000) * standardErrorOf +
           4 * has(0x80000) * limitsOf;
  };
  switch (session.GetStatistic()) {
    case statistic_codes::kCauseSpecificProbSurvival:
      return has(0x40) + 2 * has(0x80) + has(0x100) + has(0x200) + has(0x400) + withErrors(0x800, 2) + 2 * has(0x4000) +
             relativeTerms();
    case statistic_codes::kRelativeSurvival:
    // Both statistics share these terms; only the crude probabilities add the relative terms on
    // top.
    case statistic_codes::kCrudeProbSurvival: {
      const int32_t size = has(0x40) + has(0x80) + has(0x100) + has(0x200) + has(0x400) + withErrors(0x800, 2) +
                           2 * has(0x1000) + withErrors(0x2000, 2) + 2 * has(0x4000) + 2 * has(0x8000);
      return session.GetStatistic() == statistic_codes::kRelativeSurvival ? size : size + relativeTerms();
    }
    default:
      return has(0x40) + has(0x80) + has(0x100) + has(0x200) + has(0x400) + withErrors(0x800, 2) + 2 * has(0x4000);
  }
}
QM_TRAIL("GetSurvStatGroupSize()", kClassName)

int32_t GetColGroupSize(const VellMatrix2& page) try {
  if (page.GetNumColLabels() == 0 || page.GetColLabel(0)->GetNumLabels() == 0) {
    return -1;
  }
  const int16_t innermost = static_cast<int16_t>(page.GetColLabel(0)->GetNumLabels() - 1);
  // Column 0 opens the first group, so the search for the next opening starts at 1. Innermost
  // indexes 0, 1, 2, 0, 1, 2 give a size of 3; when no index returns to 0 the whole page is one
  // group.
  for (int32_t column = 1; column < page.GetNumColLabels(); ++column) {
    const QmMatrixLabel& label = *page.GetColLabel(column);
    if (label.GetNumLabels() > innermost && label.GetIndex(innermost) == 0) {
      return column;
    }
  }
  return page.GetNumColLabels();
}
QM_TRAIL("GetColGroupSize()", kClassName)

int32_t CheckedGroupSize(int32_t size) {
  // Loops add this size to their column number, so 0 would never end and the -1 of GetColGroupSize
  // would step backwards.
  if (size < 1) {
    QmException::ThrowFormatted("The matrix cannot be exported: its columns form groups of %d statistics", kClassName,
                                size);
  }
  return size;
}

std::vector<TStatName> GetRateStatNames(const TSession& session) try {
  const int32_t statistic = session.GetStatistic();
  const int32_t percents = session.IntParameter(rate_parameters::kPercentagesDimension);
  std::vector<TStatName> names;
  const auto add = [&](uint32_t mask, const std::string& name) { names.push_back({mask, name, name}); };
  static constexpr const char* kRateNames[] = {nullptr, "Crude Rate", "Age-Adjusted Rate", "Crude Rate/Trend",
                                               "Age-Adjusted Rate/Trend"};
  // A session that matches neither branch gets no name for 0x40.
  if (statistic == statistic_codes::kFrequency && session.IntParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
    add(0x40, "Trend");
  } else if (statistic >= statistic_codes::kCrudeRates && statistic <= statistic_codes::kAgeAdjustedTrends) {
    add(0x40, kRateNames[statistic]);
  }
  add(0x80, session.IntParameter(rate_parameters::kPValuesForApc) != 0 ? "Standard Error/P-Value" : "Standard Error");
  // Two entries share the mask, one for each limit column, in line with the weight of 2 in
  // GetStatGroupSize.
  add(0x100, "Lower Confidence Interval");
  add(0x100, "Upper Confidence Interval");
  // The count named by special string 3; without a name there it is "Count", so that the header and the
  // dictionary keep a field for it.
  const std::string count = session.GetSpecialString(special_strings::kCountVar);
  // A count string "Cases~x" goes whole into the header record, while the dictionary takes
  // "Cases". A string that begins with "~" would leave the dictionary name empty, so it falls back
  // to "Count".
  if (session.IntParameter(session_parameters::kUseSummaryFiles) != 0 && !count.empty() && count.front() != '~') {
    names.push_back({0x200, count, count.substr(0, count.find('~'))});
  } else {
    add(0x200, "Count");
  }
  add(0x400, "Population");
  // The dimension 1 means row percents, any other value but 0 column percents, and 0 leaves both
  // percent fields out.
  if (percents == 1) {
    add(0x800, "Row Percent");
    add(0x4000, "Cumulative Row Percent");
  } else if (percents != 0) {
    add(0x800, "Column Percent");
    add(0x4000, "Cumulative Column Percent");
  }
  add(0x8000, "Rate Ratio");
  add(0x10000, "Ratio Lower Confidence Interval");
  add(0x10000, "Ratio Upper Confidence Interval");
  add(0x20000, "Ratio P-Value");
  return names;
}
QM_TRAIL("GetRateStatNames()", kClassName)
