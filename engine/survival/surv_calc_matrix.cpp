// The survival result matrix. After the record pass the matrix takes one template page per page number and then
// asks, page by page while it writes, for the page's contents: each page is computed from the foundation matrix just
// before it is written, so only one page of a family exists at a time. Page families in order: the period summary
// pages, the summary pages, the period life pages, the life pages, then the Z value pages.
#include <algorithm>
#include <string>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The longest calculation variable name the matrix's page levels show.
constexpr size_t kPageLevelNameLength = 41;
// The descriptor flags of summary pages.
constexpr uint16_t kSummaryPage = 0x80;
constexpr uint16_t kPeriodSummaryPage = 0x400;

}  // namespace

struct SurvCalc::PageFamily {
  enum Kind { kPeriodSummary, kSummary, kPeriodLife, kLife, kZValues } kind;
  int32_t index;
};

int32_t SurvCalc::GetNumPages(const TSession* session) {
  return SurvSumRates::ComputeNumPages(*session) + SurvPeriodLifePage::ComputeNumPages(*session) +
         SurvLifePage::ComputeNumPages(*session) + SurvZValues::ComputeNumPages(*session);
}

// Both summary objects exist; the one of the session's method has pages when the session asks for summary tables.
void SurvCalc::SetSummaryRates() try {
  SurvNumberFilters filters;
  SetupFilters(filters);
  sumRates_ = std::make_unique<SurvSumRates>(&session_, progress_.get(), spInt_.get(), false);
  sumRates_->SetOtherPresent(hasOtherGroup_);
  if (sumRates_->IsSetUp()) {
    sumRates_->SetupSumRatePage(*matrix_, filters);
    sumRates_->SetPeriodCells(numPeriodCells_, true);
    sumRates_->SetCohortMaxFollowUp(IsHakulinen() ? cohortMaxFollowUp_.data() : nullptr);
  }
  periodSumRates_ = std::make_unique<SurvSumRates>(&session_, progress_.get(), spInt_.get(), true);
  periodSumRates_->SetOtherPresent(hasOtherGroup_);
  periodSumRates_->SetPeriodEstimates(numPeriodEstimateYears_, periodEstimateGroups_.data());
  if (periodSumRates_->IsSetUp()) {
    periodSumRates_->SetupSumRatePage(*matrix_, filters);
    periodSumRates_->SetPeriodCells(numPeriodCells_, false);
  } else {
    periodSumRates_->SetNumPages(0);
  }
}
QM_TRAIL("SetSummaryRates()", kClassName)

// The Z values compare the life pages of the last calculation variable's values when there is a Z-test interval.
// Decision (the session dialog holds it, a session read from a file need not): a Z-test interval outside 1 to the
// number of intervals would read the special rows, the next block and past the foundation matrix, so it is refused.
// Statistics without expected survival still get their Z pages, each pair not calculated (SurvZValues::CalcZValue).
void SurvCalc::SetupZStats() try {
  const auto zInterval = static_cast<int16_t>(IntParameter(survival_parameters::kZTestInterval));
  zValues_ = std::make_unique<SurvZValues>(zInterval, &session_, spInt_.get());
  zValues_->SetOtherAtRunTime(hasOtherGroup_);
  const int32_t n = numCalcVars_;
  if (zInterval == 0 || n < 1 || vars_[static_cast<size_t>(n - 1)]->GetGroupCount() <= 1) {
    return;
  }
  if (zInterval < 1 || zInterval > numIntervals_) {
    QmException::ThrowFormatted("Invalid Z-test Interval %d: the intervals are 1 to %d", kClassName,
                                static_cast<int32_t>(zInterval), static_cast<int32_t>(numIntervals_));
  }
  int32_t pages = 1;
  for (int32_t v = 0; v < n - 1; ++v) {
    pages *= vars_[static_cast<size_t>(v)]->GetGroupCount();
  }
  zValues_->SetNumPages(pages);
  SurvNumberFilters filters;
  SetupFilters(filters);
  if (IntParameter(survival_parameters::kShowPercentages) != 0) {
    filters[1].SetSuffixVars("");
  }
  zValues_->SetupZValuePage(*matrix_, filters[1], calcVarSessionIndex_, n);
}
QM_TRAIL("SetupZStats()", kClassName)

void SurvCalc::SetTitle() {
  std::string title;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    title += std::string(session_.GetTitleLine(i)) + "\r\n";
  }
  matrix_->SetTitle(title.c_str());
}

void SurvCalc::WriteOutFinalMatrix(const char* sMatrixName) try {
  QmIO file(sMatrixName, QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
  SetTitle();
  QmString information;
  WriteExclCounts(information);
  matrix_->SetInformation(information.GetCString());
  for (int32_t i = 0; i < numCalcVars_; ++i) {
    const std::string name = std::string(vars_[static_cast<size_t>(i)]->GetVarName()).substr(0, kPageLevelNameLength);
    matrix_->GetPageLabel()->AddLabel(i, name.c_str(), 0, 0);
  }
  const int32_t total = periodSumRates_->GetNumPages() + sumRates_->GetNumPages() + periodLifePage_->GetNumPages() +
                        lifePage_->GetNumPages() + zValues_->GetNumPages();
  matrix_->CalculateSurvivalStats(*this, file, total, progress_.get());
  file.Close();
}
QM_TRAIL("WriteOutFinalMatrix(const char *sMatrixName)", kClassName)

SurvCalc::PageFamily SurvCalc::FindFamily(uint32_t pageNumber) const {
  const auto periodSummaries = static_cast<uint32_t>(periodSumRates_->GetNumPages());
  if (pageNumber < periodSummaries) {
    return {PageFamily::kPeriodSummary, static_cast<int32_t>(pageNumber)};
  }
  const uint32_t summaries = periodSummaries + static_cast<uint32_t>(sumRates_->GetNumPages());
  if (pageNumber < summaries) {
    return {PageFamily::kSummary, static_cast<int32_t>(pageNumber - periodSummaries)};
  }
  pageNumber -= summaries;
  const auto periodPages = static_cast<uint32_t>(periodLifePage_->GetNumPages());
  if (pageNumber < periodPages) {
    return {PageFamily::kPeriodLife, static_cast<int32_t>(pageNumber)};
  }
  const uint32_t lifePages = periodPages + static_cast<uint32_t>(lifePage_->GetNumPages());
  if (pageNumber < lifePages) {
    return {PageFamily::kLife, static_cast<int32_t>(pageNumber - periodPages)};
  }
  return {PageFamily::kZValues, static_cast<int32_t>(pageNumber - lifePages)};
}

VellMatrix2* SurvCalc::GetFinalPage(uint32_t pageNumber) {
  switch (FindFamily(pageNumber).kind) {
    case PageFamily::kPeriodSummary:
      return periodSumRates_->GetPage();
    case PageFamily::kSummary:
      return sumRates_->GetPage();
    case PageFamily::kPeriodLife:
      return periodLifePage_->GetPage();
    case PageFamily::kLife:
      return lifePage_->GetPage();
    default:
      return zValues_->GetPage();
  }
}

void SurvCalc::GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) try {
  const PageFamily family = FindFamily(pageNumber);
  const auto first = [&](const char* text) {
    if (family.index == 0) {
      UpdateProgress(text, 0);
    }
  };
  switch (family.kind) {
    case PageFamily::kPeriodSummary:
      first("Creating period summary pages");
      GetSumRatePage(page, family.index, *periodSumRates_, 0);
      break;
    case PageFamily::kSummary:
      first("Creating summary pages");
      GetSumRatePage(page, family.index, *sumRates_, numPeriodCells_);
      break;
    case PageFamily::kPeriodLife:
      first("Creating period life pages");
      GetPeriodLifePage(page, family.index);
      break;
    case PageFamily::kLife:
      first("Creating life pages");
      GetLifePage(page, family.index);
      break;
    default:
      first("Creating Z value pages");
      GetZValuePage(page, family.index);
      break;
  }
}
QM_TRAIL("GetExpandedPage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

void SurvCalc::AddPageLabels(QmMatrixLabel& label, int32_t cohort, int32_t count, int16_t firstLevel) const {
  int32_t rest = cohort;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t stride = vars_[static_cast<size_t>(i)]->GetMultiplier();
    const int32_t value = rest / stride;
    rest %= stride;
    // Under the period method the last calculation variable is the contributing years, which no session index
    // names.
    const TSessionVar& variable =
        IsPeriodMethod() && i == numCalcVars_ - 1
            ? *session_.GetVariable(kContributingYears)
            : *session_.GetVariables()[static_cast<size_t>(calcVarSessionIndex_[static_cast<size_t>(i)])];
    label.AddLabel(firstLevel + i, variable.GetFormat(value)->GetLabel(), value, 0);
  }
}

// "Summary Rates" ("Period Summary Rates") and the page variables' values; the cells of summary page 0 start at
// foundation block first.
void SurvCalc::GetSumRatePage(VellMatrix2& page, int32_t k, SurvSumRates& rates, int32_t first) try {
  QmMatrixLabel label;
  label.AddLabel(0, rates.IsPeriod() ? "Period Summary Rates" : "Summary Rates", 0, 0);
  rates.AddPageLabels(label, k, 1);
  *page.GetNameLabel() = label;
  page.SetFlags(rates.IsPeriod() ? kPeriodSummaryPage : kSummaryPage);
  rates.CalcSumRatePage(page, k, tmpCohortMatrix_.data(), spIntCumExpected_, first);
}
QM_TRAIL("GetSumRatePage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

// Levels 0 to count - 2 the table variables' values (by their strides in period cells), then the estimate year.
void SurvCalc::AddPeriodPageLabels(QmMatrixLabel& label, int32_t a, int32_t count) const {
  const auto estimateText = [this] {
    return std::to_string(static_cast<int32_t>(session_.GetParameter(survival_parameters::kPeriodSingleYear))) +
           " Estimate";
  };
  if (numPeriodCells_ == 1) {
    label.AddLabel(
        0,
        ("Period " +
         (periodEstimateVar_ != nullptr ? std::string(periodEstimateVar_->GetFormat(0)->GetLabel()) : estimateText()))
            .c_str(),
        1, 0);
    return;
  }
  int32_t rest = a;
  int32_t quotient = 0;
  for (int32_t i = 0; i < count - 1; ++i) {
    const int32_t stride = std::max(periodMultipliers_[static_cast<size_t>(i)], 1);
    quotient = rest / stride;
    rest %= stride;
    const TSessionVar& variable =
        *session_.GetVariables()[static_cast<size_t>(calcVarSessionIndex_[static_cast<size_t>(i)])];
    label.AddLabel(static_cast<int16_t>(i), variable.GetFormat(quotient)->GetLabel(), quotient, 0);
  }
  const auto level = static_cast<int16_t>(std::max(count - 1, 0));
  if (periodEstimateVar_ != nullptr) {
    const int32_t e = count == 1 ? a : a % numPeriodEstimateYears_;
    label.AddLabel(level, periodEstimateVar_->GetFormat(e)->GetLabel(), e, 0);
  } else {
    label.AddLabel(level, estimateText().c_str(), quotient, 0);
  }
}

void SurvCalc::GetPeriodLifePage(VellMatrix2& page, int32_t k) try {
  QmMatrixLabel label;
  if (numCalcVars_ == 0) {
    label.AddLabel(0, "Life ", 0, 0);
  }
  AddPeriodPageLabels(label, k, numCalcVars_);
  *page.GetNameLabel() = label;
  periodLifePage_->CalcPage(page, k, *spInt_, tmpCohortMatrix_.data(), spIntCumExpected_);
}
QM_TRAIL("GetPeriodLifePage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

void SurvCalc::GetLifePage(VellMatrix2& page, int32_t k) try {
  QmMatrixLabel label;
  if (numCalcVars_ == 0) {
    label.AddLabel(0, "Life ", 0, 0);
  }
  AddPageLabels(label, k, numCalcVars_, 0);
  *page.GetNameLabel() = label;
  lifePage_->CalcPage(page, numPeriodCells_ + k, *spInt_, tmpCohortMatrix_.data(), spIntCumExpected_);
}
QM_TRAIL("GetLifePage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)

void SurvCalc::GetZValuePage(VellMatrix2& page, int32_t k) try {
  QmMatrixLabel label;
  label.AddLabel(0, "Z Values", 0, 0);
  AddPageLabels(label, zValues_->GetNumCols() * k, numCalcVars_ - 1, 1);
  *page.GetNameLabel() = label;
  zValues_->CalcZValuePage(page, k, tmpCohortMatrix_.data(), numPeriodCells_);
}
QM_TRAIL("GetZValuePage(QmMatrix2 *pPage, ulong lPageNumber)", kClassName)
