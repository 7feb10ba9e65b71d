// TSrvStatisticPage: the Statistic page of survival sessions. It chooses the survival statistic (relative,
// observed, cause-specific survival, or the crude probability of death from expected survival or from the cause of
// death), the expected rate table, the cause-of-death definition with the treatment of a missing or unknown cause,
// the life-table method, period survival and the confidence level. It keeps two facts the Selection page reads:
// whether the database offers an expected rate table, and whether the chosen table uses a race or other variable.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/vell_page.h"
#include "engine/prerun/cause_of_death_variable.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"

class TSrvStatisticPage : public TVELLPage {
 public:
  static constexpr int kObservedId = 102;
  static constexpr int kRelativeId = 103;
  static constexpr int kCauseSpecificId = 104;
  static constexpr int kExpectedCrudeId = 105;
  static constexpr int kCauseCrudeId = 106;
  static constexpr int kRateTableId = 107;
  static constexpr int kRateTableLabelId = 108;
  static constexpr int kCauseGroupId = 109;
  static constexpr int kCauseListId = 110;
  static constexpr int kEditCauseId = 111;
  static constexpr int kCreateCauseId = 112;
  static constexpr int kDeleteCauseId = 113;
  static constexpr int kUnknownLabelId = 114;
  static constexpr int kExcludeUnknownId = 115;
  static constexpr int kUnknownDeadId = 116;
  static constexpr int kUnknownOtherId = 117;
  static constexpr int kUnknownCensoredId = 118;
  static constexpr int kPeriodId = 119;
  static constexpr int kMethodGroupId = 120;
  static constexpr int kActuarialId = 121;
  static constexpr int kKaplanMeierId = 122;
  static constexpr int kConfidenceId = 125;

  TSrvStatisticPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  // The cause-of-death definitions follow the database's variables.
  bool ShowsVariables() const override { return true; }
  void ShowHelp() override;

  // The enabled and checked states of the controls from the statistic, the tables and the definitions.
  void UpdateControls();
  bool IsPeriodSurvival() const;
  // The database offers at least one expected rate table.
  bool HasTables() const noexcept { return hasTables_; }
  // The chosen table uses a race or other variable.
  bool HasOtherVariables() const noexcept { return otherVariables_; }

  // Selects the table of the ID (0: the database's default), with an alert when it is not offered.
  void SelectExpectedRateTable(int32_t id);
  // Selects the definition of the name (empty: the first); a missing one is reported unless its name holds "~".
  void SelectCOD(const std::string& name, bool allowMessage);
  // The database's cause-of-death definitions.
  void FillCODList();
  // Removes the definitions the database no longer knows, reporting them when asked.
  void VerifyCODDefinitions(bool report);
  // The other-variables flag from the chosen table's database.ini section.
  void CheckRateTableVariables();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  // The statistic of the checked radio button.
  int32_t CheckedStatistic() const;
  // The treatment of a missing or unknown cause of death of the checked radio button.
  TUnknownCause CheckedUnknownCause() const;
  void CheckStatistic(int32_t statistic);
  // Fills the rate tables; false when the database offers none.
  bool FillRateTables();
  // The database has no expected rate table: observed survival.
  void SwitchToObserved();

  void CmStatisticChanged();
  void CmPeriodSurvival();
  void CmCreateCOD();
  void CmEditCOD();
  void CmDeleteCOD();
  void CeCODSelected(TCommandEnabler& enabler);
  void CmCODSelChange();
  void CmRateTableChanged();

  TRadioButton observed_;
  TRadioButton relative_;
  TRadioButton causeSpecific_;
  TRadioButton expectedCrude_;
  TRadioButton causeCrude_;
  TComboBox rateTable_;
  TStatic rateTableLabel_;
  TGroupBox causeGroup_;
  TListBox causeList_;
  TButton editCause_;
  TButton createCause_;
  TButton deleteCause_;
  TStatic unknownLabel_;
  TRadioButton excludeUnknown_;
  TRadioButton unknownDead_;
  TRadioButton unknownOther_;
  TRadioButton unknownCensored_;
  TCheckBox period_;
  TRadioButton actuarial_;
  TRadioButton kaplanMeier_;
  TObIntervalEdit confidence_;
  bool hasTables_ = false;
  bool otherVariables_ = false;
};
