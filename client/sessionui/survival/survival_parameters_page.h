// TSrvParamtersPage: the Parameters page of survival sessions. It chooses the begin and end dates of survival time
// among the database's dates, the study cut-off and lost-to-follow-up dates, the survival intervals (number, months
// per interval, the zeroth interval, special intervals and conditional survival), the period survival settings
// (years per cohort, maximum years, the estimate years) and the output tables (standard life table, cumulative
// summary with its statistics, period contributors, Z tests). Storing it also builds the calculated variables of the
// intervals, of the period estimate and of a survival case listing (survival_parameters_variables.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/vell_page.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

struct TNmUpDown;

class TSrvParamtersPage : public TVELLPage {
 public:
  static constexpr int kBeginLabelId = 102;
  static constexpr int kBeginDateId = 103;
  static constexpr int kEndLabelId = 104;
  static constexpr int kEndDateId = 105;
  static constexpr int kCutoffMonthId = 106;
  static constexpr int kCutoffYearId = 107;
  static constexpr int kLostMonthId = 108;
  static constexpr int kLostYearId = 109;
  static constexpr int kIntervalCountId = 110;
  static constexpr int kIntervalCountArrowsId = 111;
  static constexpr int kMonthsPerIntervalId = 112;
  static constexpr int kMonthsPerIntervalArrowsId = 113;
  static constexpr int kIntervalCountLabelId = 114;
  static constexpr int kMonthsPerIntervalLabelId = 115;
  static constexpr int kZerothIntervalId = 116;
  static constexpr int kSpecialIntervalsId = 117;
  static constexpr int kSpecialIntervalsLabelId = 118;
  static constexpr int kVitalStatusId = 119;
  static constexpr int kYearsPerCohortId = 120;
  static constexpr int kYearsPerCohortArrowsId = 121;
  static constexpr int kMaximumYearsId = 122;
  static constexpr int kMaximumYearsArrowsId = 123;
  static constexpr int kPeriodYearsLabelId = 124;
  static constexpr int kYearsPerCohortLabelId = 125;
  static constexpr int kMaximumYearsLabelId = 126;
  static constexpr int kEstimateYearsLabelId = 127;
  static constexpr int kEstimateYearsId = 128;
  static constexpr int kDisplayGroupId = 129;
  static constexpr int kStandardLifeId = 130;
  static constexpr int kZTestIntervalId = 131;
  static constexpr int kZTestIntervalLabelId = 132;
  static constexpr int kZTestId = 133;
  static constexpr int kPeriodContributorsId = 134;
  static constexpr int kCumulativeSummaryId = 135;
  static constexpr int kSummaryGroupId = 136;
  static constexpr int kSummaryIntervalsId = 137;
  static constexpr int kSummaryIntervalsLabelId = 138;
  static constexpr int kDefineId = 139;
  static constexpr int kSpecialInSummaryId = 140;
  static constexpr int kMedianId = 141;
  static constexpr int kDimensionLabelId = 142;
  static constexpr int kRowId = 143;
  static constexpr int kColumnId = 144;
  static constexpr int kObservedId = 145;
  static constexpr int kExpectedId = 146;
  static constexpr int kRelativeId = 147;
  static constexpr int kCrudeId = 148;
  static constexpr int kStandardErrorsId = 149;
  static constexpr int kConfidenceIntervalsId = 150;

  TSrvParamtersPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void SetDefaults() override;
  void ShowHelp() override;

  // The enabling and checking rules of the page (statistic, case listing, period survival).
  void UpdateControls();
  // After "Period Survival" was switched (convert) or while loading: converts the interval texts between months and
  // years when converting, and shows the controls of the mode.
  void PeriodModeChanged(bool convert);
  // The most years of data the chosen dates give (the upper end of the years-per-cohort arrows).
  int32_t GetMaxPeriodYears() const;
  // Checks the estimate years and rebuilds them as ascending runs; the refusals tell the user only with
  // showMessages, the notices of switched or consolidated years always.
  bool CheckPeriodEstimateYears(bool showMessages);
  // Shows the session's estimate years, which a check before the run rewrote.
  void ShowEstimateYears();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  // Lists of the dates and years (survival_parameters_lists.cpp).
  void FillDateList(TComboBox& list, const char* keyPrefix, int32_t specialString, bool takeFirst);
  void FillCutoffYears(bool databaseDefaults);
  void FillMonthLists();
  void SetPeriodYearRanges();
  // Selects the year in the list; false when it is not listed.
  static bool SelectYear(TComboBox& list, int32_t year);
  // The database key of the date chosen in list: prefix and the date's number (from 1).
  std::string DateKey(const TComboBox& list, const char* prefix, bool required) const;
  // A whole-number key of the database's section, or fallback when it is empty.
  int32_t DatabaseNumber(const char* key, int32_t fallback) const;
  // The end date's vital-status entry labelled label: its three fields joined by "~"; empty when none has it.
  std::string VitalStatusEntry(const std::string& label) const;
  // A saved choice fell back to the default while loading: the page stays changed.
  void FellBack();
  void FillZTestIntervals();

  bool IsPeriod() const;
  bool IsListing() const;
  int32_t Statistic() const;
  // The whole number at the start of an edit's text (0 without one).
  static int32_t EditNumber(const TEdit& edit);
  // The summary-interval enabling of the cumulative summary; clearUnchecked also unchecks the errors boxes.
  void UpdateSummaryControls(bool clearUnchecked);
  // A step of the arrows on their edit; false when it would leave the arrows' range.
  bool StepEdit(TEdit& edit, const TUpDown& arrows, const TNmUpDown& step);

  // A text typed into an edit; the page's own filling while it loads is no change.
  void EnEdited();
  void CmEndDateChanged();
  void CmCumulativeSummary();
  void CmDefineSummaryIntervals();
  void CmClickUpdate();
  void EnIntervalCountKillFocus();
  bool EvIntervalCountStep(TNmUpDown& step);
  bool EvMonthsPerIntervalStep(TNmUpDown& step);
  bool EvYearsPerCohortStep(TNmUpDown& step);
  bool EvMaximumYearsStep(TNmUpDown& step);

  TComboBox beginDate_;
  TComboBox endDate_;
  TStatic vitalStatus_;
  TComboBox cutoffMonth_;
  TComboBox cutoffYear_;
  TComboBox lostMonth_;
  TComboBox lostYear_;
  TStatic intervalCountLabel_;
  TEdit intervalCount_;
  TUpDown intervalCountArrows_;
  TStatic monthsPerIntervalLabel_;
  TEdit monthsPerInterval_;
  TUpDown monthsPerIntervalArrows_;
  TStatic periodYearsLabel_;
  TStatic maximumYearsLabel_;
  TEdit maximumYears_;
  TUpDown maximumYearsArrows_;
  TStatic yearsPerCohortLabel_;
  TEdit yearsPerCohort_;
  TUpDown yearsPerCohortArrows_;
  TStatic estimateYearsLabel_;
  TEdit estimateYears_;
  TCheckBox zerothInterval_;
  TStatic specialIntervalsLabel_;
  TObIntervalEdit specialIntervals_;
  TGroupBox displayGroup_;
  TCheckBox cumulativeSummary_;
  TCheckBox standardLife_;
  TCheckBox periodContributors_;
  TCheckBox zTest_;
  TStatic zTestIntervalLabel_;
  TComboBox zTestInterval_;
  TGroupBox summaryGroup_;
  TStatic summaryIntervalsLabel_;
  TObIntervalEdit summaryIntervals_;
  TButton define_;
  TCheckBox specialInSummary_;
  TCheckBox median_;
  TStatic dimensionLabel_;
  TRadioButton row_;
  TRadioButton column_;
  TCheckBox observed_;
  TCheckBox expected_;
  TCheckBox relative_;
  TCheckBox crude_;
  TCheckBox standardErrors_;
  TCheckBox confidenceIntervals_;
  bool fellBack_ = false;
  bool loading_ = false;
};
