/*
 * Derives the shape of a run's count table and result matrix from its session. ReshapeRateSession
 * must run first: it puts the trend and age variables at the end of the variable list, where the
 * TIncLayout constructor looks for them. The constructor then turns the group counts into two sets
 * of strides, one over count table entries and one over matrix rows, columns and pages, and
 * GetIndexes translates from the first to the second. The same strides drive the headings, and the
 * kind flags of rows and statistics tie the headings to the number filters.
 */
#include "engine/calc/inc_calc_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/inc_calc_parameters.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/run_value_checks.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_number_filter.h"

namespace {

using namespace inc_calc;

constexpr const char* kLayoutClass = "TIncLayout";
// A product of group counts stops growing here: anything this large is refused anyway.
constexpr int64_t kSaturatedCount = int64_t{1} << 40;

// The division comes before the multiplication so that the product cannot overflow. For 2^30 times
// 2^11 the quotient is 2^29, less than 2^30, so 2^40 is returned. Both factors must be
// non-negative, and a zero factor gives 0.
int64_t SaturatedProduct(int64_t a, int64_t b) noexcept {
  return b != 0 && a > kSaturatedCount / b ? kSaturatedCount : a * b;
}

std::string LevelName(const char* name) {
  return std::string(name).substr(0, TIncLayout::kMaxLevelNameLength);
}

// Strips spaces and control characters at both ends. The unsigned cast matters where char is
// signed: bytes above 127 would otherwise be negative and be stripped as well.
std::string Trimmed(const char* text) {
  std::string_view view(text);
  while (!view.empty() && static_cast<unsigned char>(view.front()) <= 32) {
    view.remove_prefix(1);
  }
  while (!view.empty() && static_cast<unsigned char>(view.back()) <= 32) {
    view.remove_suffix(1);
  }
  return std::string(view);
}

// Clears the label first so that the strings added afterwards are its only ones.
void SetHeading(QmMatrixLabel& label, uint32_t flags) {
  label.ClearStrings();
  label.SetFlags(flags);
}

}  // namespace

bool ComputesTrends(const TSession& session) {
  const int32_t statistic = session.GetStatistic();
  return statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends ||
         session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0;
}

// Takes the trend variable and the off-table variable of type 2 out of the session and appends
// them in that order, and drops the other off-table variables except those of type 1. Positions
// receives, for each variable left, its index in the session as given. Off-table age, sex on the
// rows and trend on the rows, at 0, 1 and 2, become sex, trend, age with positions 1, 2, 0.
uint16_t ReshapeRateSession(TSession& session, std::vector<size_t>* positions) try {
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  const bool trends = ComputesTrends(session);
  std::vector<size_t> kept(static_cast<size_t>(session.GetNumVariables()));
  for (size_t i = 0; i < kept.size(); ++i) {
    kept[i] = i;
  }
  std::unique_ptr<TSessionVar> trend;
  std::unique_ptr<TSessionVar> age;
  size_t trendPosition = 0;
  size_t agePosition = 0;
  // Walks backwards so that a removal shifts only variables already visited. The index i therefore
  // still matches both the session's list and kept, and it is also the number of the section named
  // in a refusal.
  for (int32_t i = session.GetNumVariables() - 1; i >= 0; --i) {
    const TSessionVar& variable = *session.GetVariables()[static_cast<size_t>(i)];
    const int32_t type = variable.GetType();
    const bool offDimensions = variable.GetDimension() == TSessionVar::kNotApplicable;
    const std::string section = session_text::NumberedSection(names.variable, static_cast<size_t>(i));
    // A variable of another type on the table would leave its part of the table out without a word.
    if (!offDimensions && type > TSessionVar::kTrend) {
      TTextSection::RaiseInvalid(kLayoutClass, section, session_text::kVariableKeys.type,
                                 session_text::CodedValue(type, session_text::kSpecialTypes),
                                 "a type of a variable of a rate or frequency table: 0 (Not Special), 1 (User Age), 2 "
                                 "(Population) or 3 (Trend)");
    }
    if (type == TSessionVar::kTrend) {
      if (!trends) {
        TTextSection::RaiseInvalid(kLayoutClass, section, session_text::kVariableKeys.type,
                                   session_text::CodedValue(type, session_text::kSpecialTypes), kTrendWithoutTrends);
      }
      if (!offDimensions && variable.GetDimension() != TSessionVar::kRow) {
        TTextSection::RaiseInvalid(
            kLayoutClass, section, session_text::kVariableKeys.dimension,
            session_text::CodedValue(variable.GetDimension(), session_text::kDimensions),
            session_text::CodedValue(TSessionVar::kRow, session_text::kDimensions) + " or " +
                session_text::CodedValue(TSessionVar::kNotApplicable, session_text::kDimensions) +
                ": the trends are computed down the rows, where the run places the trend variable");
      }
      // The variable found earlier in this backward walk stands later in the session, so the
      // refusal is raised on that later section and cites the current one as the trend variable.
      if (trend != nullptr) {
        TTextSection::RaiseInvalid(
            kLayoutClass, session_text::NumberedSection(names.variable, trendPosition),
            session_text::kVariableKeys.type, session_text::CodedValue(type, session_text::kSpecialTypes),
            "a type other than 3 (Trend): section " + section + " holds the trend variable, and a session has one");
      }
      // A copy is needed because the variable is removed from the session below and added again
      // only after the loop.
      trend = std::make_unique<TSessionVar>(variable);
      trendPosition = static_cast<size_t>(i);
    } else if (type == TSessionVar::kPopulation && offDimensions) {
      age = std::make_unique<TSessionVar>(variable);
      agePosition = static_cast<size_t>(i);
    }
    // The trend variable is removed even when it is on the table, since it is appended again
    // below. An off-table variable of type 1 stays where it is.
    if (type >= TSessionVar::kTrend || (offDimensions && type != TSessionVar::kUserAge)) {
      session.RemoveVariable(i);
      kept.erase(kept.begin() + i);
    }
  }
  if (trend != nullptr) {
    // A trend variable kept off the table is placed on the rows here. Its new type makes the
    // layout count it among the population variables, so the population table is broken down by it
    // as well.
    trend->SetDimension(TSessionVar::kRow);
    trend->SetType(TSessionVar::kPopulation);
    session.AddVariable(*trend);
    kept.push_back(trendPosition);
  }
  // Appended after the trend, because the layout recognises the age groups only in the very last
  // variable.
  if (age != nullptr) {
    session.AddVariable(*age);
    kept.push_back(agePosition);
  }
  if (positions != nullptr) {
    *positions = std::move(kept);
  }
  // Returns the number of age groups, or 0 when no age variable was found.
  return static_cast<uint16_t>(age != nullptr ? age->GetNumFormats() : 0);
}
QM_TRAIL_STD("Init()", "TIncCalc")

int64_t CheckArrayBytes(int64_t entries, int32_t elementSize) {
  const int64_t bytes = SaturatedProduct(entries, elementSize);
  // The limit itself is refused too. With 4-byte cells 536,870,911 entries need 2,147,483,644
  // bytes and pass, while one entry more is refused. A saturated product is far above the limit,
  // so it cannot slip through.
  if (bytes >= 2147483647) {
    QmException::Throw("Calculation would require over 2 gigabytes of contiguous memory!", "Setup");
  }
  return bytes;
}

// The pointer returned belongs to text and holds only as long as that string is neither changed
// nor destroyed.
const char* GetIncCalcErrorText(int32_t code, QmString& text) {
  switch (code) {
    case 0:
      text = "No errors";
      break;
    case 11:
      text = "ERROR:  Memory allocation";
      break;
    case 50:
      text = "ERROR:  Invalid search";
      break;
    case 51:
      text = "ERROR:  Invalid data";
      break;
    case 52:
      text = "ERROR:  File open";
      break;
    case 53:
      text = "ERROR:  Writing matrix";
      break;
    case 54:
      text = "ERROR:  QmLogon";
      break;
    case 55:
      text = TCalc::kUserCancelText;
      break;
    case 56:
      text = "ERROR:  Field not found";
      break;
    default:
      text.printf("ERROR:  Unknown Type - # %d", code);
      break;
  }
  return text.GetCString();
}

// Expects a session already reshaped and one group count per variable in the session's order.
// Element size is the width in bytes of a count table cell and serves only the memory check.
TIncLayout::TIncLayout(const TSession& session, std::vector<int32_t> groupCounts, int32_t elementSize) try
    : session_(session), groupCounts_(std::move(groupCounts)) {
  if (static_cast<int32_t>(groupCounts_.size()) != session.GetNumVariables()) {
    QmException::Throw("One group count per variable is needed", kLayoutClass);
  }
  statistic_ = IntParameter(session_parameters::kStatistic);
  // 0 stands for no percentages, 1 for row and 2 for column percentages; statistics other than
  // frequencies are forced to 0.
  percentDimension_ =
      statistic_ == statistic_codes::kFrequency ? IntParameter(rate_parameters::kPercentagesDimension) : 0;
  trendMode_ = ComputesTrends(session);
  // A request for ratios is dropped without a refusal for frequencies and trends, so the check on
  // standard errors below concerns only rate tables that can show ratios.
  includeRatios_ = IntParameter(rate_parameters::kIncludeRateRatios) != 0 &&
                   statistic_ != statistic_codes::kFrequency && !trendMode_;
  if (trendMode_ && percentDimension_ != 0) {
    QmException::Throw("Percentages cannot be combined with trends on frequencies", "Setup");
  }
  if (IntParameter(rate_parameters::kStdErrorsAndIntervals) == 0 && includeRatios_) {
    QmException::Throw("Rate ratios need standard errors and confidence intervals", "Setup");
  }
  // The order is binding: the lists yield the population variable count and the trend ranges,
  // which the two stride steps use, and the matrix size needs the number of statistics.
  FillDimensionLists();
  SetEntryStrides(elementSize);
  SetMatrixStrides();
  SetStatistics();
  SetMatrixSize();
}
QM_TRAIL_STD("Setup()", "TIncCalc")

void TIncLayout::FillDimensionLists() {
  struct Placed {
    int16_t level;
    int16_t var;
  };
  // Indexed by the dimension code itself, which relies on rows, columns and pages being 0, 1 and
  // 2.
  std::vector<Placed> placed[3];
  for (int32_t v = 0; v < GetVarCount(); ++v) {
    const TSessionVar& variable = Var(v);
    const int32_t dimension = variable.GetDimension();
    if (dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage) {
      placed[dimension].push_back({variable.GetDimensionLevel(), static_cast<int16_t>(v)});
    }
    // This is only a count. The rest of the class takes the last popVarCount_ variables to be the
    // special ones, so the session has to list them after the ordinary variables.
    if (variable.GetType() != TSessionVar::kNotSpecial) {
      ++popVarCount_;
    }
  }
  static constexpr const char* kNames[] = {"row", "column", "page"};
  std::vector<int16_t>* lists[] = {&rowVars_, &colVars_, &pageVars_};
  for (int32_t d = 0; d < 3; ++d) {
    if (placed[d].size() > static_cast<size_t>(kMaxDimensionVars)) {
      QmException::ThrowFormatted("%d variables on the %s dimension; at most %d are allowed", "Setup",
                                  static_cast<int>(placed[d].size()), kNames[d], kMaxDimensionVars);
    }
    // A stable sort keeps variables with equal levels in session order, which makes the nesting of
    // headings predictable.
    std::stable_sort(placed[d].begin(), placed[d].end(),
                     [](const Placed& a, const Placed& b) { return a.level < b.level; });
    for (const Placed& p : placed[d]) {
      lists[d]->push_back(p.var);
    }
  }
  const int32_t last = GetVarCount() - 1;
  // An age variable that is itself on the table does not match here, so ageGroupCount_ is set only
  // for one kept off the table.
  if (last >= 0 && Var(last).GetDimension() == TSessionVar::kNotApplicable &&
      Var(last).GetType() == TSessionVar::kPopulation) {
    ageGroupCount_ = GetGroupCount(last);
  }
  if (trendMode_) {
    // The innermost row variable serves as the trend variable, whichever type it had in the
    // session.
    trendVar_ = rowVars_.empty() ? -1 : rowVars_.back();
    // Capped by the group count, so that a range number below trendRanges_ is also a valid group
    // number.
    trendRanges_ = trendVar_ < 0 ? 0 : std::min<int32_t>(Var(trendVar_).GetNonDiscrete(), GetGroupCount(trendVar_));
    if (trendRanges_ == 0) {
      const bool statistic =
          statistic_ == statistic_codes::kCrudeTrends || statistic_ == statistic_codes::kAgeAdjustedTrends;
      // Names the setting that asked for trends: the statistic when its code is a trend code,
      // otherwise the switch for trends on frequencies.
      RaiseParameter(kLayoutClass, session_,
                     statistic ? session_parameters::kStatistic : rate_parameters::kTrendsOnFrequencies,
                     std::string(statistic ? "a statistic without trends" : "false") +
                         ": trends are computed over the groupings of ranges or lists of the trend variable (the "
                         "variable of type 3 (Trend), else the last of the rows), and " +
                         (trendVar_ < 0 ? std::string("the rows hold none")
                                        : "\"" + std::string(Var(trendVar_).GetName()) + "\" has none"));
    }
  }
}

// The last variable varies fastest. Group counts 3, 2 and 5 give strides 10, 5 and 1 and 30
// entries; if the last two are population variables, the population table has 10.
void TIncLayout::SetEntryStrides(int32_t elementSize) {
  entryStrides_.assign(groupCounts_.size(), 1);
  int64_t entries = 1;
  int64_t popEntries = 1;
  for (int32_t v = GetVarCount() - 1; v >= 0; --v) {
    // The cap only keeps the cast in range. A table that reaches it is refused by the checks
    // below, before any stride is used.
    entryStrides_[static_cast<size_t>(v)] = static_cast<int32_t>(std::min<int64_t>(entries, INT32_MAX));
    entries = SaturatedProduct(entries, GetGroupCount(v));
    // As these variables are the trailing ones, the remainder of an entry divided by
    // popEntryCount_ is its position over them alone.
    if (v >= GetVarCount() - popVarCount_) {
      popEntries = SaturatedProduct(popEntries, GetGroupCount(v));
    }
  }
  CheckArrayBytes(entries, elementSize);
  CheckArrayBytes(popEntries, sizeof(double));
  // Both totals are known to fit 32 bits only after the two checks, so the casts must stay behind
  // them.
  entryCount_ = static_cast<int32_t>(entries);
  popEntryCount_ = static_cast<int32_t>(popEntries);
}

// A frequency trend without count rows shows just the trend ranges, which occupy the first groups
// of the trend variable; its remaining groups have entries in the count table but no rows.
int32_t TIncLayout::GetGroupCountInMatrix(int32_t v) const {
  if (v == trendVar_ && IsFrequencyTrend() && IntParameter(rate_parameters::kIncludeCountRows) == 0) {
    return trendRanges_;
  }
  return GetGroupCount(v);
}

// Each dimension is numbered on its own, innermost variable fastest. Row variables with 2 and 4
// groups get strides 4 and 1. A variable off the table keeps stride 0.
void TIncLayout::SetMatrixStrides() {
  matrixStrides_.assign(groupCounts_.size(), 0);
  for (const std::vector<int16_t>* list : {&rowVars_, &colVars_, &pageVars_}) {
    int32_t stride = 1;
    for (auto v = list->rbegin(); v != list->rend(); ++v) {
      matrixStrides_[static_cast<size_t>(*v)] = stride;
      stride *= GetGroupCountInMatrix(*v);
    }
  }
}

const std::vector<int16_t>& TIncLayout::GetDimensionVars(int32_t dimension) const {
  switch (dimension) {
    case TSessionVar::kRow:
      return rowVars_;
    case TSessionVar::kColumn:
      return colVars_;
    case TSessionVar::kPage:
      return pageVars_;
    default:
      QmException::Throw("No such dimension", kLayoutClass);
  }
}

// Looks only at the first of the trailing special variables, so a variable of type 1 has to come
// before the trend and age variables.
bool TIncLayout::HasUserAgeVariable() const {
  const int32_t first = GetVarCount() - popVarCount_;
  return popVarCount_ > 0 && Var(first).GetType() == TSessionVar::kUserAge;
}

// The order of this list is the order of the columns within each column group. The names are
// headings only; other code goes by the kinds.
void TIncLayout::SetStatistics() {
  const bool limits = IntParameter(rate_parameters::kStdErrorsAndIntervals) != 0;
  if (statistic_ == statistic_codes::kFrequency && !trendMode_) {
    if (percentDimension_ == 0) {
      statistics_ = {{"", kCountKind}};
    } else {
      statistics_ = {{"Count", kCountKind},
                     {percentDimension_ == 1 ? "Row %" : "Column %", kPercentKind},
                     {"Cum %", kCumulativeKind}};
    }
    return;
  }
  // The heading changes with the mode but the kind does not, so rates and trends share one filter
  // and one column flag.
  statistics_.push_back({!trendMode_                                 ? "Rate"
                         : statistic_ == statistic_codes::kFrequency ? "Trend"
                                                                     : "Rate/Trend",
                         kRateKind});
  if (limits) {
    // Trends on frequencies have no standard error column, although their interval columns remain.
    if (!IsFrequencyTrend()) {
      statistics_.push_back({IntParameter(rate_parameters::kPValuesForApc) != 0 ? "SE/P-Value" : "SE", kErrorKind});
    }
    statistics_.push_back({"Lower CI", kLimitKind});
    statistics_.push_back({"Upper CI", kLimitKind});
  }
  // Trends on rates end here, without count and population columns; trends on frequencies add the
  // count.
  if (trendMode_) {
    if (statistic_ == statistic_codes::kFrequency) {
      statistics_.push_back({"Count", kCountKind});
    }
    return;
  }
  statistics_.push_back({"Count", kCountKind});
  statistics_.push_back({"Pop", kPopulationKind});
  if (includeRatios_) {
    statistics_.push_back({"Rate~Ratio", kRatioKind});
    statistics_.push_back({"Ratio~Lower CI", kRatioLimitKind});
    statistics_.push_back({"Ratio~Upper CI", kRatioLimitKind});
    statistics_.push_back({"Ratio~P-Value", kRatioPValueKind});
  }
}

void TIncLayout::SetMatrixSize() {
  const auto product = [this](const std::vector<int16_t>& list) {
    // An empty list gives 0 instead of 1, so that a table without column variables can be told
    // from one with a single column group.
    int64_t count = list.empty() ? 0 : 1;
    for (const int16_t v : list) {
      count = SaturatedProduct(count, GetGroupCountInMatrix(v));
    }
    return count;
  };
  // Column percentages need a total row and row percentages a total column group. Three column
  // groups with row percentages make 4, and with the three statistics 12 columns.
  int64_t rows = product(rowVars_) + (percentDimension_ == 2 ? 1 : 0);
  const int64_t columnGroups = product(colVars_) + (percentDimension_ == 1 ? 1 : 0);
  int64_t pages = 1;
  for (const int16_t v : pageVars_) {
    pages = SaturatedProduct(pages, GetGroupCountInMatrix(v));
  }
  rows = std::max<int64_t>(rows, 1);
  // Without column groups the statistics alone form the columns.
  const int64_t columns = columnGroups == 0 ? GetStatisticCount() : SaturatedProduct(columnGroups, GetStatisticCount());
  // The products saturate well above INT32_MAX, so an oversized matrix is still recognised after
  // the later multiplications.
  if (SaturatedProduct(SaturatedProduct(rows, columns), pages) > INT32_MAX) {
    QmException::Throw("The result matrix would have too many cells", "SetupMatrix");
  }
  rows_ = static_cast<int32_t>(rows);
  columnGroups_ = static_cast<int32_t>(columnGroups);
  columns_ = static_cast<int32_t>(columns);
  pages_ = static_cast<int32_t>(pages);
}

// Splits an entry by the strides, outermost variable first. With strides 10, 5 and 1, entry 17
// gives groups 1, 1 and 2. Groups may be null; otherwise it needs room for one value per variable.
// Trend groups without matrix rows are not filtered out, so the caller has to skip them before
// using the row.
void TIncLayout::GetIndexes(int32_t entry, int32_t& page, int32_t& row, int32_t& columnGroup, int32_t* groups) const {
  int32_t dimensionIndex[3] = {0, 0, 0};
  for (int32_t v = 0; v < GetVarCount(); ++v) {
    const int32_t stride = entryStrides_[static_cast<size_t>(v)];
    const int32_t group = entry / stride;
    entry %= stride;
    if (groups != nullptr) {
      groups[v] = group;
    }
    const int32_t dimension = Var(v).GetDimension();
    // Variables off the table add nothing, so entries that differ only in their age group lead to
    // the same matrix cell.
    if (dimension <= TSessionVar::kPage) {
      dimensionIndex[dimension] += matrixStrides_[static_cast<size_t>(v)] * group;
    }
  }
  row = dimensionIndex[TSessionVar::kRow];
  columnGroup = dimensionIndex[TSessionVar::kColumn];
  page = dimensionIndex[TSessionVar::kPage];
}

void TIncLayout::AddDimensionLabels(int32_t dimension, int32_t index, bool trim, QmMatrixLabel& label) const {
  const std::vector<int16_t>& list = GetDimensionVars(dimension);
  // The total comes directly after the last regular index: with variables of 2 and 4 groups the
  // indexes run from 0 to 7 and 8 is the total.
  const bool total =
      !list.empty() && index >= matrixStrides_[static_cast<size_t>(list.front())] * GetGroupCountInMatrix(list.front());
  for (const int16_t v : list) {
    const int32_t stride = matrixStrides_[static_cast<size_t>(v)];
    if (total) {
      // The total takes the group number after the variable's last one, so it does not collide
      // with a real group.
      label.AddLabel(-1, "Total", GetGroupCountInMatrix(v), 0);
      continue;
    }
    const int32_t group = index / stride;
    index %= stride;
    const char* text = Var(v).GetFormat(group)->GetLabel();
    // Only the first group loses a leading "* "; the same characters in another group's label are
    // shown.
    if (group == 0 && std::strncmp(text, "* ", 2) == 0) {
      text += 2;
    }
    // Row headings are requested untrimmed, which keeps leading spaces as indentation; column and
    // page headings are trimmed.
    label.AddLabel(-1, trim ? Trimmed(text).c_str() : text, group, 0);
  }
}

QmMatrixLabel TIncLayout::GetPageLabel(int32_t page) const {
  QmMatrixLabel label;
  // Even a table without page variables has one page, which gets an empty label.
  if (pageVars_.empty()) {
    label.AddLabel(-1, "", 0, 0);
  } else {
    AddDimensionLabels(TSessionVar::kPage, page, true, label);
  }
  return label;
}

void TIncLayout::SetPageLevels(QmMatrixLabel& levels) const {
  levels.ClearStrings();
  for (const int16_t v : pageVars_) {
    levels.AddLabel(-1, LevelName(Var(v).GetName()).c_str(), 0, 0);
  }
}

uint32_t TIncLayout::GetRowKind(int32_t row) const {
  // Total rows and tables without a trend variable have no kind of their own.
  if (trendVar_ < 0 || row >= rows_ - (percentDimension_ == 2 ? 1 : 0)) {
    return 0;
  }
  // Dividing by the stride and taking the remainder isolates the trend group: with stride 1 and 5
  // groups, row 7 is group 2 of the second block.
  const int32_t group = row / matrixStrides_[static_cast<size_t>(trendVar_)] % GetGroupCountInMatrix(trendVar_);
  const TVariableFormat& format = *Var(trendVar_).GetFormat(group);
  // A grouping value without a hyphen is taken as a single year and makes a rate row. The ranges
  // are told apart by their label, so changing the "APC" label text also changes how these rows
  // are flagged.
  if (std::strchr(format.GetValue(), '-') == nullptr) {
    return kRateKind;
  }
  return std::strstr(format.GetLabel(), "APC") != nullptr ? kApcRowKind : kPcRowKind;
}

std::unique_ptr<QmTableDesc> TIncLayout::CreateTableDesc() const try {
  auto desc = std::make_unique<QmTableDesc>(rows_, columns_);
  SetRowHeadings(*desc);
  SetColumnHeadings(*desc);
  AttachFilters(*desc);
  return desc;
}
QM_TRAIL_STD("SetupMatrix()", "TIncCalc")

void TIncLayout::CreateEmptyMatrix(const char* fileName, QmProgressInterface* progress) const try {
  VellMatrix3 matrix;
  SetPageLevels(*matrix.GetPageLabel());
  std::vector<QmMatrixLabel> names;
  names.reserve(static_cast<size_t>(pages_));
  for (int32_t page = 0; page < pages_; ++page) {
    names.push_back(GetPageLabel(page));
  }
  // The pointers are collected only once names is complete, because a vector that grows may move
  // its labels.
  std::vector<const QmMatrixLabel*> pointers;
  pointers.reserve(names.size());
  for (const QmMatrixLabel& name : names) {
    pointers.push_back(&name);
  }
  auto prototype = matrix.NewPage(rows_, columns_);
  // The headings are stored once in the matrix and shared through the prototype page, since they
  // are the same on every page.
  prototype->SetSharedLabels(matrix.AddSharedLabel(*CreateTableDesc()), nullptr);
  matrix.CreateEmptyMatrix(fileName, pages_, *prototype, pointers, progress);
}
QM_TRAIL_STD("SetupMatrix()", "TIncCalc")

void TIncLayout::SetRowHeadings(QmTableDesc& desc) const {
  // A table without row variables still has one row, which needs a level and an empty label.
  if (rowVars_.empty()) {
    desc.AddRowLevel(-1, "No Variable");
    SetHeading(*desc.GetRowLabel(0), kLabelFlagBase);
    desc.GetRowLabel(0)->AddLabel(-1, "", 0, 0);
    return;
  }
  for (const int16_t v : rowVars_) {
    desc.AddRowLevel(-1, LevelName(Var(v).GetName()).c_str());
  }
  for (int32_t row = 0; row < rows_; ++row) {
    QmMatrixLabel& label = *desc.GetRowLabel(row);
    // The flag carries the row kind on top of the base value, so rate, PC and APC rows can be told
    // apart later without reading their text.
    SetHeading(label, GetRowKind(row) + kLabelFlagBase);
    AddDimensionLabels(TSessionVar::kRow, row, false, label);
  }
}

void TIncLayout::SetColumnHeadings(QmTableDesc& desc) const {
  const int32_t statistics = GetStatisticCount();
  // A single statistic has no heading of its own, but the one column must still carry its kind so
  // that a number filter applies to it.
  if (colVars_.empty() && statistics <= 1) {
    desc.AddColLevel(-1, "Statistic");
    SetHeading(*desc.GetColLabel(0), statistics_.front().kind + kLabelFlagBase);
    desc.GetColLabel(0)->AddLabel(-1, "", 0, 0);
    return;
  }
  for (const int16_t v : colVars_) {
    desc.AddColLevel(-1, LevelName(Var(v).GetName()).c_str());
  }
  if (statistics > 1) {
    desc.AddColLevel(-1, "Statistic");
  }
  if (colVars_.empty()) {
    for (int32_t i = 0; i < statistics; ++i) {
      QmMatrixLabel& label = *desc.GetColLabel(i);
      SetHeading(label, statistics_[static_cast<size_t>(i)].kind + kLabelFlagBase);
      label.AddLabel(-1, statistics_[static_cast<size_t>(i)].name.c_str(), i, 0);
    }
    return;
  }
  // Statistics vary fastest: with 3 statistics, statistic 1 of group 2 is column 7. The group
  // count includes a total group, which AddDimensionLabels labels as such.
  for (int32_t group = 0; group < columnGroups_; ++group) {
    for (int32_t i = 0; i < statistics; ++i) {
      QmMatrixLabel& label = *desc.GetColLabel(group * statistics + i);
      SetHeading(label, statistics_[static_cast<size_t>(i)].kind + kLabelFlagBase);
      AddDimensionLabels(TSessionVar::kColumn, group, true, label);
      if (statistics > 1) {
        label.AddLabel(-1, statistics_[static_cast<size_t>(i)].name.c_str(), i, 0);
      }
    }
  }
}

void TIncLayout::AttachFilters(QmTableDesc& desc) const {
  QmNumberFilter rate;
  QmNumberFilter count;
  QmNumberFilter population;
  QmNumberFilter percent;
  QmNumberFilter ratio;
  SetupFilters(&rate, &count, &population, &percent, &ratio);
  struct Attached {
    const QmNumberFilter* filter;
    uint32_t mask;
  };
  const Attached attached[] = {{&count, kCountKind},
                               {&population, kPopulationKind},
                               {&rate, kRateKind | kErrorKind | kLimitKind},
                               {&percent, kPercentKind | kCumulativeKind},
                               {&ratio, kRatioKind | kRatioLimitKind | kRatioPValueKind}};
  // The kinds are bits, so one mask can cover several statistics. A filter is set only if the
  // table has a column of a matching kind.
  for (const Attached& a : attached) {
    const bool present = std::any_of(statistics_.begin(), statistics_.end(),
                                     [&a](const TIncStatistic& s) { return (s.kind & a.mask) != 0; });
    if (present) {
      desc.SetColFilterForFlag(*a.filter, a.mask);
    }
  }
}

// Each filter is optional: a null pointer skips it, so a caller can ask for just the ones it
// needs.
void TIncLayout::SetupFilters(QmNumberFilter* rate, QmNumberFilter* count, QmNumberFilter* population,
                              QmNumberFilter* percent, QmNumberFilter* ratio) const try {
  if (rate != nullptr) {
    const auto places = static_cast<int16_t>(IntParameter(rate_parameters::kDefaultDecimalPlaces));
    rate->SetLeadingZero(true);
    rate->SetDecimalPlaces(places);
    rate->SetThousandSeparator(true);
    // The rounding position is the negated number of decimals, so 2 places give -2; the
    // whole-number filters below use 1.
    rate->SetRoundingVars(static_cast<int16_t>(-places));
  }
  if (count != nullptr) {
    const int32_t dataType = IntParameter(session_parameters::kPrimaryDataType);
    count->SetLeadingZero(true);
    // Counts of this data type are fractional and would lose their value if rounded to whole
    // numbers, hence six decimals and no separators.
    if (dataType == kExpectedRateData) {
      count->SetDecimalPlaces(6);
      count->SetRoundingVars(-6);
      count->SetThousandSeparator(false);
    } else {
      count->SetDecimalPlaces(0);
      count->SetRoundingVars(1);
      count->SetThousandSeparator(true);
      if (dataType == kAccountingData) {
        count->SetPrefixVars("$");
      }
    }
  }
  if (population != nullptr) {
    population->SetDecimalPlaces(0);
    population->SetRoundingVars(1);
    population->SetThousandSeparator(true);
    population->SetLeadingZero(true);
  }
  if (percent != nullptr) {
    percent->SetLeadingZero(true);
    percent->SetDecimalPlaces(2);
    percent->SetRoundingVars(-2);
    percent->SetSuffixVars("%");
  }
  if (ratio != nullptr) {
    ratio->SetLeadingZero(true);
    ratio->SetDecimalPlaces(4);
    ratio->SetThousandSeparator(true);
    ratio->SetRoundingVars(-4);
  }
}
QM_TRAIL_STD("SetupFilters(...)", "TIncCalc")
