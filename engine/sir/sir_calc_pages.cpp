// SIRCalc: the result matrix file of an MP-SIR table. The layout object keeps one page template; the result matrix
// asks for it for every page number and has it filled from the record passes' cell totals just before each page is
// written.
#include <string>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "engine/sir/sir_freq_matrix.h"
#include "engine/sir/sir_oe_matrix.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

using namespace sir_parameters;

namespace {

// Longer variable names are cut to this many characters in the page label.
constexpr size_t kPageVariableNameLength = 41;

}  // namespace

// Pairs, for each dimension list, the session's variable index with the calculation's index at the
// same level. Only the length of the session list bounds the loop, so the two lists must have the
// same length.
std::array<SIRMatrix::Levels, 3> SIRCalc::TableLevels() const {
  std::array<SIRMatrix::Levels, 3> levels;
  for (size_t list = 0; list < levels.size(); ++list) {
    const DimensionList& dimension = dimensions_[list];
    for (size_t level = 0; level < dimension.session.size(); ++level) {
      levels[list].push_back({dimension.session[level], dimension.calc[level]});
    }
  }
  return levels;
}

// The observed/expected layout wins when it is set; the frequency layout is the fallback. With
// neither, the call throws rather than returning a null reference.
const SIRMatrix& SIRCalc::Layout() const {
  if (oeMatrix_ != nullptr) {
    return *oeMatrix_;
  }
  if (freqMatrix_ == nullptr) {
    QmException::Throw("The result layout is not set up", kClassName);
  }
  return *freqMatrix_;
}

// The page number is ignored because one template serves all pages. Its contents belong to a given
// page only after GetExpandedPage has filled it for that number.
VellMatrix2* SIRCalc::GetFinalPage(uint32_t) {
  return Layout().GetPage();
}

void SIRCalc::GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) try {
  const auto number = static_cast<int32_t>(pageNumber);
  if (oeMatrix_ != nullptr) {
    // The cell arrays are handed over by pointer, so they must hold the final totals by the time
    // the pages are filled.
    const SIROECellArrays cells{&countArray_, &personTally_, &statisticRows_, &rateFlags_, &zeroFlags_};
    oeMatrix_->CalcMatrixPage(page, number, cells);
  } else {
    freqMatrix_->CalcMatrixPage(page, number, countArray_);
  }
  QmMatrixLabel& name = *page.GetNameLabel();
  // The label still holds the texts of the page before, since the template is reused; without
  // clearing, a table without page variables would keep them.
  name.ClearStrings();
  if (Layout().HasPageVariables()) {
    const SIRMatrix::Label label = Layout().GetPageLabel(number);
    for (size_t i = 0; i < label.texts.size(); ++i) {
      name.AddLabel(static_cast<int32_t>(i), label.texts[i].c_str(), label.levels[i], 0);
    }
  }
}
QM_TRAIL("GetExpandedPage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

void SIRCalc::WriteOutFinalMatrix(const char* matrixName) try {
  QmIO file(matrixName, QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
  std::string title;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    // The line break goes before each line but the first, so the lines A and B give "A\r\nB" with
    // no break at the end.
    title += (i > 0 ? "\r\n" : "") + std::string(session_.GetTitleLine(i));
  }
  resultMatrix_->SetTitle(title.c_str());
  QmString counts;
  WriteExclCounts(counts);
  resultMatrix_->SetInformation(counts.GetCString());
  const std::vector<int16_t>& pageVariables = dimensions_[0].session;
  for (size_t level = 0; level < pageVariables.size(); ++level) {
    const auto& variable = *session_.GetVariables()[static_cast<size_t>(pageVariables[level])];
    resultMatrix_->GetPageLabel()->AddLabel(
        static_cast<int32_t>(level), std::string(variable.GetName()).substr(0, kPageVariableNameLength).c_str(), 0, 0);
  }
  // The title, the information text and the page labels are set before this call, which is given
  // this object as the source of the pages and writes to the file.
  resultMatrix_->CalculateMPSirStats(*this, file, Layout().GetNumPages(), progress_.get());
  file.Close();
}
QM_TRAIL("WriteOutFinalMatrix()", kClassName)
