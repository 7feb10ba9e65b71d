/*
 * Works on live Qt widgets for the tests: it waits while events are handled, measures texts
 * against their controls, paints windows into bitmaps and plays a menu choice. ActivateWindow
 * rests on PumpUntil, because activation arrives as an event after the request. CutTexts walks the
 * window's child widgets and hands tree lists to CutColumns. The state kept between calls is one
 * string, written by SetDisplayUnavailable and read through DisplayUnavailable.
 */
#include "tests/support/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QThread>
#include <QTreeWidget>
#include <QWidget>

#include "platform/ui/menu.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/menu_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"

namespace ui_test {
namespace {

// The static inside the function is made on first use, so the order in which source files are
// initialised does not matter. The reference lets the setter write the same string that the getter
// hands out.
std::string& UnavailableDisplay() {
  static std::string why;
  return why;
}

// The shown columns of a list whose header or texts do not fit: the header's text, or the longest text of the column.
std::vector<std::string> CutColumns(const QTreeWidget& list) {
  std::vector<std::string> cut;
  const QHeaderView& header = *list.header();
  // The style's margin counts on both sides of a title: a title 50 wide with a margin of 4 needs a
  // column of 58.
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int column = 0; column < list.columnCount(); ++column) {
    const int width = list.columnWidth(column);
    if (list.isColumnHidden(column) || width <= 0) {
      continue;
    }
    const QString title = list.headerItem() != nullptr ? list.headerItem()->text(column) : QString();
    if (!list.isHeaderHidden() && header.fontMetrics().horizontalAdvance(title) + 2 * margin > width) {
      cut.push_back(ui_runtime::FromQt(title));
      continue;
    }
    // QTreeView redeclares sizeHintForColumn as protected, while the base class has it public. The
    // cast makes the call legal, and virtual dispatch still runs the tree's version.
    if (static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column) <= width) {
      continue;
    }
    QString longest;
    // Top-level rows are compared, by drawn width and not by character count. The strict
    // comparison keeps the first of equally wide texts.
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      const QString text = list.topLevelItem(row)->text(column);
      if (list.fontMetrics().horizontalAdvance(text) > list.fontMetrics().horizontalAdvance(longest)) {
        longest = text;
      }
    }
    cut.push_back(ui_runtime::FromQt(longest));
  }
  return cut;
}

}  // namespace

const std::string& DisplayUnavailable() {
  return UnavailableDisplay();
}

void SetDisplayUnavailable(const std::string& why) {
  UnavailableDisplay() = why;
}

// The condition is tested before any event is handled, so one that already holds returns at once.
// It is asked again after the loop, so done must bear repeated calls and may still turn true at
// the deadline.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) {
    ui_runtime::PumpWaitingMessages();
    QThread::msleep(1);
  }
  return done();
}

bool ActivateWindow(const TWindow& window) {
  QWidget* top = window.GetWidget()->window();
  top->activateWindow();
  return PumpUntil([top] { return QApplication::activeWindow() == top; });
}

std::vector<std::string> CutTexts(const TWindow& window) {
  std::vector<std::string> cut;
  QWidget* top = window.GetWidget();
  for (QWidget* widget : top->findChildren<QWidget*>()) {
    // Visibility is judged relative to the window, so its controls are checked even while the
    // window itself is not on the screen.
    if (!widget->isVisibleTo(top)) {
      continue;
    }
    QString text;
    bool fits = true;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
      // A wrapping label is judged by height at its present width: three lines of 13 need 39 and
      // are cut in a label 26 high. Without wrapping the width decides.
      fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                               : IdealTextSize(label).width() <= label->width();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      text = button->text();
      fits = IdealTextSize(button).width() <= button->width();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      text = group->title();
      // The option is filled by hand because QGroupBox keeps initStyleOption protected. The style
      // then tells where it would put the caption, and that rectangle must lie inside the box.
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = text;
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      fits = group->rect().contains(
          group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group));
    } else if (const auto* list = qobject_cast<const QTreeWidget*>(widget)) {
      // Lists add their cut columns here and leave text empty, so the common check at the end of
      // the loop adds nothing for them.
      for (const std::string& column : CutColumns(*list)) {
        cut.push_back(column);
      }
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo != nullptr && !combo->isEditable()) {
      // What the closed box shows: its current item.
      text = combo->currentText();
      // A scratch box holding just the current item gives the width that item needs. Measuring the
      // real box would let longer items in its list count too.
      QComboBox alone;
      alone.setFont(combo->font());
      alone.addItem(text);
      fits = IdealTextSize(&alone).width() <= combo->width();
    }
    if (!text.isEmpty() && !fits) {
      cut.push_back(ui_runtime::FromQt(TextWithoutMnemonics(text)));
    }
  }
  return cut;
}

TBitmap RenderWindow(const TWindow& window) {
  QWidget* widget = window.GetWidget();
  QImage image(widget->size(), QImage::Format_RGB32);
  // Pixels that the widget does not paint stay magenta, so a gap in the painting shows up in the
  // picture.
  image.fill(Qt::magenta);
  widget->render(&image);
  return TGdiQt::MakeBitmap(image);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    return false;
  }
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        return false;
      }
    }
  }
  return true;
}

// True means that the key was sent to the pop-up, not that a handler did anything. Every pop-up
// with the given title is searched until an item fits.
bool ChooseMenuItem(const TMenu& bar, const std::string& popup, uint32_t id) {
  for (int position = 0; position < bar.GetMenuItemCount(); ++position) {
    auto* menu =
        bar.GetMenuString(position) == popup ? qobject_cast<QMenu*>(bar.GetSubMenu(position).GetWidget()) : nullptr;
    if (menu == nullptr) {
      continue;
    }
    for (QAction* action : menu->actions()) {
      const QString text = action->text();
      // In "E&xit" the sign is at 1 and the letter is "x". An item without "&", or with it as the
      // last character, cannot be typed and is passed over.
      const qsizetype mnemonic = text.indexOf(QLatin1Char('&'));
      if (CommandIdOf(action) != id || mnemonic < 0 || mnemonic + 1 >= text.size()) {
        continue;
      }
      const QString letter = text.mid(mnemonic + 1, 1).toLower();
      // QPointer turns null when the menu is destroyed, which the check after the key relies on. A
      // plain pointer could not show it.
      const QPointer<QMenu> delivering(menu);
      // popup() returns at once, unlike exec(), so the key can be sent from here. It goes straight
      // to the menu and needs no keyboard focus.
      menu->popup(QPoint(0, 0));
      QKeyEvent press(QEvent::KeyPress, QKeySequence(letter)[0].key(), Qt::NoModifier, letter);
      QCoreApplication::sendEvent(menu, &press);
      // Qt goes on using the pop-up after the command (outside what the sanitizer sees): it must still be there.
      EXPECT_FALSE(delivering.isNull()) << "the pop-up was deleted while it delivered the command";
      return true;
    }
  }
  return false;
}

}  // namespace ui_test
