// TSurvivalDialog: the session dialog of survival sessions (relative, observed and cause-specific survival and the
// crude probabilities of death). Its six pages are Data, Statistic, Selection, Table, Parameters and Output. A new
// session gets the survival defaults; the window's Case Listing command switches the survival case listing, which
// the database may forbid. Before a run it shows the survival checks (the intervals, the period settings, the size
// of the result, the summary intervals, the output asked for, the variables that the period method and case listings
// cannot use) with the tabs of the settings they are about.
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/refusal_tabs.h"
#include "client/sessionui/common/vell_dialog.h"

class TSrvOutputPage;
class TSrvParamtersPage;
class TSrvSelectionPage;
class TSrvStatisticPage;
class TSrvTablePage;

class TSurvivalDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kStatisticTab = 1;
  static constexpr int kSelectionTab = 2;
  static constexpr int kTableTab = 3;
  static constexpr int kParametersTab = 4;
  static constexpr int kOutputTab = 5;
  // The tabs that select the settings the shared session rules refuse.
  static constexpr TRefusalTabs kRefusalTabs{
      .statistic = kStatisticTab, .table = kTableTab, .parameters = kParametersTab, .output = kOutputTab};

  // A copy of session (a new survival session without one); a session nobody has edited gets the survival defaults.
  TSurvivalDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // The estimate years a check rewrote show on the Parameters page.
  void ApplyPreRunMend(TPreRunMend mend) override;
  // Adds the six pages in tab order.
  virtual void CreatePages();

  // A cause-of-death definition changed in this dialog alone: the Statistic page lists the definitions again.
  void DatabaseVariableUpdated() override;

  // The window's Case Listing command: turns the case listing over and brings the pages to it.
  void ToggleCaseListing();
  // Reads "DisableSurvivalCaseList" again; a listing the database no longer allows is switched off.
  void UpdateCaseListingAllowed();
  bool IsCaseListingAllowed() const noexcept { return caseListingAllowed_; }
  // Whether the session is to produce a case listing (survival_parameters::kCaseListing when stored).
  bool IsCaseListing() const noexcept { return caseListing_; }
  bool IsSurvivalCaseListing() const override { return caseListing_; }
  // Set by the Statistic page as it loads the session.
  void SetCaseListing(bool on) noexcept { caseListing_ = on; }

  // Summary intervals such as "12,24,36": whole numbers, each greater than the one before; largest becomes the last
  // (0 for an empty text). messageFlag is only ever cleared, when a character other than digits and "," occurs.
  static bool ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag);

  TSrvStatisticPage* GetStatisticPage() const;
  TSrvSelectionPage* GetSelectionPage() const;
  TSrvTablePage* GetTablePage() const;
  TSrvParamtersPage* GetParametersPage() const;
  TSrvOutputPage* GetOutputPage() const;

 private:
  bool caseListing_ = false;
  bool caseListingAllowed_ = false;
};
