// Where the MDI children go and what their client windows fill: a dialog client following its child through show,
// maximise and restore; new children at the next cascade place inside the client; Cascade and Tile; the Window
// menu's list of children; a control in the tool bar at the width it was made.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window_handles.h"
#include "tests/platform/ui/frame_fixture.h"
#include "tests/support/ui/ui_test_support.h"

namespace frame_test {
namespace {

// 200 by 100 dialog units: 350 by 163 pixels in the pinned font.
const TDialogTemplate kPanelBox{"PanelBox", "", {200, 100}, kDialogFont, {{1, kPushButton, "OK", {4, 4, 50, 14}}}};

// A child whose client is a dialog, which it shrinks to, and which may not be made smaller than minimum.
class TPanelChild : public TMDIChild {
 public:
  TPanelChild(TMDIClient& client, const std::string& title, TSize minimum = {})
      : TMDIChild(client, title, std::make_unique<TDialog>(nullptr, "PanelBox"), true), minimum_(minimum) {}

  TWindow& Panel() const { return *GetClientWindow(); }

 protected:
  void EvGetMinMaxInfo(TMinMaxInfo& info) override {
    TMDIChild::EvGetMinMaxInfo(info);
    info.ptMinTrackSize = {minimum_.cx, minimum_.cy};
  }

 private:
  TSize minimum_;
};

class FrameGeometryTest : public FrameTest {
 protected:
  void SetUp() override {
    RegisterDialogTemplate(kPanelBox);
    FrameTest::SetUp();
    app.Frame().ShowWindow(SW_SHOWNORMAL);
    app.Frame().MoveWindow(0, 0, 1000, 700);
    Settle();
  }

  TPanelChild& NewPanel(const std::string& title, TSize minimum = {}) {
    auto& child = app.Client().Adopt(std::make_unique<TPanelChild>(app.Client(), title, minimum));
    child.Create();
    child.ShowWindow(SW_SHOW);
    Settle();
    return child;
  }

  static void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
      QApplication::processEvents();
    }
  }

  QMdiArea& Area() const { return *qobject_cast<QMdiArea*>(app.Client().GetWidget()); }
  QRect Domain() const { return Area().viewport()->rect(); }
  static QMdiSubWindow& Sub(const TWindow& child) { return *qobject_cast<QMdiSubWindow*>(child.GetWidget()); }
  // The strip of the child's title bar, in the client's coordinates.
  static QRect TitleBar(const TWindow& child) {
    const QRect frame = Sub(child).geometry();
    return {frame.left(), frame.top(), frame.width(), Sub(child).contentsRect().top()};
  }
};

// The client window lies in the child's client area, below the title bar, and fills it.
void ExpectFills(const TPanelChild& child, const char* when) {
  const QMdiSubWindow& sub = *qobject_cast<QMdiSubWindow*>(child.GetWidget());
  const QRect client = sub.contentsRect();
  EXPECT_EQ(child.Panel().GetWidget()->geometry(), client) << when;
  const TRect rect = child.GetClientRect();
  EXPECT_EQ(QSize(rect.Width(), rect.Height()), client.size()) << when;
  TPoint origin{0, 0};
  child.ClientToScreen(origin);
  EXPECT_EQ(QPoint(origin.x, origin.y), child.Panel().GetWidget()->mapToGlobal(QPoint(0, 0))) << when;
}

TEST_F(FrameGeometryTest, ADialogClientFillsItsChildShownMaximisedAndRestored) {
  TPanelChild& child = NewPanel("Panel");
  EXPECT_EQ(Sub(child).contentsRect().size(), QSize(350, 163)) << "the child shrinks to its dialog";
  ExpectFills(child, "shown");
  child.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  Settle();
  ASSERT_TRUE(child.IsZoomed());
  EXPECT_GT(child.Panel().GetWidget()->width(), 350);
  ExpectFills(child, "maximised");
  child.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  Settle();
  ASSERT_FALSE(child.IsZoomed());
  ExpectFills(child, "restored");
  EXPECT_GT(Sub(child).contentsRect().top(), 0) << "the title bar stays the child's own";

  // Moved to the child's client rectangle, as a session window keeps its dialog, the client stays below the title.
  const TRect rect = child.GetClientRect();
  child.Panel().MoveWindow(0, 0, rect.Width(), rect.Height());
  ExpectFills(child, "moved to the client rectangle");
}

TEST_F(FrameGeometryTest, ANewChildOpensAtTheNextCascadePlaceInsideTheClient) {
  TPanelChild& first = NewPanel("One");
  TPanelChild& second = NewPanel("Two");
  const int step = Sub(first).contentsRect().top();
  EXPECT_EQ(Sub(first).pos(), QPoint(0, 0));
  EXPECT_EQ(Sub(second).pos(), QPoint(step, step));
  EXPECT_EQ(Sub(second).size(), Sub(first).size());

  TPanelChild& large = NewPanel("Large", {2000, 1500});
  EXPECT_EQ(Sub(large).pos(), QPoint(2 * step, 2 * step));
  EXPECT_EQ(Sub(large).size(), QSize(2000, 1500)) << "never smaller than it may be";
  TPanelChild& sized = NewPanel("Sized");
  sized.SetWindowPos(nullptr, 0, 0, 1800, 1200, SWP_NOMOVE | SWP_NOZORDER);
  app.Client().HandleMessage(WM_COMMAND, CM_CASCADECHILDREN);
  EXPECT_TRUE(Domain().contains(Sub(sized).geometry())) << "cut to the client from its place";
}

// The user maximised the active child and then makes another: the new one is active and maximised, filling the
// client in front of the one before it, and restores to its cascade place; the one before it was restored behind.
TEST_F(FrameGeometryTest, AChildMadeWhileTheActiveOneIsMaximisedOpensMaximisedInFront) {
  TPanelChild& first = NewPanel("One");
  const int step = Sub(first).contentsRect().top();
  const QSize normal = Sub(first).size();
  first.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  Settle();
  ASSERT_TRUE(first.IsZoomed());

  TPanelChild& second = NewPanel("Two");
  EXPECT_EQ(app.Client().GetActiveMDIChild(), &second);
  EXPECT_TRUE(second.IsZoomed());
  EXPECT_EQ(Sub(second).geometry(), Domain()) << "maximised, it fills the client";
  EXPECT_EQ(Area().subWindowList(QMdiArea::StackingOrder).back(), &Sub(second)) << "in front";
  ExpectFills(second, "made maximised");
  EXPECT_FALSE(first.IsZoomed());

  second.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  Settle();
  EXPECT_FALSE(second.IsZoomed());
  EXPECT_EQ(Sub(second).geometry(), QRect(QPoint(step, step), normal)) << "its cascade place";
}

// A filled control moved while its child was being repainted anyway (the child grew and laid it out anew), then
// covered by the filled client of another child: when the child in front and then the control repaint, greyed (a
// progress dialog disables its owner, then the frame and every control in it), the screen still shows the child in
// front where the control lies behind it.
TEST_F(FrameGeometryTest, AControlOfAChildBehindNeverPaintsOverTheChildInFront) {
  TPanelChild& behind = NewPanel("Behind");
  auto* button = behind.Panel().GetWidget()->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  QPushButton& control = *button;
  control.setAutoFillBackground(true);
  Settle();
  Sub(behind).resize(Sub(behind).size() + QSize(40, 40));
  control.move(control.pos() + QPoint(60, 40));
  Settle();
  auto& front =
      app.Client().Adopt(std::make_unique<TMDIChild>(app.Client(), "Front", std::make_unique<TWindow>(nullptr)));
  front.Create();
  front.GetClientWindow()->GetWidget()->setAutoFillBackground(true);
  front.MoveWindow(0, 0, Sub(behind).width() + 40, Sub(behind).height() + 40);
  front.ShowWindow(SW_SHOW);
  Settle();
  const QRect place(control.mapToGlobal(QPoint(0, 0)), control.size());
  ASSERT_TRUE(QRect(Sub(front).mapToGlobal(QPoint(0, 0)), Sub(front).size()).contains(place));

  front.EnableWindow(false);
  control.setEnabled(false);
  Settle();
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage painted = Sub(front)
                             .grab(QRect(Sub(front).mapFromGlobal(place.topLeft()), place.size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  front.EnableWindow(true);
  EXPECT_EQ(shown, painted) << "the control behind shows through the child in front";
}

TEST_F(FrameGeometryTest, CascadeStepsTheChildrenKeepingTheirSizesAndTitleBarsInSight) {
  std::vector<TPanelChild*> children{&NewPanel("A"), &NewPanel("B"), &NewPanel("C")};
  children[0]->SetWindowPos(nullptr, 300, 200, 500, 300, SWP_NOZORDER);
  children[1]->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  Settle();
  app.Client().HandleMessage(WM_COMMAND, CM_CASCADECHILDREN);
  Settle();
  const int step = Sub(*children[0]).contentsRect().top();
  const QList<QMdiSubWindow*> stack = Area().subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stack.size(), 3);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(stack[n]->pos(), QPoint(n * step, n * step)) << n;
    EXPECT_FALSE(stack[n]->isMaximized()) << n;
    EXPECT_TRUE(Domain().contains(stack[n]->geometry())) << n;
  }
  EXPECT_EQ(Sub(*children[0]).size(), QSize(500, 300)) << "a child keeps its size";
  EXPECT_EQ(stack.last(), Area().activeSubWindow()) << "the active child on top";
  for (const TPanelChild* lower : children) {
    for (const TPanelChild* upper : children) {
      if (stack.indexOf(&Sub(*upper)) > stack.indexOf(&Sub(*lower))) {
        EXPECT_FALSE(Sub(*upper).geometry().intersects(TitleBar(*lower)))
            << upper->GetCaption() << " over " << lower->GetCaption();
      }
    }
  }
}

TEST_F(FrameGeometryTest, TileSharesTheClientOutWithoutWideningTheFrame) {
  std::vector<TPanelChild*> small;
  for (const char* title : {"A", "B", "C", "D"}) {
    small.push_back(&NewPanel(title));
  }
  const TRect frame = app.Frame().GetWindowRect();
  app.Client().HandleMessage(WM_COMMAND, CM_TILECHILDREN);
  Settle();
  QRegion covered;
  for (const TPanelChild* child : small) {
    EXPECT_FALSE(covered.intersects(Sub(*child).geometry())) << child->GetCaption();
    covered += Sub(*child).geometry();
  }
  EXPECT_EQ(covered, QRegion(Domain())) << "a 2 by 2 grid over the whole client";

  // Children that may not be smaller than most of the client: one column of rows that overlap inside the client,
  // each caption showing, the active child in front.
  std::vector<TPanelChild*> large;
  for (const char* title : {"E", "F", "G"}) {
    large.push_back(&NewPanel(title, {650, 450}));
  }
  small[1]->BringWindowToTop();
  Settle();
  app.Client().HandleMessage(WM_COMMAND, CM_TILECHILDREN);
  Settle();
  EXPECT_EQ(app.Frame().GetWindowRect(), frame) << "the frame keeps its size";
  EXPECT_EQ(app.Client().GetActiveMDIChild(), small[1]) << "the active child stays active";
  const QList<QMdiSubWindow*> stack = Area().subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stack.size(), 7);
  EXPECT_EQ(stack.back(), &Sub(*small[1])) << "the active child in front of all";
  for (qsizetype below = 0; below < stack.size(); ++below) {
    const QMdiSubWindow& lower = *stack[below];
    EXPECT_TRUE(Domain().contains(lower.geometry())) << ui_runtime::FromQt(lower.windowTitle());
    EXPECT_GE(lower.width(), 650);
    EXPECT_EQ(lower.x(), 0);
    const QRect caption(lower.geometry().topLeft(), QSize(lower.width(), lower.contentsRect().top()));
    for (qsizetype above = below + 1; above < stack.size(); ++above) {
      EXPECT_FALSE(stack[above]->geometry().intersects(caption))
          << ui_runtime::FromQt(stack[above]->windowTitle()) << " over the caption of "
          << ui_runtime::FromQt(lower.windowTitle());
    }
  }
}

TEST_F(FrameGeometryTest, TheWindowMenuListsTheOpenChildrenAndActivatesTheOneChosen) {
  TRecordingChild& first = NewChild("Job-1");
  NewChild("Rates & Counts");
  TRecordingChild& third = NewChild("Job-3");
  Settle();
  ASSERT_EQ(app.Client().GetActiveMDIChild(), &third);
  // The bar's pop-ups are made again whenever another child becomes active.
  const auto popup = [this](const std::string& title) {
    const std::vector<std::string> titles = MenuTitles();
    const auto at = std::find(titles.begin(), titles.end(), title) - titles.begin();
    return app.Frame().GetMenuBar().GetSubMenu(static_cast<int>(at));
  };
  const auto open = [](TMenu& menu) { emit qobject_cast<QMenu*>(menu.GetWidget())->aboutToShow(); };
  TMenu window = popup("&Window");
  const int own = window.GetMenuItemCount();
  for (int opening = 0; opening < 2; ++opening) {
    open(window);
    ASSERT_EQ(window.GetMenuItemCount(), own + 4) << "listed once, however often the menu opens";
    EXPECT_TRUE(window.IsSeparator(own));
    EXPECT_EQ(window.GetMenuString(own + 1), "&1 Job-1");
    EXPECT_EQ(window.GetMenuString(own + 2), "&2 Rates && Counts");
    EXPECT_EQ(window.GetMenuString(own + 3), "&3 Job-3");
    EXPECT_FALSE(window.IsChecked(own + 1));
    EXPECT_TRUE(window.IsChecked(own + 3)) << "the active child";
  }
  TMenu job = popup("&Job");
  const int jobItems = job.GetMenuItemCount();
  open(job);
  EXPECT_EQ(job.GetMenuItemCount(), jobItems) << "only the Window menu lists them";

  first.ShowWindow(SW_MINIMIZE);
  Settle();
  TMenu again = popup("&Window");
  open(again);
  ASSERT_EQ(again.GetMenuString(own + 1), "&1 Job-1");
  qobject_cast<QMenu*>(again.GetWidget())->actions().at(own + 1)->trigger();
  Settle();
  EXPECT_EQ(app.Client().GetActiveMDIChild(), &first);
  EXPECT_FALSE(first.IsIconic());
}

TEST_F(FrameGeometryTest, TheFocusMovedInAnInactiveChildsDialogLeavesTheActiveChildActive) {
  app.Frame().GetWidget()->activateWindow();
  TPanelChild& first = NewPanel("One");
  TPanelChild& second = NewPanel("Two");
  ASSERT_EQ(app.Client().GetActiveMDIChild(), &second);
  first.Panel().PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(first.Panel().GetHandle(), 1)), 1);
  Settle();
  EXPECT_EQ(app.Client().GetActiveMDIChild(), &second);
  second.Panel().PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(second.Panel().GetHandle(), 1)), 1);
  Settle();
  EXPECT_EQ(GetFocus(), GetDlgItem(second.Panel().GetHandle(), 1)) << "the active child's dialog takes it";
}

TEST_F(FrameGeometryTest, AChildsTitleBarShowsItsIconFromTheStart) {
  // The hourglass image: its sand is the only yellow.
  const auto sand = [](const QImage& image) {
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        yellow += c.red() > 180 && c.green() > 140 && c.blue() < 120 ? 1 : 0;
      }
    }
    return yellow;
  };
  auto& child = app.Client().Adopt(std::make_unique<TPanelChild>(app.Client(), "Job-1", TSize{300, 200}));
  child.Attr.Style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
  child.SetIcon(4000);
  child.Create();
  const int titleBar = Sub(child).contentsRect().top();
  EXPECT_GT(sand(Sub(child).grab(QRect(0, 0, 2 * titleBar, titleBar)).toImage()), 0);
}

TEST_F(FrameGeometryTest, AControlInTheToolBarKeepsTheWidthItWasMadeWith) {
  auto combo = std::make_unique<TComboBox>(nullptr, 300, kComboBox | kDropDownList, "", TRect{0, 0, 280, 200});
  TComboBox& box = *combo;
  app.ToolBar().Insert(std::make_unique<TControlGadget>(std::move(combo)));
  app.ToolBar().LayoutSession();
  Settle();
  EXPECT_EQ(box.GetWidget()->width(), 280) << "empty";
  box.AddString("Local Data:  Synthetic Registry");
  Settle();
  EXPECT_EQ(box.GetWidget()->width(), 280) << "filled";
}

}  // namespace
}  // namespace frame_test
