// TSIRDialog: the session dialog of MP-SIR sessions (standardized incidence ratios of multiple primaries: persons
// followed from an index record, their later events counted and compared with those expected from a referent-rate
// table). Its eight pages are Data, Rates, Selection, Parameters, Events, Statistic, Table and Output. A new session
// gets the MP-SIR defaults; before a run it shows the engine's MP-SIR checks (engine/prerun) with its tabs.
#pragma once

#include "client/sessionui/common/refusal_tabs.h"
#include "client/sessionui/common/vell_dialog.h"

class TSIREventsPage;
class TSIROutputPage;
class TSIRParametersPage;
class TSIRRatesPage;
class TSIRSelectionPage;
class TSIRStatisticPage;
class TSIRTablePage;

class TSIRDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kRatesTab = 1;
  static constexpr int kSelectionTab = 2;
  static constexpr int kParametersTab = 3;
  static constexpr int kEventsTab = 4;
  static constexpr int kStatisticTab = 5;
  static constexpr int kTableTab = 6;
  static constexpr int kOutputTab = 7;
  // The tabs that select the settings the shared session rules refuse.
  static constexpr TRefusalTabs kRefusalTabs{.statistic = kStatisticTab,
                                             .table = kTableTab,
                                             .parameters = kParametersTab,
                                             .output = kOutputTab,
                                             .events = kEventsTab};

  // A copy of session (a new MP-SIR session without one); a session nobody has edited gets the defaults.
  TSIRDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // Turned-off percentages are shown on the Statistic page.
  void ApplyPreRunMend(TPreRunMend mend) override;
  // Adds the eight pages in tab order.
  virtual void CreatePages();
  void RatebaseVariablesUpdated() override;

  TSIRRatesPage* GetRatesPage() const;
  TSIRSelectionPage* GetSelectionPage() const;
  TSIRParametersPage* GetParametersPage() const;
  TSIREventsPage* GetEventsPage() const;
  TSIRStatisticPage* GetStatisticPage() const;
  TSIRTablePage* GetTablePage() const;
  TSIROutputPage* GetOutputPage() const;
};
