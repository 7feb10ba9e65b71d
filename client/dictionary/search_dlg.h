// The selection-statement editor ("SEARCH"): the user builds the lines of one selection statement of a subset from
// a variable tree, an operator list and the variable's values (a list of labels, or typed values and ranges), joins
// them with AND, OR and NOT, groups them with parentheses, moves, deletes, copies and pastes them, and on OK has
// the statement checked and stored into the subset (statement_check.h). It works on the text lines of its
// statement list; the rules for those lines are in statement_lines.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/dictionary/statement_edits.h"
#include "client/shell/field_trees.h"
#include "client/shell/resize_dialog.h"
#include "client/shell/url_static.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/win_values.h"

class QmSearchStatement;
class TObDatabase;
class TObSubset;
struct TTwNotify;

class TSearchDlg : public TResizeDialog {
 public:
  static constexpr int kStatementId = 300;
  static constexpr int kTreeId = 301;
  static constexpr int kOperatorId = 302;
  static constexpr int kConjunctionId = 303;
  static constexpr int kValueEditId = 304;
  static constexpr int kValuesId = 305;
  static constexpr int kCopyId = 306;
  static constexpr int kPasteId = 307;
  static constexpr int kDeleteId = 308;
  static constexpr int kModifyId = 309;
  static constexpr int kFindId = 310;
  static constexpr int kNewLineId = 311;
  static constexpr int kAddParenthesesId = 312;
  static constexpr int kDeleteParenthesesId = 313;
  static constexpr int kDeleteAllParenthesesId = 314;
  static constexpr int kUpId = 315;
  static constexpr int kDownId = 316;
  static constexpr int kOkId = 317;
  static constexpr int kCancelId = 318;
  static constexpr int kDescriptionId = 319;
  static constexpr int kRangeId = 320;
  static constexpr int kHelpId = IDHELP;
  // The longest line the editor builds.
  static constexpr int kMaxLineLength = 13960;
  // The string-table entries of the operators: flag digit, "~", display text, "~", operator text.
  static constexpr uint32_t kFirstOperatorString = 8950;

  TSearchDlg(TWindow* parent, TObSubset& subset);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // Expands the lines on merged variables into their groups' statements (statement_check.h).
  bool ConvertMergedVariables(QmSearchStatement& statement);

  bool CanClose() override;

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  int EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) override;
  // Escape and the close box: nothing while the statement is modified.
  void CmCancel() override;

 private:
  // Commands.
  void CmCheckAndStore();
  void CmCancelEdit();
  void CmHelp();
  void CmFind();
  void CmNewLine();
  void CmDelete();
  void CmUp() { MoveSelected(true); }
  void CmDown() { MoveSelected(false); }
  void CmAddParentheses();
  void CmDeleteParentheses();
  void CmDeleteAllParentheses();
  void CmCopy();
  void CmPaste();
  void CePaste(TCommandEnabler& enabler);
  // Notifications.
  void StatementSelectionChanged();
  void TreeSelectionChanged(TTwNotify& notify);
  void OperatorChanged();
  void ConjunctionChanged();
  void ValuesChanged();
  void ValueEditChanged();
  void ValueEditKilledFocus();
  TResult EvValueEditKey(WPARAM wParam, LPARAM lParam);

  // The statement list's texts, and the list refilled from texts.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  std::vector<bool> Selection() const;
  void FillConjunctions();
  void FillValues();
  void ArrangeValueControls();
  void StartNewLine();
  void RebuildLine();
  void LoadLine();
  void UpdateControls();
  // The selected block: first and last selected line; false without a selection.
  bool SelectedBlock(int& first, int& last) const;
  void MoveSelected(bool up);
  // The selected variable's name and category name; false without one.
  bool SelectedVariable(std::string& name, std::string& category);
  bool IsRangeFormat() const;
  std::string SelectedOperator() const;
  void SelectFirstOperator();
  void ShowSelectFirstLast();
  void Alert(const char* text, const char* caption);

  TListBox statements_;
  TCategoryFldListBox tree_;
  TListBox values_;
  TListBox operators_;
  TComboBox conjunctions_;
  TValueEdit valueEdit_;
  TURLStatic description_;
  TStatic range_;
  TCheckBox modify_;
  // The buttons, labels and rules, which the layout moves.
  std::vector<std::unique_ptr<TControl>> controls_;
  TObSubset& subset_;
  TObDatabase& database_;
  bool typedPending_ = false;
  bool modified_ = false;
  int currentLine_ = -1;
  QmString causeOfDeath_;
  std::vector<std::string> operatorTexts_;
  // Set while the editor changes its own controls: their notifications are not the user's.
  bool loading_ = false;
  // The template's button size, which the layout keeps.
  TSize buttonSize_;
};
