// TStatisticPage: what the Statistic pages of rate and frequency sessions share, the trend settings. It keeps the
// four significance levels (rate_parameters::kPLevelRate to kPLevelApcToApc, edited in the p-value dialog), the year
// variable of the trends (chosen among the database's year variable and the user's regroupings of it), the end points
// of the percent change (rate_parameters::kOneYearForPc) and the method of the annual percent change
// (kNonWeightedApcs). Storing a trend session
// builds the two session variables of the trend calculation from the chosen year variable: the variable itself
// (Original Trend) and its trend form (Trend), whose lines are each multi-year group as a percent change and as an
// annual percent change, then every single year of the groups.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "client/sessionui/common/vell_page.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"

class TStatisticPage : public TVELLPage {
 public:
  static constexpr int kTrendsId = 104;
  // Rate templates only: the age-adjusted trends.
  static constexpr int kAgeAdjustedTrendsId = 105;
  static constexpr int kTrendVariableId = 116;
  static constexpr int kPValuesId = 118;
  static constexpr int kEditPValuesId = 119;
  static constexpr int kOneYearId = 121;
  static constexpr int kTwoYearAverageId = 122;
  static constexpr int kWeightedId = 124;
  static constexpr int kNonWeightedId = 125;
  static constexpr int kShowIntervalsId = 126;
  static constexpr int kShowPValuesId = 127;

  explicit TStatisticPage(const std::string& templateName);

  // Always true. A saved trend variable that is not offered is replaced by the default, with an alert.
  bool LoadFromSession() override;
  // False when a trend session's trend variable cannot be built (after the "Trend" error).
  bool SaveToSession() override;
  // The trend variable, when a trend statistic is checked.
  bool GetSelectedVariable(TFieldSelection& selection) override;

  // Fills the trend variables again: the database's year variable and the user's regroupings of it that have a
  // group of several years; the default is selected, a remembered choice kept. A remembered choice that is gone
  // while trends are chosen is reported and marks the page changed.
  void UpdateTrendVar();
  // The levels in the p-value static: one when all four are alike, else the four.
  void ShowPValues();
  // A statistic of crude or age-adjusted trends, or trends on frequencies.
  bool IsTrendSession() const;
  // The levels of rates and ratios, of the APC, of the APC against 0 and of one APC against another.
  const std::array<double, 4>& GetPValueLevels() const { return levels_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Set by the derived pages from the database.
  bool canAgeAdjust_ = false;
  bool trendsAvailable_ = false;

  TComboBox trendVariable_;
  TCheckBox trends_;
  // Null on a template without the age-adjusted trends.
  std::unique_ptr<TCheckBox> ageAdjustedTrends_;
  TRadioButton oneYear_;
  TRadioButton twoYearAverage_;
  TRadioButton weighted_;
  TRadioButton nonWeighted_;
  TCheckBox showIntervals_;
  TCheckBox showPValues_;

 private:
  void CmEditPValues();
  bool TrendChosen() const;
  // Selects the trend variable of that name; one not offered leaves the default, with an alert (and the page
  // changed) when alert is set and the database names a year variable.
  void SelectTrendVariable(const std::string& name, bool alert);
  // The session variable of Original Trend type, null without one.
  const TSessionVar* SavedTrendVariable() const;

  std::array<double, 4> levels_{};
};
