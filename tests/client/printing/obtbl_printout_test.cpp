// The printout of a case-listing window printed on the recording printer (Letter landscape at 600 dpi, margins of
// 0.25 in): narrow listings in record blocks side by side, wide ones in column pieces stacked or a sheet each, the
// selected rows alone, titles and footnotes on every sheet, the information page, the cases that print the session
// alone, the grid given back on every path, and the PDF of a printout with the pages computed.
#include "client/printing/obtbl_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/results/record_grid.h"
#include "client/results/record_grid_defaults.h"
#include "client/results/record_grid_model.h"
#include "client/results/table_scroller.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/startup/qm_library.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/window.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/pdf_words.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// Compared with the text of the message box, so it has to follow the wording and line breaks
// exactly.
constexpr const char* kDoesNotFit =
    "ALERT:\n\nMatrix data and header will not fit on print page.\n\nOnly the session information will be "
    "printed.\n\nAdjust matrix and/or print settings then try again.";

// Turned to landscape in the constructor, before a printout can read the page setup, because the
// piece and block counts below depend on the wide sheet.
struct TLandscapePrinter : TPrinter {
  TLandscapePrinter() { GetPageSetupData().Orientation = DMORIENT_LANDSCAPE; }
};

// Builds a case-list file for each listing, opens it in a real grid and prints that grid on the
// recording printer. Show makes the file and the grid and returns the grid; the test then
// constructs a printout over it and passes both to the printer. The checks compare what the
// printout computed (sections, rows per block, pages) with the text found on the recorded sheets,
// and then look at whether the grid and the file are back in their former state.
class ObtblPrintoutTest : public ::testing::Test {
 protected:
  ObtblPrintoutTest() {
    QmInitializeLibrary();
    // A global setting: it adds the record-number column, which the expected widths below count as
    // 40.
    TableShowRowNumbers = true;
    parent_.Create();
    parent_.MoveWindow(0, 0, 800, 600);
  }
  ~ObtblPrintoutTest() override {
    // The grid works on the file, so it goes first, and both must be gone before the library shuts
    // down.
    grid_.reset();
    file_.reset();
    QmShutdownLibrary();
  }

  // A listing of fields F0 ... (records rows; F0 holds 1000 + the record number, field f the number f) in a grid
  // whose columns are width units wide, with the information text given.
  TDataTable& Show(int32_t statistic, int32_t fields, int32_t records, int32_t width,
                   const std::string& information = "Listing title~Second line<|Source: registry<|Survival info") {
    // A second call destroys the grid and file of the first, grid before file, so a reference
    // returned earlier must not be used afterwards.
    grid_.reset();
    file_.reset();
    session_ = TSession(statistic);
    session_.AddTitleLine("Case Listing");
    std::vector<cbf_test::FieldShape> shapes;
    names_.clear();
    for (int32_t f = 0; f < fields; ++f) {
      names_.push_back("F" + std::to_string(f));
    }
    // The shapes keep pointers into the strings of names_, so they are made only once that vector
    // is complete; growing it could move the strings and leave the pointers dangling.
    for (const std::string& name : names_) {
      shapes.push_back({name.c_str(), 'S'});
    }
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 1; r <= records; ++r) {
      // Record 7 of a three-field listing becomes 1007, 1, 2, so a value of F0 found on a sheet
      // tells which record was printed there.
      std::vector<std::string> row{std::to_string(1000 + r)};
      for (int32_t f = 1; f < fields; ++f) {
        row.push_back(std::to_string(f));
      }
      rows.push_back(row);
    }
    // The file is always written as a case listing. The statistic under test goes only into
    // session_, which is what the printouts are given.
    const TSession listing(statistic_codes::kCaseListing);
    // The counter gives each listing its own file name, so repeated calls within a test do not
    // write over one another.
    const std::string path =
        record_test::WriteCaseListFile(dir_.Path(), "list" + std::to_string(++files_), &listing, shapes, rows);
    file_ = std::make_unique<CBFFile>();
    TSession read;
    EXPECT_EQ(ReadCaseListMatrixHeader(path.c_str(), read, *file_), kCaseListOpened);
    // The text has three parts separated by "<|": titles, footnotes and the information page.
    // Within a part, "~" starts a new line.
    file_->SetInformation(information.c_str());
    grid_ = std::make_unique<TDataTable>(&parent_, *file_);
    grid_->Create();
    grid_->MoveWindow(0, 0, 600, 300);
    for (int32_t f = 0; f < fields; ++f) {
      record_grid::SetFieldWidth(file_->FieldGetInfo(f), width);
    }
    grid_->SetShowTitle(true);
    grid_->SetShowFootnotes(true);
    parent_.ShowWindow(SW_SHOW);
    // Lets the messages queued by creating and showing the windows be handled before a test uses
    // the grid.
    ui_runtime::PumpWaitingMessages();
    return *grid_;
  }

  // The rows of a block: the section height less the column header, in rows.
  int32_t RowsOfSection(const TPrintSection& section) const {
    // The division drops a row that would fit only in part: a section 510 high with a header of 40
    // and rows of 20 holds 23 rows.
    return (section.height - grid_->GetHeaderHeight()) / grid_->GetRowHeight();
  }

  // Counts from the first sheet the device recorded in this test, earlier printouts included. An
  // index past the end throws instead of reading beyond the vector.
  const ui_test::TRecordedPage& Sheet(size_t index) const { return device_.Pages().at(index); }

  // Declared before the printer, so it exists first and is destroyed after it.
  ui_test::TRecordingPrinter device_;
  TLandscapePrinter printer_;
  TSession session_;
  TWindow parent_{nullptr};
  std::unique_ptr<CBFFile> file_;
  std::unique_ptr<TDataTable> grid_;
  std::vector<std::string> names_;

 private:
  io_test::TempDir dir_;
  int files_ = 0;
};

TEST_F(ObtblPrintoutTest, ANarrowListingPrintsItsRecordBlocksSideBySide) {
  TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 3, 1000, 80);
  // The four margins are in thousandths of an inch, so 250 is a quarter of an inch.
  TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  const std::vector<TPrintSection>& sections = printout.GetSections()->Sections();
  ASSERT_GE(sections.size(), 2u);
  const int32_t perPage = RowsOfSection(sections[0]);
  const auto blocks = static_cast<int32_t>(sections.size());
  const int width = sections[0].width;
  const int gap = printout.GetSections()->GetGap();
  // The record-number column of 40 and three columns of 80 make 280.
  EXPECT_EQ(width, 40 + 3 * 80);
  // A row of n blocks needs n widths and n - 1 gaps. That must fit the page, while one block and
  // one gap more must not.
  EXPECT_LT(blocks * width + (blocks - 1) * gap, printout.GetSections()->GetPageWidth());
  EXPECT_GE((blocks + 1) * width + blocks * gap, printout.GetSections()->GetPageWidth()) << "as many as fit";
  EXPECT_EQ(printout.GetRowsPerBlock(), blocks * perPage);
  // Rounds up so that a partly filled last page counts: three blocks of 50 rows would give (1000 +
  // 149) / 150 = 7 pages.
  const int32_t pages = (1000 + blocks * perPage - 1) / (blocks * perPage);
  EXPECT_EQ(printout.GetResultPrintPages(), pages);
  ASSERT_EQ(device_.Pages().size(), static_cast<size_t>(printout.GetLeadingPages() + pages));

  const ui_test::TRecordedPage& first = Sheet(1);
  const ui_test::TRecordedText* one = first.FindText("1001");
  // The second block starts with record perPage + 1, whose F0 value is 1001 + perPage.
  const ui_test::TRecordedText* next = first.FindText(std::to_string(1001 + perPage));
  ASSERT_TRUE(one && next);
  EXPECT_NEAR(one->y, next->y, 0.5) << "the second block beside the first";
  EXPECT_GT(next->x, one->x);
  // The first record after all blocks of this sheet belongs to the next one.
  EXPECT_EQ(first.FindText(std::to_string(1001 + blocks * perPage)), nullptr);
  EXPECT_NE(Sheet(device_.Pages().size() - 1).FindText("2000"), nullptr) << "the last record on the last sheet";

  // Titles above the rows and footnotes under them on every result sheet.
  for (size_t sheet = 1; sheet < device_.Pages().size(); ++sheet) {
    const ui_test::TRecordedPage& page = Sheet(sheet);
    const ui_test::TRecordedText* title = page.FindText("Listing title");
    const ui_test::TRecordedText* second = page.FindText("Second line");
    const ui_test::TRecordedText* header = page.FindText("F0");
    const ui_test::TRecordedText* footnote = page.FindText("Source: registry");
    ASSERT_TRUE(title && second && header && footnote) << sheet;
    EXPECT_LT(title->y, second->y);
    EXPECT_LT(second->y, header->y);
    for (const ui_test::TRecordedText& text : page.texts) {
      // Picks out the F0 values 1001 to 1999 by their length and first digit; titles, headers and
      // record numbers below 1000 do not match.
      if (text.text.size() == 4 && text.text[0] == '1') {
        EXPECT_LT(text.y, footnote->y) << sheet;
      }
    }
  }
  EXPECT_EQ(Sheet(0).FindText("Survival info"), nullptr) << "no information page for rates";
}

TEST_F(ObtblPrintoutTest, AWideListingPrintsItsColumnPiecesStackedOrOnASheetEach) {
  struct Case {
    int32_t records;
    bool stacked;
  };
  // Five records make pieces low enough to share a sheet. Two hundred need more than one block of
  // rows, and then each piece takes a sheet of its own.
  for (const Case c : {Case{5, true}, Case{200, false}}) {
    TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 30, c.records, 100);
    TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
    // Both cases print on the same device, so the sheets of this one are counted from here.
    const size_t before = device_.Pages().size();
    ASSERT_TRUE(printer_.Print(&grid, printout, false));
    const TPrintSections& sections = *printout.GetSections();
    ASSERT_EQ(sections.Sections().size(), 4u) << "pieces of 9, 9, 9 and 3 columns of 100 beside the numbers";
    for (size_t piece = 0; piece < 4; ++piece) {
      // The pieces start at columns 0, 9, 18 and 27, which leaves the last one three columns.
      EXPECT_EQ(sections.Sections()[piece].firstCol, static_cast<int32_t>(piece * 9));
    }
    const int32_t perPage = RowsOfSection(sections.Sections()[0]);
    const size_t leading = static_cast<size_t>(printout.GetLeadingPages());
    if (c.stacked) {
      // The block is as long as the listing itself, not as long as the page would allow.
      EXPECT_EQ(printout.GetRowsPerBlock(), 5);
      EXPECT_LT(sections.GetPrintPageCount(), 4) << "several pieces share a sheet";
      EXPECT_EQ(printout.GetResultPrintPages(), sections.GetPrintPageCount());
      const ui_test::TRecordedPage& sheet = Sheet(before + leading);
      for (const char* name : {"F0", "F9", "F18"})
        EXPECT_NE(sheet.FindText(name), nullptr) << name;
    } else {
      EXPECT_EQ(printout.GetRowsPerBlock(), perPage);
      // Rounded up as well: with 60 rows to a page, 200 records make 4 blocks and, at four pieces
      // each, 16 sheets.
      const int32_t blocks = (200 + perPage - 1) / perPage;
      ASSERT_GE(blocks, 2);
      EXPECT_EQ(printout.GetResultPrintPages(), 4 * blocks);
      ASSERT_EQ(device_.Pages().size(), before + leading + static_cast<size_t>(4 * blocks));
      // Sheet k shows piece k % 4 of block k / 4, each piece led by the record numbers.
      for (int32_t k = 0; k < 4 * blocks; ++k) {
        const ui_test::TRecordedPage& sheet = Sheet(before + leading + static_cast<size_t>(k));
        // With 60 rows to a page, sheet 5 is piece 1 of block 1, so it must show record number 61
        // and column F9.
        const ui_test::TRecordedText* number = sheet.FindText(std::to_string(k / 4 * perPage + 1));
        const ui_test::TRecordedText* column = sheet.FindText("F" + std::to_string(k % 4 * 9));
        ASSERT_TRUE(number && column) << k;
        EXPECT_LT(number->x, column->x) << k;
      }
    }
  }
}

TEST_F(ObtblPrintoutTest, TheSelectionChoicePrintsTheSelectedRowsAndGivesTheListingBack) {
  TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 3, 40, 80);
  // Scrolled away from the top so that the last check can tell a restored position from one reset
  // to zero.
  grid.GetTableScroller().ScrollTo(0, 5);
  // Rows 3 and 7 are selected by two routes, through the grid and through its row set, and both
  // must be printed.
  grid.SelectRow(3, true);
  grid.GetRowSet().SelectRecord(7, true);
  // Set before the printout is built and left on until it has printed, since the printout takes
  // the choice from the printer's setup.
  printer_.GetSetup().Flags |= PD_SELECTION;
  TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  int minPage = 0;
  int maxPage = 0;
  int selFrom = 0;
  int selTo = 0;
  printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
  EXPECT_EQ(selFrom, 1) << "the dialog offers the selection";
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  printer_.GetSetup().Flags &= ~PD_SELECTION;
  EXPECT_EQ(printout.GetRowsToPrint(), 2);
  EXPECT_EQ(printout.GetResultPrintPages(), 1);
  const ui_test::TRecordedPage& sheet = Sheet(device_.Pages().size() - 1);
  EXPECT_NE(sheet.FindText("1003"), nullptr);
  EXPECT_NE(sheet.FindText("1007"), nullptr);
  EXPECT_EQ(sheet.FindText("1001"), nullptr);
  EXPECT_NE(sheet.FindText("7"), nullptr) << "numbered by record";
  EXPECT_FALSE(grid.IsPrintMode());
  // Printing narrowed the listing to two rows. The row count and the file's selection must both be
  // back at 40, or the window would go on showing only the printed rows.
  EXPECT_EQ(grid.GetRowCount(), 40);
  EXPECT_EQ(file_->GetRecordsInSelection(), 40);
  EXPECT_EQ(grid.GetTableScroller().YPos, 5);
}

TEST_F(ObtblPrintoutTest, SurvivalListingsGetTheInformationPage) {
  TDataTable& grid = Show(statistic_codes::kRelativeSurvival, 3, 10, 80);
  TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  ASSERT_TRUE(printer_.Print(&grid, printout, false));
  // The session page and the information page come first; with the single sheet of ten records
  // that makes three.
  EXPECT_EQ(printout.GetLeadingPages(), 2);
  ASSERT_EQ(device_.Pages().size(), 3u);
  const ui_test::TRecordedText* information = Sheet(1).FindText("Survival info");
  ASSERT_NE(information, nullptr);
  EXPECT_EQ(information->face, "DejaVu Sans Mono");
  EXPECT_NE(Sheet(2).FindText("1010"), nullptr);
}

// A column wider than the paper and footnotes that leave no room for a row both ask whether to print the session
// alone; an empty selection prints it without asking.
TEST_F(ObtblPrintoutTest, ListingsWithoutPrintableRowsPrintTheSessionAlone) {
  struct Case {
    const char* name;
    int32_t records;
    int32_t width;
    std::string information;
    bool asks;
  };
  // The loop adds 120 footnote lines and the case below one more, too many to leave room for a row
  // under the header.
  std::string manyFootnotes = "Title<|";
  for (int line = 0; line < 120; ++line)
    manyFootnotes += "F~";
  const std::vector<Case> cases = {
      {"column too wide", 10, 1200, "Title<|Note<|", true},
      {"no room for a row", 10, 80, manyFootnotes + "last<|", true},
      {"no records", 0, 80, "Title<|Note<|", false},
  };
  for (const Case& c : cases) {
    // A new host for each case, so Done speaks for that case alone. The empty listing queues no
    // box because none may appear.
    TScriptedModalHost ui;
    if (c.asks)
      ui.ExpectBox(kDoesNotFit, "Print").Answer(IDOK);
    TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 3, c.records, c.width, c.information);
    const size_t before = device_.Pages().size();
    TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
    // Printing the session alone still counts as success; the zero result pages below tell it from
    // a full printout.
    EXPECT_TRUE(printer_.Print(&grid, printout, false)) << c.name;
    EXPECT_EQ(printout.GetResultPrintPages(), 0) << c.name;
    EXPECT_EQ(device_.Pages().size(), before + static_cast<size_t>(printout.GetLeadingPages())) << c.name;
    EXPECT_FALSE(grid.IsPrintMode()) << c.name;
    EXPECT_TRUE(ui.Done()) << c.name;
  }
}

TEST_F(ObtblPrintoutTest, APrintoutGoneBeforeItsEndGivesTheGridBack) {
  TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 3, 20, 80);
  grid.SelectRow(2, true);
  printer_.GetSetup().Flags |= PD_SELECTION;
  {
    // The inner scope ends after BeginPrinting with no call to end the printing, so only the
    // printout's destructor can give the grid back.
    TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, true, 250, 250, 250, 250);
    TPrintDC dc(printer_);
    // BeginPrinting needs the device context and the page size first; HORZRES and VERTRES give the
    // printable area in pixels.
    printout.SetPrintParams(&dc, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
    printout.BeginPrinting();
    EXPECT_TRUE(grid.IsPrintMode());
    // While printing is under way the file is narrowed to the one selected record.
    EXPECT_EQ(file_->GetRecordsInSelection(), 1);
  }
  printer_.GetSetup().Flags &= ~PD_SELECTION;
  EXPECT_FALSE(grid.IsPrintMode());
  // All 20 records must be back, not just the one that was selected.
  EXPECT_EQ(file_->GetRecordsInSelection(), 20);
  EXPECT_EQ(grid.GetRowCount(), 20);
}

// End to end: the PDF of a listing's printout has the pages the printout computed, the records where the recording
// printer saw them.
TEST_F(ObtblPrintoutTest, ThePdfHasThePagesComputed) {
  TDataTable& grid = Show(statistic_codes::kAgeAdjustedRates, 20, 150, 60);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orbalux-listing-printout-test";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "listing.pdf").string();
  // A file left by an earlier run could otherwise be read in place of the new one.
  std::filesystem::remove(file);
  const std::unique_ptr<TPrintDevice> pdf = MakePdfDevice();
  // Replaces the recording device through a plain pointer, so the PDF device must not be destroyed
  // while it is still installed.
  InstallPrintDevice(pdf.get());
  printer_.GetSetup().OutputFile = file;
  TObtblPrintout printout(printer_, "Case Listing", grid, "Orbalux", session_, false, 250, 250, 250, 250);
  const bool printed = printer_.Print(&grid, printout, false);
  // The recording device is put back before the result is asserted. A failed ASSERT returns at
  // once, and the installed pointer would then refer to a destroyed PDF device.
  InstallPrintDevice(&device_);
  printer_.GetSetup().OutputFile.clear();
  ASSERT_TRUE(printed);
  // Read before the folder is removed; the checks that follow work on the words held in memory.
  const std::vector<ui_test::TPdfPage> pages = ui_test::PdfWords(file);
  std::filesystem::remove_all(folder);
  ASSERT_GT(printout.GetResultPrintPages(), 1) << "wider than the paper, more records than a page";
  ASSERT_EQ(pages.size(), static_cast<size_t>(printout.GetLeadingPages() + printout.GetResultPrintPages()));
  const size_t firstResult = static_cast<size_t>(printout.GetLeadingPages());
  EXPECT_NE(pages[firstResult].Find("1001"), nullptr);
  // Single words are searched for here and below, since the PDF is read back word by word.
  EXPECT_NE(pages[firstResult].Find("Listing"), nullptr) << "the title";
  bool last = false;
  // F0 appears only on the leftmost piece of a block, so the last record's 1150 need not be on the
  // last sheet. The loop therefore looks for it on all result sheets, while the footnote has to be
  // on each.
  for (size_t sheet = firstResult; sheet < pages.size(); ++sheet) {
    last = last || pages[sheet].Find("1150") != nullptr;
    EXPECT_NE(pages[sheet].Find("registry"), nullptr) << "the footnote on sheet " << sheet + 1;
  }
  EXPECT_TRUE(last) << "the last record is printed";
}

}  // namespace
