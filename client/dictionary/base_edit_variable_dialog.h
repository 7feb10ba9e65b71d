// TBaseEditVariableDialog: what the editors of grouped and merged variables share. It holds the editing request,
// the session dialog whose database answers every dictionary question, and the common controls: the variable's
// name, its description label, the list of groupings (each row's text is the grouping's name, its leading blanks
// the indentation, two a level). It renames groupings in place, makes their names unique, moves them and checks
// the names on OK. The groupings' codes and event marks are kept beside the list's rows, in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/shell/resize_dialog.h"
#include "client/shell/url_static.h"
#include "engine/subset/grouping.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/list_window.h"

class TVELLDialog;
class TObDatabase;
struct DictUpdateStruct;

class TBaseEditVariableDialog : public TResizeDialog {
 public:
  static constexpr int kNameId = 100;
  static constexpr int kGroupingsId = 102;
  // The name's limit, the terminating zero counted.
  static constexpr int kNameLimit = 42;
  static constexpr int kMaxGroupingName = 60;
  static constexpr int kMaxGroupings = 32000;
  static constexpr int kMaxMoved = 500;
  // Posted to open the in-place edit of a grouping's name once the list has finished an earlier edit; wParam the
  // row.
  static constexpr uint32_t kEditMessage = WM_USER + 55;

  // The grouping list is control groupingsId; its end of an in-place edit reaches LvnEndLabelEdit through the
  // base's table only for kGroupingsId (another id's editor routes it itself).
  TBaseEditVariableDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                          const std::string& templateName, int descriptionId, int groupingsId = kGroupingsId);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // A name no grouping has: the proposed name cut to 60 characters ("..." ending the cut), then followed by "(1)",
  // "(2)" ... while taken. Taken means present in the sorted names when given (exactly), else equal to a row's
  // text ignoring case. truncated is raised when the name was cut.
  std::string GetUniqueGroupingName(const std::string& proposed, const std::vector<std::string>* sortedNames,
                                    bool& truncated) const;

 protected:
  int GroupingCount() const { return static_cast<int>(groupingData_.size()); }
  std::vector<int> SelectedGroupings() const;
  std::string GroupingName(int row) const;
  // Appends a grouping (row -1) or inserts it at the row; marked when the dialog keeps event marks.
  void InsertGrouping(int row, const std::string& name, const TGrouping& grouping);
  // Appends many groupings at once (each marked when the dialog keeps event marks).
  void AppendGroupings(const std::vector<std::string>& names, std::vector<TGrouping> groupings);
  void DeleteGrouping(int row);
  void SelectGrouping(int row, bool selected);
  // Moves the selected groupings one place up or down as one block in their order (more than 500 refused when
  // limited), their event marks with them.
  void MoveGroupings(bool up, bool limited);
  // The checks of OK before the format is built: the variable's name (answered trimmed), at least one grouping, the
  // groupings' names. Each failure is shown.
  bool ValidateVariable(std::string& name);
  void ResizeColumn();
  // Opens the in-place edit of the row's name once the list is ready.
  void StartRename(int row);
  // What the derived editor does when an in-place edit is about to open.
  virtual void RenameStarting() {}
  // What the derived editor does with its own rows' data when MoveGroupings reordered the rows: the new row k
  // holds what row order[k] held.
  virtual void GroupingsMoved(const std::vector<int>& /*order*/) {}
  bool LvnEndLabelEdit(TLwDispInfoNotify& info);
  // From the opening on, every key pressed while the grouping list has the focus goes to GroupingKey first (a
  // keyboard hook, removed when the window goes); the editor opened last is served.
  void WatchGroupingKeys();
  // True when the key was used.
  virtual bool GroupingKey(uint32_t /*key*/) { return false; }
  void CleanupWindow() override;
  TObDatabase& Database() const;
  // The description label: the request's description, or the base variable's (named like the base format).
  void ShowDescription();
  // The description dialog on the label's text (with its merged-variable help topic when merged).
  void EditDescription(bool merged);
  // OK's description: the label's text, unless it is the base variable's and the request had none.
  void StoreDescription();
  // Save to Dictionary: ticked when the request is saved or, when adding, the preference asks for it; enabled
  // only while the request is not saved; cleared and disabled where the user's dictionary cannot be written.
  void ShowSaveToDictionary(TCheckBox& save);

  DictUpdateStruct& request_;
  TVELLDialog& session_;
  TEdit name_;
  TURLStatic description_;
  TListWindow groupings_;
  // Beside each row: its codes and its event mark (marks only when keepsMarks_).
  std::vector<TGrouping> groupingData_;
  std::vector<bool> marks_;
  bool keepsMarks_ = false;
  std::string baseDescription_;

 private:
  HHOOK keyboardHook_ = nullptr;
  static TBaseEditVariableDialog* keyed_;

 private:
  TResult EvEdit(WPARAM wParam, LPARAM lParam);
  static TResult KeyboardProc(int code, WPARAM key, LPARAM flags);
  // The problem of a name typed for the row (empty when accepted); the name may be cut.
  std::string RenameProblem(std::string& name, int row);
};
