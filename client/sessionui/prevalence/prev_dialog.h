// TPrevDialog: the session dialog of limited-duration prevalence sessions (the people alive at a prevalence date who
// were diagnosed within a limited number of years before it, as counts or crude or age-adjusted percents of the
// population). Its six pages are Data, Selection, Statistic, Table, Survival Cohorts and Output. A new session gets
// the prevalence defaults; before a run the dialog refuses tables too large to compute, variables the populations
// cannot follow and unusable survival cohorts, and warns where the cohorts may not represent the table's variables.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/refusal_tabs.h"
#include "client/sessionui/common/vell_dialog.h"

class TPrevCohortsPage;
class TPrevOutputPage;
class TPrevSelectionPage;
class TPrevStatisticPage;
class TPrevTablePage;
class TSessionVar;
class TVarCounter;
struct TPrevLists;

class TPrevDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kSelectionTab = 1;
  static constexpr int kStatisticTab = 2;
  static constexpr int kTableTab = 3;
  static constexpr int kCohortsTab = 4;
  static constexpr int kOutputTab = 5;
  // The tabs that select the settings the shared session rules refuse.
  static constexpr TRefusalTabs kRefusalTabs{.statistic = kStatisticTab, .table = kTableTab, .output = kOutputTab};

  // A copy of session (a new prevalence session without one); a session nobody has edited gets the defaults.
  TPrevDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  // The prevalence pre-run checks; false stops the run.
  bool VerifySession() override;
  // Adds the six pages in tab order.
  virtual void CreatePages();

  // Whether a survival cohort variable of the session stands for the field (exact name).
  bool IsCohortField(const char* name) const;
  // Whether every field the variable stands for is a cohort field; the first that is not goes to the list.
  bool IsVariableInCohorts(const TSessionVar& variable, TVarCounter& list) const;

  TPrevSelectionPage* GetSelectionPage() const;
  TPrevStatisticPage* GetStatisticPage() const;
  TPrevTablePage* GetTablePage() const;
  TPrevCohortsPage* GetCohortsPage() const;
  TPrevOutputPage* GetOutputPage() const;

 private:
  bool RunPrevalenceChecks();
  // Selects the tab (none below 0) and shows the alert; always false.
  bool Refuse(int tab, const std::string& message);
  bool CheckOutputAndMethod();
  bool CheckMatrixSize();
  bool CheckVariables();
  void CollectSelectionFields(TPrevLists& lists);
  // Examines one variable; false when it refused.
  bool ExamineVariable(const TSessionVar& variable, TPrevLists& lists);
  bool ReportVariables(TPrevLists& lists);
  bool ReportCohorts(TPrevLists& lists);
  bool CheckDisplayTime();
  bool CheckNumbers();
  void ShowMultiplePrimaryNotes();
  bool CheckAgeAdjustedCoverage();
  // The warning box with OK and Cancel and the cohort help link; true for OK.
  bool WarnCohorts(const std::string& message);
};
