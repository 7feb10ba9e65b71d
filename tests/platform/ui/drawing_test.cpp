// Drawing: the system's pixel rules for lines, fills, frames, polygons and regions, clipping with saved states,
// bit-block transfers with masks, focus rectangles; fonts, text metrics and DrawText's layout; painting a window.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/font.h"
#include "platform/ui/font_faces.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

constexpr TColor kWhite{255, 255, 255};
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kRed{255, 0, 0};
constexpr TColor kBlue{0, 0, 255};
constexpr TColor kGreen{0, 128, 0};

// A bitmap filled white, and a memory device context drawing on it.
struct TCanvas {
  TBitmap bitmap;
  TMemoryDC dc;

  TCanvas(int width, int height) : bitmap(width, height), dc(bitmap) {
    dc.FillRect({0, 0, width, height}, TBrush(kWhite));
  }

  // The pixels of a row as characters: '.' white, '#' anything else.
  std::string Row(int y) const {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) {
      row.push_back(dc.GetPixel(x, y) == kWhite ? '.' : '#');
    }
    return row;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
      rows.push_back(Row(y));
    }
    return rows;
  }
};

TEST(Drawing, LineToDrawsUpToItsEndPointButNotIt) {
  TCanvas canvas(8, 5);
  canvas.dc.SelectObject(TPen(kBlack));
  canvas.dc.MoveTo(1, 0);
  canvas.dc.LineTo(5, 0);  // horizontal: 1..4
  canvas.dc.LineTo(5, 3);  // vertical from the end point, which this line draws: (5,0)..(5,2)
  canvas.dc.MoveTo(0, 1);
  canvas.dc.LineTo(3, 4);                                         // diagonal: (0,1) (1,2) (2,3)
  EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{".#####..",  //
                                                     "#....#..",  //
                                                     ".#...#..",  //
                                                     "..#.....",  //
                                                     "........"}));
  EXPECT_EQ(canvas.dc.GetCurrentPosition(), (TPoint{3, 4}));
}

TEST(Drawing, FillsAndFramesCoverLeftToRightMinusOne) {
  TCanvas canvas(7, 6);
  canvas.dc.FillRect({1, 1, 4, 3}, TBrush(kRed));
  canvas.dc.FillRect({5, 5, 5, 6}, TBrush(kRed));      // empty: nothing
  canvas.dc.FillRect({0, 4, 7, 6}, TBrush::Hollow());  // hollow: nothing
  EXPECT_EQ(canvas.Rows(),
            (std::vector<std::string>{".......", ".###...", ".###...", ".......", ".......", "......."}));
  EXPECT_EQ(canvas.dc.GetPixel(3, 2), kRed);

  TCanvas framed(6, 5);
  framed.dc.FrameRect({0, 0, 5, 4}, TBrush(kBlue));
  EXPECT_EQ(framed.Rows(), (std::vector<std::string>{"#####.", "#...#.", "#...#.", "#####.", "......"}));
}

TEST(Drawing, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  TCanvas canvas(6, 5);
  canvas.dc.SelectObject(TPen(kBlack));
  canvas.dc.SelectObject(TBrush(kRed));
  canvas.dc.Rectangle(0, 0, 5, 4);
  EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"#####.", "#####.", "#####.", "#####.", "......"}));
  for (const TPoint p : {TPoint{0, 0}, TPoint{4, 1}, TPoint{2, 3}}) {
    EXPECT_EQ(canvas.dc.GetPixel(p.x, p.y), kBlack);
  }
  EXPECT_EQ(canvas.dc.GetPixel(1, 1), kRed);
  EXPECT_EQ(canvas.dc.GetPixel(3, 2), kRed);

  // A hollow brush leaves the inside; without a pen the filled rectangle is one pixel smaller each way.
  TCanvas hollow(6, 5);
  hollow.dc.SelectStockObject(NULL_BRUSH);
  hollow.dc.Rectangle(1, 1, 4, 4);
  EXPECT_EQ(hollow.dc.GetPixel(2, 2), kWhite);
  EXPECT_EQ(hollow.dc.GetPixel(1, 1), kBlack);
  TCanvas unpenned(6, 5);
  unpenned.dc.SelectStockObject(NULL_PEN);
  unpenned.dc.SelectObject(TBrush(kRed));
  unpenned.dc.Rectangle(0, 0, 5, 4);
  EXPECT_EQ(unpenned.Rows(), (std::vector<std::string>{"####..", "####..", "####..", "......", "......"}));
}

TEST(Drawing, APolygonRegionFillsThePixelsInsideIt) {
  // The corner triangle of a tab: (0,2) (0,0) (2,0) covers the two pixels of the top row and one below.
  TCanvas corner(4, 4);
  corner.dc.FillRgn(TRegion(std::vector<TPoint>{{0, 2}, {0, 0}, {2, 0}}), TBrush(kGreen));
  EXPECT_EQ(corner.Rows(), (std::vector<std::string>{"##..", "#...", "....", "...."}));

  // A polygon of a rectangle's corners covers the rectangle's pixels, right and bottom edges excluded.
  const TRegion square(std::vector<TPoint>{{1, 1}, {4, 1}, {4, 3}, {1, 3}});
  EXPECT_EQ(square.GetRgnBox(), (TRect{1, 1, 4, 3}));
  EXPECT_TRUE(square.Contains({3, 2}));
  EXPECT_FALSE(square.Contains({4, 2}));
  TRegion combined(TRect{0, 0, 2, 2});
  combined |= square;
  combined -= TRegion(TRect{1, 1, 2, 2});
  EXPECT_FALSE(combined.Contains({1, 1}));
  EXPECT_TRUE(combined.Contains({0, 1}) && combined.Contains({2, 2}));
}

TEST(Drawing, ClippingShrinksAndSavedStatesComeBack) {
  TCanvas canvas(6, 3);
  const int saved = canvas.dc.SaveDC();
  EXPECT_EQ(saved, 1);
  canvas.dc.ExcludeClipRect({1, 0, 3, 3});
  canvas.dc.IntersectClipRect({0, 0, 5, 2});
  canvas.dc.SetTextColor(kRed);
  EXPECT_EQ(canvas.dc.GetClipBox(), (TRect{0, 0, 5, 2}));
  canvas.dc.FillRect({0, 0, 6, 3}, TBrush(kBlack));
  EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"#..##.", "#..##.", "......"}));

  // RestoreDC brings back the state before SaveDC: no clip region, the old text colour.
  EXPECT_TRUE(canvas.dc.RestoreDC(-1));
  EXPECT_EQ(canvas.dc.GetTextColor(), kBlack);
  canvas.dc.FillRect({0, 2, 6, 3}, TBrush(kBlack));
  EXPECT_EQ(canvas.Row(2), "######");
  EXPECT_FALSE(canvas.dc.RestoreDC(-1)) << "nothing saved any more";

  // A clip region selected and removed again; a positive level drops the states saved after it.
  TCanvas again(4, 1);
  const TRegion left(TRect{0, 0, 2, 1});
  again.dc.SelectClipRgn(&left);
  EXPECT_EQ(again.dc.SaveDC(), 1);
  again.dc.SelectClipRgn(nullptr);
  EXPECT_EQ(again.dc.SaveDC(), 2);
  EXPECT_TRUE(again.dc.RestoreDC(1));
  again.dc.FillRect({0, 0, 4, 1}, TBrush(kBlack));
  EXPECT_EQ(again.Row(0), "##..");
  EXPECT_FALSE(again.dc.RestoreDC(2));
}

TEST(Drawing, AMaskWithAndThenTheImageWithOrLeaveTheImageOverTheBackground) {
  // The image (upper half) draws black where its mask (lower half) is black and leaves the background where the
  // mask is white and the image black.
  TBitmap picture(4, 2);
  {
    TMemoryDC dc(picture);
    dc.FillRect({0, 0, 2, 1}, TBrush(kRed));    // image: red, then black
    dc.FillRect({0, 1, 2, 2}, TBrush(kBlack));  // mask: black (draw), then white (leave)
    dc.FillRect({2, 1, 4, 2}, TBrush(kWhite));
  }
  TCanvas canvas(4, 1);
  canvas.dc.FillRect({0, 0, 4, 1}, TBrush(kGreen));
  TMemoryDC source(picture);
  canvas.dc.BitBlt(0, 0, 4, 1, source, 0, 1, SRCAND);
  canvas.dc.BitBlt(0, 0, 4, 1, source, 0, 0, SRCPAINT);
  EXPECT_EQ(canvas.dc.GetPixel(0, 0), kRed);
  EXPECT_EQ(canvas.dc.GetPixel(1, 0), kRed);
  EXPECT_EQ(canvas.dc.GetPixel(2, 0), kGreen);
  EXPECT_EQ(canvas.dc.GetPixel(3, 0), kGreen);

  canvas.dc.BitBlt(2, 0, 1, 1, source, 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.dc.GetPixel(2, 0), kRed);
  EXPECT_EQ(qm_test::RaisedMessage([&] { canvas.dc.BitBlt(0, 0, 1, 1, source, 0, 0, 0x00660046); }),
            "Raster operation 0x00660046 is not supported.");
  const TMemoryDC empty;
  EXPECT_EQ(qm_test::RaisedMessage([&] { canvas.dc.BitBlt(0, 0, 1, 1, empty, 0, 0); }),
            "The source of BitBlt must be a memory device context with a bitmap.");
}

TEST(Drawing, TheFocusRectangleInvertsDotsAndASecondOneRemovesIt) {
  TCanvas canvas(5, 4);
  canvas.dc.DrawFocusRect({0, 0, 5, 4});
  EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"#.#.#", ".....", "#...#", ".#.#."}));
  canvas.dc.DrawFocusRect({0, 0, 5, 4});
  EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{".....", ".....", ".....", "....."}));
}

TEST(Drawing, CelsAreCutFromTheirBitmap) {
  TBitmap strip(12, 3);
  {
    TMemoryDC dc(strip);
    dc.FillRect({4, 0, 8, 3}, TBrush(kRed));
  }
  const TCelArray cels(strip, 3);
  EXPECT_EQ(cels.CelSize(), (TSize{4, 3}));
  EXPECT_EQ(cels.CelRect(2), (TRect{8, 0, 12, 3}));
  TCanvas canvas(4, 3);
  cels.BitBlt(1, canvas.dc, 0, 0);
  EXPECT_EQ(canvas.dc.GetPixel(3, 2), kRed);
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              TCelArray(strip, 0, TSize{20, 3});
            }),
            "A 12-pixel-wide bitmap holds no cell of that size.");

  // A bitmap that goes while it is selected leaves the device context its picture.
  TMemoryDC dc;
  {
    TBitmap brief(2, 2);
    dc.SelectObject(brief);
  }
  dc.FillRect({0, 0, 2, 2}, TBrush(kRed));
  EXPECT_EQ(dc.GetPixel(1, 1), kRed);
  EXPECT_EQ(qm_test::RaisedMessage([&] { dc.GetPixel(2, 0); }), "The point (2, 0) lies outside the bitmap.");
  dc.RestoreBitmap();
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              dc.FillRect({0, 0, 1, 1}, TBrush(kRed));
            }),
            "No bitmap is selected into the memory device context.");
}

// MulDiv rounds halves away from zero, as the system's does: the font dialog's conversions between points and
// pixel heights at 96 dots per inch.
TEST(Drawing, MulDivRoundsAsTheSystemDoes) {
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(13, 72, 96), 10);
  EXPECT_EQ(MulDiv(10, 72, 96), 8);
  EXPECT_EQ(MulDiv(-10, 72, 96), -8);
  EXPECT_EQ(MulDiv(7, 1, -2), -4);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
  EXPECT_EQ(MulDiv(2000000000, 2, 1), -1) << "a result that does not fit";
}

TEST(Fonts, TheStoredRecordSurvivesARoundTripByteForByte) {
  std::array<uint8_t, kLogFontSize> stored{};
  for (size_t i = 0; i < stored.size(); ++i) {
    stored[i] = static_cast<uint8_t>(i * 7 + 3);  // every byte differs, the face name's tail included
  }
  const LOGFONTA record = LogFontFromBytes(stored.data());
  EXPECT_EQ(record.lfHeight, static_cast<int32_t>(0x18110A03));
  EXPECT_EQ(record.lfItalic, 143);
  const TFont font(record);
  EXPECT_EQ(LogFontToBytes(font.GetObject()), stored);

  LOGFONTA grid{-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0, 0};
  SetLogFontFace(grid, "Arial");
  const TFont bold(grid);
  EXPECT_EQ(bold.GetFaceName(), "Arial");
  EXPECT_EQ(bold.GetObject(), grid);
  EXPECT_EQ(TFont(-12, 0, 0, 0, 400, 0, 0, 0, 1, 7, 0, 0, 0, "Courier New").GetObject().lfOutPrecision, 7);
}

TEST(Fonts, FacesMapThroughTheTableAndTheStockFontIsTheDialogs) {
  EXPECT_EQ(MapFontFace("MS Sans Serif"), "DejaVu Sans");
  EXPECT_EQ(MapFontFace("Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(MapFontFace("times new roman"), "DejaVu Serif");
  EXPECT_EQ(MapFontFace("Helv"), "DejaVu Sans");
  const TFont stock = TFont::Stock(ANSI_VAR_FONT);
  EXPECT_EQ(stock.GetFaceName(), "MS Sans Serif");
  TScreenDC screen;
  EXPECT_EQ(stock.GetHeight(), -MulDiv(8, screen.GetDeviceCaps(LOGPIXELSY), 72));
  EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(qm_test::RaisedMessage([] { TFont::Stock(17); }), "There is no stock font 17.");

  // A monospaced face measures every character alike; a bold font measures wider than its normal form.
  LOGFONTA mono{-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH};
  SetLogFontFace(mono, "Courier New");
  screen.SelectObject(TFont(mono));
  EXPECT_EQ(screen.GetTextExtent("iiii").cx, screen.GetTextExtent("WWWW").cx);
  LOGFONTA bold = stock.GetObject();
  bold.lfWeight = FW_BOLD;
  screen.SelectObject(stock);
  const int normalWidth = screen.GetTextExtent("Statistic").cx;
  screen.SelectObject(TFont(bold));
  EXPECT_GT(screen.GetTextExtent("Statistic").cx, normalWidth);
}

TEST(Fonts, TextMetricsAgreeWithTheExtents) {
  TScreenDC dc;
  TEXTMETRIC metrics;
  ASSERT_TRUE(dc.GetTextMetrics(metrics));
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  EXPECT_GT(metrics.tmAveCharWidth, 0);
  EXPECT_GE(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
  EXPECT_GE(metrics.tmExternalLeading, 0);
  EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
  EXPECT_EQ(dc.GetTextExtent("Rate").cy, metrics.tmHeight);
  EXPECT_EQ(dc.GetTextExtent("").cx, 0);
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              dc.FillRect({0, 0, 1, 1}, TBrush(kRed));
            }),
            "This device context measures only; it cannot draw.");
}

TEST(Text, DrawTextMeasuresPrefixesLinesAndBreaksWithTheSelectedFont) {
  TScreenDC dc;
  TEXTMETRIC metrics;
  dc.GetTextMetrics(metrics);
  auto measure = [&dc](const std::string& text, uint32_t format, int width = 0) {
    TRect rect{10, 20, 10 + width, 20};
    dc.DrawText(text, rect, format | DT_CALCRECT);
    return rect;
  };
  // One line is the font's text height; "&" takes no room and "&&" shows one "&" unless DT_NOPREFIX.
  EXPECT_EQ(measure("(|&y#", DT_CENTER).Height(), metrics.tmHeight);
  EXPECT_EQ(measure("&Data", 0).Width(), dc.GetTextExtent("Data").cx);
  EXPECT_EQ(measure("A&&B", 0).Width(), dc.GetTextExtent("A&B").cx);
  EXPECT_EQ(measure("A&&B", DT_NOPREFIX).Width(), dc.GetTextExtent("A&&B").cx);
  EXPECT_EQ(measure("", 0), (TRect{10, 20, 10, 20 + metrics.tmHeight}));
  // Word breaks fall at blanks; a word wider than the line stays whole; the rectangle fits the widest line.
  const int narrow = dc.GetTextExtent("Survival").cx;
  const TRect wrapped = measure("Survival Rate Estimates", DT_WORDBREAK, narrow + 2);
  EXPECT_EQ(wrapped.Height(), 3 * metrics.tmHeight);
  EXPECT_EQ(wrapped.Width(), std::max(narrow, dc.GetTextExtent("Estimates").cx));
  const TRect whole = measure("Standardised Rate", DT_WORDBREAK, 10);
  EXPECT_EQ(whole.Height(), 2 * metrics.tmHeight);
  EXPECT_EQ(whole.Width(), dc.GetTextExtent("Standardised").cx);
  // Line ends break lines unless DT_SINGLELINE.
  EXPECT_EQ(measure("a\r\nb\nc", 0).Height(), 3 * metrics.tmHeight);
  EXPECT_EQ(measure("a\r\nb\nc", DT_SINGLELINE).Height(), metrics.tmHeight);
}

TEST(Text, TextOutFillsItsCellOnlyInOpaqueMode) {
  TCanvas canvas(40, 20);
  TEXTMETRIC metrics;
  canvas.dc.GetTextMetrics(metrics);
  const int blank = canvas.dc.GetTextExtent(" ").cx;
  canvas.dc.SetBkColor(kBlue);
  EXPECT_EQ(canvas.dc.SetBkMode(OPAQUE), OPAQUE);
  canvas.dc.TextOut(2, 1, " ");
  EXPECT_EQ(canvas.dc.GetPixel(2, 1), kBlue);
  EXPECT_EQ(canvas.dc.GetPixel(2 + blank - 1, metrics.tmHeight), kBlue);
  EXPECT_EQ(canvas.dc.GetPixel(2 + blank, 1), kWhite);
  EXPECT_EQ(canvas.dc.SetBkMode(TRANSPARENT), OPAQUE);
  canvas.dc.TextOut(20, 1, " ");
  EXPECT_EQ(canvas.dc.GetPixel(20, 1), kWhite);
  EXPECT_EQ(canvas.dc.GetBkColor(), kBlue);
}

// The layout itself, over a measure of 6 pixels a character and 13 a line.
TEST(Text, TheLayoutAlignsBreaksAndExpandsTabs) {
  const TTextMeasure measure{[](std::string_view s) { return static_cast<int>(s.size()) * 6; }, 13, 6};
  const TTextLayout centred = LayOutText("&Rate", {0, 0, 100, 40}, DT_SINGLELINE | DT_VCENTER | DT_CENTER, measure);
  ASSERT_EQ(centred.lines.size(), 1u);
  EXPECT_EQ(centred.lines[0].origin, (TPoint{38, 13}));  // (100 - 24) / 2, (40 - 13) / 2
  ASSERT_EQ(centred.lines[0].runs.size(), 1u);
  EXPECT_EQ(centred.lines[0].runs[0].text, "Rate");
  EXPECT_EQ(centred.lines[0].runs[0].underline, (std::vector<size_t>{0}));
  const TTextLayout right = LayOutText("ab", {0, 0, 30, 13}, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, measure);
  EXPECT_EQ(right.lines[0].origin, (TPoint{18, 0}));

  const TTextLayout broken = LayOutText("aa bb cc", {0, 0, 30, 100}, DT_WORDBREAK, measure);
  ASSERT_EQ(broken.lines.size(), 2u);
  EXPECT_EQ(broken.lines[0].runs[0].text, "aa bb");
  EXPECT_EQ(broken.lines[1].runs[0].text, "cc");
  EXPECT_EQ(broken.lines[1].origin.y, 13);

  // As an edit control, a word too long for the line breaks between characters and a last line that does not
  // fit is left out.
  const TTextLayout edit = LayOutText("abcdefgh", {0, 0, 24, 20}, DT_WORDBREAK | DT_EDITCONTROL, measure);
  ASSERT_EQ(edit.lines.size(), 1u);
  EXPECT_EQ(edit.lines[0].runs[0].text, "abcd");
  EXPECT_EQ(edit.height, 26);

  // Tabs stop every 8 average characters (48 pixels).
  const TTextLayout tabbed = LayOutText("a\tb", {0, 0, 200, 13}, DT_EXPANDTABS, measure);
  ASSERT_EQ(tabbed.lines[0].runs.size(), 2u);
  EXPECT_EQ(tabbed.lines[0].runs[1].x, 48);
  EXPECT_EQ(tabbed.lines[0].width, 54);
}

TEST(Drawing, SystemColoursAndMetricsComeFromTheStyle) {
  EXPECT_GT(GetSystemMetrics(SM_CXHSCROLL), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_NE(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(qm_test::RaisedMessage([] { GetSysColor(99); }), "There is no system colour 99.");
  const TBitmap arrow = TBitmap::FromSystem(OBM_LFARROW);
  EXPECT_EQ(arrow.Size(), (TSize{GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CYHSCROLL)}));
  const TBitmap inactive = TBitmap::FromSystem(OBM_RGARROWI);
  EXPECT_EQ(inactive.GetPixel(1, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(qm_test::RaisedMessage([] { TBitmap::FromSystem(1); }), "There is no system bitmap 1.");

  // The program's images come by resource id.
  const TBitmap image(TResId(1800));
  EXPECT_GT(image.Width(), 0);
  EXPECT_GT(image.Height(), 0);
  EXPECT_EQ(qm_test::RaisedMessage([] { TBitmap missing(TResId(77)); }), "Image resource \"77\" was not found.");
}

// A window that paints two rectangles and a size grip, and notes what its paints were told.
class TPaintedWindow : public TWindow {
 public:
  TPaintedWindow() : TWindow(nullptr) {
    Attr.W = 60;
    Attr.H = 40;
  }

  int paints = 0;
  bool lastErase = false;
  TRect lastRect;

  void Paint(TDC& dc, bool erase, TRect& rect) override {
    ++paints;
    lastErase = erase;
    lastRect = rect;
    dc.FillRect({0, 0, 60, 40}, TBrush(kWhite));
    dc.SelectObject(TBrush(kBlue));
    dc.Rectangle(10, 10, 20, 20);
    const int grip = GetSystemMetrics(SM_CXHSCROLL);
    dc.DrawFrameControl({60 - grip, 40 - grip, 60, 40}, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
};

TEST(Painting, PaintDrawsTheWindowWithAPaintDeviceContext) {
  TPaintedWindow window;
  window.Create();
  window.GetWidget()->resize(60, 40);
  const TBitmap picture = ui_test::RenderWindow(window);
  EXPECT_EQ(picture.GetPixel(10, 10), kBlack);
  EXPECT_EQ(picture.GetPixel(15, 15), kBlue);
  EXPECT_EQ(picture.GetPixel(20, 15), kWhite);
  EXPECT_EQ(picture.GetPixel(5, 5), kWhite);
  const int grip = GetSystemMetrics(SM_CXHSCROLL);
  bool drawn = false;
  for (int y = 40 - grip; y < 40; ++y) {
    for (int x = 60 - grip; x < 60; ++x) {
      drawn = drawn || picture.GetPixel(x, y) != GetSysColor(COLOR_BTNFACE);
    }
  }
  EXPECT_TRUE(drawn) << "the size grip's lines";
  EXPECT_EQ(qm_test::RaisedMessage([&] { TPaintDC outside(window); }),
            "A paint device context exists only while its window paints.");
  const TClientDC client(window);
  EXPECT_EQ(client.GetDeviceCaps(HORZRES), 60);
  EXPECT_EQ(client.GetDeviceCaps(VERTRES), 40);
}

TEST(Painting, InvalidationIsRememberedUntilPaintedAndTellsTheEraseFlag) {
  TPaintedWindow window;
  window.Create();
  window.ShowWindow(SW_SHOW);
  ui_test::PumpUntil([&] { return window.paints > 0; });
  const int before = window.paints;

  window.InvalidateRect({5, 5, 15, 15}, false);
  TRegion pending;
  ASSERT_TRUE(window.GetUpdateRgn(pending));
  EXPECT_EQ(pending.GetRgnBox(), (TRect{5, 5, 15, 15}));
  window.UpdateWindow();
  EXPECT_EQ(window.paints, before + 1) << "UpdateWindow paints at once";
  EXPECT_FALSE(window.lastErase);
  EXPECT_EQ(window.lastRect, (TRect{5, 5, 15, 15}));
  EXPECT_FALSE(window.GetUpdateRgn(pending));

  window.InvalidateRect({0, 0, 4, 4}, true);
  window.UpdateWindow();
  EXPECT_TRUE(window.lastErase);
  // Switched-off redrawing keeps the window from painting.
  window.HandleMessage(WM_SETREDRAW, 0);
  window.Invalidate(false);
  const int stopped = window.paints;
  window.UpdateWindow();
  EXPECT_EQ(window.paints, stopped);
  window.HandleMessage(WM_SETREDRAW, 1);
  window.UpdateWindow();
  EXPECT_GT(window.paints, stopped);
}

}  // namespace
