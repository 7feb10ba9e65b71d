// The printout of a result-matrix window printed on the recording printer (Letter landscape at 600 dpi, margins of
// 0.25 in): the session-information pages, the information page of survival results, the result pages cut into
// sections and placed on the sheets, the questions and the progress, and the grid given back afterwards.
#include "client/printing/zmx_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/progress_templates.h"
#include "client/printing/print_preview_win.h"
#include "client/printing/printing_templates.h"
#include "client/results/data_mtx.h"
#include "client/results/matrix_grid_defaults.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "platform/ui/preview_win.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/pdf_words.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

constexpr double kPixelsPerPoint = 600.0 / 72.0;

TPrintStamp Stamp() {
  return {2009, 4, 14, "4.1.2"};
}

// A matrix page: cols columns of width units and rows rows of 17 under a column header of 20, beside a row header
// of 100; every cell 1.
struct TPageShape {
  int32_t cols;
  int32_t rows;
  uint16_t flags = 0;
  int16_t width = 99;
};

// Rows are labelled with years from 1990 and columns C0, C1 and so on, so tests can find a given
// row or column on the sheet. The blanks and line ends around the title are left out when tests
// look it up.
std::unique_ptr<VellMatrix3> MatrixOf(const std::vector<TPageShape>& shapes) {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  matrix->SetTitle("  Crude Rates for 1990-1992 \r\n\r\n");
  matrix->SetInformation("Rates are per 100,000.");
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TPageShape& shape = shapes[i];
    // NewPage takes rows before columns, while TPageShape lists columns first.
    auto page = matrix->NewPage(shape.rows, shape.cols);
    page->GetNameLabel()->AddLabel(-1, (" Page " + std::to_string(i)).c_str(), 0, 0);
    page->GetColLevels()->AddLabel(-1, "Sex", 0, 20);
    page->GetRowLevels()->AddLabel(-1, "Year", 0, 100);
    for (int32_t c = 0; c < shape.cols; ++c) {
      page->GetColLabel(c)->AddLabel(-1, ("C" + std::to_string(c)).c_str(), c, shape.width);
    }
    // A cell is a raw buffer that begins with its double; the remaining bytes stay zero.
    char cell[VellMatrix2::kCellSize] = {};
    const double one = 1;
    std::memcpy(cell, &one, sizeof one);
    for (int32_t r = 0; r < shape.rows; ++r) {
      page->GetRowLabel(r)->AddLabel(-1, std::to_string(1990 + r).c_str(), r, 17);
      for (int32_t c = 0; c < shape.cols; ++c)
        page->SetElement(cell, r, c, false);
    }
    page->SetFootnote("Survival footnote.");
    page->SetFlags(shape.flags);
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

struct TLandscapePrinter : TPrinter {
  TLandscapePrinter() { GetPageSetupData().Orientation = DMORIENT_LANDSCAPE; }
};

// Gives tests a visible grid on a recording printer. The grid defaults and the separate-pages
// preference outlive a test, so their values are saved on construction and put back at the end.
// The device keeps its pages for the whole test, so tests that print more than once count from the
// number already there.
class ZmxPrintoutTest : public ::testing::Test {
 protected:
  ZmxPrintoutTest() : defaults_(MatrixGridDefaults()), separate_(TPreferences().GetPrintSeparateMtxPgs()) {
    RegisterProgressTemplates();
    parent_.Create();
    parent_.MoveWindow(0, 0, 800, 600);
  }
  ~ZmxPrintoutTest() override {
    // The grid goes first, before the defaults change and before the session, matrix and parent
    // window it was built on are destroyed.
    grid_.reset();
    MatrixGridDefaults() = defaults_;
    TPreferences().SetPrintSeparateMtxPgs(separate_);
  }

  // A grid over a new matrix of a session of the statistic.
  TDataMtx& Show(int32_t statistic, const std::vector<TPageShape>& shapes) {
    // The old grid was built on session_ and matrix_, so it must be gone before they are replaced.
    // References returned by an earlier Show are invalid from here on.
    grid_.reset();
    session_ = TSession(statistic);
    session_.AddTitleLine("Crude Rates");
    session_.SetDatabase("Sample Registry");
    matrix_ = MatrixOf(shapes);
    grid_ = std::make_unique<TDataMtx>(&parent_, session_, *matrix_, 0);
    grid_->Create();
    grid_->MoveWindow(0, 0, 600, 300);
    parent_.ShowWindow(SW_SHOW);
    ui_runtime::PumpWaitingMessages();
    return *grid_;
  }

  ui_test::TRecordingPrinter device_;
  TLandscapePrinter printer_;
  TSession session_;
  TWindow parent_{nullptr};
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TDataMtx> grid_;

 private:
  TMatrixGridDefaults defaults_;
  bool separate_;
};

// Records where the sections go and what the progress dialog shows while the sections are cut.
class TWatchedPrintout : public TZmxPrintout {
 public:
  using TZmxPrintout::TZmxPrintout;

  std::function<void(int32_t page)> whileSelecting;
  std::vector<TRect> drawn;
  TRect area;

 protected:
  // The hook runs after the base class has selected the page, so an exception or a cancel from it
  // arrives in the middle of the cutting.
  void SelectResultPage(int32_t page) override {
    TZmxPrintout::SelectResultPage(page);
    if (whileSelecting)
      whileSelecting(page);
  }
  void DrawSection(const TRect& rect, const TPrintSection& section) override {
    drawn.push_back(rect);
    // Taken at drawing time, so tests can compare it with the height the sections were placed for.
    area = MarginRect();
    TZmxPrintout::DrawSection(rect, section);
  }
};

TEST_F(ZmxPrintoutTest, AFittingRatePageIsCentredUnderItsPageHeaderWithTheFootnotesAtTheBottom) {
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{5, 3}});
  TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  printout.SetStampSource(Stamp);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  EXPECT_EQ(printout.GetLeadingPages(), 1);
  ASSERT_EQ(device_.Pages().size(), 2u);
  const ui_test::TRecordedPage& page = device_.Pages()[1];
  EXPECT_NE(page.FindText("Page 2 of 2  "), nullptr);
  const ui_test::TRecordedText* title = page.FindText("Crude Rates for 1990-1992");
  const ui_test::TRecordedText* header = page.FindText("Page 0");
  const ui_test::TRecordedText* column = page.FindText("C0");
  const ui_test::TRecordedText* row = page.FindText("1990");
  const ui_test::TRecordedText* footnote = page.FindText("Rates are per 100,000.");
  ASSERT_TRUE(title && header && column && row && footnote);
  EXPECT_LT(title->y, header->y);
  EXPECT_LT(header->y, column->y);
  EXPECT_LT(column->y, row->y);
  // The section, 100 + 5 x 99 units wide, centred in the 1008 units between the margins (0.75 pt per unit).
  const double sectionLeft = 18 + (1008 - 595) / 2 * 0.75;
  EXPECT_GE(row->x / kPixelsPerPoint, sectionLeft);
  EXPECT_LT(row->x / kPixelsPerPoint, sectionLeft + 10);
  // Half of the 11-inch sheet is 396 pt.
  EXPECT_NEAR((header->x + header->advance / 2) / kPixelsPerPoint, 396, 1) << "centred on the sheet";
  EXPECT_GT(footnote->y / kPixelsPerPoint, 560) << "at the bottom of the printed area";
}

TEST_F(ZmxPrintoutTest, AWidePageIsPrintedInFlushLeftPiecesThatRepeatTheRowHeader) {
  // Twenty columns beside the row header are cut after 9 and 18, as in the split test. Each piece
  // is 20 + 3 x 17 = 71 units high, so the three fit below one another.
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{20, 3}});
  TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  ASSERT_EQ(device_.Pages().size(), 2u) << "three pieces of 71 units share the sheet";
  const ui_test::TRecordedPage& page = device_.Pages()[1];
  std::vector<const ui_test::TRecordedText*> years;
  for (const ui_test::TRecordedText& text : page.texts) {
    if (text.text == "1990")
      years.push_back(&text);
  }
  ASSERT_EQ(years.size(), 3u);
  for (const ui_test::TRecordedText* year : years) {
    EXPECT_NEAR(year->x, years[0]->x, 0.5) << "flush left";
    EXPECT_LT(year->x / kPixelsPerPoint, 30);
  }
  for (const char* first : {"C0", "C9", "C18"}) {
    const ui_test::TRecordedText* column = page.FindText(first);
    ASSERT_NE(column, nullptr) << first;
    // The limit is 133 pt. A second column would start at 18 + 75 + 74.25, about 167 pt, so the
    // check passes only for a column right after the row header.
    EXPECT_LT(column->x / kPixelsPerPoint, 18 + 100 * 0.75 + 40) << first << " starts its piece";
  }
}

TEST_F(ZmxPrintoutTest, SeparatePagesAndChangesOfKindStartSheets) {
  struct Case {
    bool separate;
    int resultSheets;
  };
  // Sharing sheets, the two pages flagged 0x40 go together and the 0x80 page starts a new sheet,
  // which makes two. With separate pages each has its own, which makes three.
  for (const Case& c : {Case{false, 2}, Case{true, 3}}) {
    TPreferences().SetPrintSeparateMtxPgs(c.separate);
    // Two summary pages, then a life page.
    TDataMtx& grid = Show(statistic_codes::kRelativeSurvival, {{5, 3, 0x40}, {5, 3, 0x40}, {5, 3, 0x80}});
    const size_t before = device_.Pages().size();
    TZmxPrintout printout(printer_, "Survival", grid, "Orbalux", session_, false, 250, 250, 250, 250);
    ASSERT_TRUE(printer_.Print(&grid, printout, false));
    EXPECT_EQ(printout.GetResultPrintPages(), c.resultSheets) << c.separate;
    EXPECT_EQ(printout.GetLeadingPages(), 2) << "the session information and the information page";
    ASSERT_EQ(device_.Pages().size(), before + static_cast<size_t>(2 + c.resultSheets));
    const ui_test::TRecordedText* information = device_.Pages()[before + 1].FindText("Rates are per 100,000.");
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->face, "DejaVu Sans Mono");
    // Survival footnotes go under each result page's last row: twice on the first result sheet of shared pages.
    const ui_test::TRecordedPage& first = device_.Pages()[before + 2];
    // Both lists are filled in drawing order, so equal indexes belong to the same result page. The
    // year 1992 labels the last of the three rows.
    std::vector<double> footnotes;
    std::vector<double> lastRows;
    for (const ui_test::TRecordedText& text : first.texts) {
      if (text.text == "Survival footnote.")
        footnotes.push_back(text.y);
      if (text.text == "1992")
        lastRows.push_back(text.y);
    }
    ASSERT_EQ(footnotes.size(), c.separate ? 1u : 2u);
    ASSERT_EQ(lastRows.size(), footnotes.size());
    for (size_t i = 0; i < footnotes.size(); ++i) {
      EXPECT_GT(footnotes[i], lastRows[i]);
      EXPECT_LT(footnotes[i] - lastRows[i], 40 * kPixelsPerPoint) << "right under the page";
    }
  }
}

TEST_F(ZmxPrintoutTest, ACentredPrintoutUsesTheLargerSideMarginOnBothSides) {
  for (const bool centred : {true, false}) {
    // The setting is read when the printout is constructed, so it has to be changed before that.
    // Nothing is printed here: the margins in use are already known after construction.
    MatrixGridDefaults().centerPrintout = centred;
    TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{5, 3}});
    const TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 500, 250, 1000, 250);
    EXPECT_EQ(printout.GetMarginsInUse().left, centred ? 100 : 50);
    EXPECT_EQ(printout.GetMarginsInUse().right, 100);
  }
}

TEST_F(ZmxPrintoutTest, MoreThanAHundredPagesShowProgressAndCancelPrintsNothing) {
  struct Case {
    int32_t pages;
    bool cancel;
    bool progress;
  };
  // Progress starts above 100 matrix pages, not at 100. Cancelling at page 50 makes Print return
  // false, leaves no positive count of result pages and sends no sheet to the device.
  for (const Case& c : {Case{100, false, false}, Case{101, false, true}, Case{101, true, true}}) {
    TDataMtx& grid =
        Show(statistic_codes::kAgeAdjustedRates, std::vector<TPageShape>(static_cast<size_t>(c.pages), {2, 2}));
    const size_t before = device_.Pages().size();
    TWatchedPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, true, 250, 250, 250, 250);
    bool shown = false;
    printout.whileSelecting = [&](int32_t page) {
      // With 100 pages there is no dialog, and the hook leaves shown false.
      TProgressDialog* dialog = TProgressDialog::GetCurrent();
      if (dialog == nullptr)
        return;
      shown = true;
      EXPECT_EQ(dialog->GetCaption(), "Matrix Print");
      TDialogDriver driver(*dialog);
      EXPECT_EQ(driver.GetText(100), "Preparing Matrix Printout Pages");
      if (c.cancel && page == 50)
        driver.Click(IDCANCEL);
    };
    EXPECT_EQ(printer_.Print(&grid, printout, false), !c.cancel) << c.pages;
    EXPECT_EQ(shown, c.progress) << c.pages;
    EXPECT_EQ(printout.GetResultPrintPages() > 0, !c.cancel) << c.pages;
    EXPECT_EQ(device_.Pages().size() == before, c.cancel) << c.pages;
    EXPECT_EQ(TProgressDialog::GetCurrent(), nullptr);
  }
}

TEST_F(ZmxPrintoutTest, APageThatDoesNotFitPrintsTheSessionInformationOnlyAfterOk) {
  // The column of 1000 units and the row header of 100 exceed the 1008 between the margins. OK
  // gives 0 result pages and prints the session information alone; Cancel gives -1 and prints
  // nothing, so 0 and -1 must stay distinct.
  for (const int answer : {IDOK, IDCANCEL}) {
    TScriptedModalHost ui;
    ui.ExpectBox(
          "ALERT:\n\nMatrix data and header will not fit on print page.\n\nOnly the session information will be "
          "printed.\n\nAdjust matrix and/or print settings then try again.",
          "Print")
        .Answer(answer);
    TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{2, 3, 0, 1000}});
    const size_t before = device_.Pages().size();
    TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
    EXPECT_EQ(printer_.Print(&grid, printout, false), answer == IDOK);
    EXPECT_EQ(printout.GetResultPrintPages(), answer == IDOK ? 0 : -1);
    EXPECT_EQ(device_.Pages().size(), before + (answer == IDOK ? 1u : 0u));
    EXPECT_TRUE(ui.Done());
  }
}

TEST_F(ZmxPrintoutTest, AfterPrintingTheGridShowsItsPageScrollAndScreenModeAgain) {
  // At 20 + 30 x 17 = 530 units, no two pieces fit on a sheet 816 units high, so the three matrix
  // pages need more than three sheets. Printing thus has to take the grid through all of them
  // before it returns to page 1 and its scroll position.
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {{20, 30}, {20, 30}, {20, 30}});
  grid.MatrixReplace(1);
  grid.Scroller().ScrollTo(2, 3);
  TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  EXPECT_GT(device_.Pages().size(), 3u);
  EXPECT_EQ(grid.GetPageIndex(), 1);
  EXPECT_EQ(grid.Scroller().XPos, 2);
  EXPECT_EQ(grid.Scroller().YPos, 3);
  EXPECT_FALSE(grid.Layout().IsPrinting());
}

TEST_F(ZmxPrintoutTest, AFailureWhileCuttingGivesTheGridBackAndNamesTheCutting) {
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {{20, 30}, {20, 30}});
  TWatchedPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  // Page 0 is selected without trouble and the failure comes at page 1, so the check for page
  // index 0 below shows that the grid was put back.
  printout.whileSelecting = [](int32_t page) {
    if (page == 1)
      throw QmException("Page 1 could not be read.", "VellMatrix3", 0);
  };
  try {
    printer_.Print(&grid, printout, false);
    // Reached only if Print returns, which would mean that the exception was swallowed.
    ADD_FAILURE() << "the failure was not passed on";
  } catch (const QmException& exception) {
    EXPECT_NE(std::string(exception.GetCallpath()).find("SetupSections() of TZmxPrintout"), std::string::npos)
        << exception.GetCallpath();
  }
  EXPECT_EQ(grid.GetPageIndex(), 0);
  EXPECT_FALSE(grid.Layout().IsPrinting());
}

// The sections are placed below a top margin that holds the titles and the page-header line; an entered top margin
// of 1 in must not push the printed rows past the bottom margin.
TEST_F(ZmxPrintoutTest, RowsAreDrawnWhereTheyWerePlacedWhateverTheTopMargin) {
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{5, 60}});
  TWatchedPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 1000, 250, 250);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  // The rows and the column header need 20 + 60 x 17 = 1040 units, more than the whole height of
  // the landscape sheet, 816.
  ASSERT_EQ(printout.GetResultPrintPages(), 2) << "60 rows of 17 units cut into two blocks";
  ASSERT_EQ(printout.drawn.size(), 2u);
  const int placedHeight = printout.GetSections()->GetPageHeight();
  // The height used for placing must equal the height between the margins at drawing time; if they
  // differed, blocks that fitted on paper would run past the bottom margin.
  EXPECT_EQ(printout.area.Height(), placedHeight);
  EXPECT_EQ(printout.drawn[0].top, printout.area.top);
  for (const TRect& rect : printout.drawn)
    EXPECT_LE(rect.bottom, printout.area.bottom);
  // On the sheet: every gridline ends above the bottom margin of 0.35 in, and the titles stay above the rows.
  for (size_t sheet = 1; sheet < device_.Pages().size(); ++sheet) {
    const ui_test::TRecordedPage& page = device_.Pages()[sheet];
    ASSERT_FALSE(page.lines.empty());
    for (const ui_test::TRecordedLine& line : page.lines) {
      // The sheet is 612 pt high and the margin takes 25.2, so lines must end by 586.8 pt, with
      // half a point of tolerance. A line may be recorded from either end, so the lower one is
      // taken.
      EXPECT_LE(std::max(line.y1, line.y2) / kPixelsPerPoint, 612 - 0.35 * 72 + 0.5);
    }
    const ui_test::TRecordedText* title = page.FindText("Crude Rates for 1990-1992");
    const ui_test::TRecordedText* column = page.FindText("C0");
    ASSERT_TRUE(title && column);
    EXPECT_LT(title->y, column->y);
  }
}

// The print previews with their first page in reach.
class TShownPreview : public TPreviewWin {
 public:
  using TPreviewWin::TPreviewWin;
  TPreviewPage* Page() const { return Page1; }
};

class TShownPrintPreview : public TPrintPreviewWin {
 public:
  using TPrintPreviewWin::TPrintPreviewWin;
  TPreviewPage* Page() const { return Page1; }
};

// The words of a one-word text run that occurs once on a recorded page, with their place in points.
std::map<std::string, const ui_test::TRecordedText*> SingleWords(const ui_test::TRecordedPage& page) {
  std::map<std::string, const ui_test::TRecordedText*> words;
  std::map<std::string, int> counts;
  for (const ui_test::TRecordedText& run : page.texts) {
    if (run.text.empty() || run.text.find(' ') != std::string::npos)
      continue;
    ++counts[run.text];
    words[run.text] = &run;
  }
  // Repeated words are removed after the counting. If they were removed on the second sighting, a
  // third would put the word back.
  for (const auto& [text, count] : counts) {
    if (count > 1)
      words.erase(text);
  }
  return words;
}

// End to end: the PDF of a printout holds the words the recording printer saw and the previews show (the
// framework's and the printouts' own), at the same places within 1 pt. The recording printer leaves the quarter
// inch of the sheet's edge unprinted as PDF output does.
TEST_F(ZmxPrintoutTest, ThePdfHoldsTheRecordedAndPreviewedWordsAtTheirPlaces) {
  constexpr int kEdge = 150;
  // A quarter inch at 600 dpi is 150 pixels. Recorded places then count from the printable area,
  // so kEdge is added below to get places on the sheet.
  device_.SetUnprintableEdge(kEdge);
  TDataMtx& grid = Show(statistic_codes::kAgeAdjustedRates, {TPageShape{5, 3}});
  // Builds a new printout for each run, so the recording printer and the PDF get the same document
  // with the same stamp.
  const auto print = [&] {
    TZmxPrintout printout(printer_, "Crude Rates", grid, "Orbalux", session_, false, 250, 250, 250, 250);
    printout.SetStampSource(Stamp);
    return printer_.Print(&grid, printout, false);
  };
  const size_t before = device_.Pages().size();
  ASSERT_TRUE(print());
  ASSERT_EQ(device_.Pages().size(), before + 2);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orbalux-matrix-printout-test";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "rates.pdf").string();
  // Removes a file left by an earlier run, so the words read later come from this print.
  std::filesystem::remove(file);
  const std::unique_ptr<TPrintDevice> pdf = MakePdfDevice();
  InstallPrintDevice(pdf.get());
  printer_.GetSetup().OutputFile = file;
  const bool printed = print();
  // The recording device is put back before the result is asserted. A failed assertion leaves the
  // test at once and destroys the PDF device, which must not still be installed then.
  InstallPrintDevice(&device_);
  ASSERT_TRUE(printed);
  const std::vector<ui_test::TPdfPage> pages = ui_test::PdfWords(file);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(pages.size(), 2u);

  for (size_t sheet = 0; sheet < pages.size(); ++sheet) {
    int compared = 0;
    for (const auto& single : SingleWords(device_.Pages()[before + sheet])) {
      const std::string& text = single.first;
      const ui_test::TRecordedText* run = single.second;
      const auto same = [&text](const ui_test::TPdfWord& word) { return word.text == text; };
      const std::vector<ui_test::TPdfWord>& words = pages[sheet].words;
      ASSERT_GE(std::count_if(words.begin(), words.end(), same), 1) << text << " on sheet " << sheet + 1;
      // A word that stands alone in one recorded run can also occur inside a longer one, and the
      // PDF is compared word by word. With several matches the place would be ambiguous, so such
      // words are skipped.
      if (std::count_if(words.begin(), words.end(), same) > 1)
        continue;
      const ui_test::TPdfWord* word = pages[sheet].Find(text);
      EXPECT_NEAR(word->xMin, (kEdge + run->x) / kPixelsPerPoint, 1) << text;
      const double baseline = (kEdge + run->y) / kPixelsPerPoint;
      // The recorded y is the baseline, so it has to lie within the height of the word's box, give
      // or take 1 pt.
      EXPECT_GE(baseline, word->yMin - 1) << text;
      EXPECT_LE(baseline, word->yMax + 1) << text;
      ++compared;
    }
    // Skipped words must not leave the loop with nothing to prove, so each sheet needs a minimum
    // number of comparisons.
    EXPECT_GE(compared, sheet == 0 ? 3 : 8) << "sheet " << sheet + 1;
  }

  // A preview page shows the PDF's words of its sheet at the same places, scaled to the page.
  const auto compareShown = [&pages](TPreviewPage& page, size_t sheet) {
    const ui_test::TRecordedPage shown = ui_test::RecordPaint(page);
    const double pixelsPerPoint = page.GetClientRect().Width() / pages[sheet].width;
    int compared = 0;
    for (const auto& single : SingleWords(shown)) {
      const auto same = [&single](const ui_test::TPdfWord& word) { return word.text == single.first; };
      const std::vector<ui_test::TPdfWord>& words = pages[sheet].words;
      if (std::count_if(words.begin(), words.end(), same) != 1)
        continue;
      const ui_test::TPdfWord* word = pages[sheet].Find(single.first);
      EXPECT_NEAR(single.second->x / pixelsPerPoint, word->xMin, 1) << single.first << " on sheet " << sheet + 1;
      const double baseline = single.second->y / pixelsPerPoint;
      EXPECT_GE(baseline, word->yMin - 1) << single.first << " on sheet " << sheet + 1;
      EXPECT_LE(baseline, word->yMax + 1) << single.first << " on sheet " << sheet + 1;
      ++compared;
    }
    return compared;
  };

  // The framework's preview page, on the result sheet.
  TZmxPrintout previewed(printer_, "Crude Rates", grid, "Orbalux", session_, true, 250, 250, 250, 250);
  previewed.SetStampSource(Stamp);
  TWindow data(nullptr);
  TShownPreview preview(nullptr, printer_, previewed, data, "Crude Rates  Print Preview", nullptr);
  preview.Create();
  preview.MoveWindow(0, 0, 1100, 900);
  preview.ShowWindow(SW_SHOW);
  // The size reaches the page through messages. The scale is taken from the page's width, so
  // comparing before the layout has settled would give wrong places.
  ui_test::PumpUntil([&] { return preview.Page()->GetClientRect().Width() > 500; });
  preview.HandleMessage(WM_COMMAND, CM_NEXTPAGE);
  ui_runtime::PumpWaitingMessages();
  // Preview pages count from 1 and PDF sheets from 0, so page 2 is compared with sheet 1.
  ASSERT_EQ(preview.Page()->GetPageNumber(), 2);
  EXPECT_GE(compareShown(*preview.Page(), 1), 8);
  preview.Destroy();

  // The printouts' own preview window, on both sheets.
  RegisterPrintingTemplates();
  TZmxPrintout again(printer_, "Crude Rates", grid, "Orbalux", session_, true, 250, 250, 250, 250);
  again.SetStampSource(Stamp);
  TShownPrintPreview window(nullptr, printer_, again, data, "Crude Rates  Print Preview");
  window.Create();
  window.MoveWindow(0, 0, 1100, 900);
  window.ShowWindow(SW_SHOW);
  ui_test::PumpUntil([&] { return window.Page()->GetClientRect().Width() > 500; });
  EXPECT_GE(compareShown(*window.Page(), 0), 3);
  window.HandleMessage(WM_COMMAND, CM_NEXTPAGE);
  ui_runtime::PumpWaitingMessages();
  ASSERT_EQ(window.Page()->GetPageNumber(), 2);
  EXPECT_GE(compareShown(*window.Page(), 1), 8);
}

}  // namespace
