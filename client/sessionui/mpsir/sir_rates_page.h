// TSIRRatesPage: the "Rates" tab of the MP-SIR session dialog. It lists the referent-rate tables of the catalogue
// that suit the dialog's database, opens the chosen one as the database's referent-rate base, describes it, shows
// its rate file and the session that made it, deletes and renames the tables users exported, and holds the
// inclusion list: the cohort values that no rate grouping covers, each excluded or counted with one grouping's rate
// (sir_rates_inclusions.cpp). The usability check of a table for a database is here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/sessionui/common/database_list.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/multi_column_list.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class QmFormat;
class QmString;
class TObData;
class TObDataLocation;
class TSIRDialog;

class TSIRRatesPage : public TVELLPage {
 public:
  static constexpr int kRateListId = 100;
  static constexpr int kOtherRatesId = 101;
  static constexpr int kRenameId = 102;
  static constexpr int kDeleteId = 103;
  static constexpr int kViewRatesId = 104;
  static constexpr int kViewSessionId = 105;
  static constexpr int kDetailsLabelId = 106;
  static constexpr int kDetailsId = 107;
  static constexpr int kInclusionListId = 108;
  static constexpr int kIncludeLabelId = 109;
  static constexpr int kIncludeAsId = 110;

  // Columns of the rate list and of the inclusion list.
  enum RateColumn : int { kOrderColumn = 0, kLocationColumn, kIdColumn, kNameColumn, kEventColumn, kUserColumn };
  enum InclusionColumn : int {
    kCohortValueColumn = 0,
    kUsageValueColumn,
    kCohortVariableColumn,
    kRateVariableColumn,
    kNotInRatesColumn,
    kProcessAsColumn
  };

  TSIRRatesPage();
  ~TSIRRatesPage() override;

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // The rate list and the table it opens.
  void FillRateList();
  int AddRateRow(QmIniSection& section);
  // Selects the row of id, or for 0 (or an ID without a row) the database's default table; true when the default
  // was selected.
  bool SelectRate(int32_t id);
  void OpenSelectedRate();
  void OpenRateFile();
  void ClearRateDetails();
  void ShowRateDetails();
  void ShowAddedGroupingsNotice();
  // The notice's text for an event format whose last added lines (the last one "All Events") are added in all.
  static std::string AddedGroupingsText(const QmFormat& format, int added);
  void RateSelectionChanged();
  // A table of this ID was deleted, added or renamed.
  void RateTableChanged(int32_t id);
  // Whether the referent-rate table of section can serve database; reason says why not (empty when it can).
  static bool CheckRateTable(TObDatabase& database, QmIniSection& section, QmString& reason);
  // The same for the dialog's database.
  bool CheckRateTable(QmIniSection& section, QmString& reason);
  // Whether some whole number of the cohort value text lies in a grouping of the rate variable.
  static bool RateVariableHasValue(const TSessionVar& variable, const char* values);

  // The inclusion list (sir_rates_inclusions.cpp).
  void FillInclusionList();
  void UpdateIncludeControls();
  void CmIncludeAs();
  bool StoreInclusions();
  void LoadInclusions();

  // The enumerations over the MDI client's windows (sir_rates_commands.cpp): whether window is another MP-SIR
  // session whose referent-rate base is the table that owner's Rates page holds as pending; and telling an MP-SIR
  // session's Rates page of a change.
  static bool IsRateInOtherSession(TWindow& window, TSIRDialog& owner);
  static void NotifyRateTableChanged(TWindow& window, int32_t id);
  // Whether an MP-SIR session other than owner's has the table of id open (owner's pending ID restored after).
  static bool IsRateInAnyOtherSession(TSIRDialog& owner, int32_t id);
  // RateTableChanged on the Rates page of every open MP-SIR session, owner's included.
  static void NotifyAllRateTableChanged(TSIRDialog& owner, int32_t id);
  // Deletes the table's section and files, reporting a refusal or files that stay over owner; false when the
  // section was not removed.
  static bool DeleteTable(TWindow& owner, TObDataLocation& location, int32_t id);
  // The MDI client's open requests: a case-listing table window on a rate file, a session window on a session.
  static void RequestTableWindow(const std::string& path);
  static void RequestSessionWindow(const TSession& session);
  // The session window on the session of the table's rate file; false (after "Could not open rate file." over owner
  // when the file cannot be read) without one.
  static bool ViewRateSession(TWindow& owner, const TObData& catalogue, int32_t id);

  int32_t GetPendingRateID() const noexcept { return pendingRateId_; }
  void SetPendingRateID(int32_t id) noexcept { pendingRateId_ = id; }
  // The kept referent-rate session of a loaded MP-SIR session the user asked to see; the caller owns it.
  std::unique_ptr<TSession> TakeOriginalRateSession() { return std::move(originalRateSession_); }
  bool HasOriginalRateSession() const noexcept { return originalRateSession_ != nullptr; }

  TDatabaseList& GetRateList() noexcept { return rateList_; }
  TMultiColumnList& GetInclusionList() noexcept { return inclusionList_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // Both lists' columns: set out in width (0: only made, the first time), then each widened to its texts.
  void SetupListColumns(int width);
  void WidenListColumns();
  // The selection dialog in mode; its chosen ID and whether the original session is to be shown.
  int32_t RunSelectionDialog(int mode, bool& viewOriginal);
  // Keeps the session's nested referent-rate session as the original one.
  void KeepOriginalRateSession();
  bool SelectedIsUserTable(int32_t& id) const;
  // The data location that holds the table of id.
  TObDataLocation* LocationOf(int32_t id) const;
  // The section of the selected row; null without exactly one selected row.
  QmIniSection* SelectedSection(int32_t& id) const;
  int SelectedRow() const;
  void ClearRateSelection();
  int FindRowByID(int32_t id) const;

  void CmDelete();
  void CmRename();
  void CmViewRates();
  void CmViewSession();
  void CmViewOtherRates();
  void EvColumnClick(TLwNotify& notify);
  void EvRateItemChanged(TLwNotify& notify);
  void EvInclusionItemChanged(TLwNotify& notify);
  TResult EvListSelected(WPARAM wParam, LPARAM lParam);

  TDatabaseList rateList_;
  TMultiColumnList inclusionList_;
  TNoEscapeEdit details_;
  TComboBox includeAs_;
  TStatic includeLabel_;
  TStatic detailsLabel_;
  TButton otherRates_;
  TButton delete_;
  TButton rename_;
  TButton viewSession_;
  TButton viewRates_;
  int32_t pendingRateId_ = 0;
  std::unique_ptr<TSession> originalRateSession_;
};
