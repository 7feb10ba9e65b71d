// The program as its main() starts it, with a probe that the user-path scenarios read, which changes nothing in it
// (their keys and clicks come from the X server as a user's do). On its standard output it says, whenever either
// changes, the title of the active top-level window and the caption of the frame's active MDI child:
// "active TITLE|CAPTION". On its standard input it takes questions, each after a number of the asker's that its
// answer repeats ("answer NUMBER ANSWER"), so that an answer that came too late is never taken for the next one's:
// "where TEXT", answered "at X Y", the point on the screen where a user clicks the shown tab, the shown and enabled
// button, or the shown tree item, of that text inside the active MDI child, or "none"; "button TEXT", answered
// "button E C", whether the shown button of that text there is enabled and whether it is checked, or "none"; "tool
// ID", answered
// "at X Y", the middle of the shown and enabled button of that command in the frame's tool bar, or "none"; "title",
// answered "at X Y", the middle of that child's title bar; "place", answered "place M F T": whether the child is
// maximised, whether it fills the client's area, and whether it is in front of the others;
// "menu", answered "menu TITLE", the title of the open popup menu that has the keys (empty when none is open);
// "splash", answered "splash 1" while the start-up picture shows, else "splash 0"; and "clipboard", answered
// "clipboard N", the characters of the text on the clipboard.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apps/orbalux/program_parts.h"
#include "client/sessionui/common/property_tab.h"
#include "client/shell/program_entry.h"
#include "client/shell/qel_app.h"
#include "client/shell/splash_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/ui_environment.h"

namespace {

// How often the probe looks at the activation.
constexpr int kLookMs = 20;

QMdiSubWindow* ActiveChild() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* area = window->findChild<QMdiArea*>(); area != nullptr && area->activeSubWindow() != nullptr) {
      return area->activeSubWindow();
    }
  }
  return nullptr;
}

std::string Activation() {
  const QWidget* window = QApplication::activeWindow();
  const QMdiSubWindow* child = ActiveChild();
  return (window != nullptr ? window->windowTitle().toStdString() : std::string()) + "|" +
         (child != nullptr ? child->windowTitle().toStdString() : std::string());
}

// A control's text as it shows: without the "&" of its mnemonic.
std::string Shown(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
  return text.replace(QLatin1Char('\x01'), QLatin1Char('&')).toStdString();
}

// Where a user clicks the button: a check box or a radio button on its box (the middle of the control may lie past
// its text, where a click does nothing), any other button in its middle.
QPoint ClickPoint(const QAbstractButton& button) {
  const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
  if (!radio && qobject_cast<const QCheckBox*>(&button) == nullptr) {
    return button.rect().center();
  }
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  return button.style()
      ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, &button)
      .center();
}

// The shown button of that text in the active MDI child, an enabled one first; null when none.
QAbstractButton* Button(const std::string& text) {
  QMdiSubWindow* child = ActiveChild();
  QAbstractButton* found = nullptr;
  for (QAbstractButton* button :
       child != nullptr ? child->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
    if (button->isVisible() && Shown(button->text()) == text && (found == nullptr || !found->isEnabled())) {
      found = button;
    }
  }
  return found;
}

std::optional<QPoint> Where(const std::string& text) {
  QMdiSubWindow* child = ActiveChild();
  if (child == nullptr) {
    return std::nullopt;
  }
  for (QWidget* widget : child->findChildren<QWidget*>()) {
    const auto* strip = dynamic_cast<const TPropertyTab*>(TWindow::OwnWindowOf(widget));
    TRect tab;
    for (int index = 0; strip != nullptr && widget->isVisible() && index < strip->EntryCount(); ++index) {
      if (strip->Entries[static_cast<size_t>(index)].Text == text && strip->GetTabRect(index, -1, tab)) {
        return widget->mapToGlobal(QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
      }
    }
  }
  if (const QAbstractButton* button = Button(text); button != nullptr && button->isEnabled()) {
    return button->mapToGlobal(ClickPoint(*button));
  }
  for (QTreeWidget* tree : child->findChildren<QTreeWidget*>()) {
    if (!tree->isVisible()) {
      continue;
    }
    for (QTreeWidgetItem* item : tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive)) {
      const QRect place = tree->visualItemRect(item);
      if (!place.isEmpty() && tree->viewport()->rect().contains(place.center())) {
        return tree->viewport()->mapToGlobal(place.center());
      }
    }
  }
  return std::nullopt;
}

// The frame's tool-bar button of the command, shown and enabled; none when it has none.
std::optional<QPoint> Tool(int command) {
  const auto* application = dynamic_cast<const TQelApp*>(TApplication::Current());
  if (application == nullptr || application->ToolBar == nullptr) {
    return std::nullopt;
  }
  auto* bar = qobject_cast<QToolBar*>(application->ToolBar->GetWidget());
  const std::vector<TGadget*> gadgets = application->ToolBar->GetGadgets();
  // The bar holds one action for each gadget, in the gadgets' order.
  if (bar == nullptr || bar->actions().size() != static_cast<qsizetype>(gadgets.size())) {
    return std::nullopt;
  }
  for (size_t at = 0; at < gadgets.size(); ++at) {
    const QWidget* button = bar->widgetForAction(bar->actions().at(static_cast<qsizetype>(at)));
    if (gadgets[at]->GetId() == command && button != nullptr && button->isVisible() && button->isEnabled()) {
      return button->mapToGlobal(button->rect().center());
    }
  }
  return std::nullopt;
}

std::optional<QPoint> TitleBar() {
  const QMdiSubWindow* child = ActiveChild();
  if (child == nullptr || child->isMaximized() || child->contentsRect().top() <= 0) {
    return std::nullopt;
  }
  return child->mapToGlobal(QPoint(child->width() / 2, child->contentsRect().top() / 2));
}

std::string Place() {
  QMdiSubWindow* child = ActiveChild();
  if (child == nullptr) {
    return "none";
  }
  const QMdiArea& area = *child->mdiArea();
  const bool fills = child->geometry() == area.viewport()->rect();
  const bool front = area.subWindowList(QMdiArea::StackingOrder).back() == child;
  return "place " + std::to_string(int{child->isMaximized()}) + " " + std::to_string(int{fills}) + " " +
         std::to_string(int{front});
}

std::string Menu() {
  const auto* menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget());
  return "menu " + (menu != nullptr ? Shown(menu->title()) : std::string());
}

std::string Answer(const std::string& question) {
  if (question == "place") {
    return Place();
  }
  if (question == "menu") {
    return Menu();
  }
  if (question == "splash") {
    const TOb_SplashWin* splash = TOb_SplashWin::Current();
    return std::string("splash ") + (splash != nullptr && splash->IsWindow() ? "1" : "0");
  }
  if (question == "clipboard") {
    return "clipboard " + std::to_string(QGuiApplication::clipboard()->text().size());
  }
  if (question.rfind("button ", 0) == 0) {
    const QAbstractButton* button = Button(question.substr(7));
    return button == nullptr
               ? "none"
               : std::string("button ") + (button->isEnabled() ? "1" : "0") + " " + (button->isChecked() ? "1" : "0");
  }
  const std::optional<QPoint> point = question == "title"                ? TitleBar()
                                      : question.rfind("where ", 0) == 0 ? Where(question.substr(6))
                                      : question.rfind("tool ", 0) == 0  ? Tool(std::atoi(question.c_str() + 5))
                                                                         : std::nullopt;
  return point ? "at " + std::to_string(point->x()) + " " + std::to_string(point->y()) : "none";
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TUiEnvironment environment(argc, argv);
  InstallProgramParts();
  std::string said;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&said] {
    if (const std::string now = Activation(); now != said) {
      said = now;
      Say("active " + now);
    }
  });
  look.start(kLookMs);
  std::string asked;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&asked, &input] {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input.setEnabled(false);
      return;
    }
    asked.append(buffer, static_cast<size_t>(got));
    for (size_t end = asked.find('\n'); end != std::string::npos; end = asked.find('\n')) {
      const std::string line = asked.substr(0, end);
      asked.erase(0, end + 1);
      const size_t space = line.find(' ');
      Say("answer " + line.substr(0, space) + " " + Answer(space == std::string::npos ? "" : line.substr(space + 1)));
    }
  });
  return OwlMain(argc, argv);
}
