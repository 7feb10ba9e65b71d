/*
 * Finds a dialog's control by id, checks that a user could act on it, sends its widget a Qt call
 * or synthetic input, then pumps the waiting messages so that posted notifications are handled
 * before the caller looks at the result. Queries go through Control, which asks only that the
 * widget exists; actions go through Usable, which also wants it enabled and not hidden, except Key
 * and TypeLabel. Key and mouse actions call Activate first, as they depend on the active window,
 * while SetText, Click and Select work on the widget directly. ADD_FAILURE does not stop the test,
 * so the methods return after it.
 */
#include "tests/support/ui/dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVariant>
#include <QWheelEvent>

#include <array>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/widget_properties.h"
#include "platform/ui/win_values.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// Takes the name from the template, not from the window, because the messages about a closed
// dialog use it too.
std::string Name(const TDialog& dialog) {
  return "dialog \"" + dialog.GetTemplate().name + "\"";
}

// The driver's modifiers are bits and combine: kShift | kCtrl is 3 and gives Shift and Control
// together.
Qt::KeyboardModifiers QtModifiers(uint32_t modifiers) {
  Qt::KeyboardModifiers qt;
  qt |= (modifiers & TDialogDriver::kShift) != 0 ? Qt::ShiftModifier : Qt::NoModifier;
  qt |= (modifiers & TDialogDriver::kCtrl) != 0 ? Qt::ControlModifier : Qt::NoModifier;
  qt |= (modifiers & TDialogDriver::kAlt) != 0 ? Qt::AltModifier : Qt::NoModifier;
  return qt;
}

Qt::Key QtKey(uint32_t virtualKey) {
  // Virtual keys and Qt keys share the ASCII codes of capital letters and digits, so 'A' (65) is
  // Qt::Key_A as it stands. Lower-case letters are not accepted here.
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    return static_cast<Qt::Key>(virtualKey);
  }
  // Both sets number F1 to F12 consecutively, so the distance from F1 carries over: VK_F1 + 4
  // becomes Qt::Key_F1 + 4, which is F5.
  if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12) {
    return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1));
  }
  static const std::array<std::pair<uint32_t, Qt::Key>, 15> kKeys{{
      {VK_BACK, Qt::Key_Backspace},
      {VK_TAB, Qt::Key_Tab},
      {VK_RETURN, Qt::Key_Return},
      {VK_ESCAPE, Qt::Key_Escape},
      {VK_SPACE, Qt::Key_Space},
      {VK_PRIOR, Qt::Key_PageUp},
      {VK_NEXT, Qt::Key_PageDown},
      {VK_END, Qt::Key_End},
      {VK_HOME, Qt::Key_Home},
      {VK_LEFT, Qt::Key_Left},
      {VK_UP, Qt::Key_Up},
      {VK_RIGHT, Qt::Key_Right},
      {VK_DOWN, Qt::Key_Down},
      {VK_INSERT, Qt::Key_Insert},
      {VK_DELETE, Qt::Key_Delete},
  }};
  for (const auto& [virtual_, qt] : kKeys) {
    if (virtual_ == virtualKey) {
      return qt;
    }
  }
  ADD_FAILURE() << "the driver has no key for virtual key " << virtualKey;
  return Qt::Key_unknown;
}

}  // namespace

bool TDialogDriver::IsOpen() const {
  return dialog_.IsWindow();
}

// Looks among the template's controls first and only then among the child windows the program
// made, so a template control wins when both have the id. Disabled and hidden widgets are returned
// as well, which lets the queries report on them.
QWidget* TDialogDriver::Control(int id) const {
  if (!dialog_.IsWindow()) {
    ADD_FAILURE() << Name(dialog_) << " is closed; control " << id << " cannot be reached";
    return nullptr;
  }
  QWidget* widget = id == 0 ? dialog_.GetWidget() : dialog_.GetControlWidget(id);
  if (widget == nullptr && id != 0) {
    const TWindow* child = dialog_.ChildWithId(id);
    widget = child != nullptr ? child->GetWidget() : nullptr;
  }
  if (widget == nullptr) {
    ADD_FAILURE() << Name(dialog_) << " has no control " << id;
  }
  return widget;
}

// The action is a verb phrase that completes the failure message, as in "cannot click control 5 of
// ...". Control has already reported a missing widget, so null passes through here without a
// second message. For a control both disabled and hidden the message says disabled.
QWidget* TDialogDriver::Usable(int id, const char* action) const {
  QWidget* widget = Control(id);
  if (widget != nullptr && (!widget->isEnabled() || widget->isHidden())) {
    ADD_FAILURE() << "cannot " << action << " control " << id << " of " << Name(dialog_) << ": it is "
                  << (widget->isEnabled() ? "hidden" : "disabled");
    return nullptr;
  }
  return widget;
}

void TDialogDriver::SetText(int id, const std::string& text) {
  QWidget* widget = Usable(id, "type into");
  if (widget == nullptr) {
    return;
  }
  auto* combo = qobject_cast<QComboBox*>(widget);
  // A combo box without an edit field has no line edit, so line stays null and the call ends in
  // the "takes no text" failure below.
  auto* line = combo != nullptr ? combo->lineEdit() : qobject_cast<QLineEdit*>(widget);
  auto* plain = qobject_cast<QPlainTextEdit*>(widget);
  // The read-only state needs its own check: it blocks a user's typing, but the calls below would
  // change the text regardless, and such a control still counts as enabled.
  if ((line != nullptr && line->isReadOnly()) || (plain != nullptr && plain->isReadOnly())) {
    ADD_FAILURE() << "cannot type into read-only control " << id << " of " << Name(dialog_);
    return;
  }
  if (line != nullptr) {
    // With everything selected, insert() replaces the old text and validates the result, as typing
    // over a selection does. An empty text just deletes the selection.
    line->selectAll();
    line->insert(ui_runtime::ToQt(text));
  } else if (plain != nullptr) {
    SetWidgetText(plain, text);
  } else {
    ADD_FAILURE() << "control " << id << " of " << Name(dialog_) << " takes no text";
    return;
  }
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(Usable(id, "click"));
  if (button == nullptr) {
    return;
  }
  // click() runs the connected handlers before it returns, without mouse events and without moving
  // the focus; ClickAt is the way to get those. A handler may close the dialog, so the button is
  // not touched afterwards.
  button->click();
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::Select(int id, int index) {
  QWidget* widget = Usable(id, "select in");
  if (widget == nullptr) {
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (index < 0 || index >= combo->count()) {
      ADD_FAILURE() << "combo box " << id << " of " << Name(dialog_) << " has no item " << index;
      return;
    }
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand. It goes out even when index was already the current one, as when a user
    // picks the same item again.
    emit combo->activated(index);
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    if (index < 0 || index >= list->count()) {
      ADD_FAILURE() << "list box " << id << " of " << Name(dialog_) << " has no item " << index;
      return;
    }
    // The selection command is given explicitly so that the earlier selection is dropped whatever
    // the list's selection mode.
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    ADD_FAILURE() << "control " << id << " of " << Name(dialog_) << " is no list";
    return;
  }
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::SelectItems(int id, const std::vector<int>& indexes) {
  auto* list = qobject_cast<QListWidget*>(Usable(id, "select items in"));
  // A null list means Usable or the cast failed; after a failure in Usable this adds a second
  // message to the first.
  if (list == nullptr || list->selectionMode() != QAbstractItemView::ExtendedSelection) {
    ADD_FAILURE() << "control " << id << " of " << Name(dialog_) << " is no list box with extended selection";
    return;
  }
  for (size_t k = 0; k < indexes.size(); ++k) {
    if (indexes[k] < 0 || indexes[k] >= list->count()) {
      ADD_FAILURE() << "list box " << id << " of " << Name(dialog_) << " has no item " << indexes[k];
      return;
    }
    // The first index clears the old selection and the later ones add to it: for {2, 5}, row 2
    // replaces what was selected, row 5 joins it and ends as the current row.
    list->setCurrentRow(indexes[k], k == 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
  }
  ui_runtime::PumpWaitingMessages();
}

// GetItems reads the texts even from a disabled control; it is Select that then refuses to act on
// one. Where several items have the same text, the first is picked.
void TDialogDriver::SelectString(int id, const std::string& text) {
  const std::vector<std::string> items = GetItems(id);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      Select(id, static_cast<int>(i));
      return;
    }
  }
  ADD_FAILURE() << "control " << id << " of " << Name(dialog_) << " has no item \"" << text << "\"";
}

std::string TDialogDriver::GetText(int id) const {
  const QWidget* widget = Control(id);
  return widget != nullptr ? GetWidgetText(widget) : std::string();
}

bool TDialogDriver::IsEnabled(int id) const {
  const QWidget* widget = Control(id);
  return widget != nullptr && widget->isEnabled();
}

bool TDialogDriver::IsVisible(int id) const {
  const QWidget* widget = Control(id);
  // isHidden() tells whether the control itself was hidden, whereas isVisible() would also be
  // false for each control of a dialog whose window is not on screen yet.
  return widget != nullptr && !widget->isHidden();
}

bool TDialogDriver::IsChecked(int id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(Control(id));
  return button != nullptr && button->isChecked();
}

int TDialogDriver::GetSelIndex(int id) const {
  const QWidget* widget = Control(id);
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    return combo->currentIndex();
  }
  const auto* list = qobject_cast<const QListWidget*>(widget);
  // Asks for the selected items, not the current row: a list can have a current row while nothing
  // is selected, and then the answer is -1.
  return list != nullptr && !list->selectedItems().isEmpty() ? list->row(list->selectedItems().first()) : -1;
}

std::vector<std::string> TDialogDriver::GetItems(int id) const {
  std::vector<std::string> items;
  const QWidget* widget = Control(id);
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    for (int i = 0; i < combo->count(); ++i) {
      items.push_back(ui_runtime::FromQt(combo->itemText(i)));
    }
  } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
    for (int i = 0; i < list->count(); ++i) {
      items.push_back(ui_runtime::FromQt(list->item(i)->text()));
    }
  }
  return items;
}

// Needs an open dialog, as its widget is used unchecked; callers make sure of that through Usable
// or IsWindow. Activation arrives as an event some time after activateWindow(), hence the pumping
// until Qt reports the window active, within a limit.
void TDialogDriver::Activate() const {
  QWidget* window = dialog_.GetWidget()->window();
  if (!window->isVisible()) {
    window->show();
  }
  window->activateWindow();
  ui_test::PumpUntil([window] { return QApplication::activeWindow() == window; }, 1000);
}

void TDialogDriver::Key(uint32_t virtualKey, uint32_t modifiers) {
  if (!dialog_.IsWindow()) {
    ADD_FAILURE() << Name(dialog_) << " is closed; it takes no keys";
    return;
  }
  Activate();
  QWidget* window = dialog_.GetWidget()->window();
  QWidget* focus = QApplication::focusWidget();
  // A focus widget in another window must not get the key, so the dialog's own window takes it
  // when the focus is elsewhere or nowhere.
  QWidget* target = focus != nullptr && focus->window() == window ? focus : window;
  QTest::keyClick(target, QtKey(virtualKey), QtModifiers(modifiers));
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::Type(int id, const std::string& text) {
  QWidget* widget = Usable(id, "type into");
  if (widget == nullptr) {
    return;
  }
  Activate();
  // A composite control can hand its focus to an inner widget. Key events sent to the outer one
  // would miss it, so the proxy is the target, or the edit field for an editable combo box.
  QWidget* target = widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->lineEdit() != nullptr) {
    target = combo->lineEdit();
  }
  // The focus is set with the mouse's reason and no click is sent. A plain QLineEdit selects its
  // text when Tab brings the focus but not for the mouse, so the typed text is added to what is
  // there; SetText is the one that replaces.
  target->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(target, ui_runtime::ToQt(text));
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::Focus(int id) {
  QWidget* widget = Usable(id, "give the focus to");
  if (widget == nullptr) {
    return;
  }
  Activate();
  QWidget* target = widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
  target->setFocus(Qt::TabFocusReason);
  ui_runtime::PumpWaitingMessages();
}

int TDialogDriver::FocusId() const {
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus == dialog_.GetWidget()) {
    return 0;
  }
  // The focus may sit on an inner widget without an id, such as a combo box's edit field, so the
  // search climbs to the nearest ancestor that has one and stops at the dialog.
  for (const QWidget* w = focus; w != nullptr && w != dialog_.GetWidget(); w = w->parentWidget()) {
    const QVariant id = w->property(kControlIdProperty);
    if (id.isValid()) {
      return id.toInt();
    }
  }
  return -1;
}

// point goes in as the control's coordinates and comes back in the returned widget's. If a list's
// viewport starts at (2, 2), the point (30, 12) becomes (28, 10). Where no child lies under the
// point, the control itself is returned and the point stays as it was.
QWidget* TDialogDriver::MouseTarget(int id, TPoint& point) const {
  QWidget* widget = Usable(id, "use the mouse on");
  if (widget == nullptr) {
    return nullptr;
  }
  Activate();
  QWidget* target = widget->childAt(point.x, point.y);
  if (target == nullptr) {
    return widget;
  }
  const QPoint local = target->mapFrom(widget, QPoint(point.x, point.y));
  point = {local.x(), local.y()};
  return target;
}

void TDialogDriver::ClickAt(int id, TPoint point, uint32_t modifiers) {
  if (QWidget* target = MouseTarget(id, point)) {
    QTest::mouseClick(target, Qt::LeftButton, QtModifiers(modifiers), QPoint(point.x, point.y));
    ui_runtime::PumpWaitingMessages();
  }
}

void TDialogDriver::RightClickAt(int id, TPoint point) {
  if (QWidget* target = MouseTarget(id, point)) {
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(point.x, point.y));
    ui_runtime::PumpWaitingMessages();
  }
}

void TDialogDriver::DoubleClickAt(int id, TPoint point) {
  if (QWidget* target = MouseTarget(id, point)) {
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(point.x, point.y));
    ui_runtime::PumpWaitingMessages();
  }
}

void TDialogDriver::WheelAt(int id, TPoint point, int delta) {
  if (QWidget* target = MouseTarget(id, point)) {
    const QPointF local(point.x, point.y);
    // The pixel delta is left empty and the whole movement given as the vertical angle delta, as
    // for a wheel with notches: 120 is one notch, -240 two towards the user.
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    ui_runtime::PumpWaitingMessages();
  }
}

void TDialogDriver::Drag(int id, TPoint from, TPoint to) {
  TPoint start = from;
  QWidget* target = MouseTarget(id, start);
  if (target == nullptr) {
    return;
  }
  // The shift MouseTarget applied to the start must also apply to the end point. With from (10,
  // 10) turned into (8, 8), the offset is (-2, -2), and a drag to (50, 10) ends at (48, 8).
  const QPoint offset(start.x - from.x, start.y - from.y);
  // One widget gets the press, the move and the release, even if the end point lies outside it, as
  // a pressed button keeps the mouse with the widget where it went down.
  QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(start.x, start.y));
  QTest::mouseMove(target, QPoint(to.x, to.y) + offset);
  QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(to.x, to.y) + offset);
  ui_runtime::PumpWaitingMessages();
}

namespace {

// The centre of a view's item in its viewport: of its first column that is shown.
QPoint ItemCentre(const QTreeWidget* view, const QTreeWidgetItem* item) {
  // Goes by the order on screen, since header sections can be moved: the logical column at each
  // visual place is looked up and the hidden ones are passed over.
  for (int visual = 0; visual < view->columnCount(); ++visual) {
    const int column = view->header()->logicalIndex(visual);
    if (!view->isColumnHidden(column)) {
      // Only a top-level item has an index here; for a nested one the lookup gives -1 and an
      // invalid index, and the item's whole visual rectangle is used instead. The const_cast
      // merely satisfies the lookup's signature.
      const QModelIndex index =
          view->model()->index(view->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)), column);
      const QRect cell = index.isValid() && item->parent() == nullptr ? view->visualRect(index) : QRect();
      return cell.isValid() ? cell.center() : view->visualItemRect(item).center();
    }
  }
  return view->visualItemRect(item).center();
}

}  // namespace

void TDialogDriver::ClickRow(int id, int row, uint32_t modifiers) {
  auto* view = qobject_cast<QTreeWidget*>(Usable(id, "click a row of"));
  if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) {
    ADD_FAILURE() << "list view " << id << " of " << Name(dialog_) << " has no row " << row;
    return;
  }
  Activate();
  // Scrolling has to come before ItemCentre, whose result is relative to the viewport: a centre
  // taken earlier would point at whatever row has moved there.
  view->scrollToItem(view->topLevelItem(row));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, QtModifiers(modifiers),
                    ItemCentre(view, view->topLevelItem(row)));
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::DoubleClickRow(int id, int row) {
  auto* view = qobject_cast<QTreeWidget*>(Usable(id, "double-click a row of"));
  if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) {
    ADD_FAILURE() << "list view " << id << " of " << Name(dialog_) << " has no row " << row;
    return;
  }
  Activate();
  view->scrollToItem(view->topLevelItem(row));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(view, view->topLevelItem(row)));
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::ClickColumn(int id, int column) {
  auto* view = qobject_cast<QTreeWidget*>(Usable(id, "click a header of"));
  if (view == nullptr || column < 0 || column >= view->columnCount() || view->isHeaderHidden()) {
    ADD_FAILURE() << "list view " << id << " of " << Name(dialog_) << " shows no header of column " << column;
    return;
  }
  Activate();
  QHeaderView* header = view->header();
  // column is the logical index, and the section's position already allows for moved sections and
  // horizontal scrolling. A section at 100 that is 80 wide is clicked at x = 140.
  const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::TypeLabel(int id, const std::string& text, bool commit) {
  auto* view = qobject_cast<QTreeWidget*>(Control(id));
  QLineEdit* editor = nullptr;
  if (view != nullptr) {
    for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>()) {
      // Only a visible editor counts, because a finished one can remain as a hidden child until Qt
      // deletes it.
      editor = open->isVisible() ? open : editor;
    }
  }
  if (editor == nullptr) {
    ADD_FAILURE() << "list view " << id << " of " << Name(dialog_) << " has no open edit of a row's text";
    return;
  }
  editor->selectAll();
  QTest::keyClicks(editor, ui_runtime::ToQt(text));
  QTest::keyClick(editor, commit ? Qt::Key_Return : Qt::Key_Escape);
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::ClickTreeItem(int id, const std::vector<std::string>& path) {
  auto* view = qobject_cast<QTreeWidget*>(Usable(id, "click an item of"));
  if (view == nullptr) {
    return;
  }
  // The invisible root is the parent of the top-level items, so the first text of the path is
  // matched by the same loop as the deeper ones. Texts are compared in column 0, and the first
  // match wins among siblings with equal texts.
  QTreeWidgetItem* item = view->invisibleRootItem();
  for (const std::string& text : path) {
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < item->childCount() && found == nullptr; ++i) {
      if (ui_runtime::FromQt(item->child(i)->text(0)) == text) {
        found = item->child(i);
      }
    }
    if (found == nullptr) {
      ADD_FAILURE() << "tree view " << id << " of " << Name(dialog_) << " has no item \"" << text << "\"";
      return;
    }
    item = found;
  }
  Activate();
  // An item under a collapsed parent has no place in the viewport, so each ancestor is expanded
  // before scrolling and clicking. parent() is null for a top-level item, which ends the loop.
  for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
    parent->setExpanded(true);
  }
  view->scrollToItem(item);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(view, item));
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::ToggleCheck(int id, int index) {
  auto* list = qobject_cast<QListWidget*>(Usable(id, "toggle a check mark of"));
  if (list == nullptr || index < 0 || index >= list->count()) {
    ADD_FAILURE() << "check list " << id << " of " << Name(dialog_) << " has no item " << index;
    return;
  }
  Activate();
  // Space acts on the current item of the focused list, so the click is needed only when the item
  // is not current or the list lacks the focus.
  if (list->currentRow() != index || !list->hasFocus()) {
    list->scrollToItem(list->item(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(index)).center());
  }
  QTest::keyClick(list, Qt::Key_Space);
  ui_runtime::PumpWaitingMessages();
}

void TDialogDriver::PressUpDown(int id, bool up) {
  QWidget* widget = Usable(id, "press an arrow of");
  // The control is recognised by exactly two tool buttons as direct children, the up arrow being
  // the first. A null widget gives an empty list and so fails the same test.
  const QList<QToolButton*> arrows =
      widget != nullptr ? widget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly) : QList<QToolButton*>();
  if (arrows.size() != 2) {
    ADD_FAILURE() << "control " << id << " of " << Name(dialog_) << " is no up-down control";
    return;
  }
  Activate();
  QTest::mouseClick(arrows.at(up ? 0 : 1), Qt::LeftButton);
  ui_runtime::PumpWaitingMessages();
}
