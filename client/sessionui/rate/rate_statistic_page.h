// TRateStatisticPage: the Statistic page of rate sessions. It chooses crude or age-adjusted rates or trends and
// their settings: the standard population, the age-adjusting variable, the trend variable and p-values of the base,
// standard errors and confidence intervals (with the modified gamma intervals), and rate ratios on the last row
// variable. It loads and stores the dialog's MP-SIR rates mode (rate_parameters::kMpSirReferentRates), in which only
// crude rates without intervals or ratios can be chosen.
#pragma once

#include "client/sessionui/common/statistic_page.h"
#include "platform/ui/static_control.h"

class TRateStatisticPage : public TStatisticPage {
 public:
  static constexpr int kCrudeRatesId = 102;
  static constexpr int kAgeAdjustedRatesId = 103;
  static constexpr int kParametersGroupId = 110;
  static constexpr int kStandardPopulationLabelId = 111;
  static constexpr int kStandardPopulationId = 112;
  static constexpr int kAgeVariableLabelId = 113;
  static constexpr int kAgeVariableId = 114;
  static constexpr int kTrendVariableLabelId = 115;
  static constexpr int kEndPointsGroupId = 120;
  static constexpr int kApcGroupId = 123;
  static constexpr int kModifiedGammaId = 128;
  static constexpr int kNormalRatioIntervalsId = 129;
  static constexpr int kMpSirNoteId = 130;
  static constexpr int kRateRatiosId = 131;

  TRateStatisticPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // The MP-SIR rates mode on: crude rates are forced; the controls follow the mode either way.
  void SetMPSIRRates(bool on);
  // The age variables of the database again; a choice that is gone is replaced by the default (with an alert when
  // an age-adjusted statistic is chosen).
  void UpdateAgeVariableList();
  // Moves a chosen statistic that the database cannot give to one it can; every page gets its defaults after a move.
  void CheckStatisticAvailable();
  // The enabled and checked states of every control from the statistic, the database and the mode.
  void UpdateControls();
  // The database's default end points of percent changes; with alert, tells the user when the choice moved.
  void SetDefaultEndPoints(bool alert);
  // Unchecks rate ratios (a check's Yes turned them off in the session) and marks the page changed.
  void TurnRateRatiosOff();
  // Registers the session's age-adjusting and trend variables with the database when it lacks their formats.
  bool RegisterRateVariables();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  // The statistic of the checked radio button (1 to 4).
  int32_t CheckedStatistic() const;
  void CheckStatistic(int32_t statistic);
  // Every created page of the dialog gets its defaults.
  void SetAllDefaults();

  void CmStatisticChanged();
  void CmTrendOptionChanged();
  void CmShowConfidenceIntervals();
  void CmIncludeRateRatios();

  TRadioButton crudeRates_;
  TRadioButton ageAdjustedRates_;
  TStatic standardPopulationLabel_;
  TComboBox standardPopulation_;
  TStatic ageVariableLabel_;
  TComboBox ageVariable_;
  TStatic trendVariableLabel_;
  TGroupBox endPointsGroup_;
  TGroupBox apcGroup_;
  TCheckBox modifiedGamma_;
  TCheckBox normalRatioIntervals_;
  TStatic mpsirNote_;
  TCheckBox rateRatios_;
};
