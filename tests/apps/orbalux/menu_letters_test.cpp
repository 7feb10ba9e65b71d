// The frame's menu letters and a session page's mnemonics: with the focus on a control of a new rate session's Table
// page, Alt+F opens the File menu, not the page's "&Find..." (neither its dialog nor the focus on it: Escape brings
// the focus back to the control), and Alt+W the Window menu, each with its first item chosen; a letter no menu title
// has still works on the page (Alt+R puts the chosen variable on the rows). On a new survival session's Statistic
// page Alt+S opens the Session menu rather than choosing the page's "Cause-&Specific Survival", and Alt+W the Window
// menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/table_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window_handles.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The survival Statistic page's "&Relative Survival" and "Cause-&Specific Survival" choices.
constexpr int kRelativeSurvivalId = 103;
constexpr int kCauseSpecificId = 104;

class MenuLettersTest : public ProgramScenario {
 protected:
  // A click of the mouse on the page's control, which gives it the focus.
  static void ClickControl(TDialog& page, int id) {
    QWidget* control = ui_runtime::WidgetFromHandle(GetDlgItem(page.GetHandle(), id));
    if (control == nullptr) {
      throw TScenarioStop(std::string(page.GetClassName()) + " has no control " + std::to_string(id));
    }
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    if (QApplication::focusWidget() != control && !control->isAncestorOf(QApplication::focusWidget())) {
      throw TScenarioStop("a click did not give control " + std::to_string(id) + " the focus");
    }
  }

  // A new session of the command's kind, on its page of that caption.
  TScenarioTask NewSessionOnPage(uint32_t command, std::string caption, TMDISession*& session, TDialog*& page) {
    const std::vector<TMDIChild*> before = Children();
    Command(command);
    co_await Until("the new session of command " + std::to_string(command), [&] {
      session = dynamic_cast<TMDISession*>(Active());
      return session != nullptr && std::find(before.begin(), before.end(), session) == before.end();
    });
    TPropertyTab& strip = *session->Dialog().GetTab();
    for (int index = 0; index < strip.EntryCount(); ++index) {
      if (strip.Entries[static_cast<size_t>(index)].Text == caption) {
        ClickTab(*session, index);
        page = session->Dialog().GetPage(index);
        co_await Settled();
        co_return;
      }
    }
    throw TScenarioStop(Describe(session) + " has no page " + caption);
  }

  static bool Checked(TDialog& page, int id) {
    const auto* button =
        qobject_cast<const QAbstractButton*>(ui_runtime::WidgetFromHandle(GetDlgItem(page.GetHandle(), id)));
    return button != nullptr && button->isChecked();
  }

  // The pop-up of the frame's menu title of that text ("File").
  QMenu* MenuTitled(const std::string& title) const {
    QMenuBar* bar = qobject_cast<QMainWindow*>(Frame().GetWidget())->menuBar();
    for (QAction* action : bar->actions()) {
      QString text = action->text();
      if (text.remove(QLatin1Char('&')) == ui_runtime::ToQt(title)) {
        return action->menu();
      }
    }
    return nullptr;
  }

  // The first item of the menu that can be chosen.
  static QAction* FirstItem(const QMenu& menu) {
    for (QAction* item : menu.actions()) {
      if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
        return item;
      }
    }
    return nullptr;
  }

  // Alt and the letter typed where the focus is; the menu of that title must open, the focus stay where it was and
  // nothing be asked. The menu is closed again.
  TScenarioTask ExpectMenuOpens(Qt::Key letter, std::string title) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
      throw TScenarioStop("no control has the focus");
    }
    const size_t asked = ui.Asked().size();
    const std::string key = "Alt+" + std::string(1, static_cast<char>(letter));
    QTest::keyClick(focus, letter, Qt::AltModifier);
    co_await Settled();
    QMenu* menu = MenuTitled(title);
    EXPECT_NE(menu, nullptr) << "the frame has no menu " << title;
    EXPECT_EQ(QApplication::activePopupWidget(), menu) << key << " did not open the " << title << " menu";
    EXPECT_TRUE(menu != nullptr && menu->activeAction() != nullptr && menu->activeAction() == FirstItem(*menu) &&
                (menu->activeAction()->menu() == nullptr || !menu->activeAction()->menu()->isVisible()))
        << key << " did not choose the first item of the " << title << " menu, as Enter then runs it";
    EXPECT_EQ(ui.Asked().size(), asked) << key << " asked something: " << ui.Asked().back().text;
    co_await Shot(key + " opened the " + title + " menu");
    // Escape closes the menu, and a second one leaves the bar: the focus is where it was before.
    for (int escapes = 0; escapes < 2; ++escapes) {
      QWidget* target = QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget()
                                                                     : QApplication::focusWidget();
      if (target != nullptr && target != focus) {
        QTest::keyClick(target, Qt::Key_Escape);
        co_await Settled();
      }
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape did not close the " << title << " menu";
    EXPECT_EQ(QApplication::focusWidget(), focus) << "after " << key << " and Escape the focus is elsewhere";
  }
};

TEST_F(MenuLettersTest, TheFramesMenuLettersComeBeforeAPagesMnemonics) {
  EXPECT_EQ(RunProgram({},
                       [this]() -> TScenarioTask {
                         TMDISession* rates = nullptr;
                         TDialog* page = nullptr;
                         co_await NewSessionOnPage(CM_NEWRATE, "Table", rates, page);
                         auto& table = dynamic_cast<TTablePage&>(*page);
                         TDialogDriver user(table);
                         user.ClickTreeItem(TTablePage::kAvailableId, {"Demographics", "Sex"});
                         ClickControl(table, TTablePage::kAvailableId);
                         co_await Settled();
                         co_await ExpectMenuOpens(Qt::Key_F, "File");
                         co_await ExpectMenuOpens(Qt::Key_W, "Window");

                         QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
                         co_await Settled();
                         EXPECT_TRUE(table.GetAxisTree().ContainsVariable("Row", "Sex"))
                             << "Alt+R did not press the page's Row button";
                         EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt+R opened a menu";
                         co_await Shot("Alt+R put Sex on the rows");

                         TMDISession* survival = nullptr;
                         co_await NewSessionOnPage(CM_NEWSURV, "Statistic", survival, page);
                         ClickControl(*page, kRelativeSurvivalId);
                         co_await Settled();
                         co_await ExpectMenuOpens(Qt::Key_S, "Session");
                         EXPECT_TRUE(Checked(*page, kRelativeSurvivalId) && !Checked(*page, kCauseSpecificId))
                             << "Alt+S chose the page's Cause-Specific Survival";
                         co_await ExpectMenuOpens(Qt::Key_W, "Window");

                         ui.AnswerBox("has been modified", IDNO);
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
