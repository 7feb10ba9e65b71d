// The tab strip's painting, read back from a picture of the strip in the pinned colours: the current tab raised,
// further left, without baseline and in bold; disabled captions grey; the white current tab; the torn edge of a
// tab the scroll buttons cut off; the focus rectangle; the frame; the wizard's etched line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client/sessionui/common/property_dialog.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/system_metrics.h"
#include "tests/client/sessionui/common/property_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace property_test {
namespace {

// Renders the strip of a live dialog into a bitmap and compares single pixels with the system
// colours. Edges and frames are checked at exact points; captions, whose pixels depend on the
// font, are judged by how much ink InkIn finds in a rectangle and how dark it is. Open creates the
// usual three tabs in a given style, while the tests of scrolling and of images build their own
// dialog. Picture renders anew at each call, so a change of page or focus shows only in a picture
// taken after it.
struct TColours {
  TColor highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  TColor face = GetSysColor(COLOR_BTNFACE);
  TColor shadow = GetSysColor(COLOR_BTNSHADOW);
  TColor frame = GetSysColor(COLOR_WINDOWFRAME);
};

// The sum of the three channels, 0 to 765, so a grey level such as 128 has to be compared as 3 *
// 128.
int Brightness(TColor c) {
  return c.red + c.green + c.blue;
}

// The number of pixels of the rectangle darker than the face colour, and the darkest of them.
struct TInk {
  int pixels = 0;
  // Starts at white, so it stays white when the rectangle holds no ink.
  TColor darkest{255, 255, 255};
};

TInk InkIn(const TBitmap& picture, const TRect& rect) {
  const TColor face = GetSysColor(COLOR_BTNFACE);
  TInk ink;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const TColor pixel = picture.GetPixel(x, y);
      // The shadow and frame colours of a tab's edges would count as ink too, so the rectangle
      // passed in has to keep clear of the edges.
      if (Brightness(pixel) < Brightness(face)) {
        ++ink.pixels;
        if (Brightness(pixel) < Brightness(ink.darkest)) {
          ink.darkest = pixel;
        }
      }
    }
  }
  return ink;
}

class TabPaintTest : public PropertyTest {
 protected:
  // Tabs "One" (0 to 24), "Two" (25 to 49) and a disabled "Three" (50 to 86), 19 pixels high.
  void Open(uint32_t style) {
    dialog = std::make_unique<TTestDialog>("PropBox", style, log);
    dialog->Add("One", "PageOne");
    dialog->Add("Two", "PageTwo");
    dialog->Add("Three", "PageLabels", false);
    dialog->Create();
    // The tests below take their pixel rows from this height, row 19 being the baseline. A failed
    // ASSERT here leaves Open but not the test that called it.
    ASSERT_EQ(Strip().TabHeight, 19);
  }
  void TearDown() override {
    if (dialog != nullptr) {
      dialog->Destroy(IDCANCEL);
    }
  }
  TPropertyTab& Strip() const { return *dialog->GetTab(); }
  TBitmap Picture() const { return ui_test::RenderWindow(Strip()); }

  TColours colours;
  std::unique_ptr<TTestDialog> dialog;
};

TEST_F(TabPaintTest, TheCurrentTabStandsHigherFurtherLeftAndOpenToItsPage) {
  Open(0);
  const TBitmap picture = Picture();
  EXPECT_EQ(picture.GetPixel(5, 0), colours.highlight) << "the current tab's top edge";
  EXPECT_EQ(picture.GetPixel(0, 5), colours.highlight) << "its left edge at its x";
  EXPECT_EQ(picture.GetPixel(5, 19), colours.face) << "no baseline: it opens into the page";
  EXPECT_EQ(picture.GetPixel(23, 5), colours.shadow) << "inner right edge";
  EXPECT_EQ(picture.GetPixel(24, 5), colours.frame) << "outer right edge";

  EXPECT_EQ(picture.GetPixel(30, 0), colours.face) << "2 pixels lower";
  EXPECT_EQ(picture.GetPixel(30, 2), colours.highlight);
  // Tab Two begins at 25, but a tab that is not current is drawn one pixel further right and two
  // lower, so its left edge is at 26 and its top edge at row 2.
  EXPECT_EQ(picture.GetPixel(25, 6), colours.face) << "1 pixel further right";
  EXPECT_EQ(picture.GetPixel(26, 6), colours.highlight);
  EXPECT_EQ(picture.GetPixel(30, 19), colours.highlight) << "standing on the frame's top edge";
  EXPECT_EQ(picture.GetPixel(30, 18), colours.face);
  EXPECT_EQ(picture.GetPixel(200, 19), colours.highlight) << "the edge goes on right of the last tab";
  EXPECT_EQ(picture.GetPixel(200, 5), colours.face);

  const TRect client = Strip().GetClientRect();
  EXPECT_EQ(picture.GetPixel(0, 40), colours.highlight) << "the frame around the pages";
  EXPECT_EQ(picture.GetPixel(client.right - 1, 40), colours.frame);
  EXPECT_EQ(picture.GetPixel(client.right - 2, 40), colours.shadow);
  EXPECT_EQ(picture.GetPixel(40, client.bottom - 1), colours.frame);
  EXPECT_EQ(picture.GetPixel(40, client.bottom - 2), colours.shadow);
}

TEST_F(TabPaintTest, TheCurrentCaptionIsBoldAndADisabledOneGrey) {
  Open(0);
  const TRect first{2, 2, 22, 19};  // the current tab's text rectangle
  const TInk bold = InkIn(Picture(), first);
  ASSERT_TRUE(dialog->SelectPage(1));
  // The same caption again, now on a tab that is not current: the text has moved one pixel right
  // and two down, and the rectangle starts at (3, 4) instead of (2, 2). As the letters are the
  // same, the difference in ink comes from the bold font.
  const TInk normal = InkIn(Picture(), {3, 4, 22, 19});
  EXPECT_GT(bold.pixels, normal.pixels);
  EXPECT_EQ(bold.darkest, GetSysColor(COLOR_WINDOWTEXT));

  // Three begins at 50 and is not current, so its text area starts at 50 + 3 and row 4, as it does
  // for One above.
  const TInk disabled = InkIn(Picture(), {53, 4, 84, 19});
  EXPECT_GT(disabled.pixels, 0);
  EXPECT_GE(Brightness(disabled.darkest), 3 * 128) << "grey ink, never darker than (128, 128, 128)";
  EXPECT_LE(Brightness(disabled.darkest), 3 * 132) << "the strokes' cores (edges are blended)";
}

TEST_F(TabPaintTest, AWhiteCurrentTabHasALightInnerRightEdge) {
  Open(psWhiteSelectedTab);
  const TBitmap picture = Picture();
  EXPECT_EQ(picture.GetPixel(5, 3), (TColor{255, 255, 255}));
  EXPECT_EQ(picture.GetPixel(23, 5), colours.highlight);
  // If the two colours were equal, the check of the inner right edge could not tell a light edge
  // from the usual dark one.
  EXPECT_NE(colours.highlight, colours.shadow);
  EXPECT_EQ(picture.GetPixel(30, 5), colours.face) << "only the current tab";
  // Tab Two ends at 49, so 48 is its inner right edge; it keeps the shadow colour because the
  // style affects the current tab alone.
  EXPECT_EQ(picture.GetPixel(48, 5), colours.shadow);
}

TEST_F(TabPaintTest, TheFocusRectangleShowsOnlyWithTheFocus) {
  Open(0);
  // The point (4, 2) lies on the top line of the focus rectangle. It has the face colour here, so
  // a change after the click is due to the focus.
  EXPECT_EQ(Picture().GetPixel(4, 2), colours.face);
  TDialogDriver user(*dialog);
  user.ClickAt(29000, {10, 10});  // the current tab: the focus comes to the strip
  ASSERT_EQ(user.FocusId(), 29000);
  EXPECT_NE(Picture().GetPixel(4, 2), colours.face);
  EXPECT_EQ(Picture().GetPixel(5, 2), colours.face) << "dotted";
  // Typing into control 9 takes the focus away from the strip.
  user.Type(9, "");
  EXPECT_EQ(Picture().GetPixel(4, 2), colours.face) << "gone with the focus";
}

TEST_F(TabPaintTest, ATabCutOffByTheScrollButtonsEndsInATornEdge) {
  dialog = std::make_unique<TTestDialog>("PropBox", 0, log);
  for (int i = 0; i < 6; ++i) {
    dialog->Add("Tab number " + std::to_string(i), "PageLabels");  // 79 pixels each
  }
  dialog->Create();
  TPropertyTab& strip = Strip();
  const int right = strip.GetClientRect().right;
  ASSERT_TRUE(strip.ScrollRight);
  // The two buttons take 31 pixels and the gap before them 8, the same sum that gives RowLimit.
  const int edge = right - 31 - 8;
  ASSERT_EQ(strip.RowLimit, edge);
  const TBitmap picture = Picture();
  EXPECT_EQ(picture.GetPixel(edge - 10, 2), colours.highlight) << "the fifth tab runs up to the edge";
  EXPECT_EQ(picture.GetPixel(edge + 1, 2), colours.shadow) << "where the zigzag starts";
  // The zigzag may use the first columns of the gap. The five from edge + 3 up to the buttons have
  // to be blank over the whole tab height, or the cut tab would run on to the buttons.
  for (int x = edge + 3; x < right - 31; ++x) {
    for (int y = 0; y < strip.TabHeight; ++y) {
      ASSERT_EQ(picture.GetPixel(x, y), colours.face) << "nothing of the tab at " << x << ", " << y;
    }
  }
  EXPECT_EQ(picture.GetPixel(right - 20, strip.TabHeight), colours.highlight) << "the edge runs under the buttons";
}

TEST_F(TabPaintTest, AWizardShowsAnEtchedLineOnly) {
  Open(psWizard);
  const TBitmap picture = Picture();
  const TRect client = Strip().GetClientRect();
  // The line is two pixels high, shadow above highlight, and stops 12 pixels from either side: it
  // covers 12 to right - 13, and the points just outside have the face colour.
  EXPECT_EQ(picture.GetPixel(12, client.bottom - 1), colours.highlight);
  EXPECT_EQ(picture.GetPixel(12, client.bottom - 2), colours.shadow);
  EXPECT_EQ(picture.GetPixel(client.right - 13, client.bottom - 1), colours.highlight);
  EXPECT_EQ(picture.GetPixel(client.right - 12, client.bottom - 1), colours.face);
  EXPECT_EQ(picture.GetPixel(11, client.bottom - 2), colours.face);
}

TEST_F(TabPaintTest, TabImagesAreCellsOfTheBitmapNamedLikeTheDialog) {
  // The dialog is named after the number of the bitmap, as the strip finds its images by that
  // name, and it has to be registered before it is created.
  RegisterDialogTemplate({"1800", "Images", {240, 160}, kDialogFont, {{1, kDefPushButton, "OK", {130, 140, 50, 14}}}});
  dialog = std::make_unique<TTestDialog>("1800", psTabImages, log);
  dialog->Add("One", "PageOne");
  dialog->Add("Two", "PageTwo");
  dialog->Create();
  const TBitmap images(1800);  // 16 by 16: two cells of 8
  // The caption "One" measures 18, the margins add 7, and the image its cell of 16 / 2 = 8 plus
  // 12. That makes 45, which is also where the second tab begins.
  ASSERT_EQ(Strip().Entries[0].Width, 18 + 7 + 8 + 12);
  const TBitmap picture = Picture();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // In the current tab the image starts 2 pixels in for the edge and 6 more for its margin. In
      // the second, lowered tab it is 45 + 3 + 6 and two rows further down.
      ASSERT_EQ(picture.GetPixel(2 + 6 + x, 2 + y), images.GetPixel(x, y)) << x << ", " << y;
      if (y < 14) {  // the lowered tab's inside ends 2 pixels higher
        ASSERT_EQ(picture.GetPixel(45 + 3 + 6 + x, 4 + y), images.GetPixel(8 + x, y)) << "the second cell";
      }
    }
  }
}

}  // namespace
}  // namespace property_test
