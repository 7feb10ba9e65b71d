// TMergeAllDialog ("MergeAllBox", caption "Add All Merged Groupings"): the merged-variable editor's chooser of up
// to 20 variables whose value-label combinations "Add All" turns into groupings. The tree offers the database's
// variables that are not hidden, by category; the chosen list keeps the order of choosing, which the user can
// change. OK hands back the chosen names in list order.
#pragma once

#include <string>
#include <vector>

#include "client/shell/field_trees.h"
#include "client/shell/resize_dialog.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TObDatabase;

class TMergeAllDialog : public TResizeDialog {
 public:
  static constexpr int kTreeId = 300;
  static constexpr int kAddId = 301;
  static constexpr int kRemoveId = 303;
  static constexpr int kRemoveAllId = 304;
  static constexpr int kChosenId = 305;
  static constexpr int kUpId = 306;
  static constexpr int kDownId = 307;
  static constexpr int kHelpId = IDHELP;
  static constexpr int kTreeCaptionId = 308;
  static constexpr int kChosenCaptionId = 309;
  static constexpr size_t kMaxVariables = 20;

  TMergeAllDialog(TWindow* parent, TObDatabase& database, const std::string& templateName = "MergeAllBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // After OK: the chosen variables in list order.
  const std::vector<std::string>& GetChosenNames() const noexcept { return names_; }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  void CmAdd();
  void CmRemove();
  void CmRemoveAll();
  void CmUp();
  void CmDown();
  void CmHelp();
  void Move(bool up);
  void TreeDoubleClicked();
  void UpdateButtons();

  TObDatabase& database_;
  TCategoryFldListBox tree_;
  TListBox chosen_;
  TStatic treeCaption_;
  TStatic chosenCaption_;
  TButton add_;
  TButton remove_;
  TButton removeAll_;
  TButton up_;
  TButton down_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  std::vector<std::string> names_;
};
