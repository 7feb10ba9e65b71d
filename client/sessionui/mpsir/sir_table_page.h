// TSIRTablePage: the Table page of MP-SIR sessions, in one of three forms chosen by the output table type: the page,
// row and column variables of the SIR tables, those of a frequency of person records, or the columns and sort order
// of a case listing. Beside the database's variables it offers the variables the calculation computes for every
// person (the time-dependent "Latency", "Attained Age" and "Attained Calendar Year", and "Selected Events", "Event
// Number", "Total Number of Events", "Reason for Exit"), which it stores as calculated variables with their
// groupings (sir_table_variables.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "client/sessionui/common/table_page.h"
#include "platform/ui/list_box.h"
#include "platform/ui/tree_window.h"

class TVarCounter;

class TSIRTablePage : public TTablePage {
 public:
  static constexpr int kSeparatorId = 101;
  static constexpr int kEventLabelId = 102;
  static constexpr int kEventTreeId = 103;
  static constexpr int kCohortLabelId = 104;
  static constexpr int kFrequencyAxesId = 301;
  static constexpr int kCalculatedLabelId = 302;
  static constexpr int kCalculatedTreeId = 303;
  static constexpr int kFrequencyCohortLabelId = 304;
  static constexpr int kIndexRecordId = 305;
  static constexpr int kColumnLabelId = 401;
  static constexpr int kColumnListId = 402;
  static constexpr int kSortLabelId = 403;
  static constexpr int kSortListId = 404;
  static constexpr int kListUpId = 405;
  static constexpr int kListDownId = 406;
  static constexpr int kListDeleteId = 407;
  static constexpr int kRecommendedLabelId = 408;
  static constexpr int kRecommendedId = 409;
  static constexpr int kListAvailableLabelId = 410;
  static constexpr int kAddColumnId = 411;
  static constexpr int kAddSortId = 412;
  static constexpr int kSortGroupId = 413;
  static constexpr int kSortIndexId = 414;
  static constexpr int kSortFirstEventId = 415;

  // The most sort variables of a case listing, and columns.
  static constexpr int kMostSortVariables = 50;
  static constexpr int kMostColumns = 250;

  TSIRTablePage();

  bool LoadFromSession() override;
  // SIR-table axes, frequency axes, then the listing's lists; false at the first that fails.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  // The output type changed: the page shows that type's form.
  void SetDefaults() override;
  void ShowHelp() override;

  // After the rate base's event variables or the database's variables changed.
  void ReloadVariables();
  // The calculated variables that fit the records the Statistic page counts; frequency axis variables that no
  // longer fit are removed and reported ("Record Type Change").
  void RefreshCalculatedVariables();

  TTableAxisListBox& GetFrequencyAxes() noexcept { return frequencyAxes_; }
  TListBox& GetColumnList() noexcept { return columns_; }
  TListBox& GetSortList() noexcept { return sort_; }
  TListBox& GetRecommendedList() noexcept { return recommended_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // The base's set-up, which loads the page; then the calculated variables' trees get the page's images.
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  // Ctrl+Up, Ctrl+Down and Delete in the column and sort lists.
  int EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) override;

 private:
  int32_t OutputType() const;
  bool IsFrequencyForm() const;
  bool IsListingForm() const;
  TTableAxisListBox& ActiveAxes();
  // Whether only the index record / event records are counted (the Statistic page), and a separate event date.
  bool CountsIndexOnly() const;
  bool CountsEventRecords() const;
  bool HasSeparateEventDate() const;

  void ArrangeControls();
  void FillCalculatedTrees();
  void FillEventTree();
  void FillFrequencyCalculatedTree();
  void FillRecommendedList();
  void LoadAxis(int32_t code, TTableAxisListBox& tree, const char* axis);
  void LoadCaseListVariables();
  bool VerifyTableVariables(bool report);
  void HideSpecialFields();
  void SetListItemData();
  // Removes from the frequency axes the variables the test picks, noting each in the counter.
  void RemoveInvalidAxisVariables(TVarCounter& counter, bool (*remove)(const std::string& name));
  void UpdateButtons();
  void UpdateListButtons();
  TListBox* GetActiveList();

  // The stores (sir_table_variables.cpp).
  bool SaveAxis(int32_t code, TTableAxisListBox& tree, const char* axis);
  bool SaveTimeVariable(int32_t code, const char* name, const char* base);
  bool SaveEventListVariable(int32_t code, const char* name, const char* base);
  bool SaveSelectedEventsVariable(int32_t code, const char* base);
  bool SaveCaseListVariables();

  void EvAddToAxis(const char* axis);
  void CmAddToPage() { EvAddToAxis("Page"); }
  void CmAddToRow() { EvAddToAxis("Row"); }
  void CmAddToColumn() { EvAddToAxis("Column"); }
  void EvAddToList(bool sortList);
  void CmAddColumn() { EvAddToList(false); }
  void CmAddSort() { EvAddToList(true); }
  void EvMoveUp();
  void EvMoveDown();
  void EvRemove();
  void ListMove(int step);
  void CmListUp() { ListMove(-1); }
  void CmListDown() { ListMove(1); }
  void CmListRemove();
  void MoveListItems(TListBox& list, int step);
  void RemoveListItems(TListBox& list);
  void EvAxisTreeClick();
  void EvFieldTreeClick();
  void EvCalculatedTreeClick();
  void EvColumnListSelChange();
  void EvSortListSelChange();
  // Ctrl+Up, Ctrl+Down and Delete in the shown axis tree.
  void EvAxisTreeKeyDown(TTwKeyDownNotify& key);
  // The dictionary on the chosen frequency axis variable's field, or on none.
  void EvAxisTreeDblClk();
  // The dictionary on the list's one chosen variable, or on none.
  void EvListDblClk(TListBox& list);
  void EvColumnListDblClk() { EvListDblClk(columns_); }
  void EvSortListDblClk() { EvListDblClk(sort_); }
  // A name added to a calculated variables' tree, with the page's image.
  static void AddCalculatedItem(TTreeWindow& tree, const char* name);

  TStatic separator_;
  TStatic eventLabel_;
  TTreeWindow eventTree_;
  TStatic cohortLabel_;
  TTableAxisListBox frequencyAxes_;
  TStatic calculatedLabel_;
  TTreeWindow calculatedTree_;
  TStatic frequencyCohortLabel_;
  TCheckBox indexRecord_;
  TStatic columnLabel_;
  TListBox columns_;
  TStatic sortLabel_;
  TListBox sort_;
  TButton listUp_;
  TButton listDown_;
  TButton listDelete_;
  TStatic recommendedLabel_;
  TListBox recommended_;
  TStatic listAvailableLabel_;
  TButton addColumn_;
  TButton addSort_;
  TGroupBox sortGroup_;
  TRadioButton sortIndex_;
  TRadioButton sortFirstEvent_;
};
