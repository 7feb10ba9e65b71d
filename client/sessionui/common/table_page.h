// TTablePage: the Table page that the frequency, rate, survival, prevalence and MP-SIR session dialogs share. Above,
// the display variables: the result table's Page, Row and Column axes with the variables chosen for each; below, the
// database's available variables by category. Buttons move the selected available variable to an axis or a chosen
// variable between axes, reorder and remove variables and find a variable by name. The kinds' pages route the three
// axis buttons to CmAddToAxis and place them after LayoutControls.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "client/sessionui/common/table_axis_list_box.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/field_trees.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class QmField;

class TTablePage : public TVELLPage {
 public:
  static constexpr int kAvailableLabelId = 200;
  static constexpr int kAvailableId = 201;
  static constexpr int kAxesLabelId = 204;
  static constexpr int kAxesId = 205;
  static constexpr int kPageId = 206;
  static constexpr int kRowId = 207;
  static constexpr int kColumnId = 208;
  static constexpr int kFindId = 212;
  static constexpr int kRemoveId = 213;
  static constexpr int kMoveUpId = 214;
  static constexpr int kMoveDownId = 215;
  // The menu commands of the same actions.
  static constexpr int kMoveUpCommand = 1900;
  static constexpr int kMoveDownCommand = 1901;
  static constexpr int kRemoveCommand = 1902;

  explicit TTablePage(const std::string& templateName);

  bool LoadFromSession() override;
  // Page, then Row, then Column; false when an axis could not be stored (a library exception is shown).
  bool SaveToSession() override;
  void DatabaseChanged() override;
  bool ShowsVariables() const override { return true; }
  // The available tree's selected variable.
  bool GetSelectedVariable(TFieldSelection& selection) override;

  void LayoutControls(uint32_t sizeType, const TSize& size);
  // Removes from the axes, and with report tells the user about, the variables the database cannot use; true when
  // there was none.
  bool VerifyAxisVariables(bool report);
  void UpdateAxisButtons();
  // Whether variable (its field when known) may join the axis of tree; a move within one axis passes an empty
  // axis. Changes nothing.
  bool CanAddToAxis(TTableAxisListBox& tree, const std::string& axis, const std::string& variable, const QmField* field,
                    bool fromTree);
  // Whether the chosen variable of tree can move one place up or down: the move is possible and the variable may join
  // the axis it would reach.
  bool CanMoveAxisSelection(TTableAxisListBox& tree, bool up);
  // Adds the variable to the axis, or tells the user why not.
  bool AddToAxis(TTableAxisListBox& tree, const std::string& axis, const std::string& variable);
  // The axis's variables as session variables of the dimension; false when one failed (all are tried).
  bool SaveAxis(int32_t dimension, const std::string& axis);
  // The session dimension of the axis that holds the variable and its level there; TSessionVar::kNotApplicable and 0
  // when no axis holds it.
  std::pair<int32_t, int16_t> AxisPlaceOf(const std::string& variable);
  // Commands 206 (Page), 207 (Row) and 208 (Column).
  void CmAddToAxis(uint32_t id);
  void MoveVariableUp();
  void MoveVariableDown();
  // Removes from the Page, Row and Column axes the variables whose fields have the type letter N, which only case
  // listings accept, and lists them once.
  void RemoveListingOnlyVariables();

  TTableAxisListBox& GetAxisTree() noexcept { return axes_; }
  TCategoryFldListBox& GetAvailableTree() noexcept { return available_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;
  // The Page, Row and Column buttons at the right edge, one under the other, from beside the axes' bottom.
  void PlaceAxisButtonsBelowAxes(const TSize& size);

 private:
  void ReloadAvailable();
  // Verifies the variables of one axis, from the last to the first, removing those the database cannot use.
  void VerifyAxis(const std::string& axis, TVarCounter& counter);
  // Whether a variable on any axis is an extra variable derived from the age at prevalence.
  bool AxesHoldPrevalenceAge();
  // A field among the extra variables, then among all fields; null when none has the name.
  QmField* FindField(const std::string& name) const;
  void Remove();

  void CmFind();
  void EvAxesClick();
  void EvAvailableClick();
  void EvAvailableDoubleClick();
  void EvAxesDoubleClick();
  void EvAxesKey(TTwKeyDownNotify& key);

  // The button of an id among the page's buttons.
  TButton& Button(int id);

  TCategoryFldListBox available_;
  TTableAxisListBox axes_;
  TStatic availableLabel_;
  TStatic axesLabel_;
  TButton page_;
  TButton row_;
  TButton column_;
  TButton find_;
  TButton remove_;
  TButton moveUp_;
  TButton moveDown_;
};
