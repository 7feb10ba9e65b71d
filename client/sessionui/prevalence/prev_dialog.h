// TPrevDialog: the session dialog of limited-duration prevalence sessions (the people alive at a prevalence date who
// were diagnosed within a limited number of years before it, as counts or crude or age-adjusted percents of the
// population). Its six pages are Data, Selection, Statistic, Table, Survival Cohorts and Output. A new session gets
// the prevalence defaults; the checks before a run (engine/prerun) refuse tables too large to compute, variables the
// populations cannot follow and unusable survival cohorts, and warn where the cohorts may not represent the table's
// variables.
#pragma once

#include "client/sessionui/common/refusal_tabs.h"
#include "client/sessionui/common/vell_dialog.h"

class TPrevCohortsPage;
class TPrevOutputPage;
class TPrevSelectionPage;
class TPrevStatisticPage;
class TPrevTablePage;

class TPrevDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kSelectionTab = 1;
  static constexpr int kStatisticTab = 2;
  static constexpr int kTableTab = 3;
  static constexpr int kCohortsTab = 4;
  static constexpr int kOutputTab = 5;
  // The tabs that select the settings the checks before a run refuse.
  static constexpr TRefusalTabs kRefusalTabs{
      .statistic = kStatisticTab, .table = kTableTab, .output = kOutputTab, .cohorts = kCohortsTab};

  // A copy of session (a new prevalence session without one); a session nobody has edited gets the defaults.
  TPrevDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // Adds the six pages in tab order.
  virtual void CreatePages();

  TPrevSelectionPage* GetSelectionPage() const;
  TPrevStatisticPage* GetStatisticPage() const;
  TPrevTablePage* GetTablePage() const;
  TPrevCohortsPage* GetCohortsPage() const;
  TPrevOutputPage* GetOutputPage() const;
};
