// TSIRStatisticPage: the Statistic page of MP-SIR sessions. It chooses the output table type (SIR tables,
// frequencies or a case listing), which reshapes the whole dialog at once, the confidence intervals of the SIR
// tables, the records a frequency counts for every selected person, and the percentages of a frequency table.
#pragma once

#include <cstdint>

#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/vell_page.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class TSIRStatisticPage : public TVELLPage {
 public:
  static constexpr int kStatisticGroupId = 101;
  static constexpr int kSirTablesId = 102;
  static constexpr int kFrequenciesId = 103;
  static constexpr int kCaseListingId = 104;
  static constexpr int kLimitToEventsId = 105;
  static constexpr int kCountGroupId = 106;
  static constexpr int kIndexOnlyId = 107;
  static constexpr int kNonIndexId = 108;
  static constexpr int kEventRecordsId = 109;
  static constexpr int kNonEventRecordsId = 110;
  static constexpr int kPriorRecordsId = 111;
  static constexpr int kEventsOfInterestId = 112;
  static constexpr int kIntervalsGroupId = 113;
  static constexpr int kApproximateId = 114;
  static constexpr int kExactId = 115;
  static constexpr int kLevelId = 116;
  static constexpr int kLevelLabelId = 117;
  static constexpr int kPercentSignId = 118;
  static constexpr int kPercentagesGroupId = 119;
  static constexpr int kNoPercentagesId = 120;
  static constexpr int kRowPercentagesId = 121;
  static constexpr int kColumnPercentagesId = 122;

  // The kinds IsCountChecked answers.
  static constexpr int kIndexRecordCount = 1;
  static constexpr int kEventRecordCount = 2;

  TSIRStatisticPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // Kind 1: whether "Only the Index Record" is checked; kind 2: whether "Event Records" is; else false.
  bool IsCountChecked(int kind) const;
  // "None" checked and the session's mpsir_parameters::kPercentagesDimension 0; the page is marked changed.
  void TurnPercentagesOff();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  // The enabled state of the controls from the checked ones.
  void EnableControls();
  void EvStatisticChange();
  void EvCountTypeChange();
  void EvEventRecordsChange();
  void EvCIMethodChange();
  bool Checked(const TCheckBox& box) const { return box.GetCheck() == BF_CHECKED; }

  TRadioButton sirTables_;
  TRadioButton frequencies_;
  TRadioButton caseListing_;
  TCheckBox limitToEvents_;
  TGroupBox countGroup_;
  TRadioButton indexOnly_;
  TRadioButton nonIndex_;
  TCheckBox eventRecords_;
  TCheckBox nonEventRecords_;
  TCheckBox priorRecords_;
  TObIntervalEdit eventsOfInterest_;
  TGroupBox intervalsGroup_;
  TRadioButton approximate_;
  TRadioButton exact_;
  TObIntervalEdit level_;
  TStatic levelLabel_;
  TStatic percentSign_;
  TGroupBox percentagesGroup_;
  TRadioButton noPercentages_;
  TRadioButton rowPercentages_;
  TRadioButton columnPercentages_;
};
