// TSIRParametersPage: the Parameters page of MP-SIR sessions. It edits the study time: the exposure and start
// dates, the study's start and cut-off month and year, the latency exclusion period, and the cut points of the three
// time-dependent variables "Latency", "Attained Age" and "Attained Calendar Year", which it turns into the value
// formats of those variables when it stores the session.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/vell_page.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

class TSIRParametersPage : public TVELLPage {
 public:
  static constexpr int kStudyGroupId = 100;
  static constexpr int kLatencyExclusionId = 101;
  static constexpr int kLatencySpinnerId = 102;
  static constexpr int kExposureDateId = 103;
  static constexpr int kStartDateId = 104;
  static constexpr int kStartMonthId = 105;
  static constexpr int kStartYearId = 106;
  static constexpr int kCutoffMonthId = 107;
  static constexpr int kCutoffYearId = 108;
  static constexpr int kCutPointsGroupId = 109;
  static constexpr int kAttainedYearsId = 110;
  static constexpr int kAttainedAgeId = 111;
  static constexpr int kLatencyId = 112;

  TSIRParametersPage();

  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
  bool LoadFromSession() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // Writes the cut points of the combo into the session and turns them into the value format of its variable,
  // keeping them among the user's default lists; an invalid cut point puts the focus on the combo on this tab (the
  // checks before a run refuse it). False when the cut points give no format.
  bool StoreIntervals(int comboId);
  // Keeps the combo's list among the three newest of the user's "Default Intervals".
  void SaveDefaultIntervals(TComboBox& combo);
  TComboBox& Combo(int id) const;
  void FillDateList(TComboBox& combo, const char* prefix, int32_t specialString, bool useDefault);
  // The start-date names' key prefix: "MPSIRBeginDateName" when the database defines its first, else the
  // exposure dates'.
  std::string StartDatePrefix() const;
  void FillStartDates(bool useDefault);
  void FillCutoffDates(bool useDefault);
  void FillStudyDates(TComboBox& months, TComboBox& years, const char* monthKey, int32_t monthDefault,
                      const char* yearKey, bool last, bool useDefault);
  void FillYearList(TComboBox& years) const;
  // Chooses the session's month and year; an unknown year gives the alert and the page is marked changed.
  void ChooseStudyDate(TComboBox& months, TComboBox& years, int32_t monthParameter, int32_t yearParameter,
                       const char* alert);
  void FillCategoryList(TComboBox& combo);
  static void SelectCategory(TComboBox& combo, const std::string& text);
  // The number in the latency exclusion edit, 0 when empty.
  int64_t LatencyExclusion() const;
  // The focus on the combo on the Parameters tab after an invalid cut-point list.
  void FocusCombo(TComboBox& combo);

  // A typed text marks the page changed, except while the page loads.
  void CmTextChanged();
  void CmStartDateChanged();
  bool EvLatencyDeltaPos(TNmUpDown& step);

  TGroupBox studyGroup_;
  TEdit latencyExclusion_;
  TUpDown latencySpinner_;
  TComboBox exposureDate_;
  TComboBox startDate_;
  TComboBox startMonth_;
  TComboBox startYear_;
  TComboBox cutoffMonth_;
  TComboBox cutoffYear_;
  TGroupBox cutPointsGroup_;
  TComboBox attainedYears_;
  TComboBox attainedAge_;
  TComboBox latency_;
  bool loading_ = false;
};
