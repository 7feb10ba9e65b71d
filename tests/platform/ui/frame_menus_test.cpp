// The frame's menu bar: merging a child's menu descriptor, enablers that run when a menu opens (and may change
// it), accelerators written after "\t", a child's menu command that closes the child, and tool-bar gadgets inserted
// before the help button and removed again.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_template.h"
#include "tests/platform/ui/frame_fixture.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/ui_test_support.h"

namespace frame_test {
namespace {

QMenu* PopupOf(const TMenu& bar, int position) {
  return static_cast<QMenu*>(bar.GetSubMenu(position).GetWidget());
}

TEST_F(FrameTest, AChildMenuMergesIntoTheFileAndHelpGroupsAndLeavesWithTheChild) {
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Help"}));
  TRecordingChild& job = NewChild("Job-1");
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Edit", "&Job", "&Window", "&Help"}));
  job.CloseWindow();
  app.PumpWaitingMessages();
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Help"}));
}

TEST_F(FrameTest, AChildWithoutADescriptorShowsTheFrameMenus) {
  TRecordingChild& job = NewChild("Job-1");
  auto& plain = app.Client().Adopt(std::make_unique<TMDIChild>(app.Client(), "Plain"));
  plain.Create();
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Help"}));
  job.BringWindowToTop();
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Edit", "&Job", "&Window", "&Help"}));
}

// A job window whose Window menu's Close All (2000) closes it, as the MDI client's Close All does, and whose
// Cascade (24361) gives the activation to another child, as a cascaded session window takes it.
class TJobChild : public TRecordingChild {
 public:
  using TRecordingChild::TRecordingChild;
  static const TResponseTable& Table() {
    static const TResponseTableFor<TJobChild> table(
        TRecordingChild::Table(), {Command(2000, &TJobChild::CmCloseAll), Command(24361, &TJobChild::CmCascade)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  void CmCloseAll() { CloseWindow(); }
  void CmCascade() {
    GetParent()->FirstThat([this](TWindow& child) { return &child != this; })->BringWindowToTop();
  }
};

// The menu that delivers the command is one of those the bar stops showing when the child goes or loses the
// activation: it must outlive the delivery.
TEST_F(FrameTest, AChildsMenuCommandThatEndsOrDeactivatesTheChildRunsToItsEnd) {
  const std::vector<std::string> merged{"&File", "&Edit", "&Job", "&Window", "&Help"};
  const std::vector<std::string> frame{"&File", "&Help"};
  struct Case {
    const char* what;
    uint32_t command;
    bool another;
  };
  for (const Case& c :
       {Case{"Close All, the last child", 2000, false}, Case{"Close All, another child becomes active", 2000, true},
        Case{"Cascade, another child takes the activation", 24361, true}}) {
    SCOPED_TRACE(c.what);
    TRecordingChild* other = c.another ? &NewChild("Job-2") : nullptr;
    auto& job = app.Client().Adopt(std::make_unique<TJobChild>(app.Client(), "Job-1"));
    job.Create();
    ASSERT_EQ(MenuTitles(), merged);
    ASSERT_TRUE(ui_test::ChooseMenuItem(app.Frame().GetMenuBar(), "&Window", c.command));
    EXPECT_EQ(job.IsWindow(), c.command != 2000);
    EXPECT_EQ(MenuTitles(), c.another ? merged : frame);
    job.Destroy();
    if (other != nullptr) {
      other->Destroy();
    }
    app.PumpWaitingMessages();
  }
}

TEST_F(FrameTest, TheTextAfterATabIsTheItemsAccelerator) {
  TMenu help = app.Frame().GetMenuBar().GetSubMenu(1);
  EXPECT_EQ(help.GetMenuString(1), "Context-&Sensitive Help\tF1");
  auto* action = static_cast<QMenu*>(help.GetWidget())->actions().at(1);
  EXPECT_EQ(action->text(), "Context-&Sensitive Help");
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F1));
  action->trigger();
  EXPECT_EQ(Received(), std::vector<std::string>{"client"});
}

TEST_F(FrameTest, ItemsAreReachedByPositionAndId) {
  TMenu file = app.Frame().GetMenuBar().GetSubMenu(0);
  EXPECT_EQ(file.GetMenuItemCount(), 4);
  EXPECT_EQ(file.GetMenuItemID(0), TMenu::kPopupItem);
  EXPECT_EQ(file.GetMenuItemID(2), 0u);
  EXPECT_TRUE(file.IsSeparator(2));
  EXPECT_EQ(file.GetPosition(CM_EXIT), 3);
  EXPECT_EQ(file.GetPosition(9999), -1);
  EXPECT_EQ(file.GetSubMenu(0).GetMenuString(1), "&Rate Session");
  EXPECT_EQ(qm_test::RaisedMessage([&] { file.GetMenuItemID(4); }), "Menu position 4 is outside the menu.");
  EXPECT_EQ(qm_test::RaisedMessage([] { FindMenuTemplate("NoSuchMenu"); }),
            "Menu resource \"NoSuchMenu\" is not registered.");
}

// An enabler of Exit that rebuilds the recent files in front of it each time its menu opens.
class TRecentFilesApp : public TRecordingApp {
 public:
  static const TResponseTable& Table() {
    static const TResponseTableFor<TRecentFilesApp> table(
        TRecordingApp::Table(),
        {CommandEnabler(CM_EXIT, &TRecentFilesApp::CeExit), CommandRange(31990, 31999, &TRecentFilesApp::CmRecent)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  std::vector<std::string> recent{"/d/a.vi", "/d/b.vim"};

 private:
  void CeExit(TCommandEnabler& ce) {
    ce.Enable(true);
    auto* item = dynamic_cast<TMenuItemEnabler*>(&ce);
    ASSERT_NE(item, nullptr);
    TMenu& menu = item->GetMenu();
    const int exit = menu.GetPosition(CM_EXIT);
    if (exit > 1 && menu.IsSeparator(exit - 1) && menu.GetMenuItemID(exit - 2) >= 31990) {
      menu.RemoveAt(exit - 1);
    }
    menu.RemoveItem(31990);
    menu.RemoveItem(31991);
    int at = menu.GetPosition(CM_EXIT);
    for (size_t n = 0; n < recent.size(); ++n) {
      menu.InsertItem(at++, 31990 + static_cast<uint32_t>(n), "&" + std::to_string(n + 1) + " " + recent[n]);
    }
    menu.InsertSeparator(at);
  }
  void CmRecent(uint32_t id) { Received().push_back("recent " + std::to_string(id)); }
};

TEST(MenuEnablers, RunWhenAMenuOpensAndMayInsertAndRemoveItems) {
  Received().clear();
  TRecentFilesApp app;
  app.InitInstance();
  QMenu* file = PopupOf(app.Frame().GetMenuBar(), 0);
  auto texts = [file] {
    std::vector<std::string> items;
    for (const QAction* action : file->actions()) {
      items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return items;
  };
  for (int opening = 0; opening < 2; ++opening) {
    emit file->aboutToShow();
    EXPECT_EQ(texts(), (std::vector<std::string>{"&New", "&Close", "-", "&1 /d/a.vi", "&2 /d/b.vim", "-", "E&xit"}))
        << "opening " << opening;
  }
  const QList<QAction*> actions = file->actions();
  EXPECT_FALSE(actions.at(1)->isEnabled()) << "nothing answers Close (24339) here";
  EXPECT_TRUE(actions.at(3)->isEnabled());
  actions.at(4)->trigger();
  EXPECT_EQ(Received(), std::vector<std::string>{"recent 31991"});

  app.recent.pop_back();
  emit file->aboutToShow();
  EXPECT_EQ(texts(), (std::vector<std::string>{"&New", "&Close", "-", "&1 /d/a.vi", "-", "E&xit"}));
}

std::vector<int> GadgetIds(const TGadgetWindow& bar) {
  std::vector<int> ids;
  for (const TGadget* gadget : bar.GetGadgets()) {
    ids.push_back(gadget->GetId());
  }
  return ids;
}

TEST_F(FrameTest, GadgetsInsertedBeforeTheHelpButtonAndRemovedKeepTheBarsOrder) {
  TDockableControlBar& bar = app.ToolBar();
  auto* qtBar = qobject_cast<QToolBar*>(bar.GetWidget());
  const std::vector<int> shell{1800, 0, 24332, 0, 2103};
  ASSERT_EQ(GadgetIds(bar), shell);
  const qsizetype shellActions = qtBar->actions().size();

  // A job window's cancel button and separator, then a session window's combo box, each before 2103.
  TGadget& cancel =
      bar.Insert(std::make_unique<TButtonGadget>(5100, 5100), TGadgetWindow::Before, bar.GadgetWithId(2103));
  TGadget& separator = bar.Insert(std::make_unique<TSeparatorGadget>(8), TGadgetWindow::Before, bar.GadgetWithId(2103));
  auto combo = std::make_unique<TComboBox>(nullptr, 5020, kComboBox | kDropDownList, "", TRect{0, 0, 120, 20});
  TGadget& control =
      bar.Insert(std::make_unique<TControlGadget>(std::move(combo)), TGadgetWindow::Before, bar.GadgetWithId(2103));
  bar.LayoutSession();
  EXPECT_EQ(GadgetIds(bar), (std::vector<int>{1800, 0, 24332, 0, 5100, 0, 5020, 2103}));
  EXPECT_EQ(qtBar->actions().size(), shellActions + 3);
  EXPECT_TRUE(static_cast<TControlGadget&>(control).GetControl().IsWindow());

  std::unique_ptr<TGadget> removedControl = bar.Remove(control);
  std::unique_ptr<TGadget> removedCancel = bar.Remove(cancel);
  std::unique_ptr<TGadget> removedSeparator = bar.Remove(separator);
  EXPECT_EQ(GadgetIds(bar), shell);
  EXPECT_EQ(qtBar->actions().size(), shellActions);
  EXPECT_EQ(bar.Remove(*removedCancel), nullptr) << "a gadget outside the bar cannot be removed";

  // Inserted again, they come back in the same places.
  bar.Insert(std::move(removedCancel), TGadgetWindow::Before, bar.GadgetWithId(2103));
  bar.Insert(std::move(removedControl), TGadgetWindow::After, bar.GadgetWithId(5100));
  EXPECT_EQ(GadgetIds(bar), (std::vector<int>{1800, 0, 24332, 0, 5100, 5020, 2103}));
  const QList<QAction*> actions = qtBar->actions();
  EXPECT_EQ(actions.size(), shellActions + 2);
}

}  // namespace
}  // namespace frame_test
