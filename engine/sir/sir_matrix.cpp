/*
 * Turns page, row and column-group numbers into level labels and array positions, and builds the
 * one page that is refilled for each page of the table. A number is a chain of digits, one per
 * level, with the variable's matrix multiplier as the stride; LevelLabels and CellIndex split it
 * alike, so that a label stands over the cell it names. BuildPageTemplate has to run before
 * SetElement, because it sizes the flag widths that SetElement widens and SetColFlagWidth copies
 * into the column labels.
 */
#include "engine/sir/sir_matrix.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/calc/calc_var.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/rate_cell.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClassName = "SIRMatrix";
constexpr uint32_t kRowFlags = 48;

// A level's text: blanks trimmed, a leading "* " removed at level 0, only the part before the first "~".
std::string LevelText(const TSessionVar& variable, int32_t level) {
  QmString label(variable.GetFormat(level)->GetLabel());
  label.Deblank();
  std::string text = label.GetCString();
  // The marker is looked for after Deblank, so that leading blanks cannot hide it.
  if (level == 0 && text.rfind("* ", 0) == 0) {
    text.erase(0, 2);
  }
  // Without a "~" find returns npos and substr keeps the whole text; "Person Years~at Risk" gives
  // "Person Years".
  return text.substr(0, text.find('~'));
}

}  // namespace

SIRMatrix::SIRMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& vars,
                     const std::array<Levels, 3>& pageRowCol) try
    : session_(session), vars_(vars), pages_(pageRowCol[0]), rows_(pageRowCol[1]), cols_(pageRowCol[2]) {
  for (const Levels* levels : {&pages_, &rows_, &cols_}) {
    for (const Level& level : *levels) {
      // The other methods index both lists with operator[], so a level outside either list has to
      // be stopped here.
      if (level.sessionIndex < 0 || static_cast<size_t>(level.sessionIndex) >= session_.GetVariables().size() ||
          level.calcIndex < 0 || static_cast<size_t>(level.calcIndex) >= vars_.size()) {
        QmException::Throw("The table's dimension levels are not numbered from 0", kClassName);
      }
    }
  }
  // SetCounts takes pages, columns, rows, which is not the page, row, column order of the
  // constructor's array.
  SetCounts(GroupProduct(pages_), GroupProduct(cols_), GroupProduct(rows_));
}
QM_TRAIL("SIRMatrix(const TSession *pSession)", kClassName)

SIRMatrix::~SIRMatrix() = default;

// An empty list gives 1, so a table without page or row variables still has one page or one row.
// Levels of 3 and 4 groups give 12.
int32_t SIRMatrix::GroupProduct(const Levels& levels) const {
  int32_t product = 1;
  for (const Level& level : levels) {
    product *= vars_[static_cast<size_t>(level.calcIndex)]->GetGroupCount();
  }
  return product;
}

int32_t SIRMatrix::IntParameter(int32_t index) const {
  return session_.IntParameter(index);
}

bool SIRMatrix::IsEventNumber(const Level& level) const {
  return std::strcmp(session_.GetVariables()[static_cast<size_t>(level.sessionIndex)]->GetName(), "Event Number") == 0;
}

SIRMatrix::Label SIRMatrix::LevelLabels(const Levels& levels, int32_t number) const {
  Label label;
  for (const Level& level : levels) {
    const TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(level.sessionIndex)];
    // The floor of 1 keeps an unset multiplier from dividing by zero. With strides 4 and 1, number
    // 6 gives group 1, rest 2, and then group 2.
    const int32_t stride = std::max(1, vars_[static_cast<size_t>(level.calcIndex)]->GetMatrixMultiplier());
    const int32_t group = number / stride;
    number %= stride;
    // A group past the variable's formats has no format to take a text from; for "Event Number"
    // that group is the total.
    if (group >= variable.GetNumFormats() && IsEventNumber(level)) {
      label.texts.emplace_back("Total");
    } else {
      label.texts.push_back(LevelText(variable, group));
    }
    label.levels.push_back(static_cast<int16_t>(group));
  }
  return label;
}

SIRMatrix::Label SIRMatrix::GetColLabel(int32_t number) const try { return LevelLabels(cols_, number); }
QM_TRAIL("GetColLabel(...)", kClassName)

SIRMatrix::Label SIRMatrix::GetRowLabel(int32_t number) const try { return LevelLabels(rows_, number); }
QM_TRAIL("GetRowLabel(...)", kClassName)

SIRMatrix::Label SIRMatrix::GetPageLabel(int32_t number) const try {
  Label label = LevelLabels(pages_, number);
  // LevelLabels returns empty lists here, so one blank text at level 0 is added to give the page a
  // label.
  if (pages_.empty()) {
    label.texts.emplace_back();
    label.levels.push_back(0);
  }
  return label;
}
QM_TRAIL("GetPageLabel()", kClassName)

int64_t SIRMatrix::CellIndex(int32_t pageNumber, int32_t row, int32_t colGroup) const {
  // The matrix multiplier splits the table number into groups, while the other multiplier is the
  // variable's stride in the calculation's arrays. Group 2 of a variable with array stride 5 adds
  // 10 to the cell.
  int64_t cell = 0;
  for (const auto& [levels, number] :
       {std::pair{&pages_, pageNumber}, std::pair{&rows_, row}, std::pair{&cols_, colGroup}}) {
    // The groups of the number as LevelLabels finds them, without making the labels' texts.
    int32_t rest = number;
    for (const Level& level : *levels) {
      const TCalcVar& variable = *vars_[static_cast<size_t>(level.calcIndex)];
      const int32_t stride = std::max(1, variable.GetMatrixMultiplier());
      cell += int64_t{static_cast<int16_t>(rest / stride)} * variable.GetMultiplier();
      rest %= stride;
    }
  }
  return cell;
}

void SIRMatrix::SetElement(VellMatrix2& page, double value, uint16_t flags, int32_t row, int32_t col) try {
  TRateCell{value, flags}.Write(page, row, col);
  // The widths are not cleared between pages, so each ends as the largest count of flag bits
  // written to its column since the template was built. A column outside the template makes at()
  // throw.
  int16_t& width = flagWidths_.at(static_cast<size_t>(col));
  width = std::max<int16_t>(width, static_cast<int16_t>(CountFlagBits(flags)));
}
QM_TRAIL("SetElement()", kClassName)

void SIRMatrix::SetColFlagWidth(VellMatrix2& page) const try {
  for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
    page.GetColLabel(col)->SetType(static_cast<uint16_t>(flagWidths_.at(static_cast<size_t>(col))));
  }
}
QM_TRAIL("SetColFlagWidth", kClassName)

void SIRMatrix::BuildPageTemplate(VellMatrix3& matrix, int32_t colGroups, const std::function<Label(int32_t)>& colLabel,
                                  const std::function<std::vector<StatColumn>(int32_t)>& statColumns, int32_t rowCount,
                                  const std::function<Label(int32_t)>& rowLabel, const char* noRowsText,
                                  int32_t flagSlots, const std::vector<FilterMask>& filters) {
  page_ = matrix.NewPage(0, 0);
  // The statistic is the innermost column level: with two column variables the groups take levels
  // 0 and 1 and the statistic level 2.
  const auto statisticLevel = static_cast<int32_t>(cols_.size());
  for (int32_t level = 0; level <= statisticLevel; ++level) {
    page_->AddColLevel(level, "dummy");
  }
  const TRateCell fill;
  // Only the default value is copied in; the remaining bytes of the fill cell, past the value,
  // stay zero.
  unsigned char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &fill.value, sizeof fill.value);
  int32_t position = 0;
  for (int32_t g = 0; g < colGroups; ++g) {
    const Label group = colLabel(g);
    // The ordinal restarts in each group, whereas position runs on over the whole page. With 11
    // statistics per group the second group starts at position 11 and ordinal 0.
    int32_t ordinal = 0;
    for (const StatColumn& column : statColumns(g)) {
      QmMatrixLabel label;
      for (size_t i = 0; i < group.texts.size(); ++i) {
        label.AddLabel(static_cast<int32_t>(i), group.texts[i].c_str(), group.levels[i], 0);
      }
      label.AddLabel(statisticLevel, column.label, ordinal++, 0);
      label.SetFlags(column.flags);
      page_->AddCol(label, position++, cell);
    }
  }
  // Without row variables the page gets a single row, and neither rowCount nor rowLabel is used.
  if (rows_.empty()) {
    page_->AddRowLevel(0, "dummy");
    QmMatrixLabel label;
    label.AddLabel(0, noRowsText, 0, 0);
    label.SetFlags(kRowFlags);
    page_->AddRow(label, 0, cell);
  } else {
    for (int32_t level = 0; level < static_cast<int32_t>(rows_.size()); ++level) {
      page_->AddRowLevel(level, "dummy");
    }
    for (int32_t r = 0; r < rowCount; ++r) {
      const Label texts = rowLabel(r);
      QmMatrixLabel label;
      for (size_t i = 0; i < texts.texts.size(); ++i) {
        label.AddLabel(static_cast<int32_t>(i), texts.texts[i].c_str(), texts.levels[i], 0);
      }
      label.SetFlags(kRowFlags);
      page_->AddRow(label, r, cell);
    }
  }
  // The larger of the two sizes is taken, so that every real column has a slot even if the groups
  // hold more statistics than flagSlots.
  flagWidths_.assign(static_cast<size_t>(std::max(colGroups * flagSlots, page_->GetNumColLabels())), 0);
  // The description is made from the page once all its rows and columns are in, and gets its
  // filters before it is handed to the matrix as the shared labels.
  QmTableDesc shared(*page_);
  for (const FilterMask& filter : filters) {
    shared.SetColFilterForFlag(*filter.filter, filter.mask);
  }
  page_->SetSharedLabels(matrix.AddSharedLabel(shared), nullptr);
}
