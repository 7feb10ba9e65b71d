/*
 * Lays out the prevalence table as matrix pages and fills them with values, flags and footnotes.
 * The constructor turns the session's variables into row, column and page levels, whose group
 * counts multiply to the table's size. SetupMatrixPage builds labels and filters and sizes
 * flagWidths_, so it has to run before CalcMatrixPage, which maps a page, row and column group to
 * a cell of the calculation arrays, calls ComputePrevCell and writes the result with SetElement.
 * Flag widths and couldNotCalculate_ carry over between pages, so the last page has to be
 * calculated last.
 */
#include "engine/prevalence/prev_matrix.h"

#include <algorithm>
#include <cstring>

#include "engine/calc/calc_var.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_footnote.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

using namespace prev_calc;

constexpr const char* kMatrixClass = "PrevMatrix";
constexpr uint32_t kRowFlags = 0x30;

// The statistic columns of a column group, in order.
enum Statistic {
  // kColumns and the array in ValueOf are indexed by these values, so an insertion or move has to
  // be made in the three places alike; a forgotten last entry would compile and leave a null
  // pointer.
  kPercent,
  kPercentError,
  kPercentLower,
  kPercentUpper,
  kCount,
  kCountError,
  kCountLower,
  kCountUpper,
  kPopulation,
  kKnownAlive,
  kLost,
  kLostEstimated,
  kDead,
  kStatisticCount
};

struct Column {
  const char* label;
  uint32_t flags;
  bool percent;  // only with populations
  bool errors;   // only with standard errors and limits
};

// The bits beyond 0x30 pick a column's number filter in SetupMatrixPage, so a new column needs a
// bit that one of the masks there holds.
constexpr Column kColumns[kStatisticCount] = {
    {"Estimated~Prevalence~Percent", 0x70, true, false},
    {"Percent~Standard~Error", 0x2030, true, true},
    {"Percent~CI Lower", 0x4030, true, true},
    {"Percent~CI Upper", 0x4030, true, true},
    {"Estimated~Prevalence~Count", 0xB0, false, false},
    {"Count~Standard~Error", 0x8030, false, true},
    {"Count~CI Lower", 0x10030, false, true},
    {"Count~CI Upper", 0x10030, false, true},
    {"Population~at Prevalence~Date", 0x132, true, false},
    {"Known~Alive", 0x232, false, false},
    {"Lost", 0x432, false, false},
    {"Lost~Estimated~Alive", 0x832, false, false},
    {"Dead Prior~to Prevalence~Date", 0x1032, false, false},
};

const PrevCellValue& ValueOf(const PrevCellValues& cell, int32_t statistic) {
  const PrevCellValue* values[kStatisticCount] = {
      &cell.percent,    &cell.percentError,  &cell.percentLower, &cell.percentUpper, &cell.count,
      &cell.countError, &cell.countLower,    &cell.countUpper,   &cell.population,   &cell.knownAlive,
      &cell.lost,       &cell.lostEstimated, &cell.dead};
  return *values[statistic];
}

// A group's label: its blanks trimmed, and for the first group a leading "* " removed.
std::string GroupLabel(const TSessionVar& variable, int32_t group) {
  QmString text(variable.GetFormat(group)->GetLabel());
  text.Deblank();
  std::string label = text.GetCString();
  if (group == 0 && label.rfind("* ", 0) == 0) {
    label.erase(0, 2);
  }
  return label;
}

}  // namespace

PrevMatrix::PrevMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars) try
    : session_(session), vars_(vars) {
  pages_ = LevelsOf(TSessionVar::kPage);
  cols_ = LevelsOf(TSessionVar::kColumn);
  rows_ = LevelsOf(TSessionVar::kRow);
  numPages_ = GroupProduct(pages_);
  numColGroups_ = GroupProduct(cols_);
  numRows_ = GroupProduct(rows_);
  const int32_t statistic = static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic));
  populations_ = statistic == kCrudePrevalence || statistic == kAgeAdjustedPrevalence;
  errors_ = session.GetParameter(prevalence_parameters::kStdErrorsAndLimits) != 0;
  const auto& variables = session.GetVariables();
  // A trailing population variable outside the table is the last one LevelsOf counts, so
  // vars_.back() is its calculation variable.
  if (statistic == kAgeAdjustedPrevalence && variables.back()->GetType() == TSessionVar::kPopulation &&
      variables.back()->GetDimension() == TSessionVar::kNotApplicable) {
    ageGroups_ = vars_.back()->GetGroupCount();
  }
  // If several user-age variables are present the last one met wins, so a page variable outranks a
  // column and a column a row.
  for (const std::vector<Level>* levels : {&rows_, &cols_, &pages_}) {
    for (size_t level = 0; level < levels->size(); ++level) {
      const TSessionVar& variable = *variables[static_cast<size_t>((*levels)[level].sessionIndex)];
      if (variable.GetType() == TSessionVar::kUserAge) {
        ageDimension_ = variable.GetDimension();
        ageLevel_ = level;
      }
    }
  }
}
QM_TRAIL("PrevMatrix(TSession *pSession, TCalcVar **pCalcVars)", kMatrixClass)

PrevMatrix::~PrevMatrix() = default;

// Returns the variables of one dimension ordered by level, with their index in the session's list
// and in vars_. The two differ because vars_ has no entry for a variable that fails the calculated
// test; calcVar therefore counts on for the other dimensions too.
std::vector<PrevMatrix::Level> PrevMatrix::LevelsOf(int32_t dimension) const {
  std::vector<Level> levels(static_cast<size_t>(session_.GetNumVariablesInDimension(dimension)), Level{-1, -1});
  int32_t calcVar = 0;
  const auto& variables = session_.GetVariables();
  for (size_t index = 0; index < variables.size(); ++index) {
    const TSessionVar& variable = *variables[index];
    const bool calculated =
        variable.GetDimension() <= TSessionVar::kPage ||
        (variable.GetDimension() == TSessionVar::kNotApplicable && variable.GetType() == TSessionVar::kPopulation);
    if (!calculated) {
      continue;
    }
    const auto level = static_cast<size_t>(variable.GetDimensionLevel());
    if (variable.GetDimension() == dimension && level < levels.size()) {
      levels[level] = {static_cast<int32_t>(index), calcVar};
    }
    ++calcVar;
  }
  // A level that no variable filled still holds -1, which would index vars_ out of bounds later.
  if (std::any_of(levels.begin(), levels.end(), [](const Level& level) { return level.calcVar < 0; })) {
    QmException::Throw("The table's dimension levels are not numbered from 0", kMatrixClass);
  }
  return levels;
}

int32_t PrevMatrix::GroupProduct(const std::vector<Level>& levels) const {
  // Starting at 1 gives a table without variables in a dimension one row, column group or page.
  int32_t product = 1;
  for (const Level& level : levels) {
    product *= vars_[static_cast<size_t>(level.calcVar)]->GetGroupCount();
  }
  return product;
}

std::vector<int32_t> PrevMatrix::GroupsOf(const std::vector<Level>& levels, int32_t number) const {
  std::vector<int32_t> groups;
  for (const Level& level : levels) {
    // Peels off the outermost level first: with multipliers 3 and 1, number 5 gives group 5 / 3 =
    // 1, then the remainder 2 gives group 2.
    const int32_t factor = vars_[static_cast<size_t>(level.calcVar)]->GetMatrixMultiplier();
    groups.push_back(number / factor);
    number %= factor;
  }
  return groups;
}

void PrevMatrix::AddLabels(QmMatrixLabel& label, const std::vector<Level>& levels, int32_t number,
                           int32_t firstLevel) const {
  const std::vector<int32_t> groups = GroupsOf(levels, number);
  for (size_t i = 0; i < levels.size(); ++i) {
    const TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(levels[i].sessionIndex)];
    label.AddLabel(firstLevel + static_cast<int32_t>(i), GroupLabel(variable, groups[i]).c_str(), groups[i], 0);
  }
}

void PrevMatrix::GetPageLabel(int32_t pageNumber, QmMatrixLabel& label) const {
  if (pages_.empty()) {
    label.AddLabel(0, "Standard Prevalence", 0, 0);
    return;
  }
  AddLabels(label, pages_, pageNumber, 0);
}

void PrevMatrix::SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters) try {
  page_ = matrix.NewPage(0, 0);
  const auto statisticLevel = static_cast<int32_t>(cols_.size());
  for (int32_t level = 0; level <= statisticLevel; ++level) {
    page_->AddColLevel(level, "");
  }
  const TRateCell fill;
  // Zeroed first because the copy below fills in the value alone; the other bytes of a new cell
  // stay 0.
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  for (int32_t g = 0; g < numColGroups_; ++g) {
    int32_t ordinal = 0;
    for (const Column& column : kColumns) {
      // CalcMatrixPage repeats this test and counts its columns by it; if the two differed, values
      // would land under the wrong labels.
      if ((column.percent && !populations_) || (column.errors && !errors_)) {
        continue;
      }
      QmMatrixLabel label;
      AddLabels(label, cols_, g, 0);
      label.AddLabel(statisticLevel, column.label, ordinal++, 0);
      label.SetFlags(column.flags);
      page_->AddCol(label, page_->GetNumColLabels(), cell);
    }
  }
  // One entry per column on the page, so it has to follow the loop that adds them; SetElement's
  // at() throws on a column beyond it.
  flagWidths_.assign(static_cast<size_t>(page_->GetNumColLabels()), 0);
  const auto rowLevels = std::max<int32_t>(1, static_cast<int32_t>(rows_.size()));
  for (int32_t level = 0; level < rowLevels; ++level) {
    page_->AddRowLevel(level, "");
  }
  for (int32_t r = 0; r < numRows_; ++r) {
    QmMatrixLabel label;
    if (rows_.empty()) {
      label.AddLabel(0, "", 0, 0);
    } else {
      AddLabels(label, rows_, r, 0);
    }
    label.SetFlags(kRowFlags);
    page_->AddRow(label, r, cell);
  }
  QmTableDesc shared(*page_);
  // Each column's flags meet exactly one of the four masks. Known Alive, 0x232, shares 0x200 with
  // 0x1600; the common 0x30 is in none of them.
  shared.SetColFilterForFlag(filters[0], 0x1600);
  shared.SetColFilterForFlag(filters[1], 0x18880);
  shared.SetColFilterForFlag(filters[2], 0x6040);
  shared.SetColFilterForFlag(filters[3], 0x100);
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
}
QM_TRAIL("SetupMatrixPage(VellMatrix3 *pMatrix, QmNumberFilter *pFilters)", kMatrixClass)

int32_t PrevMatrix::FirstCell(int32_t pageNumber, int32_t row, int32_t colGroup) const {
  // GroupsOf unpacks a table position by matrix multipliers, while GetMultiplier gives the step in
  // the calculation arrays: group 2 of a variable with step 10 adds 20.
  int32_t cell = 0;
  for (const auto& [levels, number] :
       {std::pair{&pages_, pageNumber}, std::pair{&rows_, row}, std::pair{&cols_, colGroup}}) {
    const std::vector<int32_t> groups = GroupsOf(*levels, number);
    for (size_t i = 0; i < levels->size(); ++i) {
      cell += groups[i] * vars_[static_cast<size_t>((*levels)[i].calcVar)]->GetMultiplier();
    }
  }
  return cell;
}

// Any other ageDimension_ gives 0, so CalcMatrixPage then takes the first entry of stdPopDens.
// ageLevel_ is a position among the levels of that one dimension and means nothing in another.
int32_t PrevMatrix::AgeGroupIndex(int32_t pageNumber, int32_t row, int32_t colGroup) const {
  switch (ageDimension_) {
    case TSessionVar::kRow:
      return GroupsOf(rows_, row)[ageLevel_];
    case TSessionVar::kColumn:
      return GroupsOf(cols_, colGroup)[ageLevel_];
    case TSessionVar::kPage:
      return GroupsOf(pages_, pageNumber)[ageLevel_];
    default:
      return 0;
  }
}

void PrevMatrix::SetElement(VellMatrix2& page, const PrevCellValue& value, int32_t row, int32_t col) {
  const auto flags = static_cast<uint16_t>(value.flags);
  TRateCell{value.value, flags}.Write(page, row, col);
  int16_t& width = flagWidths_.at(static_cast<size_t>(col));
  // Keeps the largest number of flags a cell of this column has had since SetupMatrixPage, over
  // the pages so far.
  width = std::max<int16_t>(width, static_cast<int16_t>(CountFlagBits(flags)));
  // Tests for equality, so 0x40 beside another flag does not count. Once true it stays true here,
  // and later pages show the "~" line as well.
  couldNotCalculate_ = couldNotCalculate_ || flags == 0x40;
}

// Takes arrays by value because the loop overwrites its stdPopDens per cell; with a null
// stdPopDens argument the caller's value stands for the whole page.
void PrevMatrix::CalcMatrixPage(VellMatrix2& page, int32_t pageNumber, PrevCellArrays arrays,
                                const int32_t* stdPopDens) try {
  const auto parameter = [this](int32_t index) { return static_cast<int32_t>(session_.GetParameter(index)); };
  PrevCellSettings settings;
  settings.minimumCases =
      parameter(prevalence_parameters::kHideBelowMinimum) != 0 ? parameter(prevalence_parameters::kMinimumCases) : 0;
  settings.minimumPopulation = parameter(prevalence_parameters::kUseMinPopulation) != 0
                                   ? session_.GetParameter(prevalence_parameters::kMinPopulation)
                                   : 0;
  settings.minimumFirstInterval = parameter(prevalence_parameters::kMinimumFirstInterval);
  settings.minimumLastInterval = parameter(prevalence_parameters::kMinimumLastInterval);
  // The tail on one side: a 95% level gives 5 x 0.01 x 0.5 = 0.025.
  settings.halfAlpha = (100 - session_.GetParameter(prevalence_parameters::kConfidenceLimit)) * 0.01 * 0.5;
  bool averagedOnPage = false;
  for (int32_t r = 0; r < numRows_; ++r) {
    int32_t col = 0;
    for (int32_t g = 0; g < numColGroups_; ++g) {
      if (stdPopDens != nullptr) {
        arrays.stdPopDens = stdPopDens[AgeGroupIndex(pageNumber, r, g)];
      }
      const PrevCellValues cell = ComputePrevCell(arrays, FirstCell(pageNumber, r, g), ageGroups_, settings);
      averagedOnPage = averagedOnPage || cell.averaged;
      for (int32_t statistic = 0; statistic < kStatisticCount; ++statistic) {
        const Column& column = kColumns[statistic];
        if ((column.percent && !populations_) || (column.errors && !errors_)) {
          continue;
        }
        SetElement(page, ValueOf(cell, statistic), r, col++);
      }
    }
  }
  // The widths are final once the last page is filled, so the labels receive them there.
  if (pageNumber == numPages_ - 1) {
    for (size_t col = 0; col < flagWidths_.size(); ++col) {
      page.GetColLabel(static_cast<int32_t>(col))->SetType(static_cast<uint16_t>(flagWidths_[col]));
    }
  }
  const bool averaged = populations_ && arrays.twoYearPopulations;
  // Set after the loops, since both couldNotCalculate_ and averagedOnPage may still change in
  // them.
  page.SetFootnote((PrevPageFootnote(session_, averaged, otherAtRunTime_) +
                    PrevFlagFootnotes(session_, couldNotCalculate_, averagedOnPage))
                       .c_str());
}
QM_TRAIL("CalcMatrixPage()", kMatrixClass)
