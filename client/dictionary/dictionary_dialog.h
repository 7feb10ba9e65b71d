// "Dictionary" ("DictionaryMainBox"): every variable of a session dialog's database in a tree by category, and the
// commands over them: Create a user-defined variable on the selected one, Edit or Delete a user-defined variable,
// Merge (a new merged variable), Export and Import variable definitions, the user Categories and Find. Each
// command fills an editing request, runs the variable editor or the merged-variable editor on it and has the
// session dialog apply the result (this session only, or saved to the dictionary for every open session of the
// database). GetChanged tells the caller to refresh the session windows of the database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/shell/field_trees.h"
#include "client/shell/resize_dialog.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class QmField;
class TObDatabase;
class TVELLDialog;
struct DictUpdateStruct;

class TDictionaryDialog : public TResizeDialog {
 public:
  static constexpr int kTreeId = 100;
  static constexpr int kCreateId = 101;
  static constexpr int kEditId = 102;
  static constexpr int kDeleteId = 103;
  static constexpr int kExportId = 104;
  static constexpr int kFindId = 105;
  static constexpr int kImportId = 106;
  static constexpr int kMergeId = 107;
  static constexpr int kCategoriesId = 108;
  static constexpr int kTitleId = 109;
  static constexpr int kDatabaseLabelId = 110;
  static constexpr int kHelpId = IDHELP;

  // The initial selection, when given with a name and a category number of 0 or more, is selected on opening.
  TDictionaryDialog(TVELLDialog& session, const TFieldSelection* initial,
                    const std::string& templateName = "DictionaryMainBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // Whether a definition or the categories changed.
  bool GetChanged() const noexcept { return changed_; }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  TObDatabase& Database() const;
  // The selected variable (its number in number), or none for a category node or no selection.
  std::optional<TFieldSelection> Selected(int* number = nullptr);
  bool IsSystemVariable(const TFieldSelection& selection, int number);
  // The selected variable's field and its format; shows the missing-format error and answers null.
  QmField* SelectedField(const TFieldSelection& selection);
  // Fills the request of the selected variable (its format already a copy of the variable's).
  using TRequestFiller = std::function<void(const TFieldSelection&, const QmField&, DictUpdateStruct&)>;
  // Create and Edit: the request of the selected variable runs through its editor and is applied; a missing
  // format is reported, a library exception shown.
  void EditSelected(const TRequestFiller& fill);
  // Runs the editor of the request's kind; true unless cancelled.
  bool RunEditor(DictUpdateStruct& request);
  // Applies the request, refills the tree and selects the variable by the request's category.
  void Apply(DictUpdateStruct& request);
  void Refill();
  void CmCreate();
  void CmEdit();
  void CmDelete();
  void CmMerge();
  void CmExport();
  void CmImport();
  void CmCategories();
  void CmFind();
  void CmHelp();
  void UpdateButtons();
  void TreeDoubleClicked();
  void TreeKeyDown(TTwKeyDownNotify& notify);

  TVELLDialog& session_;
  TCategoryFldListBox tree_;
  TStatic title_;
  TStatic databaseLabel_;
  TButton create_;
  TButton edit_;
  TButton delete_;
  TButton merge_;
  TButton export_;
  TButton import_;
  TButton categories_;
  TButton find_;
  TButton close_;
  TButton help_;
  std::optional<TFieldSelection> initial_;
  bool changed_ = false;
};
