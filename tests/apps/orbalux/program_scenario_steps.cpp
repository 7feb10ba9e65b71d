// What the user does in the scenarios: commands chosen from the frame's menus, clicks on windows and tabs, and the
// parts of scenarios that several share.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/zibb_mdi_client.h"
#include "platform/ui/qt/ui_runtime.h"
#include "tests/apps/orbalux/program_scenario.h"
#include "tests/apps/orbalux/program_watchers.h"
#include "tests/support/ui/dialog_driver.h"

namespace scenario {
namespace {

// How long a sample's job may take under the sanitizers.
constexpr int kJobWaitMs = 120000;
// The title edit of the Output pages.
constexpr int kTitleId = 101;
// How long a window manager may take to give the activation back once a box went.
constexpr int kWindowManagerMs = 3000;

}  // namespace

// Notes the state before the command, runs it, and compares. The handle and description of the
// active window are taken first because the command may destroy that window, after which the
// pointer before must not be used.
void ProgramScenario::Command(uint32_t id) {
  const TMDIChild* before = Active();
  const HWND handle = before != nullptr ? before->GetHandle() : nullptr;
  const std::string name = Describe(before);
  const std::vector<TMDIChild*> children = Children();
  // Boxes are recorded in order, so the old count is the index of the first box this command asks:
  // with two recorded before, it is entry 2.
  const size_t asked = ui.Asked().size();
  const TShownWindows shown(Frame().GetWidget());
  const std::string what = ChooseMenuItem(id);
  // A command that opened a window leaves that one active.
  const std::vector<TMDIChild*> after = Children();
  // A child counts as new when its pointer was not in the list taken before the command.
  const bool opened = std::any_of(after.begin(), after.end(), [&children](TMDIChild* child) {
    return std::find(children.begin(), children.end(), child) == children.end();
  });
  if (handle == nullptr || opened) {
    return;
  }
  // With the focus fallback the time is already up, so the first check decides. With a window
  // manager the check may wait up to three seconds.
  const auto settled =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(focusFallback_ ? 0 : kWindowManagerMs);
  if (ui.Asked().size() > asked) {
    const TScenarioHost::TAsked& first = ui.Asked()[asked];
    // Nothing is checked here: CheckActivation does it at a later tick, before the body goes on.
    // The body should therefore wait between commands, since a second one that asks something
    // would replace this check.
    activation_ = TActivationCheck{
        what, first.kind + " \"" + (first.caption.empty() ? first.text : first.caption) + "\"", handle, name, settled};
  } else if (shown.Any()) {
    activation_ = TActivationCheck{what, "window \"" + shown.FirstTitle() + "\"", handle, name, settled};
  }
}

std::string ProgramScenario::ChooseMenuItem(uint32_t id) {
  QMenuBar* bar = qobject_cast<QMainWindow*>(Frame().GetWidget())->menuBar();
  std::vector<QMenu*> path;
  QAction* item = nullptr;
  // FindMenuItem leaves path empty after a menu without the command, so when the loop stops path
  // holds just the menus that lead to the item.
  for (QAction* title : bar->actions()) {
    if (title->menu() != nullptr && (item = FindMenuItem(*title->menu(), id, path)) != nullptr) {
      break;
    }
  }
  // Taken before the command runs, since the command may change which window is active.
  const std::string in = " in " + Describe(Active());
  if (item == nullptr) {
    throw TScenarioStop("no menu has the command " + std::to_string(id) + in);
  }
  // The titles are copied now because the messages at the end may have to name a menu that no
  // longer exists.
  std::vector<std::string> titles;
  std::string what;
  for (QMenu* menu : path) {
    titles.push_back(MenuText(*menu->menuAction()));
    what += titles.back() + " > ";
  }
  what += MenuText(*item) + in;
  // The menus open one after the other, as the arrow keys open them; each asks its enablers as it opens.
  std::vector<QPointer<QMenu>> opened;
  bar->setActiveAction(path.front()->menuAction());
  opened.emplace_back(path.front());
  for (size_t level = 1; level < path.size(); ++level) {
    // Making the entry current does not open its sub-menu; the Right key does.
    path[level - 1]->setActiveAction(path[level]->menuAction());
    QTest::keyClick(path[level - 1], Qt::Key_Right);
    opened.emplace_back(path[level]);
  }
  // Looked at only now, because the enablers set the item's state while the menus open. An earlier
  // look could find a state left from another window.
  if (!item->isEnabled()) {
    // Closes the innermost menu first, so the throw leaves no menu open over the program. A menu
    // destroyed meanwhile has become null in its QPointer and is skipped.
    for (auto menu = opened.rbegin(); menu != opened.rend(); ++menu) {
      if (*menu != nullptr) {
        (*menu)->hide();
      }
    }
    throw TScenarioStop(what + " is disabled");
  }
  path.back()->setActiveAction(item);
  // Return runs the command inside this call, so a modal box it opens has come and gone before the
  // next line.
  QTest::keyClick(path.back(), Qt::Key_Return);
  // The toolkit goes on using the menus that delivered the command once it has run.
  for (size_t level = 0; level < opened.size(); ++level) {
    EXPECT_NE(opened[level], nullptr) << what << ": the menu \"" << titles[level]
                                      << "\" was destroyed while it delivered the command";
  }
  return what;
}

std::string ProgramScenario::MenuText(const QAction& item) {
  // Qt keeps a shortcut after a tab in the item's text and marks the access key with '&':
  // "E&xit\tAlt+X" becomes "Exit".
  std::string text = ui_runtime::FromQt(item.text().section(QLatin1Char('\t'), 0, 0));
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

// Searches depth first. Each call adds its menu to path and removes it again only when nothing was
// found, so on success path runs from the outermost menu to the one holding the item. An action
// without the property reads as 0, so id must not be 0.
QAction* ProgramScenario::FindMenuItem(QMenu& menu, uint32_t id, std::vector<QMenu*>& path) {
  path.push_back(&menu);
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      if (QAction* found = FindMenuItem(*action->menu(), id, path)) {
        return found;
      }
    } else if (!action->isSeparator() && action->property("orbalux.command").toUInt() == id) {
      return action;
    }
  }
  path.pop_back();
  return nullptr;
}

// A window that is not active again is clicked, as the user would, and the scenario goes on.
bool ProgramScenario::CheckActivation() {
  if (!activation_.has_value()) {
    return true;
  }
  // A copy, because the reset below destroys the stored check while its texts are still needed for
  // the messages.
  const TActivationCheck check = *activation_;
  // The window is looked up by handle since it may have closed after the command. The check is
  // then dropped, as there is nothing left to give the activation back to.
  auto* window = dynamic_cast<TMDIChild*>(ui_runtime::WindowFromHandle(check.window));
  if (!ProgramRuns() || window == nullptr) {
    activation_.reset();
    return true;
  }
  QWidget* frame = Frame().GetWidget();
  const TMDIChild* active = Active();
  // Both the frame among the desktop's windows and the child within the frame must be active.
  // Until then, and while time remains, the answer is false and the next tick asks again.
  if ((QApplication::activeWindow() != frame || active != window) && std::chrono::steady_clock::now() < check.settled) {
    return false;
  }
  // Cleared before the checks, so a fault is reported once and not at every tick.
  activation_.reset();
  EXPECT_EQ(QApplication::activeWindow(), frame)
      << "after the " << check.asked << " of " << check.command << " the frame is not the active window";
  EXPECT_EQ(active, window) << "after the " << check.asked << " of " << check.command << " the active window is "
                            << Describe(active) << ", not " << check.windowName << ", which ran the command";
  if (QApplication::activeWindow() != frame) {
    frame->activateWindow();
  }
  // Puts the right window in front after the failure, so the next command goes to the window the
  // body expects and one fault does not cause others.
  if (active != window) {
    Activate(*window);
  }
  return true;
}

void ProgramScenario::Activate(TMDIChild& window) {
  auto* child = qobject_cast<QMdiSubWindow*>(window.GetWidget());
  if (child == nullptr || child->mdiArea() == nullptr) {
    throw TScenarioStop(Describe(&window) + " is not an MDI child");
  }
  // Goes through the MDI area and not through a mouse event, so it works even when other children
  // cover the window.
  child->mdiArea()->setActiveSubWindow(child);
}

void ProgramScenario::ClickTab(TMDISession& window, int index) {
  TPropertyTab* strip = window.Dialog().GetTab();
  if (strip == nullptr || index >= strip->EntryCount()) {
    throw TScenarioStop(Describe(&window) + " has no tab " + std::to_string(index));
  }
  TDialogDriver user(window.Dialog());
  const auto middle = [](const TRect& rect) {
    return TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  };
  TRect tab;
  // The tab can be clicked when it has a rectangle that ends before RowLimit; a RowLimit of 0 sets
  // no limit. With a limit of 200, a tab ending at 230 needs scrolling and one ending at 190 does
  // not. The condition also fills tab for the click after the loop.
  for (int scrolls = 0; !(strip->GetTabRect(index, -1, tab) && (strip->RowLimit == 0 || tab.right < strip->RowLimit));
       ++scrolls) {
    // Gives up when the strip cannot scroll further right, or after more scrolls than there are
    // tabs, so a button that has no effect cannot keep the loop going.
    if (!strip->ScrollRight || scrolls > strip->EntryCount()) {
      throw TScenarioStop(Describe(&window) + ": the tab \"" + strip->Entries[static_cast<size_t>(index)].Text +
                          "\" cannot be reached");
    }
    user.ClickAt(TPropertyTab::kId, middle(strip->GetScrollButtonRect(1)));
  }
  user.ClickAt(TPropertyTab::kId, middle(tab));
}

// The window and its strip are held by reference across the waits, so the session must stay open
// until the walk ends.
TScenarioTask ProgramScenario::WalkPages(TMDISession& window) {
  TPropertyTab& strip = *window.Dialog().GetTab();
  for (int index = 0; index < strip.EntryCount(); ++index) {
    if (!strip.IsTabEnabled(index)) {
      continue;
    }
    const std::string tab = strip.Entries[static_cast<size_t>(index)].Text;
    ClickTab(window, index);
    co_await Settled();
    EXPECT_EQ(strip.Current, index) << Describe(&window) << ": a click on the tab \"" << tab
                                    << "\" did not show its page";
    ExpectArrangement(Describe(&window) + " on its tab \"" + tab + "\"");
    co_await Shot(window.GetCaption() + " " + tab);
  }
  window.ShowWindow(SW_SHOWMAXIMIZED);
  co_await Settled();
  ExpectArrangement(Describe(&window) + " maximised");
  co_await Shot(window.GetCaption() + " maximised");
  window.ShowWindow(SW_RESTORE);
  co_await Settled();
  ExpectArrangement(Describe(&window) + " restored");
  co_await Shot(window.GetCaption() + " restored");
}

// The class name is taken by value because it is read again at each check, long after the call.
TScenarioTask ProgramScenario::Execute(TMDISession& window, std::string resultClass) {
  const std::string session = Describe(&window);
  Command(kExecute);
  const TMDIThread* job = nullptr;
  // The condition may capture locals by reference: they live in the coroutine's frame, which stays
  // in place while the body waits.
  co_await Until(
      "the result window of " + session,
      [&] {
        // Looked up afresh at each check, since the job window appears and may go during the wait.
        // A job that ended ends the wait too, so a failed job is reported at once and not after
        // the two minutes.
        job = dynamic_cast<const TMDIThread*>(Find("TMDIThread"));
        return Find(resultClass) != nullptr || (job != nullptr && JobEnded(*job));
      },
      kJobWaitMs);
  if (Find(resultClass) == nullptr) {
    throw TScenarioStop("the job of " + session + " ended without a result: " + (job != nullptr ? JobText(*job) : ""));
  }
}

// The page is found by its label, so its position among the tabs does not matter. The tab is
// clicked first so that the page is shown when the text is typed into it.
void ProgramScenario::ChangeTitle(TMDISession& window, const std::string& text) {
  TPropertyTab& strip = *window.Dialog().GetTab();
  for (int index = 0; index < strip.EntryCount(); ++index) {
    if (strip.Entries[static_cast<size_t>(index)].Text == "Output") {
      ClickTab(window, index);
      TDialogDriver page(*window.Dialog().GetPage(index));
      page.Type(kTitleId, text);
      return;
    }
  }
  throw TScenarioStop(Describe(&window) + " has no Output page");
}

}  // namespace scenario
