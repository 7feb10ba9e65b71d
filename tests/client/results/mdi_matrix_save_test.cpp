// Copying pages and saving a result window: the clipboard texts of one and of all pages, a cancelled copy, the save
// dialog of a result never saved, the question before a changed result closes, and the job's output file.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <sstream>
#include <string>

#include "client/jobs/progress_dialog.h"
#include "client/results/mdi_matrix.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/clipboard.h"
#include "tests/client/results/matrix_window_fixture.h"
#include "tests/support/io_test_support.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

const TSession kRate(statistic_codes::kCrudeRates);

// text with every "\n" as CR LF.
std::string CrLf(const std::string& text) {
  // Expects text without any CR: "a\nb" becomes "a\r\nb", but a CR LF already there would end up
  // with two CRs.
  std::string out;
  for (const char c : text) {
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return out;
}

class MatrixCopyTest : public MatrixWindowFixture {
 protected:
  MatrixCopyTest() {
    // Title and notes are stored with CR LF, while the tests write their expected text with plain
    // line feeds and convert it at the end with CrLf. Each page gets its own name, so a copy of
    // the wrong page is noticed.
    prepare = [](VellMatrix3& matrix) {
      matrix.SetTitle("Rates\r\nby year");
      matrix.SetInformation("Note one\r\nNote two");
      for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
        matrix.GetPage(page)->GetNameLabel()->AddLabel(-1, ("P" + std::to_string(page)).c_str(), page, 0);
      }
    };
  }
  // Asks the grid itself for the page's cells, with tabs between columns and a line feed after
  // rows. The tests therefore check what the window puts around the grid and which page it takes,
  // not how cells are formatted.
  static std::string GridText(TMDIMatrix& window, int32_t page) {
    std::ostringstream out;
    window.Grid().EditCopyPage(out, "\t", "\n", true, page);
    return out.str();
  }
};

TEST_F(MatrixCopyTest, APageIsCopiedWithItsTitleNameAndNotes) {
  TMDIMatrix& window = OpenedWindow(Path("copy.vim"), kRate, {0, 0});
  // Moves off the first page, so that a copy which ignored the current page would give P0 instead
  // of P1.
  Command(W::kNextPage);
  TClipboard::SetText("before");
  Command(W::kCopyPage);
  EXPECT_EQ(TClipboard::GetText(), CrLf("Rates\nby year\n\nP1\n" + GridText(window, 1) + "Note one\nNote two\n\n"));

  // The first flag hides the title and the second the notes, as the next test shows by setting the
  // first alone. The page name is left in either way.
  window.Matrix().SetFlags(0x400 | 0x800);
  Command(W::kCopyPage);
  EXPECT_EQ(TClipboard::GetText(), CrLf("P1\n" + GridText(window, 1))) << "titles and footnotes hidden";
}

TEST_F(MatrixCopyTest, AllPagesAreCopiedUnderProgressAndACancelLeavesTheClipboard) {
  TMDIMatrix& window = OpenedWindow(Path("copy.vim"), kRate, {0, 0, 0});
  window.Matrix().SetFlags(0x400);
  std::vector<std::string> texts;
  // Queued before the command, which does not return until the copying is over. The timer fires
  // when messages are handled during the copying, and that is when the progress dialog exists.
  QTimer::singleShot(0, [&texts] {
    ASSERT_NE(TProgressDialog::GetCurrent(), nullptr);
    EXPECT_EQ(TProgressDialog::GetCurrent()->GetCaption(), "Copy");
    texts.push_back(TProgressDialog::GetCurrent()->GetDlgItemText(100));
  });
  Command(W::kCopyAllPages);
  std::string expected;
  for (int32_t page = 0; page < 3; ++page) {
    // Unlike the copy of a single page, a blank line stands between the grid and the notes here.
    // The title is missing because its flag is set, and the notes are repeated under each page.
    expected += "P" + std::to_string(page) + "\n" + GridText(window, page) + "\nNote one\nNote two\n\n";
  }
  EXPECT_EQ(TClipboard::GetText(), CrLf(expected));
  // An assertion that fails inside the timer leaves just the lambda, and a timer that never fired
  // would go unnoticed, so the list is checked here as well.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().rfind("Writing page ", 0), 0u) << texts.front();

  TClipboard::SetText("kept");
  QTimer::singleShot(0, [] {
    ASSERT_NE(TProgressDialog::GetCurrent(), nullptr);
    // Sends the dialog the same command as its Cancel button. The marker must then survive, which
    // means that nothing goes to the clipboard before all pages are done.
    TProgressDialog::GetCurrent()->HandleMessage(WM_COMMAND, IDCANCEL);
  });
  Command(W::kCopyAllPages);
  EXPECT_EQ(TClipboard::GetText(), "kept");
}

class MatrixSaveTest : public MatrixWindowFixture {
 protected:
  MatrixSaveTest() {
    // Fills nine cells on each page, spread over the grid. Rows are 30 apart and columns stay
    // below 30, so values do not collide: page 1, row 7, column 13 gives 1000.5 + 210 + 13 =
    // 1223.5. Halves are exact in binary, so the values can be compared for equality after
    // reading.
    prepare = [](VellMatrix3& matrix) {
      for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
        for (int32_t row : {0, 7, 19}) {
          for (int32_t col : {0, 13, 29}) {
            grid_test::SetCell(*matrix.GetPage(page), row, col, page * 1000.5 + row * 30 + col, 0);
          }
        }
      }
    };
  }
};

TEST_F(MatrixSaveTest, ANeverSavedResultAsksForANameAndReopensWithTheSameCells) {
  const std::string output = Path("job.out");
  TMDIMatrix& window = JobWindow(output, kRate, {0, 0});
  const std::string caption = window.GetCaption();
  const std::string file = Folder("saved") + "/result.vim";
  // The inspection sees what the window proposes before the name is chosen: the filter and
  // extension of a rate result, and no file name, since the job's output is not offered as one.
  ui.ExpectFileSave()
      .Inspect([](const TOpenSaveData& data) {
        EXPECT_EQ(data.Filter, "Rate Matrix Files (*.vim)|*.vim|");
        EXPECT_EQ(data.DefExt, "vim");
        EXPECT_EQ(data.FilterIndex, 1);
        EXPECT_EQ(data.FileName, "");
      })
      .Choose({file});
  Command(W::kSave);
  EXPECT_EQ(window.GetFileName(), file);
  EXPECT_EQ(window.GetCaption(), "result.vim");
  EXPECT_FALSE(window.Grid().IsModified());
  EXPECT_FALSE(std::filesystem::exists(output)) << "the job's output goes after Save As";

  VellMatrix3 reopened;
  TSession session;
  // Read into fresh objects, independent of the window. The assertion stops the test here because
  // the pages are dereferenced below.
  ASSERT_TRUE(ReadMatrixFile(file.c_str(), session, reopened));
  ASSERT_EQ(reopened.GetNumPages(), 2);
  for (int32_t page = 0; page < 2; ++page) {
    for (int32_t row : {0, 7, 19}) {
      for (int32_t col : {0, 13, 29}) {
        EXPECT_EQ(reopened.GetPage(page)->GetNumber(row, col), page * 1000.5 + row * 30 + col);
      }
    }
  }
  EXPECT_EQ(session.GetStatistic(), kRate.GetStatistic());
}

TEST_F(MatrixSaveTest, SaveAsOverAnotherFileReplacesItWithThisResult) {
  const std::string other = Path("other.vim");
  // Makes the file to be overwritten, with one page and another statistic, so both checks below
  // can tell the old contents from the new. Its window is destroyed so that it no longer has the
  // file open.
  OpenedWindow(other, TSession(statistic_codes::kFrequency), {0}).Destroy();
  TMDIMatrix& window = JobWindow(Path("job.out"), kRate, {0, 0});
  ui.ExpectFileSave().Choose({other});
  EXPECT_TRUE(window.SaveMatrixAs());
  VellMatrix3 reopened;
  TSession session;
  ASSERT_TRUE(ReadMatrixFile(other.c_str(), session, reopened));
  EXPECT_EQ(reopened.GetNumPages(), 2);
  EXPECT_EQ(session.GetStatistic(), kRate.GetStatistic()) << "the session of this result, not of the old file";
}

TEST_F(MatrixSaveTest, ClosingAChangedResultAsks) {
  const std::string output = Path("job.out");
  TMDIMatrix& window = JobWindow(output, kRate, {0});
  // The caption holds a running number, so the question is built from the window instead of being
  // written out.
  const std::string question =
      "Matrix \"" + window.GetCaption() + "\" has been modified. Would you like to save the changes?";
  // Each call of CanClose uses up one question. The four rounds are Cancel, Yes without a name,
  // Yes with a save that fails, and No. Just the last lets the window close.
  ui.ExpectBox(question, "Orbalux").WithType(MB_YESNOCANCEL | MB_ICONQUESTION).Answer(IDCANCEL);
  EXPECT_FALSE(window.CanClose());
  ui.ExpectBox(question, "Orbalux").Answer(IDYES);
  ui.ExpectFileSave().Cancel();
  EXPECT_FALSE(window.CanClose()) << "no name chosen";
  ui.ExpectBox(question, "Orbalux").Answer(IDYES);
  // The folder does not exist, so the writing fails after a name was chosen, and the error is
  // reported in its own dialog.
  ui.ExpectFileSave().Choose({Path("missing/folder/x.vim")});
  ui.ExpectDialog("ExceptionBox", [](TDialogDriver& d) { d.Click(IDOK); });
  EXPECT_FALSE(window.CanClose()) << "a failed save";
  // None of the refused attempts may remove the output, as it is still the sole stored copy of the
  // result.
  EXPECT_TRUE(std::filesystem::exists(output));
  ui.ExpectBox(question, "Orbalux").Answer(IDNO);
  EXPECT_TRUE(window.CanClose());
  window.Destroy();
  // Pending messages are handled before the file is looked for, so that whatever the window puts
  // off while being destroyed has been done.
  application->PumpWaitingMessages();
  EXPECT_FALSE(std::filesystem::exists(output)) << "the job's output goes with the window";

  // No box is announced for either of these windows: a read-only result closes without the
  // question although it was never saved, and so does an opened file that was not changed.
  TMDIMatrix& readOnly = JobWindow(Path("second.out"), kRate, {0});
  readOnly.Matrix().SetReadOnly(true);
  EXPECT_TRUE(readOnly.CanClose());
  TMDIMatrix& opened = OpenedWindow(Path("opened.vim"), kRate, {0});
  EXPECT_TRUE(opened.CanClose());
}

}  // namespace
}  // namespace matrix_window_test
