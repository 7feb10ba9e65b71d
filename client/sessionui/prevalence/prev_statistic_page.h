// TPrevStatisticPage: the Statistic page of prevalence sessions. It sets the prevalence date (January 1 or July 1 of
// a year the database's follow-up covers), the limit of the prevalence duration in years, the statistic (crude
// percent, age-adjusted percent or counts only) with its standard population and age variable, standard errors
// with their confidence level, and the display by time prior to the prevalence date with its cut points. It also
// checks the prevalence date before a run and builds the display-time variable when the Table page stores.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/url_static.h"
#include "engine/prerun/display_time_variable.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

struct TNmUpDown;

class TPrevStatisticPage : public TVELLPage {
 public:
  static constexpr int kDateLabelId = 300;
  static constexpr int kMonthId = 301;
  static constexpr int kYearId = 302;
  static constexpr int kDurationId = 303;
  static constexpr int kDurationStepId = 304;
  static constexpr int kStatisticGroupId = 305;
  static constexpr int kCrudeId = 306;
  static constexpr int kAgeAdjustedId = 307;
  static constexpr int kCountsId = 308;
  static constexpr int kStandardPopulationLabelId = 309;
  static constexpr int kStandardPopulationId = 310;
  static constexpr int kAgeVariableLabelId = 311;
  static constexpr int kAgeVariableId = 312;
  static constexpr int kErrorsId = 313;
  static constexpr int kConfidenceLabelId = 314;
  static constexpr int kConfidenceId = 315;
  static constexpr int kPercentLabelId = 316;
  static constexpr int kDisplayGroupId = 317;
  static constexpr int kDisplayTimeId = 318;
  static constexpr int kCutPointsLabelId = 319;
  static constexpr int kUnitsId = 320;
  static constexpr int kPriorLabelId = 321;
  static constexpr int kCutPointsId = 322;
  static constexpr int kCumulativeId = 323;
  static constexpr int kDiscreteId = 324;
  static constexpr int kFirstCancerGroupId = 325;
  static constexpr int kOverAllIntervalsId = 326;
  static constexpr int kPerIntervalId = 327;
  static constexpr int kDisplayLinkId = 328;
  // The name of the display-time variable.
  static constexpr const char* kDisplayTimeName = ::kDisplayTimeName;

  TPrevStatisticPage();

  bool LoadFromSession() override;
  // False when the confidence level is not valid or the age variable could not be added; every setting is stored
  // regardless.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // The display-time variable built again from the settings the page stored (BuildDisplayTimeVariable of the
  // engine); false (after its message) when the cut points are not valid.
  bool BuildDisplayTimeVariable();
  // The enabled and checked states of the controls from the choices.
  void UpdateControls();
  void UpdateAgeVariableList();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  // The years the database's end-date year variable covers; the shown year kept, else the last.
  void FillPrevalenceYears();
  // The duration's range and number for the selected year; yearChange: the user chose another year.
  void UpdateDurationLimit(bool yearChange);
  // The statistic the radio buttons choose: crude, age-adjusted, else counts.
  int32_t CheckedStatistic() const;
  // Moves a statistic the database cannot give to one it can.
  void UpdateStatisticButtons();
  // The whole number in the duration edit (0 when empty).
  int64_t Duration() const;

  void CmPrevalenceYearChanged();
  void CmOptionChanged();
  // A text edited by the user (not one the page sets while it loads).
  void CmTextChanged();
  bool EvDurationDeltaPos(TNmUpDown& step);

  TStatic dateLabel_;
  TComboBox month_;
  TComboBox year_;
  TEdit duration_;
  TUpDown durationStep_;
  TRadioButton crude_;
  TRadioButton ageAdjusted_;
  TRadioButton counts_;
  TStatic standardPopulationLabel_;
  TComboBox standardPopulation_;
  TStatic ageVariableLabel_;
  TComboBox ageVariable_;
  TCheckBox errors_;
  TStatic confidenceLabel_;
  TObIntervalEdit confidence_;
  TStatic percentLabel_;
  TCheckBox displayTime_;
  TStatic cutPointsLabel_;
  TComboBox units_;
  TStatic priorLabel_;
  TObIntervalEdit cutPoints_;
  TRadioButton cumulative_;
  TRadioButton discrete_;
  TRadioButton overAllIntervals_;
  TRadioButton perInterval_;
  TURLStatic displayLink_;
  // While the page loads, the texts it sets are no change of the user's: the session is not marked edited.
  bool loading_ = false;
};
