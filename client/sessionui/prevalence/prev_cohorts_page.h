// TPrevCohortsPage: the Survival Cohorts page of prevalence sessions. Cases lost to follow-up before the prevalence
// date count as alive by the survival of their cohort; the page chooses the cohort variables (up to eight database
// variables whose groupings define the cohorts, in order) and the method of that survival with its expected rate
// table. Only the observed method is offered.
#pragma once

#include <cstdint>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/field_trees.h"
#include "client/shell/url_static.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"

class TPrevCohortsPage : public TVELLPage {
 public:
  static constexpr int kMethodLabelId = 400;
  static constexpr int kMethodLinkId = 401;
  static constexpr int kObservedId = 402;
  static constexpr int kProfileId = 403;
  static constexpr int kRatesLabelId = 404;
  static constexpr int kRatesId = 405;
  static constexpr int kCohortsLabelId = 406;
  static constexpr int kCohortsId = 407;
  static constexpr int kRemoveId = 408;
  static constexpr int kMoveUpId = 409;
  static constexpr int kMoveDownId = 410;
  static constexpr int kAvailableLabelId = 411;
  static constexpr int kTreeId = 412;
  static constexpr int kAddId = 413;
  static constexpr int kFindId = 414;
  static constexpr int kMaxCohortVariables = 8;
  // The dictionary flags of the fields that are never cohorts (cause-of-death definitions, the referent-rate
  // base's fields), and of the calculated ages, which are left out of the tree only.
  static constexpr uint32_t kHiddenFieldMask = 0x600;
  static constexpr uint32_t kCalculatedAgeMask = 0x800;

  TPrevCohortsPage();

  bool LoadFromSession() override;
  // False when a cohort variable could not be added to the session.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  bool ShowsVariables() const override { return true; }
  void ShowHelp() override;
  // The tree's selected field (category -1 for a category or nothing).
  bool GetSelectedVariable(TFieldSelection& selection) override;

  void UpdateButtons();
  TListBox& GetCohortList() noexcept { return cohorts_; }
  TCategoryFldListBox& GetTree() noexcept { return tree_; }
  TComboBox& GetRateList() noexcept { return rates_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  int EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) override;

 private:
  // The table of the ID (0: the database's default) selected, or with an alert the first.
  void SelectExpectedRateTable(int32_t id);
  void RefreshAvailableVariables();
  // What a change of database does; selectTable: the database's default expected rate table is chosen.
  void Refresh(bool selectTable);
  // Removes, and with report tells about, the listed variables the database does not offer; true when none was.
  bool VerifyCohortVariables(bool report);

  void CmAdd();
  void CmRemove();
  void CmFind();
  void CmMoveUp();
  void CmMoveDown();
  void CmMethodChanged();
  void EvListDoubleClick();
  void EvTreeDoubleClick();

  TURLStatic methodLink_;
  TRadioButton observed_;
  TRadioButton profile_;
  TStatic ratesLabel_;
  TComboBox rates_;
  TStatic cohortsLabel_;
  TListBox cohorts_;
  TButton remove_;
  TButton moveUp_;
  TButton moveDown_;
  TStatic availableLabel_;
  TCategoryFldListBox tree_;
  TButton add_;
  TButton find_;
};
