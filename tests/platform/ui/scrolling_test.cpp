// Scrolling windows: the picture a window retains of its client area, the exclusive-or and inverting drawing modes,
// window scrolling, scroll bars with their scroller, mouse capture and confinement, the automatic scrolling, the
// grids' cursors, pop-up menus, layout windows and the mapping of logical coordinates.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/layout_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/mouse.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"
#include "tests/support/ui/window_driver.h"

namespace {

// All bits set, so an exclusive-or with this colour turns each channel c into 255 - c.
constexpr TColor kWhite{255, 255, 255};

// Each column of pixels has a colour of its own, so that moved pixels can be told apart.
TColor ColumnColour(int x) {
  // Red grows by 1 and green by 7 per column, both modulo 256, so columns less than 256 apart
  // differ. Column 140, for example, is red 140 and green 980 % 256 = 212.
  return {static_cast<uint8_t>(x % 256), static_cast<uint8_t>((x * 7) % 256), 90};
}

using ui_test::SamePixels;

// A top-level window that retains its picture and paints its columns, noting each paint's rectangle.
class TStripes : public TWindow {
 public:
  TStripes(int width, int height, uint32_t style = 0) : TWindow(nullptr), width_(width), height_(height) {
    // Style and retained picture are settled before Create, so the window has its scroll bars and
    // its picture from the start.
    Attr.Style = style;
    RetainImage();
  }

  // Returns only after the first Paint has arrived, so the retained picture is filled. The note of
  // that paint stays in the list; tests that count paints clear it or remember its size.
  void Show() {
    Create();
    GetWidget()->resize(width_, height_);
    ShowWindow(SW_SHOW);
    ui_test::PumpUntil([this] { return !painted.empty(); });
  }

  void Paint(TDC& dc, bool, TRect& rect) override {
    // Only the columns of the given rectangle are drawn, so an area left out of the update keeps
    // whatever pixels it had. This is what lets a test see moved pixels.
    painted.push_back(rect);
    for (int x = rect.left; x < rect.right; ++x) {
      dc.FillRect({x, rect.top, x + 1, rect.bottom}, TBrush(ColumnColour(x)));
    }
  }

  std::vector<TRect> painted;

 private:
  int width_;
  int height_;
};

TEST(RetainedImage, ExclusiveOrAndInversionDrawnTwiceLeaveThePictureAsItWas) {
  TStripes window(120, 80);
  window.Show();
  TWindowDriver driver(window);
  // The reference picture is taken after the first paint and before any drawing; both passes are
  // measured against it.
  const TBitmap before = driver.RetainedImage();
  for (int pass = 0; pass < 2; ++pass) {
    TClientDC dc(window);
    // Exclusive-or with the same colour undoes itself: c ^ 255 ^ 255 is c again.
    dc.SetROP2(R2_XORPEN);
    dc.SelectObject(TPen(kWhite, 1, PS_DOT));
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(30, 0);
    dc.LineTo(30, 80);
    // This mode stores the inverse of pen xor pixel. With black, which is 0, that is the plain
    // inverse of the pixel, so the second pass restores it.
    dc.SetROP2(R2_NOTXORPEN);
    // Without an outline the rectangle is drawn by the brush alone.
    dc.SelectStockObject(NULL_PEN);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(50, 10, 70, 60);
    dc.SetROP2(R2_COPYPEN);
    dc.InvertRect({80, 20, 100, 40});
    if (pass == 0) {
      // Guards the final comparison: if nothing were drawn at all, the picture would also be
      // unchanged after two passes.
      EXPECT_FALSE(SamePixels(driver.RetainedImage(), before));
    }
  }
  EXPECT_TRUE(SamePixels(driver.RetainedImage(), before));

  // Drawn once, outside painting, the dotted line shows at once: three pixels on, three off.
  const size_t paints = window.painted.size();
  {
    TClientDC dc(window);
    dc.SetROP2(R2_XORPEN);
    dc.SelectObject(TPen(kWhite, 1, PS_DOT));
    dc.MoveTo(30, 0);
    dc.LineTo(30, 80);
  }
  const TBitmap shown = driver.Grab();
  const TColor column = ColumnColour(30);
  // Column 30 is (30, 210, 90), so its inverse is (225, 45, 165).
  const TColor inverted{static_cast<uint8_t>(255 - column.red), static_cast<uint8_t>(255 - column.green),
                        static_cast<uint8_t>(255 - column.blue)};
  EXPECT_EQ(shown.GetPixel(30, 0), inverted);
  EXPECT_EQ(shown.GetPixel(30, 2), inverted);
  // The first dot covers rows 0 to 2; row 3 is the first of the gap and keeps the column's colour.
  EXPECT_EQ(shown.GetPixel(30, 3), column);
  EXPECT_EQ(shown.GetPixel(31, 0), ColumnColour(31));
  EXPECT_EQ(window.painted.size(), paints) << "no Paint was needed to show it";
  // R2_COPYPEN is 13, so this asks for mode 14.
  EXPECT_EQ(qm_test::RaisedMessage([&] { TClientDC(window).SetROP2(R2_COPYPEN + 1); }),
            "Drawing mode 14 is not supported.");
}

TEST(RetainedImage, ScrollWindowMovesThePixelsAndRepaintsTheUncoveredStrip) {
  TStripes window(300, 200);
  window.Show();
  TWindowDriver driver(window);
  // Forgets the paint made by Show, so the list holds only what the scrolling causes.
  window.painted.clear();
  const TRect area{100, 0, 300, 200};
  window.ScrollWindow(-40, 0, &area, &area);
  window.UpdateWindow();
  // Moving the area 100..300 left by 40 frees its last 40 columns, and only 260..300 is painted.
  EXPECT_EQ(window.painted, (std::vector<TRect>{{260, 0, 300, 200}}));
  // Before painting the strip, the pixels of 140..299 have moved to 100..259; the strip is then painted afresh.
  const TBitmap after = driver.RetainedImage();
  for (int x : {0, 99}) {
    // Columns 0 and 99 lie left of the scrolled area and must not move.
    EXPECT_EQ(after.GetPixel(x, 50), ColumnColour(x));
  }
  for (int x : {100, 180, 259}) {
    // These pixels were moved and not repainted, so they still carry the colour of the column they
    // came from: 180 shows column 220.
    EXPECT_EQ(after.GetPixel(x, 50), ColumnColour(x + 40)) << x;
  }
  for (int x : {260, 299}) {
    // The strip was painted after the move, so its columns show their own colours again.
    EXPECT_EQ(after.GetPixel(x, 50), ColumnColour(x));
  }

  // A scroll of the area's width or more uncovers all of it.
  window.painted.clear();
  // The area is 200 wide, so a shift of 200 leaves no old pixel inside it.
  window.ScrollWindow(200, 0, &area, &area);
  window.UpdateWindow();
  EXPECT_EQ(window.painted, (std::vector<TRect>{area}));

  // Validate drops what was to be painted; a size change invalidates the whole picture.
  window.painted.clear();
  window.ScrollWindow(0, 10, &area, nullptr);
  // The downward scroll left a strip to paint at the top; after Validate the UpdateWindow below
  // finds nothing to do.
  window.Validate();
  window.UpdateWindow();
  EXPECT_TRUE(window.painted.empty());
  window.GetWidget()->resize(250, 150);
  ui_runtime::PumpWaitingMessages();
  window.UpdateWindow();
  EXPECT_EQ(window.painted, (std::vector<TRect>{{0, 0, 250, 150}}));
}

// A retaining window whose Paint fills its whole client area, whatever is to be painted.
class TFlood : public TWindow {
 public:
  TFlood() : TWindow(nullptr) { RetainImage(); }
  // The rectangle handed in is ignored on purpose: whatever stays unpainted was held back by the
  // device context's clipping.
  void Paint(TDC& dc, bool, TRect&) override { dc.FillRect(GetClientRect(), TBrush(colour)); }
  TColor colour{255, 255, 255};
};

TEST(RetainedImage, PaintingReachesOnlyTheUpdateRegion) {
  TFlood window;
  window.Create();
  window.GetWidget()->resize(200, 100);
  window.ShowWindow(SW_SHOW);
  ui_runtime::PumpWaitingMessages();
  // The whole window is painted white first. The colour changes only afterwards, so every blue
  // pixel must come from the second painting.
  window.UpdateWindow();
  TWindowDriver driver(window);
  window.colour = TColor{0, 0, 255};
  // Two separate rectangles make an update region with a gap. The box around both would be 10..170
  // by 10..80.
  window.InvalidateRect({10, 10, 30, 30}, false);
  window.InvalidateRect({150, 60, 170, 80}, false);
  window.UpdateWindow();
  const TBitmap image = driver.RetainedImage();
  EXPECT_EQ(image.GetPixel(20, 20), window.colour);
  EXPECT_EQ(image.GetPixel(160, 70), window.colour);
  // The first three points lie inside the box around both rectangles but in neither of them, so
  // clipping to that box would be noticed. The last lies just past the corner of the first
  // rectangle.
  for (const TPoint& outside : {TPoint{100, 50}, TPoint{20, 70}, TPoint{160, 20}, TPoint{31, 31}}) {
    EXPECT_EQ(image.GetPixel(outside.x, outside.y), (TColor{255, 255, 255})) << outside.x << "," << outside.y;
  }
}

// Records what reaches the scroller.
class TRecordingScroller : public TScroller {
 public:
  using TScroller::TScroller;

  void HScroll(uint32_t code, int thumb) override {
    // Each entry is the bar's letter, the scroll code and the thumb value, noted before the base
    // class acts: "V1:0" is a line down.
    calls.push_back("H" + std::to_string(code) + ":" + std::to_string(thumb));
    TScroller::HScroll(code, thumb);
  }
  void VScroll(uint32_t code, int thumb) override {
    calls.push_back("V" + std::to_string(code) + ":" + std::to_string(thumb));
    TScroller::VScroll(code, thumb);
  }

  std::vector<std::string> calls;
};

TEST(Scroller, BarActionsReachTheScrollerAndLargeRangesAreScaled) {
  TStripes window(200, 150, WS_HSCROLL | WS_VSCROLL);
  auto owned = std::make_unique<TRecordingScroller>(&window, 1, 1, 100, 40000);
  // The reference is taken before ownership moves to the window; the scroller itself stays where
  // it is, so it remains valid as long as the window keeps it.
  TRecordingScroller& scroller = *owned;
  window.SetScroller(std::move(owned));
  scroller.TrackMode = false;
  scroller.AutoOrg = false;
  window.Show();
  // Given again now that the window and its bars exist, as the constructor received the range
  // before Create.
  scroller.SetRange(100, 40000);
  TWindowDriver driver(window);
  ASSERT_TRUE(driver.BarShown(SB_VERT));
  // The range of 40000 does not fit the bar's maximum of 32767 and is scaled down to it; the
  // horizontal range of 100 fits and is used as it is.
  EXPECT_EQ(driver.BarMaximum(SB_VERT), 32767);
  EXPECT_EQ(driver.BarMaximum(SB_HORZ), 100);

  struct TAction {
    int bar;
    uint32_t code;
    // The full call expected, or null where only the bar and the code are compared.
    const char* call;
    int x;
    int y;
  };
  // The actions build on each other, each starting where the one before it stopped. Vertically the
  // position goes from 0 to 1, a page further, to 40000, back to 39999 and to 0.
  const std::vector<TAction> actions = {{SB_VERT, SB_LINEDOWN, "V1:0", 0, 1},
                                        {SB_VERT, SB_PAGEDOWN, nullptr, 0, 1 + scroller.YPage},
                                        {SB_VERT, SB_BOTTOM, nullptr, 0, 40000},
                                        {SB_VERT, SB_LINEUP, nullptr, 0, 39999},
                                        {SB_VERT, SB_TOP, nullptr, 0, 0},
                                        {SB_HORZ, SB_LINERIGHT, "H1:0", 1, 0},
                                        {SB_HORZ, SB_PAGERIGHT, nullptr, std::min(100, 1 + scroller.XPage), 0},
                                        {SB_HORZ, SB_RIGHT, nullptr, 100, 0},
                                        {SB_HORZ, SB_LINELEFT, nullptr, 99, 0},
                                        {SB_HORZ, SB_LEFT, nullptr, 0, 0}};
  for (const TAction& action : actions) {
    scroller.calls.clear();
    driver.ScrollBar(action.bar, action.code);
    ASSERT_EQ(scroller.calls.size(), 1u);
    // Two characters are enough for the comparison, because the codes used here have a single
    // digit.
    EXPECT_EQ(scroller.calls[0].substr(0, 2),
              std::string(action.bar == SB_VERT ? "V" : "H") + std::to_string(action.code));
    if (action.call != nullptr) {
      EXPECT_EQ(scroller.calls[0], action.call);
    }
    EXPECT_EQ(scroller.XPos, action.x);
    EXPECT_EQ(scroller.YPos, action.y);
    EXPECT_EQ(driver.BarPosition(SB_VERT), scroller.YScrollValue(action.y));
  }

  scroller.ScrollTo(0, 20000);
  // 20000 * 32767 / 40000 is 16383.5, rounded up to 16384.
  EXPECT_EQ(driver.BarPosition(SB_VERT), 16384);
  // Tracking off: dragging the thumb moves only the thumb; letting it go moves the view.
  scroller.calls.clear();
  driver.DragThumb(SB_VERT, 30000);
  EXPECT_EQ(scroller.calls, std::vector<std::string>{"V5:30000"});
  EXPECT_EQ(scroller.YPos, 20000);
  EXPECT_EQ(driver.Thumb(SB_VERT), 30000);
  // During the drag the thumb and the bar's position differ: the position stays with the view
  // until the thumb is let go.
  EXPECT_EQ(driver.BarPosition(SB_VERT), 16384);
  driver.DragThumb(SB_VERT, 32767);
  driver.ReleaseThumb(SB_VERT);
  EXPECT_EQ(scroller.calls.back(), "V4:32767");
  // The thumb value is scaled back to the range: 32767 * 40000 / 32767 is 40000, so the end of the
  // bar reaches the last line.
  EXPECT_EQ(scroller.YPos, 40000);
  EXPECT_EQ(driver.BarPosition(SB_VERT), 32767);
  // An empty range hides the bar.
  scroller.SetRange(0, 40000);
  ui_runtime::PumpWaitingMessages();
  EXPECT_FALSE(driver.BarShown(SB_HORZ));
}

// Notes the mouse messages and the automatic scrolling's passes, in order.
class TMouseWindow : public TWindow {
 public:
  // The log belongs to the test and must outlive the window. The scroller writes to the same list
  // through Note, which gives one common order.
  explicit TMouseWindow(std::vector<std::string>& log) : TWindow(nullptr), log_(log) {}

  void Show() {
    Create();
    // Moved away from the screen's corner, so that points left of and above the client area are
    // still real screen positions.
    GetWidget()->move(200, 200);
    GetWidget()->resize(300, 200);
    ShowWindow(SW_SHOW);
    ui_runtime::PumpWaitingMessages();
  }
  void EvMouseMove(uint32_t, const TPoint& point) override { Note("move", point); }
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override {
    Note("down", point);
    // The base class must see the press, because it captures the mouse and starts the automatic
    // scrolling.
    TWindow::EvLButtonDown(modKeys, point);
  }
  // The base class is not called here; the capture and the scrolling passes still have to end with
  // the release.
  void EvLButtonUp(uint32_t, const TPoint& point) override { Note("up", point); }
  bool EvSetCursor(HWND, uint32_t hitTest, uint32_t mouseMsg) override {
    // Counts only requests caused by a move over the client area.
    setCursor += hitTest == HTCLIENT && mouseMsg == WM_MOUSEMOVE ? 1 : 0;
    return false;
  }
  void Note(const std::string& what, const TPoint& point) {
    log_.push_back(what + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }

  int setCursor = 0;

 private:
  std::vector<std::string>& log_;
};

class TNotingScroller : public TScroller {
 public:
  TNotingScroller(TMouseWindow& window) : TScroller(&window, 1, 1, 0, 0), window_(window) {}
  void AutoScroll() override {
    // The cursor's position is in screen coordinates and is turned into the window's own, so the
    // entry compares directly with those of the mouse messages. Nothing is scrolled.
    TPoint cursor;
    GetCursorPos(cursor);
    window_.ScreenToClient(cursor);
    window_.Note("auto", cursor);
  }

 private:
  TMouseWindow& window_;
};

TEST(Mouse, CaptureAndConfinementDecideWhereMovesGo) {
  std::vector<std::string> log;
  TMouseWindow window(log);
  window.Show();
  TWindowDriver driver(window);
  window.SetCapture();
  EXPECT_EQ(GetCapture(), window.GetHandle());
  driver.Move({-50, 10});
  // With the capture held, a point outside arrives in client coordinates, here with a negative x.
  EXPECT_EQ(log, std::vector<std::string>{"move -50,10"});
  EXPECT_EQ(window.setCursor, 0) << "a captured mouse asks for no cursor";
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  log.clear();
  driver.Move({-50, 10});
  // Without the capture the same move no longer belongs to the window.
  EXPECT_TRUE(log.empty());
  driver.Move({40, 10});
  EXPECT_EQ(window.setCursor, 1);

  TPoint corner{120, 0};
  // ClipCursor takes screen coordinates, so the client corner is converted first. The confinement
  // then spans client columns 120 to 300 and rows 0 to 200.
  window.ClientToScreen(corner);
  const TRect confinement{corner.x, corner.y, corner.x + 180, corner.y + 200};
  ClipCursor(&confinement);
  log.clear();
  driver.Move({80, 50});
  // Column 80 is left of the confinement and is drawn in to 120; the row already lies inside and
  // stays 50.
  EXPECT_EQ(log, std::vector<std::string>{"move 120,50"});
  TPoint cursor;
  GetCursorPos(cursor);
  window.ScreenToClient(cursor);
  EXPECT_EQ(cursor, (TPoint{120, 50}));
  // The confinement applies to the cursor everywhere and not to this window, so it is lifted for
  // the tests that follow.
  ClipCursor(nullptr);
}

TEST(Mouse, TheAutomaticScrollingPassesRunUntilTheButtonIsLetGo) {
  std::vector<std::string> log;
  TMouseWindow window(log);
  window.SetScroller(std::make_unique<TNotingScroller>(window));
  window.Show();
  TWindowDriver driver(window);
  driver.Press({10, 10});
  EXPECT_EQ(GetCapture(), window.GetHandle());
  driver.Move({350, 20});
  for (int pass = 0; pass < 3; ++pass) {
    // The mouse rests outside the 300-pixel-wide client area, and each pass runs without a new
    // move.
    EXPECT_TRUE(driver.AutoScrollPass());
  }
  driver.Move({360, -5});
  EXPECT_TRUE(driver.AutoScrollPass());
  driver.Release({360, -5});
  EXPECT_FALSE(driver.AutoScrollPass());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"down 10,10", "move 350,20", "auto 350,20", "auto 350,20", "auto 350,20",
                                           "move 360,-5", "auto 360,-5", "up 360,-5"}));

  // A move without the button ends it too; a scroller out of automatic mode starts none.
  driver.Press({10, 10});
  // A move reported with no button down tells the window that the button is up, even though no
  // release message came.
  driver.MoveUp({20, 20});
  EXPECT_FALSE(driver.AutoScrollPass());
  window.GetScroller()->AutoMode = false;
  driver.Press({10, 10});
  EXPECT_FALSE(driver.AutoScrollPass());
  driver.Release({10, 10});
}

TEST(Cursors, TheGridsCursorsLoadByNameWithTheirHotSpots) {
  const std::vector<std::string> names = {"MtxHorzSizeCur", "MtxVertSizeCur", "MtxSelectColumnCur", "MtxSelectRowCur",
                                          "DtHorzSizeCur",  "DtVertSizeCur",  "DtSelectColCur",     "DtSelectRowCur"};
  for (const std::string& name : names) {
    // The name goes in and must come out again, so a cursor that fell back to another one would be
    // noticed.
    EXPECT_EQ(TCursor::FromResource(name).GetName(), name);
  }
  EXPECT_EQ(ToQCursor(TCursor::FromResource("MtxHorzSizeCur")).hotSpot(), QPoint(15, 15));
  EXPECT_EQ(ToQCursor(TCursor::FromResource("DtSelectColCur")).hotSpot(), QPoint(7, 11));
  EXPECT_EQ(ToQCursor(TCursor::FromResource("MtxSelectRowCur")).hotSpot(), QPoint(11, 7));
  EXPECT_EQ(qm_test::RaisedMessage([] { TCursor::FromResource("X"); }), "Cursor resource \"X\" was not found.");

  std::vector<std::string> log;
  TMouseWindow window(log);
  window.Show();
  TWindowDriver driver(window);
  EXPECT_EQ(driver.Cursor(), "arrow");
  window.SetCursor(TCursor::FromResource("DtVertSizeCur"));
  EXPECT_EQ(driver.Cursor(), "DtVertSizeCur");
  window.SetCursor(TCursor::Arrow());
  EXPECT_EQ(driver.Cursor(), "arrow");
}

// Notes the activation of its frame and as an MDI child.
class TActivationChild : public TMDIChild {
 public:
  TActivationChild(TMDIClient& client, std::vector<std::string>& log, const std::string& name)
      : TMDIChild(client, name), log_(log), name_(name) {}

  // Noted before the base class is called, so entries caused by the base class's own work would
  // follow this one.
  bool EvNCActivate(bool active) override {
    log_.push_back(name_ + (active ? " frame active" : " frame inactive"));
    return TMDIChild::EvNCActivate(active);
  }
  void EvMDIActivate(HWND activated, HWND deactivated) override {
    log_.push_back(name_ + " activation");
    TMDIChild::EvMDIActivate(activated, deactivated);
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(MdiChildren, TheFrameOfAChildHearsOfItsActivationFirst) {
  // The frame finds its menu by this name, so the template is registered before the frame is made.
  RegisterMenuTemplate({"ActivationMenu", {{"&File", 0, {{"E&xit", CM_EXIT}}}}});
  TDecoratedMDIFrame frame("Orbalux", "ActivationMenu", std::make_unique<TMDIClient>());
  frame.Create();
  frame.ShowWindow(SW_SHOW);
  std::vector<std::string> log;
  TMDIClient& client = *frame.GetMDIClient();
  // Adopt takes over the child and returns a reference to it, on which Create is called; the log
  // outlives the call as a local of the test.
  client.Adopt(std::make_unique<TActivationChild>(client, log, "first")).Create();
  ui_runtime::PumpWaitingMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"first frame active", "first activation"}));
  log.clear();
  client.Adopt(std::make_unique<TActivationChild>(client, log, "second")).Create();
  ui_runtime::PumpWaitingMessages();
  // The old child hears both of its messages before the new one hears any, and for each the
  // frame's message comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"first frame inactive", "first activation", "second frame active",
                                           "second activation"}));
}

// The matrix window's pop-up commands: Filter disabled, Lock checked.
class TMenuOwner : public TWindow {
 public:
  TMenuOwner() : TWindow(nullptr) {}

  static const TResponseTable& Table() {
    // The table is built once, at the first call, and is chained to the base class's table, so
    // commands not listed here are still looked up there.
    static const TResponseTableFor<TMenuOwner> table(
        TWindow::Table(),
        {Command(5250, &TMenuOwner::CmOrder), Command(5251, &TMenuOwner::CmFilter, &TMenuOwner::CeFilter),
         Command(5253, &TMenuOwner::CmLock, &TMenuOwner::CeLock)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  std::vector<uint32_t> ran;

 private:
  // Each command only leaves its id, so a test can tell both which one ran and that it ran once.
  void CmOrder() { ran.push_back(5250); }
  void CmFilter() { ran.push_back(5251); }
  void CmLock() { ran.push_back(5253); }
  void CeFilter(TCommandEnabler& enabler) { enabler.Enable(false); }
  void CeLock(TCommandEnabler& enabler) { enabler.SetCheck(BF_CHECKED); }
};

// The separator takes a position of its own, which puts "&Lock" at position 3.
void BuildGridMenu(TPopupMenu& menu) {
  menu.AppendMenu(MF_STRING, 5250, "&Order...");
  menu.AppendMenu(MF_STRING, 5251, "&Filter...");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 5253, "&Lock");
}

TEST(PopupMenu, TheOwnersEnablersDecideAndTheChosenCommandTakesItsRoute) {
  TMenuOwner owner;
  owner.Create();
  TScriptedModalHost ui;
  ui.ExpectPopupMenu()
      .InspectMenu([](TMenu& menu, const TPoint& at) {
        ASSERT_EQ(menu.GetMenuItemCount(), 4);
        EXPECT_EQ(menu.GetMenuString(0), "&Order...");
        EXPECT_TRUE(menu.IsEnabled(0));
        EXPECT_FALSE(menu.IsEnabled(1));
        EXPECT_TRUE(menu.IsSeparator(2));
        EXPECT_TRUE(menu.IsChecked(3));
        EXPECT_FALSE(menu.IsChecked(0));
        EXPECT_EQ(at, (TPoint{40, 60}));
      })
      .ChooseCommand(5253);
  {
    TPopupMenu menu;
    BuildGridMenu(menu);
    // Without TPM_RETURNCMD the result only tells whether something was chosen, here 1; the
    // command itself goes to the owner.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RIGHTBUTTON, {40, 60}, 0, owner.GetHandle()), 1);
  }
  EXPECT_EQ(owner.ran, std::vector<uint32_t>{5253});

  owner.ran.clear();
  // No choice is scripted, which stands for a user who closes the menu.
  ui.ExpectPopupMenu();
  {
    TPopupMenu menu;
    BuildGridMenu(menu);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RIGHTBUTTON, {40, 60}, 0, owner.GetHandle()), 0);
  }
  EXPECT_TRUE(owner.ran.empty()) << "dismissed";

  ui.ExpectPopupMenu().ChooseCommand(5251);
  {
    TPopupMenu menu;
    BuildGridMenu(menu);
    // Choosing a disabled item is reported by the scripted host as a test failure. That failure is
    // expected here and caught, so the test itself passes.
    EXPECT_NONFATAL_FAILURE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, {40, 60}, 0, owner.GetHandle()),
                            "missing or disabled");
  }
  EXPECT_TRUE(owner.ran.empty());

  // A sub-menu's items are enabled and checked alike; TPM_RETURNCMD answers the command without running it.
  ui.ExpectPopupMenu()
      .InspectMenu([](TMenu& menu, const TPoint&) {
        TMenu sub = menu.GetSubMenu(1);
        EXPECT_EQ(menu.GetMenuString(1), "Ali&gnment");
        EXPECT_TRUE(sub.IsChecked(1));
        EXPECT_FALSE(sub.IsChecked(0));
      })
      .ChooseCommand(5253);
  TPopupMenu menu;
  menu.AppendMenu(MF_STRING, 5250, "&Order...");
  TPopupMenu alignment;
  // The sub-menu reuses the owner's commands: 5253 is checked by the same enabler as before, 5250
  // is not.
  alignment.AppendMenu(MF_STRING, 5250, "Le&ft");
  alignment.AppendMenu(MF_STRING, 5253, "&Center");
  menu.AppendMenu(MF_POPUP, alignment, "Ali&gnment");
  // The result is now the command's id instead of 1, and the owner's list stays empty.
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, {0, 0}, 0, owner.GetHandle()), 5253);
  EXPECT_TRUE(owner.ran.empty());
}

// The matrix window's client: a title, the grid 1 pixel below it and 1 pixel above the footnote.
struct TMatrixLayout {
  // The client is declared first because the three children take its address as their parent; it
  // is also destroyed last.
  TLayoutWindow client{nullptr};
  TWindow title{&client};
  TWindow grid{&client};
  TWindow footnote{&client};

  void Heights(int titleHeight, int footnoteHeight) {
    TLayoutConstraints top;
    top.X.SameAs(lmParent, lmLeft);
    top.Width.SameAs(lmParent, lmWidth);
    top.Y.SameAs(lmParent, lmTop);
    top.Height.Absolute(titleHeight);
    client.SetChildLayoutMetrics(title, top);
    TLayoutConstraints bottom;
    bottom.X.SameAs(lmParent, lmLeft);
    bottom.Width.SameAs(lmParent, lmWidth);
    // The footnote is tied to the client's lower edge: with a height of 22 in a client 300 high it
    // covers 278 to 300.
    bottom.Y.SameAs(lmParent, lmBottom);
    bottom.Height.Absolute(footnoteHeight);
    client.SetChildLayoutMetrics(footnote, bottom);
    TLayoutConstraints middle;
    middle.X.SameAs(lmParent, lmLeft);
    middle.Width.SameAs(lmParent, lmWidth);
    middle.Y.Below(&title, 1);
    // The grid's height is not given but follows from both neighbours: it reaches from 1 below the
    // title to 1 above the footnote.
    middle.Height.Above(&footnote, 1);
    client.SetChildLayoutMetrics(grid, middle);
    // Arranged only once all three children have their constraints, since the grid's depend on the
    // other two.
    client.Layout();
  }
  static TRect Place(TWindow& window) {
    const QRect geometry = window.GetWidget()->geometry();
    // QRect::right() is the last pixel inside, left + width - 1, so the outer edges are computed
    // from the width and height instead.
    return {geometry.left(), geometry.top(), geometry.left() + geometry.width(), geometry.top() + geometry.height()};
  }
};

TEST(LayoutWindow, ConstraintsPlaceTheChildrenAndFollowTheSize) {
  TMatrixLayout layout;
  layout.client.Create();
  layout.client.GetWidget()->resize(400, 300);
  layout.client.ShowWindow(SW_SHOW);
  ui_runtime::PumpWaitingMessages();
  layout.Heights(9, 22);
  EXPECT_EQ(TMatrixLayout::Place(layout.title), (TRect{0, 0, 400, 9}));
  EXPECT_EQ(TMatrixLayout::Place(layout.footnote), (TRect{0, 278, 400, 300}));
  EXPECT_EQ(TMatrixLayout::Place(layout.grid), (TRect{0, 10, 400, 277}));
  layout.Heights(0, 22);
  // A title of height 0 still has a lower edge at 0, so the gap of 1 stays and the grid begins at
  // 1.
  EXPECT_EQ(TMatrixLayout::Place(layout.grid), (TRect{0, 1, 400, 277}));
  layout.Heights(0, 0);
  EXPECT_EQ(TMatrixLayout::Place(layout.grid), (TRect{0, 1, 400, 299}));
  layout.Heights(9, 22);
  layout.client.GetWidget()->resize(500, 200);
  ui_runtime::PumpWaitingMessages();
  // Layout is not called here; the resize alone rearranges the children: 200 - 22 - 1 = 177.
  EXPECT_EQ(TMatrixLayout::Place(layout.grid), (TRect{0, 10, 500, 177}));

  // Two children below each other make a cycle.
  TLayoutConstraints first;
  first.Y.Below(&layout.footnote, 1);
  // Replaces the title's constraints while the footnote still has its old ones; the cycle arises
  // only with the second replacement below.
  layout.client.SetChildLayoutMetrics(layout.title, first);
  TLayoutConstraints second;
  second.Y.Below(&layout.title, 1);
  second.Height.Absolute(5);
  layout.client.SetChildLayoutMetrics(layout.footnote, second);
  // The error comes from Layout, where the constraints are resolved, and not from setting them.
  EXPECT_EQ(qm_test::RaisedMessage([&] { layout.client.Layout(); }),
            "The layout constraints of the window's children refer to each other in a cycle.");
}

TEST(Mapping, AnisotropicExtentsScaleLogicalUnitsBothWays) {
  TBitmap bitmap(100, 100);
  TMemoryDC dc(bitmap);
  // SetMapMode returns the mode that was in force before, which shows that a new device context
  // starts in MM_TEXT.
  EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
  dc.SetViewportExt({6300, 4800});
  dc.SetWindowExt({1008, 768});
  TPoint point{100, 100};
  dc.LPtoDP(&point);
  // 100 * 6300 / 1008 = 625, and likewise 100 * 4800 / 768 = 625.
  EXPECT_EQ(point, (TPoint{625, 625}));
  dc.DPtoLP(&point);
  EXPECT_EQ(point, (TPoint{100, 100}));
  TRect rect{8, 8, 16, 16};
  dc.LPtoDP(rect);
  // Both corners are mapped as points: 8 * 6.25 = 50 and 16 * 6.25 = 100.
  EXPECT_EQ(rect, (TRect{50, 50, 100, 100}));
  // Drawing follows the mapping: logical 8..15 fills device pixels 50..99.
  dc.FillRect({8, 8, 16, 16}, TBrush(TColor{255, 0, 0}));
  EXPECT_EQ(dc.GetPixel(50, 50), (TColor{255, 0, 0}));
  // The pixel just left of the filled square keeps the black of the new bitmap.
  EXPECT_EQ(dc.GetPixel(49, 50), (TColor{0, 0, 0}));
  dc.SetMapMode(MM_TEXT);
  point = {100, 100};
  dc.LPtoDP(&point);
  // In MM_TEXT one logical unit is one pixel; the extents set earlier no longer have an effect.
  EXPECT_EQ(point, (TPoint{100, 100}));
  // A zero extent would mean dividing by zero in the mapping, so it is refused when it is set,
  // even while MM_TEXT does not use it.
  EXPECT_EQ(qm_test::RaisedMessage([&] { dc.SetWindowExt({0, 5}); }), "The extent 0 x 5 has a zero side.");
}

}  // namespace
