// Copying every row of the case-listing sample, formatted and unformatted, against the texts that
// make_record_grid_copy.py rebuilt from the same generated database's CSV copies and format dictionary.
#include <gtest/gtest.h>

#include <string>

#include "apps/make_samples/sample_listing.h"
#include "client/results/record_grid.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/startup/qm_library.h"
#include "platform/ui/clipboard.h"
#include "tests/support/io_test_support.h"

namespace {

// Two copies from one grid, once with the format texts and once with the codes, are compared byte
// for byte with stored files, so a change to the generated listing or to the copy's layout shows
// here.
TEST(RecordGridSample, CopyingEveryRowGivesTheTextBuiltFromTheDatabasesCsvFiles) {
  QmInitializeLibrary();
  {
    // The block ends the lives of the grid, the file and the session before the library shuts
    // down.
    io_test::TempDir dir;
    const std::string listing = sample_sessions::WriteSampleListing(dir.Path(), 300, 1);
    TSession session;
    CBFFile file;
    ASSERT_EQ(ReadCaseListMatrixHeader(listing.c_str(), session, file), kCaseListOpened);
    const std::string fixtures = std::string(ORBALUX_SOURCE_DIR) + "/tests/fixtures/record_grid/";
    // Copying needs no window, so the grid has neither a parent nor a Create.
    TDataTable grid(nullptr, file);
    grid.SetSession(&session);
    grid.BuildConverters();
    grid.SelectAllRows();
    ASSERT_TRUE(grid.CopySelection(QmDefaultProgress));
    EXPECT_EQ(TClipboard::GetText(), io_test::ReadAll(fixtures + "sample-copy.txt")) << "formatted";

    // SetDisplayAs works on selected columns, and selecting those drops the rows, so the rows are
    // selected again before the second copy.
    grid.SelectAllColumns();
    grid.SetDisplayAs(record_grid::kUnformatted);
    grid.SelectAllRows();
    ASSERT_TRUE(grid.CopySelection(QmDefaultProgress));
    EXPECT_EQ(TClipboard::GetText(), io_test::ReadAll(fixtures + "sample-copy-codes.txt")) << "unformatted";
    file.Close();
  }
  QmShutdownLibrary();
}

}  // namespace
