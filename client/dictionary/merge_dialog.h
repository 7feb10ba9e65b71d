// "Edit Merged Variable" ("MergeVariableBox"): the editor of merged variables, whose groupings are selection
// statements over the database's variables, and of the survival sessions' cause-of-death definition (caption
// "Survival Specific Cause of Death Definition"), one grouping "Dead" whose statement may use only the database's
// cause-of-death variables. Each grouping's statement is made in the statement editor, which runs with the
// variables a merged grouping may not use hidden; "Add All" makes one grouping per combination of the value labels
// of up to 20 chosen variables. OK rewrites groupings on user-defined variables onto their bases, checks and
// converts every statement and writes the variable's two formats (names and statements as entered; converted
// statements) into the editing request, which the caller applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dictionary/base_edit_variable_dialog.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TMergeDialog : public TBaseEditVariableDialog {
 public:
  static constexpr int kDescriptionId = 101;
  static constexpr int kEditDescriptionId = 102;
  static constexpr int kMergedGroupingsId = 103;
  static constexpr int kEditId = 104;
  static constexpr int kAddId = 105;
  static constexpr int kDeleteId = 106;
  static constexpr int kRenameId = 107;
  static constexpr int kUpId = 112;
  static constexpr int kDownId = 113;
  static constexpr int kSaveId = 120;
  static constexpr int kDefinitionId = 121;
  static constexpr int kOtherId = 122;
  static constexpr int kAddAllId = 123;
  static constexpr int kHelpId = IDHELP;
  static constexpr int kMaxMergedGroupings = 16000;

  TMergeDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
               const std::string& templateName = "MergeVariableBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void CmOk() override;
  void GroupingsMoved(const std::vector<int>& order) override;
  bool GroupingKey(uint32_t key) override;

 private:
  bool IsCauseOfDeath() const;
  void FillMergeGroupings();
  // Runs the statement editor on the text for the grouping of that name (empty: a new one); on OK the text is the
  // statement as entered, each line ended by CR LF.
  bool EditStatement(std::string& text, const std::string& name);
  // Hides, for the statement editor of a cause-of-death definition, every variable but the database's
  // cause-of-death variables (a user-defined one counts by its base).
  void HideAllButCauseOfDeath();
  // The statement of the row, blanks trimmed.
  std::string StatementText(int row);
  void AppendMerged(const std::string& name, const QmSearchStatement& statement);
  bool BuildFormats(const std::string& name);
  // The too-many-groupings error; false when count more groupings would pass the limit.
  bool RoomFor(int64_t count);
  void CreateCauseOfDeath();
  void CmAdd();
  void CmAddAll();
  void CmEdit();
  void CmDelete();
  void CmRename();
  void CmUp();
  void CmDown();
  void CmEditDescription();
  void CmHelp();
  void GroupingDoubleClicked();
  // The cause-of-death definition's start: a new one's statement editor (Cancel closes the dialog), or the
  // editor of the stored one.
  TResult EvStart(WPARAM wParam, LPARAM lParam);
  void UpdateButtons();

  TButton editDescription_;
  TButton edit_;
  TButton add_;
  TButton addAll_;
  TButton delete_;
  TButton rename_;
  TButton up_;
  TButton down_;
  TCheckBox other_;
  TCheckBox save_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  TEdit definition_;
  TStatic nameLabel_;
  TStatic descriptionLabel_;
  TStatic groupingsLabel_;
  TStatic definitionLabel_;
  // Beside each row: its statement as entered.
  std::vector<QmSearchStatement> statements_;
  // The cause-of-death definition's first statement editor was cancelled: the dialog closes at once.
  uint8_t definitionCancelled_ = 0;
};
