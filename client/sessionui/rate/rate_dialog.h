// TRateDialog: the session dialog of rate sessions (crude and age-adjusted incidence or mortality rates and their
// trends). Its five pages are Data, Statistic, Selection, Table and Output. A new session gets the rate defaults;
// before a run the engine's rate checks refuse matrices too large to compute and sessions whose variables the
// populations cannot follow, ask where a run is possible with a loss, and in the MP-SIR rates mode (rates made to
// serve as referent rates of MP-SIR sessions) enforce that mode's rules and prepare the one non-population variable
// for it; the dialog shows their boxes on its tabs.
#pragma once

#include "client/sessionui/common/vell_dialog.h"

class TRateOutputPage;
class TRateStatisticPage;
class TRateTablePage;

class TRateDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kStatisticTab = 1;
  static constexpr int kSelectionTab = 2;
  static constexpr int kTableTab = 3;
  static constexpr int kOutputTab = 4;

  // A copy of session (a new rate session without one); a session nobody has edited gets the rate defaults.
  TRateDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  static constexpr TRefusalTabs kRefusalTabs{.statistic = kStatisticTab, .table = kTableTab, .output = kOutputTab};
  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // Rate ratios turned off by a check's Yes: the Statistic page unchecks them.
  void ApplyPreRunMend(TPreRunMend mend) override;
  // Adds the five pages in tab order.
  virtual void CreatePages();
  // Exactly one database is chosen on the Data page.
  virtual bool HasOneDatabaseSelected() const;

  // The window's "MP-SIR Rates" command: turns the mode over and brings every page to it.
  void ToggleMPSIRRates();
  bool IsRateForSIR() const noexcept { return mpsirRates_; }
  void SetRateForSIR(bool on) noexcept { mpsirRates_ = on; }

  TRateStatisticPage* GetStatisticPage() const;
  TRateTablePage* GetTablePage() const;
  TRateOutputPage* GetOutputPage() const;

 private:
  // The MP-SIR rates mode; until the Statistic page loads it, taken from the session's
  // rate_parameters::kMpSirReferentRates.
  bool mpsirRates_ = false;
};
