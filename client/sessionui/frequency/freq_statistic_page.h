// TFreqStatisticPage: the Statistic page of frequency sessions. It chooses plain frequencies, optionally with row or
// column percentages, or trends over the database's year variable with the trend settings of the base (trend
// variable, p-values, end points of the percent change, the method of the annual percent change) and confidence
// intervals. Trends are offered only when the database has a year variable that it does not withhold from
// frequency sessions.
#pragma once

#include "client/sessionui/common/statistic_page.h"
#include "platform/ui/static_control.h"

class TFreqStatisticPage : public TStatisticPage {
 public:
  static constexpr int kFrequenciesId = 101;
  static constexpr int kPercentagesGroupId = 106;
  static constexpr int kNoneId = 107;
  static constexpr int kRowId = 108;
  static constexpr int kColumnId = 109;
  static constexpr int kTrendVariableLabelId = 115;
  static constexpr int kPValuesLabelId = 117;
  static constexpr int kEndPointsGroupId = 120;
  static constexpr int kApcGroupId = 123;

  TFreqStatisticPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // The pre-run checks' mend: "None" checked, percentages off in the session, the page changed.
  void TurnPercentagesOff();
  // The enabled and checked states of every control from the trends setting and the database.
  void UpdateControls();
  // Frequencies forced when the database offers no trends to frequency sessions.
  void CheckTrendsAvailable();
  // The database's default end points of percent changes; with alert, tells the user when the choice moved.
  void SetDefaultEndPoints(bool alert);
  // Registers the session's trend variable with the database when the chosen one has no format there.
  void RegisterTrendVariable();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  // Whether the database offers trends to frequency sessions.
  bool DatabaseOffersTrends() const;
  void CheckTrends(bool on);
  // Every created page of the dialog gets its defaults.
  void SetAllDefaults();

  void CmStatisticChanged();
  void CmTrendOptionChanged();

  TRadioButton frequencies_;
  TGroupBox percentagesGroup_;
  TRadioButton none_;
  TRadioButton row_;
  TRadioButton column_;
  TStatic trendVariableLabel_;
  TStatic pValuesLabel_;
  TStatic pValues_;
  TButton editPValues_;
  TGroupBox endPointsGroup_;
  TGroupBox apcGroup_;
};
