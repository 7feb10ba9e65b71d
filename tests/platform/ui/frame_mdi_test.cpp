// MDI children closing and being deleted, system commands, messages the main window passes to the application,
// the message loop, dropped files and the splash window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "library/core/qm_exception.h"
#include "platform/ui/drop_info.h"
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

TEST(MessageLoop, AModalLoopRunsUntilEndModal) {
  TRecordingApp app;
  TEventWindow window;
  QTimer::singleShot(0, [&] { app.EndModal(window, 42); });
  EXPECT_EQ(app.BeginModal(window), 42);
  EXPECT_TRUE(window.IsWindow());
}

}  // namespace
}  // namespace frame_test
