// "Find" ("FindField") of a case-listing window: finds the next row, up or down, whose value of one shown field
// equals a value picked from the labels of the field's session variable or typed in its stored or converted form,
// and makes that cell the grid's current cell. The box stays open; Find Next goes on from the grid's current row.
#pragma once

#include <cstdint>
#include <string>

#include "library/core/qm_exception.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class QmFile;
class TDataTable;
class TSession;
class TSessionVar;

// A search that cannot run: its message is shown as it stands (level 0).
class ObFindException : public QmException {
 public:
  explicit ObFindException(const char* message);
};

class TObFindDialog : public TDialog {
 public:
  static constexpr int kValueListId = 100;
  static constexpr int kValueEditId = 101;
  static constexpr int kFieldId = 103;
  static constexpr int kUpId = 104;
  static constexpr int kDownId = 105;
  static constexpr int kFindId = 106;
  static constexpr int kFindNextId = 107;
  static constexpr int kRangeId = 108;
  static constexpr int kHelpId = IDHELP;
  // The value of a blank: an empty typed value and a merged variable's blank entry stand for it.
  static constexpr int32_t kBlankValue = 2140000000;
  // The most characters of a typed value read.
  static constexpr size_t kMostTypedCharacters = 255;

  // field: the field number the box starts on (the grid's pending column).
  TObFindDialog(TWindow* parent, TDataTable& grid, QmFile& file, const TSession& session, int32_t field);

  // Searches the column at position from the row after startRow in the direction (+1 down, -1 up); startRow 0
  // starts at the first (last) row. Found: the cell becomes current. Not found: a beep after a start row, else
  // "No matches were found.".
  void FindValue(int32_t position, int32_t startRow, int direction);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  // The value boxes for the field chosen in the field box.
  void FillValues();
  // Shows the value edit (free entry) or the value list, and hides the other.
  void ShowValueBox(bool edit);
  void FillMerged(TComboBox& box, const TSessionVar& variable);
  void FillSingleValues(TComboBox& box, const TSessionVar& variable);
  void CmFind();
  void CmFindNext();
  void CmHelp();
  // The column position of the chosen field, -1 without one.
  int32_t ChosenPosition() const;
  int Direction() const;
  // The value sought; raises ObFindException or xConvertInvalidValue.
  int32_t SoughtValue(int32_t field);
  int32_t TypedValue(int32_t field, const std::string& typed) const;
  // Gives the shown value box the focus, then shows the text.
  void ShowMessage(const std::string& text);
  // A malformed typed value: the range of the field's values and, with entries to choose, the list.
  void ShowRangeMessage();

  TComboBox valueList_;
  TComboBox valueEdit_;
  TComboBox fields_;
  TDataTable& grid_;
  QmFile& file_;
  const TSession& session_;
  int32_t initialField_;
  TStatic range_;
  TRadioButton up_;
  TRadioButton down_;
  bool editShown_ = false;
};
