// Saving a case listing from its window: the progress dialog, the listing opened again on the saved file, saving
// over the listing's own file, and the failures (cancel, an unwritable target) that leave the target and the open
// listing as they were.
#include "client/results/case_list_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/jobs/progress_dialog.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/ui/dialog_driver.h"

namespace {

using io_test::ReadAll;
using io_test::WriteAll;

// What the progress dialog showed when the message posted to this window arrived, as the saving polls it; with
// cancel, it then clicks Cancel.
class TDialogWatcher : public TWindow {
 public:
  explicit TDialogWatcher(bool cancel) : TWindow(nullptr), cancel_(cancel) {}

  // The table chains to the one of TWindow, so messages other than the posted one keep their base
  // handling.
  static const TResponseTable& Table() {
    static const TResponseTableFor<TDialogWatcher> table(TWindow::Table(),
                                                         {Message(WM_USER + 9, &TDialogWatcher::EvLook)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  std::string caption;
  bool cancelEnabled = false;
  // Starts as true so that a test expecting false passes only if the message arrived while a
  // progress dialog was up.
  bool frameEnabled = true;

 private:
  // Runs inside the save call, when the saving handles waiting messages. Without a current
  // progress dialog the fields keep their initial values.
  TResult EvLook(WPARAM, LPARAM) {
    TProgressDialog* dialog = TProgressDialog::GetCurrent();
    if (dialog != nullptr) {
      TDialogDriver driver(*dialog);
      caption = dialog->GetCaption();
      cancelEnabled = driver.IsEnabled(IDCANCEL);
      frameEnabled = GetApplication()->GetMainWindow()->IsWindowEnabled();
      // The click comes after the readings, so they describe the dialog as it was before the
      // cancel.
      if (cancel_) {
        driver.Click(IDCANCEL);
      }
    }
    return 0;
  }

  bool cancel_;
};

// Each test starts with a listing of 4000 records on disk, opened into file_ and session_. The
// bytes in records_ are the baseline that a save must reproduce.
class CaseListSave : public shell_test::ShellFixture {
 protected:
  CaseListSave() {
    Start();
    TSession listing(statistic_codes::kCaseListing);
    listing.SetDatabase("Registry");
    std::vector<std::vector<std::string>> rows;
    // Each site carries its loop index, so a lost or shifted record shows. Records count from 1,
    // so record 4000 holds "Site 3999".
    for (int i = 0; i < 4000; ++i) {
      rows.push_back({std::to_string(i % 100), "Site " + std::to_string(i)});
    }
    source_ =
        record_test::WriteCaseListFile(Folder("listings"), "cases", &listing, {{"Age", 'S'}, {"Site", 'A', 12}}, rows);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is reported here and the test goes on.
    EXPECT_EQ(ReadCaseListMatrixHeader(source_.c_str(), session_, file_), kCaseListOpened);
    records_ = Records();
  }

  // The path and offset are asked of file_ at each call, so after a save this reads whatever file
  // the listing is now open on. Cutting at the offset drops the header, which may differ between
  // saves while the records must not.
  std::string Records() { return ReadAll(file_.GetFullPath().GetCString()).substr(file_.GetOffset()); }
  std::string Site(int32_t record) {
    file_.GotoRecord(record);
    char site[16] = {};
    file_.GetCurrentRecord()->GetAlpha(1, site, sizeof site, true);
    return site;
  }

  std::string source_;
  TSession session_;
  CBFFile file_;
  std::string records_;
};

TEST_F(CaseListSave, TheListingIsSavedUnderItsDialogAndOpenedAgainFromTheNewFile) {
  TDialogWatcher watcher(false);
  watcher.Create();
  // The message is queued before the save because the save call does not return until it is done.
  // It is then handled in the middle of the saving.
  watcher.PostMessage(WM_USER + 9);
  const std::string target = Path("listings/saved.vlm");
  // Changed in memory only, so finding "Saved" in the new file's header proves that the session
  // passed in was written.
  session_.SetDatabase("Saved");
  // The last argument decides whether Cancel is enabled: false here, true in the cancel test.
  ASSERT_TRUE(SaveCaseListMatrix(&Frame(), target.c_str(), &file_, &session_, false));
  EXPECT_EQ(watcher.caption, "Saving matrix");
  EXPECT_FALSE(watcher.cancelEnabled);
  EXPECT_FALSE(watcher.frameEnabled);
  EXPECT_TRUE(Frame().IsWindowEnabled());
  EXPECT_EQ(TProgressDialog::GetCurrent(), nullptr);
  EXPECT_STREQ(file_.GetFullPath().GetCString(), target.c_str());
  EXPECT_EQ(file_.GetNumRecords(), 4000);
  EXPECT_EQ(Records(), records_);
  TSession readBack;
  CBFFile saved;
  ASSERT_EQ(ReadCaseListMatrixHeader(target.c_str(), readBack, saved), kCaseListOpened);
  EXPECT_STREQ(readBack.GetDatabase(), "Saved");
}

TEST_F(CaseListSave, SavingOverTheListingsOwnFileKeepsEveryRecord) {
  // A position of 40 characters and then one of a single character make the field's stored text
  // grow and shrink between two saves over the same file.
  for (const char* position : {"1234567890123456789012345678901234567890", "1"}) {
    file_.FieldGetInfo(1).SetUserDefined(position);
    ASSERT_TRUE(SaveCaseListMatrix(&Frame(), source_.c_str(), &file_, &session_, false));
    EXPECT_STREQ(file_.FieldGetInfo(1).GetUserDefined().GetCString(), position);
    EXPECT_EQ(Records(), records_);
    // The file must end right after its last record. Anything left over from a longer earlier file
    // would make it larger than header plus records.
    EXPECT_EQ(ReadAll(source_).size(), file_.GetOffset() + records_.size());
    EXPECT_EQ(Site(4000), "Site 3999");
  }
}

TEST_F(CaseListSave, ACancelOrAnUnwritableTargetLeavesTheTargetAndTheListing) {
  const std::string target = Path("listings/saved.vlm");
  WriteAll(target, "the old file");
  TDialogWatcher watcher(true);
  watcher.Create();
  // A single message is posted and the first save uses it up, so the second save below fails
  // because of its target and not through a cancel.
  watcher.PostMessage(WM_USER + 9);
  EXPECT_FALSE(SaveCaseListMatrix(&Frame(), target.c_str(), &file_, &session_, true));
  EXPECT_TRUE(watcher.cancelEnabled);
  EXPECT_EQ(ReadAll(target), "the old file");

  ui.ExpectDialog("ExceptionBox", [this](TDialogDriver& dialog) {
    EXPECT_EQ(dialog.Dialog().GetParent(), &Frame());
    dialog.Click(IDOK);
  });
  // The folder "missing" is not created here, so the target cannot be opened for writing. The
  // frame must be enabled again after this failure too.
  EXPECT_FALSE(SaveCaseListMatrix(&Frame(), Path("missing/saved.vlm").c_str(), &file_, &session_, false));
  EXPECT_TRUE(Frame().IsWindowEnabled());

  // Checked after both failures: file_ is still open on the source, its last record can be read,
  // and the session keeps its database name.
  EXPECT_STREQ(file_.GetFullPath().GetCString(), source_.c_str());
  EXPECT_EQ(Site(4000), "Site 3999");
  EXPECT_STREQ(session_.GetDatabase(), "Registry");
}

}  // namespace
