// TSrvParamtersPage: the Parameters tab of survival sessions (dates, intervals, period settings and the tables
// produced). This form shows no controls of its own yet: it keeps the session's items of the tab as they were loaded
// and stores them back, so that a session passes through the dialog unchanged, and it answers the dialog's questions
// about the period years as a caller sets them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/vell_page.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

class TSrvParamtersPage : public TVELLPage {
 public:
  TSrvParamtersPage();

  bool LoadFromSession() override;
  // The kept items, and parameter 44 from the dialog's case-listing flag.
  bool SaveToSession() override;
  void ShowHelp() override;

  void UpdateControls() {}
  void PeriodModeChanged(bool /*convert*/) {}
  int32_t GetMaxPeriodYears() const noexcept { return maxPeriodYears_; }
  bool CheckPeriodEstimateYears(bool /*showMessages*/) const noexcept { return periodEstimateYearsValid_; }

  // The answers of GetMaxPeriodYears and CheckPeriodEstimateYears.
  void SetMaxPeriodYears(int32_t years) noexcept { maxPeriodYears_ = years; }
  void SetPeriodEstimateYearsValid(bool valid) noexcept { periodEstimateYearsValid_ = valid; }

 private:
  std::vector<std::pair<int32_t, double>> parameters_;
  std::vector<std::pair<int32_t, std::string>> specialStrings_;
  std::string interval_;
  std::string matrixInterval_;
  // The calculated and case-listing variables and the period subsets the tab builds.
  std::vector<std::unique_ptr<TSessionVar>> variables_;
  std::vector<TSubset> subsets_;
  int32_t maxPeriodYears_ = 0;
  bool periodEstimateYearsValid_ = true;
};
