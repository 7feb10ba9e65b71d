// Saving a result from its window: when the "Saving matrix" progress shows, its Cancel, and what a cancelled or failed
// save shows and leaves behind.
#include "client/results/matrix_saving.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_io_interface.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::ReadAll;

// A matrix of the given number of 2 x 3 pages, page i holding i.
std::unique_ptr<VellMatrix3> Matrix(int32_t pages) {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  for (int32_t i = 0; i < pages; ++i) {
    auto page = matrix->NewPage(2, 3);
    const double value = i;
    // A cell is 12 bytes. The double fills the first eight and the zeroed rest leaves the cell
    // without flags.
    char cell[12] = {};
    std::memcpy(cell, &value, sizeof value);
    for (int32_t r = 0; r < 2; ++r) {
      for (int32_t c = 0; c < 3; ++c) {
        page->SetElement(cell, r, c, true);
      }
    }
    // The matrix takes over the page. Passing -1 adds it at the end, so a page's number equals the
    // value in its cells, which the cancel test relies on to tell the pages apart.
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

// A session of the statistic whose rows, columns and pages have the given numbers of formats.
TSession Session(int32_t statistic, int32_t rows, int32_t columns, int32_t pages) {
  // The sizes matter here, not the names: the product of the three format counts is the number of
  // cells of a rate result. The formats are simply numbered from 0.
  TSession session(statistic);
  session.SetDatabase("Registry");
  const std::vector<std::pair<int32_t, int32_t>> dimensions = {
      {TSessionVar::kRow, rows}, {TSessionVar::kColumn, columns}, {TSessionVar::kPage, pages}};
  for (const auto& [dimension, count] : dimensions) {
    TSessionVar variable(("V" + std::to_string(dimension)).c_str(), dimension, count);
    for (int32_t i = 0; i < count; ++i) {
      variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), "");
    }
    session.AddVariable(variable);
  }
  return session;
}

// The measure depends on the statistic. Rates go by the session's formats: 10 x 10 x 50 = 5000
// cells show no progress and 5100 do, though the matrix has one page. Survival goes by the
// matrix's pages, with 250 still below the limit. A case listing shows progress even at the
// smallest size.
TEST(MatrixSavingTest, LargeResultsShowProgress) {
  struct Case {
    const char* name;
    TSession session;
    int32_t pages;
    bool progress;
  };
  const std::vector<Case> cases = {
      {"rates of 10 x 10 x 50 cells", Session(statistic_codes::kCrudeTrends, 10, 10, 50), 1, false},
      {"rates of 10 x 10 x 51 cells", Session(statistic_codes::kCrudeTrends, 10, 10, 51), 1, true},
      {"survival of 250 pages", Session(statistic_codes::kRelativeSurvival, 1, 1, 1), 250, false},
      {"survival of 251 pages", Session(statistic_codes::kRelativeSurvival, 1, 1, 1), 251, true},
      {"a case listing", Session(statistic_codes::kCaseListing, 1, 1, 1), 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavesWithProgress(c.session, *Matrix(c.pages)), c.progress) << c.name;
  }
}

class MatrixSavingWindowTest : public shell_test::ShellFixture {
 protected:
  MatrixSavingWindowTest() { Start(); }

  // Runs inspect on the progress dialog while the save polls it.
  static void WhileSaving(std::function<void(TProgressDialog&)> inspect) {
    // A zero timer fires once the save processes events, which is when the dialog exists. If the
    // save polled nothing, `inspect` would not run during it, so callers set a flag in it and
    // check that afterwards.
    QTimer::singleShot(0, [inspect = std::move(inspect)] {
      ASSERT_NE(TProgressDialog::GetCurrent(), nullptr);
      inspect(*TProgressDialog::GetCurrent());
    });
  }
};

TEST_F(MatrixSavingWindowTest, TheProgressCancelsOnlyWhenAllowedAndACancelLeavesEverything) {
  // 5100 cells, just enough for the progress dialog to show.
  const TSession large = Session(statistic_codes::kCrudeTrends, 10, 10, 51);
  const std::string source = Path("source.vim");
  const std::string target = Path("target.vim");
  WriteNewMatrixFile(source.c_str(), *Matrix(4), large);
  // Two pages against the source's four, so a completed save must change the target's bytes.
  WriteNewMatrixFile(target.c_str(), *Matrix(2), large);
  const std::string sourceBytes = ReadAll(source);
  const std::string targetBytes = ReadAll(target);
  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadMatrixFile(source.c_str(), session, matrix));

  bool seen = false;
  WhileSaving([&seen](TProgressDialog& dialog) {
    seen = true;
    EXPECT_EQ(dialog.GetCaption(), "Saving matrix");
    EXPECT_FALSE(dialog.ChildWithId(IDCANCEL)->IsWindowEnabled());
  });
  // The fifth argument decides whether Cancel is enabled. After this save the matrix belongs to
  // the target file, which is why the second save names the target as its source too.
  EXPECT_TRUE(WriteMatrixFile(&Frame(), target.c_str(), matrix, large, false, source.c_str()));
  EXPECT_TRUE(seen);
  EXPECT_EQ(TProgressDialog::GetCurrent(), nullptr);
  EXPECT_TRUE(Frame().IsWindowEnabled());
  EXPECT_STREQ(matrix.GetFileName(), target.c_str());
  EXPECT_FALSE(matrix.HasFileChanged());
  EXPECT_EQ(ReadAll(source), sourceBytes);

  // The second save is measured against the file as the first one left it, not against the
  // original target.
  const std::string saved = ReadAll(target);
  seen = false;
  WhileSaving([&seen](TProgressDialog& dialog) {
    seen = true;
    ASSERT_TRUE(dialog.ChildWithId(IDCANCEL)->IsWindowEnabled());
    // Sends the Cancel command straight to the dialog while the save is still running; the save
    // notices it at a later poll and returns false.
    dialog.HandleMessage(WM_COMMAND, IDCANCEL);
  });
  // Saving onto the matrix's own file is the hard case for a cancel: the file must keep its bytes,
  // and the matrix must still give all its pages.
  EXPECT_FALSE(WriteMatrixFile(&Frame(), target.c_str(), matrix, large, true, target.c_str()));
  EXPECT_TRUE(seen);
  EXPECT_EQ(ReadAll(target), saved);
  EXPECT_STREQ(matrix.GetFileName(), target.c_str());
  // The pages are fetched out of order, so that each one is looked up by its own number and not
  // just as the next in line.
  for (int32_t page : {3, 0, 2, 1}) {
    EXPECT_EQ(matrix.GetPage(page)->GetNumber(1, 2), page) << page;
  }
  // Shows that the first save did rewrite the target. Without this, the comparison after the
  // cancel would also hold if neither save had written anything.
  EXPECT_NE(targetBytes, saved);
}

TEST_F(MatrixSavingWindowTest, ALibraryFailureIsShownAndTheSaveFails) {
  const TSession small = Session(statistic_codes::kCrudeTrends, 2, 3, 1);
  const std::string source = Path("source.vim");
  WriteNewMatrixFile(source.c_str(), *Matrix(3), small);
  const std::string sourceBytes = ReadAll(source);
  VellMatrix3 matrix;
  TSession session;
  ASSERT_TRUE(ReadMatrixFile(source.c_str(), session, matrix));
  // No file can carry this time, as there is no month or day 0, so the library takes the source
  // for changed by someone else and fails.
  matrix.SetFileTimeStamp("0/0/0 0:0:0");
  ui.ExpectDialog("ExceptionBox", [](TDialogDriver& dialog) {
    EXPECT_EQ(dialog.GetText(101), "Matrix file has been modified by another person or process.");
    dialog.Click(IDOK);
  });
  EXPECT_FALSE(WriteMatrixFile(&Frame(), Path("target.vim").c_str(), matrix, small, true, source.c_str()));
  // The failure must come before a target is left on disk, and the matrix must keep the source as
  // its file.
  EXPECT_FALSE(QmIOInterface::Exists(Path("target.vim").c_str()));
  EXPECT_EQ(ReadAll(source), sourceBytes);
  EXPECT_STREQ(matrix.GetFileName(), source.c_str());
}

}  // namespace
