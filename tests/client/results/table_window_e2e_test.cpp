// The case-listing window from end to end: a listing laid out (fields hidden and reordered, a column widened, a
// title), saved and opened again by File Open shows the same layout; the sample's listing exported from the window
// before any change holds the same data as run-session's export of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/record_grid_model.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "tests/client/results/table_window_fixture.h"
#include "tests/support/io_test_support.h"

namespace table_window_test {
namespace {

class TableWindowEndToEndTest : public TableWindowFixture {
 protected:
  TMDITable* Opened(const std::string& file) {
    ui.ExpectFileOpen().Choose({file});
    Command(CM_OPENANY);
    return dynamic_cast<TMDITable*>(Client().GetActiveMDIChild());
  }
  std::vector<int32_t> Widths(const TMDITable& window) const {
    std::vector<int32_t> widths;
    for (const int32_t field : window.Grid().GetColumnOrder()) {
      widths.push_back(window.Grid().GetFieldWidth(field));
    }
    return widths;
  }
};

TEST_F(TableWindowEndToEndTest, ALaidOutListingSavedAndOpenedAgainKeepsItsLayout) {
  TMDITable& job = JobWindow(Path("job.vlm"));
  TDataTable& grid = job.Grid();
  ASSERT_GE(job.File().GetNumFields(), 4);
  const std::vector<int32_t> order{3, 0, 2};
  grid.SetColumnOrder(order);
  record_grid::SetFieldWidth(job.File().FieldGetInfo(0), grid.GetFieldWidth(0) + 57);
  ui.ExpectDialog("MatrixCaseOptionsBox", [](TDialogDriver& dialog) {
    dialog.SetText(TCaseListOptionsDialog::kTitlesId, "Cases by site\r\nSecond line");
    dialog.Click(IDOK);
  });
  Command(W::kOptions);
  const std::vector<int32_t> widths = Widths(job);
  ui.ExpectFileSave().Choose({Path("kept.vlm")});
  Command(W::kSaveAs);
  ASSERT_EQ(job.GetFileName(), Path("kept.vlm"));
  job.CloseWindow();
  application->PumpWaitingMessages();

  TMDITable* reopened = Opened(Path("kept.vlm"));
  ASSERT_NE(reopened, nullptr);
  EXPECT_NE(reopened, &job);
  EXPECT_EQ(reopened->GetCaption(), "kept.vlm");
  EXPECT_EQ(reopened->Grid().GetColumnOrder(), order);
  EXPECT_EQ(Widths(*reopened), widths);
  EXPECT_EQ(reopened->GetTitle(), "Cases by site\r\nSecond line");
  EXPECT_FALSE(reopened->Grid().IsLayoutModified());
  EXPECT_TRUE(reopened->CanClose()) << "nothing to save";
}

TEST_F(TableWindowEndToEndTest, AnExportBeforeAnyChangeHoldsWhatRunSessionExports) {
  const std::string listing = Path("case-listing.vlm");
  const std::string byRun = Path("run.txt");
  const std::string command = std::string(RUN_SESSION_PROGRAM) + " '" + ORBALUX_SAMPLES + "/case-listing.vl' --out '" +
                              listing + "' --export '" + byRun + "' > '" + Path("run.out") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_NE(Opened(listing), nullptr);
  const std::string byWindow = Path("window.txt");
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& dialog) {
    dialog.SetText(TExportDialog::kDataFileId, byWindow);
    dialog.SetText(TExportDialog::kDictionaryFileId, Path("window.dic"));
    dialog.Click(IDOK);
  });
  Command(W::kExport);
  const std::string exported = io_test::ReadAll(byRun);
  EXPECT_GT(exported.size(), 100u);
  EXPECT_EQ(io_test::ReadAll(byWindow), exported);
}

}  // namespace
}  // namespace table_window_test
