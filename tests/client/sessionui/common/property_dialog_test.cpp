// The tabbed dialog: the keyboard hook and brush shared by the open dialogs, where the strip lies, the size grip,
// the page accessors, commands offered to the current page, psNoClose, the controls' colours and the modal seam.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "client/sessionui/common/property_dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"
#include "tests/client/sessionui/common/property_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace property_test {
namespace {

using ::testing::ElementsAre;

// The strip's place in its dialog's client coordinates.
TRect StripPlace(const TPropertyDialog& dialog) {
  // QRect's right() and bottom() name the last pixel inside, whereas TRect's edges lie one past
  // it. A strip at 8 that is 484 wide has right() 491 and gives 492.
  const QRect r = dialog.GetTab()->GetWidget()->geometry();
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// A control's top-left corner in its dialog's client coordinates.
TPoint ControlCorner(const TPropertyDialog& dialog, int id) {
  // The window rectangle is in screen coordinates, and the corner is converted in place.
  TPoint corner = GetWindowRect(GetDlgItem(dialog.GetHandle(), id)).TopLeft();
  dialog.ScreenToClient(corner);
  return corner;
}

TEST_F(PropertyTest, TwoDialogsShareOneHookAndBrushUntilTheLastCloses) {
  // The hook, the brush and the list of strips are shared by all open dialogs, so this test needs
  // to start with none open.
  ASSERT_EQ(PropdlgKbdHook(), nullptr);
  auto first = std::make_unique<TTestDialog>("PropBox", 0, log);
  first->Add("One", "PageOne");
  first->Create();
  const HHOOK hook = PropdlgKbdHook();
  ASSERT_NE(hook, nullptr);
  ASSERT_TRUE(PropdlgFaceBrush().has_value());
  EXPECT_EQ(PropdlgFaceBrush()->GetColor(), GetSysColor(COLOR_BTNFACE));

  TTestDialog second("PropBox", 0, log);
  second.Add("One", "PageOne");
  second.Create();
  EXPECT_EQ(PropdlgKbdHook(), hook) << "installed once";
  EXPECT_THAT(PropdlgTabs(), ElementsAre(first->GetTab(), second.GetTab()));

  // The dialog that installed the hook closes first. The hook must survive this, since the second
  // dialog still depends on it.
  first->Destroy(IDCANCEL);
  EXPECT_EQ(PropdlgKbdHook(), hook);
  EXPECT_THAT(PropdlgTabs(), ElementsAre(second.GetTab()));
  // Deleting a dialog that is already closed must not take anything away from the one still open.
  first.reset();
  second.Destroy(IDCANCEL);
  EXPECT_TRUE(PropdlgTabs().empty());
  EXPECT_EQ(PropdlgKbdHook(), nullptr);
  EXPECT_FALSE(PropdlgFaceBrush().has_value());
  PropdlgRemoveTab(nullptr);  // a strip that is not in the list: nothing happens

  TTestDialog forgotten("PropBox", 0, log);
  forgotten.Add("One", "PageOne");
  forgotten.Create();
  {
    // The inner scope ends with the window still open, so the destructor has to take the strip off
    // the list. Otherwise a pointer to a deleted strip would stay there.
    TTestDialog deleted("PropBox", 0, log);
    deleted.Add("One", "PageOne");
    deleted.Create();
  }
  EXPECT_THAT(PropdlgTabs(), ElementsAre(forgotten.GetTab())) << "a dialog deleted with its window open leaves too";
  forgotten.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TheStripLiesEightPixelsInsideAndClearOfTheButtons) {
  TTestDialog below("PropBox", 0, log);
  below.Add("One", "PageOne");
  below.Create();
  const TRect client = below.GetClientRect();
  // The strip keeps 8 pixels from three edges and ends 6 above the buttons. With the buttons on
  // the right it ends 8 pixels to their left instead.
  EXPECT_EQ(StripPlace(below), (TRect{8, 8, client.right - 8, ControlCorner(below, IDOK).y - 6}));
  below.Destroy(IDCANCEL);

  TTestDialog right("PropRightBox", psButtonsRight, log);
  right.Add("One", "PageOne");
  right.Create();
  // The height is taken from the first dialog's client area, so this relies on both templates
  // being equally high.
  EXPECT_EQ(StripPlace(right), (TRect{8, 8, ControlCorner(right, IDOK).x - 8, client.bottom - 8}));
  right.Destroy(IDCANCEL);

  TTestDialog plain("PropPlainBox", psButtonsRight, log);
  plain.Add("One", "PageOne");
  plain.Create();
  const TRect plainClient = plain.GetClientRect();
  // This template has no buttons to stay clear of, so the strip runs to 8 pixels from each edge
  // despite the style.
  EXPECT_EQ(StripPlace(plain), (TRect{8, 8, plainClient.right - 8, plainClient.bottom - 8}));
  plain.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, AWizardsStripHidesItsRowAndFrameOutsideTheClientArea) {
  TTestDialog wizard("PropBox", psWizard, log);
  wizard.Add("One", "PageOne");
  wizard.Create();
  const TRect client = wizard.GetClientRect();
  // Lifting the strip by its tab height puts the row of tabs above the client area, and 2 extra
  // pixels on each side push the frame out of sight. The lower edge still stays 6 above the
  // buttons.
  EXPECT_EQ(StripPlace(wizard),
            (TRect{-2, -wizard.GetTab()->TabHeight, client.right + 2, ControlCorner(wizard, IDOK).y - 6}));
  wizard.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, ResizingKeepsTheStripInPlaceAndMinimisingDoesNotLayItOut) {
  TTestDialog dialog("PropPlainBox", psResizeWithDialog, log);
  // The frame style has to be set before Create, which makes the window from these attributes.
  dialog.Attr.Style |= WS_THICKFRAME;
  dialog.Add("One", "PageOne");
  dialog.Create();
  dialog.GetWidget()->resize(500, 300);
  // At 500 by 300 the strip runs from 8 to 492 and to 292, so it measures 484 by 284. The page
  // inside starts at 1 and ends at 482, which makes it 481 wide.
  EXPECT_EQ(StripPlace(dialog), (TRect{8, 8, 492, 292}));
  EXPECT_EQ(dialog.GetTab()->PageRect, (TRect{1, dialog.GetTab()->TabHeight + 1, 484 - 2, 284 - 2}));
  EXPECT_EQ(dialog.Page(0).GetWidget()->geometry(),
            QRect(1, dialog.GetTab()->TabHeight + 1, 481, 284 - 3 - dialog.GetTab()->TabHeight));

  // The size that comes with minimising is ignored, or the strip would shrink to fit 100 by 50.
  dialog.EvSize(SIZE_MINIMIZED, {100, 50});
  EXPECT_EQ(StripPlace(dialog), (TRect{8, 8, 492, 292}));
  // The layout follows the size in the message: 400 - 8 = 392 and 250 - 8 = 242, although the
  // widget itself is still 500 wide.
  dialog.EvSize(SIZE_RESTORED, {400, 250});
  EXPECT_EQ(StripPlace(dialog), (TRect{8, 8, 392, 242}));
  dialog.Destroy(IDCANCEL);

  TTestDialog fixed("PropPlainBox", 0, log);
  fixed.Add("One", "PageOne");
  fixed.Create();
  const TRect before = StripPlace(fixed);
  fixed.EvSize(SIZE_RESTORED, {400, 250});
  EXPECT_EQ(StripPlace(fixed), before) << "without psResizeWithDialog";
  fixed.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TheGripSquareAnswersTheSizingCorner) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne");
  dialog.Create();
  const TRect client = dialog.GetClientRect();
  // The grip is a square the size of the scroll bars in the lower right corner, and this is its
  // top-left pixel. The hit test expects screen coordinates, hence the conversion that follows.
  TPoint corner{client.right - GetSystemMetrics(SM_CXHSCROLL), client.bottom - GetSystemMetrics(SM_CYVSCROLL)};
  dialog.ClientToScreen(corner);
  auto hit = [&](int dx, int dy) {
    // Each coordinate is cut to 16 bits before packing, so that a negative one cannot spill into
    // the other half.
    return dialog.HandleMessage(WM_NCHITTEST, 0,
                                MAKELPARAM(static_cast<uint16_t>(corner.x + dx), static_cast<uint16_t>(corner.y + dy)));
  };
  EXPECT_EQ(hit(0, 0), static_cast<TResult>(HTBOTTOMRIGHT));
  // The last pixel inside still answers as the corner. One pixel further, or one before the first,
  // belongs to the client area.
  EXPECT_EQ(hit(GetSystemMetrics(SM_CXHSCROLL) - 1, GetSystemMetrics(SM_CYVSCROLL) - 1),
            static_cast<TResult>(HTBOTTOMRIGHT));
  EXPECT_EQ(hit(-1, 0), static_cast<TResult>(HTCLIENT));
  EXPECT_EQ(hit(0, -1), static_cast<TResult>(HTCLIENT));
  EXPECT_EQ(hit(GetSystemMetrics(SM_CXHSCROLL), 0), static_cast<TResult>(HTCLIENT));
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, PagesAreReachedByIndexWithOrWithoutWindows) {
  TTestDialog dialog("PropBox", psCreateOnShow, log);
  EXPECT_EQ(dialog.GetPage(-1), nullptr) << "no current page before the first is added";
  TTestPage& one = dialog.Add("One", "PageOne");
  TTestPage& two = dialog.Add("Two", "PageTwo");
  EXPECT_EQ(one.Dialog, &dialog);
  EXPECT_EQ(two.Index, 1);
  dialog.Create();
  ASSERT_TRUE(dialog.SelectPage(1));
  // An index of -1 stands for the current page, which is now the second.
  EXPECT_EQ(dialog.GetPage(-1), &two);
  EXPECT_EQ(dialog.GetPage(0), &one);

  ASSERT_TRUE(dialog.SelectPage(0));
  TTestDialog lazy("PropBox", psDestroyOnLeave, log);
  lazy.Add("One", "PageOne");
  lazy.Add("Two", "PageTwo");
  lazy.Create();
  std::vector<bool> windows;
  // Pages without a window are visited too, and the result is the number of pages visited. With
  // psDestroyOnLeave only the current page has a window.
  EXPECT_EQ(lazy.ForEachPage([&](TPropertyPageImp& page) { windows.push_back(page.IsWindow()); }), 2);
  EXPECT_EQ(windows, (std::vector<bool>{true, false}));
  EXPECT_EQ(lazy.FirstPageThat([](TPropertyPageImp& page) { return !page.IsWindow(); }), lazy.GetPage(1));
  EXPECT_EQ(lazy.FirstPageThat([](TPropertyPageImp&) { return false; }), nullptr);
  lazy.Destroy(IDCANCEL);
  // The page object itself is still there after its window is gone, so it can be asked.
  EXPECT_FALSE(lazy.GetPage(0)->IsWindow()) << "the pages' windows go with the dialog's";
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, CommandsReachTheCurrentPageFirst) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo");
  dialog.Create();
  // Creating the dialog may log entries of its own, so the log is emptied to leave only the
  // commands.
  log.clear();
  // The page handles 500, and the dialog never sees it. It does not handle 600, which is then
  // passed on to the dialog.
  dialog.HandleMessage(WM_COMMAND, 500);
  dialog.HandleMessage(WM_COMMAND, 600);
  EXPECT_THAT(log, ElementsAre("One command 500", "dialog command 600"));
  ASSERT_TRUE(dialog.SelectPage(1));
  log.clear();
  EXPECT_TRUE(dialog.DoCommand(500)) << "as a frame's command chain asks";
  TCommandEnabler enabler(500);
  EXPECT_TRUE(dialog.DoCommandEnable(enabler));
  // One entry for two calls: asking whether the command is enabled does not run it.
  EXPECT_THAT(log, ElementsAre("Two command 500"));
  log.clear();
  dialog.GetTab()->HandleMessage(WM_COMMAND, 600);
  EXPECT_THAT(log, ElementsAre("dialog command 600")) << "the strip hands commands to its dialog";

  // The dialog is closed by this, so no Destroy follows at the end of the test.
  dialog.Page(1).HandleMessage(WM_COMMAND, IDCANCEL);
  EXPECT_FALSE(dialog.IsWindow()) << "a page's Cancel is the dialog's";
}

TEST_F(PropertyTest, NoCloseKeepsTheDialogOpen) {
  TTestDialog dialog("PropBox", psNoClose, log);
  dialog.Add("One", "PageOne");
  dialog.Create();
  log.clear();
  TDialogDriver user(dialog);
  // OK, Cancel and Close are all ignored under psNoClose, and the empty log shows that the pages
  // were not asked. Destroy skips this check, so code can still end the dialog.
  user.Click(IDOK);
  user.Click(IDCANCEL);
  dialog.Close(42);
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(log.empty()) << "not even checked";
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, ControlsAreBlackOnTheFaceColourAndGreyWhileDisabled) {
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne");
  dialog.Create();
  const QColor face = [] {
    const TColor c = GetSysColor(COLOR_BTNFACE);
    return QColor(c.red, c.green, c.blue);
  }();
  const TColor grey = GetSysColor(COLOR_GRAYTEXT);
  QWidget* help = dialog.GetControlWidget(9);
  EXPECT_EQ(help->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
  EXPECT_EQ(help->palette().color(QPalette::Window), face);
  // The colours have to be worked out anew when a control's state changes, without a further call
  // from the dialog.
  help->setEnabled(false);
  EXPECT_EQ(help->palette().color(QPalette::ButtonText), QColor(grey.red, grey.green, grey.blue));

  QWidget* zoom = dialog.Page(0).GetControlWidget(103);
  EXPECT_EQ(zoom->palette().color(QPalette::ButtonText), QColor(0, 0, 0)) << "a page's controls follow the rule";
  EXPECT_FALSE(dialog.Page(0).AskControlColor(101, CTLCOLOR_EDIT).BkColor.has_value()) << "edits keep theirs";

  // The background comes from the page's own brush once it has been replaced. The text colour does
  // not depend on it and stays black.
  dialog.Page(0).Brush = TBrush(TColor{0, 128, 0});
  TCtlColor colour = dialog.Page(0).AskControlColor(103, CTLCOLOR_BTN);
  EXPECT_EQ(colour.BkColor, (TColor{0, 128, 0})) << "a page's own background";
  EXPECT_EQ(colour.TextColor, (TColor{0, 0, 0}));
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, ExecuteRunsThroughTheModalSeam) {
  TScriptedModalHost ui;
  TTestDialog dialog("PropBox", 0x40700, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "PageTwo");
  ui.ExpectDialog("PropBox", [](TDialogDriver& user) {
    EXPECT_EQ(user.FocusId(), 101) << "psFocusPageControl";
    user.Click(IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  // Execute takes the dialog down again before it returns, so the shared hook is gone without a
  // call to Destroy.
  EXPECT_EQ(PropdlgKbdHook(), nullptr);
}

TEST_F(PropertyTest, APagesMessageBoxIsOwnedByItsDialog) {
  TScriptedModalHost ui;
  ui.ExpectBox("ALERT:\n\nCheck this.", "Data").Answer(IDOK);
  TTestDialog dialog("PropBox", 0, log);
  dialog.Add("One", "PageOne");
  dialog.Create();
  EXPECT_EQ(dialog.Page(0).MessageBox("ALERT:\n\nCheck this.", "Data", MB_OK | MB_ICONEXCLAMATION), IDOK);
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, TheStockFontGoesToEveryControlButPlainLabels) {
  // The labels differ in the no-prefix style, and that alone decides whether a label takes the
  // stock font.
  RegisterDialogTemplate({"SerifBox",
                          "Fonts",
                          {200, 100},
                          {"Times New Roman", 10},
                          {{-1, kStatic, "&Label", {4, 4, 40, 8}},
                           {-1, kStatic | kNoPrefix, "A && B", {4, 16, 40, 8}},
                           {1, kDefPushButton, "OK", {140, 80, 50, 14}}}});
  RegisterDialogTemplate(
      {"SerifPage", "", {200, 100}, {"Times New Roman", 10}, {{101, kEdit | kBorder, "", {4, 4, 100, 12}}}});
  // With psCreateOnShow the second page has no window when the dialog sets its fonts. It must get
  // the stock font when it is first selected.
  TTestDialog dialog("SerifBox", psStockFont | psCreateOnShow, log);
  dialog.Add("One", "PageOne");
  dialog.Add("Two", "SerifPage");
  dialog.Create();
  auto family = [](const QWidget* widget) { return widget->font().family().toStdString(); };
  // Only direct children are searched, so labels on the pages are not counted and the two come in
  // template order.
  const QList<QLabel*> labels = dialog.GetWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(family(labels[0]), "DejaVu Sans");
  EXPECT_EQ(family(labels[1]), "DejaVu Serif") << "a label without prefixes keeps its font";
  EXPECT_EQ(family(dialog.GetControlWidget(IDOK)), "DejaVu Sans");
  ASSERT_TRUE(dialog.SelectPage(1));
  EXPECT_EQ(family(dialog.Page(1).GetControlWidget(101)), "DejaVu Sans") << "a page made later gets it too";
  dialog.Destroy(IDCANCEL);
}

TEST_F(PropertyTest, ACentredDialogOpensInTheMiddleOfTheScreen) {
  TTestDialog dialog("PropBox", psCenter, log);
  dialog.Add("One", "PageOne");
  dialog.Create();
  // Centred before it is first shown, when its frame (2 pixels here) is not known yet.
  const TRect place = dialog.GetWindowRect();
  // The sum of both edges is twice the centre, so a tolerance of 4 allows the dialog to be 2
  // pixels off.
  EXPECT_LE(std::abs(place.left + place.right - GetSystemMetrics(SM_CXSCREEN)), 4);
  EXPECT_LE(std::abs(place.top + place.bottom - GetSystemMetrics(SM_CYSCREEN)), 4);
  dialog.Destroy(IDCANCEL);
}

TEST(PropdlgDrawMaskedBitmap, TheMaskKeepsTheBackgroundAndTheImageGoesOverIt) {
  // Two cells side by side: the upper half is the image (red, blue), the lower half the masks (white keeps the
  // background, black takes the image); only the left column of each mask is white.
  TBitmap picture(4, 4);
  {
    // The inner block ends the drawing context before the picture is used as a source further
    // down.
    TMemoryDC dc(picture);
    dc.FillRect({0, 0, 2, 2}, TBrush(TColor{255, 0, 0}));
    dc.FillRect({2, 0, 4, 2}, TBrush(TColor{0, 0, 255}));
    dc.FillRect({0, 2, 4, 4}, TBrush(TColor{0, 0, 0}));
    dc.FillRect({0, 2, 1, 4}, TBrush(TColor{255, 255, 255}));
    dc.FillRect({2, 2, 3, 4}, TBrush(TColor{255, 255, 255}));
  }
  TBitmap target(6, 2);
  TMemoryDC dc(target);
  dc.FillRect({0, 0, 6, 2}, TBrush(TColor{0, 128, 0}));
  // Without a picture nothing is drawn and the result is false.
  EXPECT_FALSE(PropdlgDrawMaskedBitmap(dc, 0, 0, nullptr, 0, 0));
  // Copies the second cell, 2 pixels wide from x = 2 in the picture, to x = 1. White in the mask
  // keeps the green, and OR with blue gives (0, 128, 255). Black clears the background first, so
  // the next column is pure blue. Pixel 0 lies left of the target and stays green.
  ASSERT_TRUE(PropdlgDrawMaskedBitmap(dc, 1, 0, &picture, 2, 2));
  EXPECT_EQ(dc.GetPixel(0, 0), (TColor{0, 128, 0}));
  EXPECT_EQ(dc.GetPixel(1, 0), (TColor{0, 128, 255})) << "under white mask: background OR image";
  EXPECT_EQ(dc.GetPixel(2, 1), (TColor{0, 0, 255}));
  // The picture is 4 wide, so from x = 2 two columns remain, and they land on pixels 4 and 5.
  ASSERT_TRUE(PropdlgDrawMaskedBitmap(dc, 4, 0, &picture, 2, 0)) << "width 0: to the right edge";
  EXPECT_EQ(dc.GetPixel(5, 0), (TColor{0, 0, 255}));
}

}  // namespace
}  // namespace property_test
