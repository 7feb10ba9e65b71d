// MDI children closing (also while they are made, and with the program) and being deleted, system commands,
// messages the main window passes to the application, the message loop, dropped files and the splash window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QUrl>

#include <map>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "platform/ui/drop_info.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/splash_window.h"
#include "tests/platform/ui/frame_fixture.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/ui_test_support.h"

namespace frame_test {
namespace {

int liveChildren = 0;

class TCountedChild : public TRecordingChild {
 public:
  TCountedChild(TMDIClient& client, const std::string& title) : TRecordingChild(client, title) { ++liveChildren; }
  ~TCountedChild() override { --liveChildren; }
};

TEST_F(FrameTest, ClosedChildrenAreDeletedAndARefusingChildStaysOpen) {
  liveChildren = 0;
  std::vector<TCountedChild*> children;
  for (const char* title : {"A", "B", "C"}) {
    children.push_back(&app.Client().Adopt(std::make_unique<TCountedChild>(app.Client(), title)));
    children.back()->Create();
  }
  children[1]->canClose = false;
  std::vector<std::string> order;
  app.Client().ForEach([&order](TWindow& child) { order.push_back(child.GetCaption()); });
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));

  // Close All: each child in turn as the framework's close asks it; the first that refuses stops the run.
  app.Client().FirstThat([](TWindow& child) {
    child.CloseWindow();
    return child.IsWindow();
  });
  app.PumpWaitingMessages();
  EXPECT_EQ(liveChildren, 2);
  EXPECT_EQ(app.Client().NumChildren(), 2u);
  EXPECT_TRUE(children[1]->IsWindow());
  EXPECT_TRUE(children[2]->IsWindow());
  EXPECT_FALSE(app.Frame().CanClose()) << "a refusing child keeps the frame open";
}

// Close All asks the children in turn; one that ends meanwhile (a job window whose run ended while a box was up)
// is not asked.
TEST_F(FrameTest, AChildThatEndsWhileTheChildrenAreGoneThroughIsSkipped) {
  liveChildren = 0;
  std::vector<TCountedChild*> children;
  for (const char* title : {"A", "B", "C"}) {
    children.push_back(&app.Client().Adopt(std::make_unique<TCountedChild>(app.Client(), title)));
    children.back()->Create();
  }
  std::vector<std::string> asked;
  app.Client().FirstThat([&](TWindow& child) {
    asked.push_back(child.GetCaption());
    if (&child == children[0]) {
      children[2]->CloseWindow();
      app.PumpWaitingMessages();
    }
    return false;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(liveChildren, 2);
}

// A handler that closes a child and then shows a box: the box's loop handles events, the waiting deletion among
// them, while the handler, which may still use the child, waits for it; so may a pump the handler calls.
TEST_F(FrameTest, AChildClosedByAHandlerLivesUntilTheHandlerIsOver) {
  liveChildren = 0;
  auto& child = app.Client().Adopt(std::make_unique<TCountedChild>(app.Client(), "A"));
  child.Create();
  static const int box = 0;
  std::vector<int> live;
  ui_runtime::PostToGuiThread([&] {
    child.CloseWindow();
    ui_runtime::PostToGuiThread([&] {
      live.push_back(liveChildren);
      ui_runtime::ExitLoop(&box, IDOK);
    });
    ui_runtime::RunLoop(&box);
    app.PumpWaitingMessages();
    live.push_back(liveChildren);
    ui_runtime::PostToGuiThread([&] {
      live.push_back(liveChildren);
      app.PostQuitMessage(0);
    });
  });
  ui_runtime::RunLoop(nullptr);
  EXPECT_EQ(live, (std::vector<int>{1, 1, 0})) << "inside the box, after the pump, after the handler";
}

// Asks its parent to close when it is set up, as a session page that cannot work with its session does.
class TRefusingPanel : public TWindow {
 public:
  explicit TRefusingPanel(TWindow* parent) : TWindow(parent) {}

 protected:
  void SetupWindow() override {
    TWindow::SetupWindow();
    GetParent()->CloseWindow();
  }
};

TEST_F(FrameTest, AChildAskedToCloseWhileItIsMadeEndsOnceItIsMadeAndMakesNothingMoreMeanwhile) {
  liveChildren = 0;
  auto& child = app.Client().Adopt(std::make_unique<TCountedChild>(app.Client(), "Session"));
  TWindow& panel = child.Adopt(std::make_unique<TRefusingPanel>(&child));
  TWindow& later = child.Adopt(std::make_unique<TWindow>(&child));
  EXPECT_NO_THROW(child.Create());
  EXPECT_FALSE(child.IsWindow());
  EXPECT_FALSE(panel.IsWindow());
  EXPECT_FALSE(later.IsWindow()) << "not made under a window that is to end";
  EXPECT_EQ(app.Client().NumChildren(), 0u);
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Help"}));
  app.PumpWaitingMessages();
  EXPECT_EQ(liveChildren, 0);
}

// The user clicks the close button of a child's title bar: the child is asked to close (SC_CLOSE), never its client
// window alone, which the child would go on using.
// The active child that goes hands the activation to the child that was active before it, never to the child made
// first or next: a job window made last over a session that ran it, and a child in the middle of the others.
TEST_F(FrameTest, TheActiveChildThatGoesHandsTheActivationToTheChildActiveBeforeIt) {
  struct TCase {
    std::vector<std::string> made;       // the children, in the order they are made (each active once made)
    std::vector<std::string> activated;  // then activated in turn
    std::string closed;                  // the active child, closed
    std::string active;                  // the child active afterwards
  };
  const std::vector<TCase> cases = {
      {{"frequency.vf", "rates.vi", "mpsir.vm"}, {"mpsir.vm"}, "", "mpsir.vm"},
      {{"A", "B", "C"}, {"C", "A", "B"}, "B", "A"},
  };
  for (const TCase& test : cases) {
    std::vector<TWindow*> open;
    app.Client().ForEach([&open](TWindow& child) { open.push_back(&child); });
    for (TWindow* child : open) {
      child->CloseWindow();
    }
    app.PumpWaitingMessages();
    std::map<std::string, TRecordingChild*> children;
    for (const std::string& title : test.made) {
      children[title] = &NewChild(title);
    }
    for (const std::string& title : test.activated) {
      children[title]->BringWindowToTop();
    }
    TRecordingChild& closing = test.closed.empty() ? NewChild("Job-1") : *children[test.closed];
    ASSERT_EQ(app.Client().GetActiveMDIChild(), &closing);
    const std::string closed = closing.GetCaption();
    closing.CloseWindow();
    app.PumpWaitingMessages();
    const TMDIChild* active = app.Client().GetActiveMDIChild();
    EXPECT_EQ(active != nullptr ? active->GetCaption() : "none", test.active) << "after " << closed << " closed";
  }
}

TEST_F(FrameTest, TheTitleBarsCloseButtonClosesTheChildWithItsClientWindow) {
  auto& child =
      app.Client().Adopt(std::make_unique<TRecordingChild>(app.Client(), "Job-1", std::make_unique<TWindow>(nullptr)));
  child.Create();
  child.MoveWindow(0, 0, 300, 200);
  const HWND clientHandle = child.GetClientWindow()->GetHandle();
  auto* frame = qobject_cast<QMdiSubWindow*>(child.GetWidget());
  ASSERT_NE(frame, nullptr);
  QStyleOptionTitleBar bar;
  bar.initFrom(frame);
  bar.subControls = QStyle::SC_All;
  bar.titleBarFlags = frame->windowFlags();
  bar.titleBarState = frame->windowState() | QStyle::State_Active;
  const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
  bar.rect = QRect(border, border, frame->width() - 2 * border,
                   frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame));
  const QPointF button =
      frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, frame).center();
  for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, button, frame->mapToGlobal(button),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &event);
  }
  const HWND handle = child.GetHandle();
  EXPECT_TRUE(ui_test::PumpUntil([handle] { return GetWindowPtr(handle) == nullptr; }, 1000))
      << "the child itself closed";
  EXPECT_EQ(GetWindowPtr(clientHandle), nullptr);
}

TEST_F(FrameTest, SystemCommandsMinimizeAndTheClientRestores) {
  TRecordingChild& child = NewChild("Job-1");
  child.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  EXPECT_TRUE(child.IsIconic());
  app.Client().SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(child.GetHandle()));
  EXPECT_FALSE(child.IsIconic());
  child.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(child.IsWindow());
}

TEST_F(FrameTest, AChildWithoutMaximizeBoxOrSizingBorderKeepsItsSize) {
  auto& child = app.Client().Adopt(std::make_unique<TRecordingChild>(app.Client(), "Job-1"));
  child.Attr.Style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
  child.Create();
  auto* window = qobject_cast<QMdiSubWindow*>(child.GetWidget());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

// Answers WM_USER+4 as the application of the program does for a second instance's file batches.
class TRemoteApp : public TRecordingApp {
 public:
  static const TResponseTable& Table() {
    static const TResponseTableFor<TRemoteApp> table(TRecordingApp::Table(),
                                                     {Message(WM_USER + 4, &TRemoteApp::EvRemoteOpen)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }
  void EvDropFiles(TDropInfo& drop) override {
    for (int i = 0; i < drop.DragQueryFileCount(); ++i) {
      dropped.push_back(drop.DragQueryFile(i));
    }
  }

  int remoteOpenCount = 0;
  std::vector<std::string> dropped;

 private:
  TResult EvRemoteOpen(WPARAM, LPARAM lParam) {
    remoteOpenCount += lParam != 0 ? 1 : -1;
    return 1;
  }
};

TEST(MainWindow, PassesMessagesItHasNoEntryForToTheApplication) {
  TRemoteApp app;
  app.InitInstance();
  TWindow& frame = *app.GetMainWindow();
  EXPECT_EQ(frame.SendMessage(WM_USER + 4, 0, 1), 1);
  EXPECT_EQ(app.remoteOpenCount, 1);
  EXPECT_EQ(frame.SendMessage(WM_USER + 4, 0, 0), 1);
  EXPECT_EQ(app.remoteOpenCount, 0);
  EXPECT_EQ(frame.SendMessage(WM_USER + 9, 0, 0), 0) << "nobody answers it";
  EXPECT_EQ(app.Client().SendMessage(WM_USER + 4, 0, 1), 0) << "only the main window passes messages on";
}

TEST(MainWindow, FilesDroppedOnTheFrameReachTheApplicationInDropOrder) {
  TRemoteApp app;
  app.InitInstance();
  QWidget* frame = app.GetMainWindow()->GetWidget();
  app.GetMainWindow()->DragAcceptFiles(true);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/d/b.vim"), QUrl::fromLocalFile("/d/a.vi"), QUrl::fromLocalFile("/d/c.vs")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frame, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frame, &drop);
  EXPECT_EQ(app.dropped, (std::vector<std::string>{"/d/b.vim", "/d/a.vi", "/d/c.vs"}));
}

TEST(MessageLoop, EndsWhenTheMainWindowCloses) {
  TRecordingApp app;
  app.InitInstance();
  app.GetMainWindow()->PostMessage(WM_CLOSE);
  EXPECT_EQ(ui_test::PumpUntil([&] { return !app.GetMainWindow()->IsWindow(); }), true);
}

class TStartingApp : public TRecordingApp {
 public:
  void InitInstance() override {
    TRecordingApp::InitInstance();
    if (quitDuringStart) {
      PostQuitMessage(7);
    } else {
      GetMainWindow()->PostMessage(WM_COMMAND, MAKEWPARAM(CM_EXIT, 0));
    }
  }
  bool quitDuringStart = false;
};

TEST(MessageLoop, RunAnswersTheQuitCodeAndEndsAtOnceWhenStartUpQuit) {
  TStartingApp quitting;
  quitting.quitDuringStart = true;
  EXPECT_EQ(quitting.Run(), 7);
}

TEST(MessageLoop, ExitClosesTheMainWindowAndEndsTheLoop) {
  TStartingApp app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(app.GetMainWindow()->IsWindow());
}

class TThrowingApp : public TRecordingApp {
 public:
  static const TResponseTable& Table() {
    static const TResponseTableFor<TThrowingApp> table(TRecordingApp::Table(), {Command(77, &TThrowingApp::CmThrow)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }
  void InitInstance() override {
    TRecordingApp::InitInstance();
    GetMainWindow()->PostMessage(WM_COMMAND, MAKEWPARAM(77, 0));
  }

 private:
  void CmThrow() { QmException::Throw("handler failed", "TThrowingApp"); }
};

// Keeps a button of its own in the tool bar while it is active, as the session and result windows do, and notes
// how it finds the program when its object goes.
class TGadgetChild : public TRecordingChild {
 public:
  TGadgetChild(TMDIClient& client, TDockableControlBar& bar) : TRecordingChild(client, "Session"), bar_(bar) {}
  ~TGadgetChild() override {
    deletedWithTheApplication = TApplication::Current() != nullptr;
    deletedInTheBar = inBar_ != nullptr;
  }

  static inline bool deletedWithTheApplication = false;
  static inline bool deletedInTheBar = true;

 protected:
  void EvMDIActivate(HWND activated, HWND deactivated) override {
    TRecordingChild::EvMDIActivate(activated, deactivated);
    if (activated == GetHandle() && inBar_ == nullptr) {
      inBar_ = &bar_.Insert(std::move(kept_), TGadgetWindow::Before, bar_.GadgetWithId(2103));
    } else if (activated != GetHandle() && inBar_ != nullptr) {
      kept_ = bar_.Remove(*inBar_);
      inBar_ = nullptr;
    }
  }

 private:
  TDockableControlBar& bar_;
  std::unique_ptr<TGadget> kept_ = std::make_unique<TButtonGadget>(5000, 5000);
  TGadget* inBar_ = nullptr;
};

class TExitingApp : public TRecordingApp {
 public:
  void InitInstance() override {
    TRecordingApp::InitInstance();
    Client().Adopt(std::make_unique<TGadgetChild>(Client(), ToolBar())).Create();
    GetMainWindow()->PostMessage(WM_COMMAND, MAKEWPARAM(CM_EXIT, 0));
  }
};

TEST(MessageLoop, ExitEndsTheChildrenWhileTheirToolBarAndTheApplicationStillExist) {
  TGadgetChild::deletedWithTheApplication = false;
  TGadgetChild::deletedInTheBar = true;
  {
    TExitingApp app;
    EXPECT_EQ(app.Run(), 0);
  }
  EXPECT_TRUE(TGadgetChild::deletedWithTheApplication);
  EXPECT_FALSE(TGadgetChild::deletedInTheBar) << "its button left the bar when its window ended";
}

TEST(MessageLoop, AnExceptionOfAHandlerEndsTheLoopAndIsRaisedByRun) {
  TThrowingApp app;
  EXPECT_EQ(qm_test::RaisedMessage([&] { app.Run(); }), "handler failed");
}

TEST(SplashWindow, ClosesWhenItsTimeOutEnds) {
  TSplashWindow splash("SplashBitmap", 400, 300, TSplashWindow::ShrinkToFit, 20);
  splash.Create();
  ASSERT_TRUE(splash.IsWindowVisible());
  EXPECT_EQ(splash.GetWidget()->size(), QSize(400, 300));
  EXPECT_TRUE(ui_test::PumpUntil([&] { return !splash.IsWindow(); }));
}

TEST(SplashWindow, ClosesOnAClick) {
  TSplashWindow splash("SplashBitmap", 200, 100, TSplashWindow::None, 0);
  splash.Create();
  EXPECT_EQ(splash.GetWidget()->size(), QSize(200, 100));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(splash.GetWidget(), &press);
  EXPECT_FALSE(splash.IsWindow());
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// Records the system events that reach it.
class TEventWindow : public TWindow {
 public:
  TEventWindow() : TWindow(nullptr) {}
  std::vector<std::string> events;

 protected:
  void EvSize(uint32_t, const TSize& size) override {
    events.push_back("size " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
  }
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override {
    events.push_back("down " + std::to_string(point.x) + "," + std::to_string(point.y) +
                     ((modKeys & MK_CONTROL) != 0 ? " ctrl" : ""));
  }
  void EvKeyDown(uint32_t key, uint32_t, uint32_t) override {
    events.push_back("key " + std::to_string(key));
    DefaultProcessing();
  }
  void EvChar(uint32_t key, uint32_t, uint32_t) override { events.push_back("char " + std::to_string(key)); }
  void EvHelp(const THelpInfo&) override { events.push_back("help"); }
};

TEST(WindowEvents, SystemEventsReachTheEvVirtuals) {
  TEventWindow window;
  window.Create();
  window.MoveWindow(10, 10, 200, 100);
  window.ShowWindow(SW_SHOW);
  QWidget* widget = window.GetWidget();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(widget, &a);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &f1);
  EXPECT_EQ(window.events, (std::vector<std::string>{"size 200x100", "down 5,6 ctrl", "key 65", "char 97", "help"}));
}

// A frame disabled under a progress box and enabled again comes back with the MDI child that was active and its
// focus, whichever of the windows disabled under the box (the frame, the active child) is enabled first.
TEST(FrameFocus, AWindowEnabledAgainKeepsTheActiveChildAndItsFocus) {
  for (const bool childFirst : {false, true}) {
    TRecordingApp app;
    app.InitInstance();
    std::vector<TRecordingChild*> children;
    for (const char* title : {"Session", "Result"}) {
      auto& child =
          app.Client().Adopt(std::make_unique<TRecordingChild>(app.Client(), title, std::make_unique<TEventWindow>()));
      child.Create();
      child.GetClientWindow()->GetWidget()->setFocusPolicy(Qt::StrongFocus);
      children.push_back(&child);
    }
    TRecordingChild& result = *children[1];
    QWidget* resultFocus = result.GetClientWindow()->GetWidget();
    ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
    result.GetClientWindow()->SetFocus();
    app.PumpWaitingMessages();
    ASSERT_EQ(app.Client().GetActiveMDIChild(), &result);
    ASSERT_EQ(QApplication::focusWidget(), resultFocus);

    TEventWindow box;
    box.Create();
    box.ShowWindow(SW_SHOW);
    ASSERT_TRUE(ui_test::ActivateWindow(box));
    result.EnableWindow(false);
    app.Frame().EnableWindow(false);
    if (childFirst) {
      result.EnableWindow(true);
      app.Frame().EnableWindow(true);
    } else {
      app.Frame().EnableWindow(true);
      result.EnableWindow(true);
    }
    box.Destroy();
    ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
    EXPECT_EQ(app.Client().GetActiveMDIChild(), &result) << childFirst;
    EXPECT_EQ(QApplication::focusWidget(), resultFocus) << childFirst;
  }
}

// A place of the focus that could not be given back (hidden when the frame was enabled again) does not come back at
// the next progress box: the frame comes back with the child the user made active since.
TEST(FrameFocus, AnEarlierPlaceOfTheFocusThatWasNotGivenBackIsForgotten) {
  TRecordingApp app;
  app.InitInstance();
  std::vector<TRecordingChild*> children;
  for (const char* title : {"Session", "Result"}) {
    auto& child =
        app.Client().Adopt(std::make_unique<TRecordingChild>(app.Client(), title, std::make_unique<TEventWindow>()));
    child.Create();
    child.GetClientWindow()->GetWidget()->setFocusPolicy(Qt::StrongFocus);
    children.push_back(&child);
  }
  TRecordingChild& session = *children[0];
  TRecordingChild& result = *children[1];
  ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
  session.GetClientWindow()->SetFocus();
  app.PumpWaitingMessages();
  app.Frame().EnableWindow(false);
  session.GetClientWindow()->ShowWindow(SW_HIDE);
  app.Frame().EnableWindow(true);
  session.GetClientWindow()->ShowWindow(SW_SHOW);
  result.GetClientWindow()->SetFocus();
  app.PumpWaitingMessages();
  ASSERT_EQ(app.Client().GetActiveMDIChild(), &result);

  TEventWindow box;
  box.Create();
  box.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ui_test::ActivateWindow(box));
  result.EnableWindow(false);
  app.Frame().EnableWindow(false);
  result.EnableWindow(true);
  app.Frame().EnableWindow(true);
  box.Destroy();
  ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
  EXPECT_EQ(app.Client().GetActiveMDIChild(), &result);
  EXPECT_EQ(QApplication::focusWidget(), result.GetClientWindow()->GetWidget());
}

// A control that disables itself while it has the focus (a page's button that is no use once clicked), before a box
// comes or while it is up, leaves the frame without a focus. Active again after the box, the frame gives the focus
// to the MDI child that was active, not to the first control of its tab chain, in the first child made, which would
// take the activation with it.
TEST(FrameFocus, AFrameActiveAgainWithoutAFocusGivesItToTheActiveChild) {
  for (const bool whileBoxIsUp : {false, true}) {
    TRecordingApp app;
    app.InitInstance();
    std::vector<TRecordingChild*> children;
    for (const char* title : {"First", "Running"}) {
      auto& child =
          app.Client().Adopt(std::make_unique<TRecordingChild>(app.Client(), title, std::make_unique<TEventWindow>()));
      child.Create();
      child.GetClientWindow()->GetWidget()->setFocusPolicy(Qt::StrongFocus);
      children.push_back(&child);
    }
    TRecordingChild& running = *children[1];
    ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
    running.GetClientWindow()->SetFocus();
    app.PumpWaitingMessages();
    ASSERT_EQ(app.Client().GetActiveMDIChild(), &running);

    TEventWindow box;
    box.Create();
    if (!whileBoxIsUp) {
      running.GetClientWindow()->EnableWindow(false);
    }
    box.ShowWindow(SW_SHOW);
    ASSERT_TRUE(ui_test::ActivateWindow(box));
    if (whileBoxIsUp) {
      running.GetClientWindow()->EnableWindow(false);
    }
    ASSERT_EQ(app.Frame().GetWidget()->focusWidget(), nullptr) << whileBoxIsUp;
    box.Destroy();
    ASSERT_TRUE(ui_test::ActivateWindow(app.Frame()));
    EXPECT_EQ(app.Client().GetActiveMDIChild(), &running) << whileBoxIsUp;
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && (focus == running.GetWidget() || running.GetWidget()->isAncestorOf(focus)))
        << whileBoxIsUp;
  }
}

TEST(MessageLoop, AModalLoopRunsUntilEndModal) {
  TRecordingApp app;
  TEventWindow window;
  QTimer::singleShot(0, [&] { app.EndModal(window, 42); });
  EXPECT_EQ(app.BeginModal(window), 42);
  EXPECT_TRUE(window.IsWindow());
}

}  // namespace
}  // namespace frame_test
