// TDialogDriver: works a created dialog as a user would, through its controls' widgets, so that the
// notifications typing and clicking send run the dialog's own handlers (EN_CHANGE, BN_CLICKED, CmOk ...). An
// action on a control that is missing, disabled, hidden or of the wrong kind fails the test and does nothing.
// Keys and mouse actions go through the window system as the user's would: the keyboard hook, shortcuts and
// mnemonics see keys first, and a click gives the focus as it does for the user. Control id 0 is the dialog itself;
// an id that no template control has names a child window of that id (a control the program made itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

class QWidget;
class TDialog;

class TDialogDriver {
 public:
  explicit TDialogDriver(TDialog& dialog) : dialog_(dialog) {}

  TDialog& Dialog() const { return dialog_; }
  bool IsOpen() const;

  // An edit or a combo box's edit field: replaces its text as typing would.
  void SetText(int id, const std::string& text);
  // A push button, check box or radio button.
  void Click(int id);
  // A combo or list box: picks the item at index (a list box's selection becomes that item alone).
  void Select(int id, int index);
  // A list box with extended selection: the items at the indexes become its selection, as Ctrl-clicks after a
  // click on the first would make it.
  void SelectItems(int id, const std::vector<int>& indexes);
  // The item with that text, compared exactly.
  void SelectString(int id, const std::string& text);

  // Modifier keys held with a key or a click.
  static constexpr uint32_t kShift = 1;
  static constexpr uint32_t kCtrl = 2;
  static constexpr uint32_t kAlt = 4;
  // A key (a virtual key: VK_TAB, VK_NEXT, 'A' ...) pressed and released where the focus is.
  void Key(uint32_t virtualKey, uint32_t modifiers = 0);
  // Clicks the control to give it the focus, then types text into it key by key.
  void Type(int id, const std::string& text);
  // The id of the control that has the focus: 0 for the dialog or none, -1 for a control without an id.
  int FocusId() const;
  // Moves the focus to the control as the Tab key reaches it: nothing is clicked, so a list keeps its selection.
  void Focus(int id);

  // Mouse actions at a point in the control's client coordinates.
  void ClickAt(int id, TPoint point, uint32_t modifiers = 0);
  void RightClickAt(int id, TPoint point);
  void DoubleClickAt(int id, TPoint point);
  // One notch is 120, positive away from the user.
  void WheelAt(int id, TPoint point, int delta);
  // Presses the left button at from, moves to to and lets go.
  void Drag(int id, TPoint from, TPoint to);

  // A list view: a click on a row (its first column), or on a column's header.
  void ClickRow(int id, int row, uint32_t modifiers = 0);
  void DoubleClickRow(int id, int row);
  void ClickColumn(int id, int column);
  // Types text into the list view's open edit of a row's text and ends the edit with Enter (commit) or Escape.
  void TypeLabel(int id, const std::string& text, bool commit = true);
  // A tree view: a click on the item reached by its texts from the top level down.
  void ClickTreeItem(int id, const std::vector<std::string>& path);
  // A check list: the user's toggle of an item's check mark (a click on the item, then Space).
  void ToggleCheck(int id, int index);
  // An up-down control: a press of its up or down arrow.
  void PressUpDown(int id, bool up);

  // What the user sees; a multi-line edit's lines end with CR LF.
  std::string GetText(int id) const;
  bool IsEnabled(int id) const;
  bool IsVisible(int id) const;
  bool IsChecked(int id) const;
  // A combo or list box's selected item, -1 when none.
  int GetSelIndex(int id) const;
  std::vector<std::string> GetItems(int id) const;

 private:
  // The control's widget; null (and a test failure) when it is missing or the dialog is closed.
  QWidget* Control(int id) const;
  // The widget when the user could act on it; null (and a test failure) otherwise.
  QWidget* Usable(int id, const char* action) const;
  // The dialog's window shown and active, so that keys and clicks reach it.
  void Activate() const;
  // The widget a mouse at a point of the control meets, and the point in its coordinates.
  QWidget* MouseTarget(int id, TPoint& point) const;

  TDialog& dialog_;
};
