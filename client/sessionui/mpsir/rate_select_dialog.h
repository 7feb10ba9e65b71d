// TRateSelectDlg: "Select Referent Rates", the modal list of every referent-rate table of the catalogue, with
// "Valid" or the reason why a table does not suit the MP-SIR dialog's database. In mode 0 the user browses, in mode
// 1 chooses a replacement for the session's table that was not found (or asks to see the session's own original
// referent-rate session instead). It describes the selected table, opens its rate file or session in windows of
// their own, and deletes or renames tables that users exported into a local folder.
#pragma once

#include <cstdint>

#include "client/sessionui/common/database_list.h"
#include "client/shell/resize_dialog.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class QmIniSection;
class QmString;
class TSIRDialog;

class TRateSelectDlg : public TResizeDialog {
 public:
  static constexpr int kRateListId = 100;
  static constexpr int kRenameId = 102;
  static constexpr int kDeleteId = 103;
  static constexpr int kViewRatesId = 104;
  static constexpr int kViewSessionId = 105;
  static constexpr int kDetailsLabelId = 106;
  static constexpr int kDetailsId = 107;
  static constexpr int kInstructionsId = 200;
  static constexpr int kMessageId = 201;
  static constexpr int kOkId = 202;
  static constexpr int kViewOriginalId = 203;
  static constexpr int kStatusColumn = 6;
  // The least size, in units of the layout scale.
  static constexpr int kMinimumWidth = 540;
  static constexpr int kMinimumHeight = 350;

  // mode 0 browses, 1 chooses a replacement.
  TRateSelectDlg(TSIRDialog& owner, int mode);

  // The ID chosen with OK, or viewed with View Rates or View Session; 0 when none.
  int32_t GetChosenRateID() const noexcept { return chosenRateId_; }
  // Whether "View Original Rate Session" ended the dialog.
  bool IsViewOriginalSession() const noexcept { return viewOriginal_; }

  TDatabaseList& GetRateList() noexcept { return rateList_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  void FillRateList();
  int AddRateRow(QmIniSection& section, const QmString& reason);
  void ShowRateDetails();
  void SetupListColumns(int width);
  // The selected row's ID and section; null without exactly one selected row or without keys.
  QmIniSection* SelectedSection(int32_t& id) const;
  // Exactly one row is selected, of a user table on a local folder; its ID.
  bool SelectedUserTable(int32_t& id) const;

  void CmOkButton();
  void CmDelete();
  void CmRename();
  void CmViewOriginal();
  void CmViewRates();
  void CmViewSession();
  void EvColumnClick(TLwNotify& notify);
  void EvItemChanged(TLwNotify& notify);
  TResult EvListSelected(WPARAM wParam, LPARAM lParam);

  TSIRDialog& owner_;
  int mode_;
  TDatabaseList rateList_;
  TNoEscapeEdit details_;
  TStatic message_;
  TStatic instructions_;
  TStatic detailsLabel_;
  TButton ok_;
  TButton viewOriginalButton_;
  TButton delete_;
  TButton rename_;
  TButton viewSession_;
  TButton viewRates_;
  int32_t chosenRateId_ = 0;
  bool viewOriginal_ = false;
};
