// The survival cohort pages of a limited-duration prevalence result: SurvSumMatrix builds the one summary page
// ("Summary Survival (Kaplan-Meier)", a row per survival cohort), SurvLifeMatrix a monthly Kaplan-Meier life page per
// cohort ("KM Survival"). Both build their page template once and compute a page from the cohort arrays of the
// counting passes just before the result matrix writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prevalence/prev_filters.h"

class PrevCohorts;
class PrevExpectedSurvival;
class QmMatrixLabel;
class TCalcVar;
class TSession;
class VellMatrix2;
class VellMatrix3;

// What both builders share: the session, the cohort variables and the page template.
class PrevCohortMatrix {
 public:
  PrevCohortMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& cohortVars);
  ~PrevCohortMatrix();
  PrevCohortMatrix(const PrevCohortMatrix&) = delete;
  PrevCohortMatrix& operator=(const PrevCohortMatrix&) = delete;

  VellMatrix2* GetPage() const noexcept { return page_.get(); }
  void SetOtherAtRunTime(bool other) noexcept { otherAtRunTime_ = other; }
  // The number of cohorts: the product of the cohort variables' group counts.
  int32_t GetNumCohorts() const noexcept { return numCohorts_; }

 protected:
  struct ColumnShape {
    const char* label;
    int32_t bit;
  };
  // A new template with one column level, the columns given.
  void StartPage(VellMatrix3& matrix, const std::vector<ColumnShape>& columns);
  // The template's column labels shared, with a filter for the columns of each set of bits.
  void ShareLabels(VellMatrix3& matrix, const std::vector<std::pair<const QmNumberFilter*, uint32_t>>& filters);
  void AddRow(const QmMatrixLabel& label, int32_t position);
  // The cohort's label texts, one per cohort variable from level firstLevel on.
  void AddCohortLabels(QmMatrixLabel& label, int32_t cohort, int32_t firstLevel) const;
  // The user's footnote, then the text.
  void SetFootnote(VellMatrix2& page, const std::string& text) const;
  static void Write(VellMatrix2& page, double value, uint32_t flags, int32_t row, int32_t col);

  const TSession& session_;
  const std::vector<std::unique_ptr<TCalcVar>>& cohortVars_;
  std::vector<int32_t> sessionIndexes_;
  int32_t numCohorts_ = 1;
  bool otherAtRunTime_ = false;
  std::unique_ptr<VellMatrix2> page_;
};

class SurvSumMatrix : public PrevCohortMatrix {
 public:
  using PrevCohortMatrix::PrevCohortMatrix;
  void SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters);
  // "Summary Survival (Kaplan-Meier)".
  static void GetPageLabel(QmMatrixLabel& label);
  void CalcMatrixPage(VellMatrix2& page, const PrevCohorts& cohorts);
};

class SurvLifeMatrix : public PrevCohortMatrix {
 public:
  SurvLifeMatrix(const TSession& session, const std::vector<std::unique_ptr<TCalcVar>>& cohortVars, bool profile);
  void SetupMatrixPage(VellMatrix3& matrix, const PrevNumberFilters& filters, int32_t intervals);
  // "KM Survival" and the cohort's labels.
  void GetPageLabel(int32_t cohort, QmMatrixLabel& label) const;
  // expected is null without the Profile method.
  void CalcMatrixPage(VellMatrix2& page, int32_t cohort, const PrevCohorts& cohorts,
                      const PrevExpectedSurvival* expected);

 private:
  bool profile_;
  // Set by the first page with a value that could not be calculated, for every later page.
  bool couldNotCalculate_ = false;
};
