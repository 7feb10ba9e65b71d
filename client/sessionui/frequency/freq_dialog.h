// TFreqDialog: the session dialog of frequency sessions (counts of records in a table of up to three dimensions,
// optionally with row or column percentages or with trends over the database's year variable). Its five pages are
// Data, Statistic, Selection, Table and Output. A new session gets the defaults of rate and frequency sessions;
// before a run the engine's frequency checks refuse matrices too large to compute, ask where the "other" grouping of
// a merged variable cannot carry trends, enforce the database's minimum of cases, and ask about variables of one
// grouping and about percentages that the table's variables cannot give; the dialog shows their boxes on its tabs.
#pragma once

#include "client/sessionui/common/vell_dialog.h"

class TFreqOutputPage;
class TFreqSelectionPage;
class TFreqStatisticPage;
class TFreqTablePage;

class TFreqDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kStatisticTab = 1;
  static constexpr int kSelectionTab = 2;
  static constexpr int kTableTab = 3;
  static constexpr int kOutputTab = 4;

  // A copy of session (a new frequency session without one); a session nobody has edited gets the defaults.
  TFreqDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  static constexpr TRefusalTabs kRefusalTabs{.statistic = kStatisticTab, .table = kTableTab, .output = kOutputTab};
  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // Percentages turned off by a check's Yes: the Statistic page checks "None" when its window exists.
  void ApplyPreRunMend(TPreRunMend mend) override;
  // Adds the five pages in tab order.
  virtual void CreatePages();
  // Exactly one database is chosen on the Data page.
  virtual bool HasOneDatabaseSelected() const;

  TFreqStatisticPage* GetStatisticPage() const;
  TFreqSelectionPage* GetSelectionPage() const;
  TFreqTablePage* GetTablePage() const;
  TFreqOutputPage* GetOutputPage() const;
};
