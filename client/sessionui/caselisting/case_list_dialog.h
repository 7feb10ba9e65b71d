// TCaseListDialog: the session dialog of case-listing sessions (statistic 8): a listing of the selected case records
// with the columns and sort order the user chose. Its four pages are Data, Selection, Table and Output. A new session
// gets the case-listing defaults; before a run the dialog asks for at least one column, warns when plain columns
// share a base field, asks about merged columns, and decides whether the listing shades the records of one person.
#pragma once

#include "client/sessionui/common/vell_dialog.h"

class TCaseSelectionPage;
class TCaseTablePage;

class TCaseListDialog : public TVELLDialog {
 public:
  // The tab indexes of the pages.
  static constexpr int kDataTab = 0;
  static constexpr int kSelectionTab = 1;
  static constexpr int kTableTab = 2;
  static constexpr int kOutputTab = 3;

  // A copy of session (a new case-listing session without one); a session nobody has edited gets the defaults.
  TCaseListDialog(TWindow* parent, const TSession* session, TObData& catalogue);

  static constexpr TRefusalTabs kRefusalTabs{.table = kTableTab, .output = kOutputTab, .selection = kSelectionTab};
  TRefusalTabs RefusalTabs() const override { return kRefusalTabs; }
  // Adds the four pages in tab order.
  virtual void CreatePages();

  TCaseSelectionPage* GetSelectionPage() const;
  TCaseTablePage* GetTablePage() const;
};
