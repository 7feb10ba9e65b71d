// The case-listing window: captions and the counter of never-saved windows, the tool-bar buttons, the header lines,
// closing and saving, a listing file changed by another process, the command enablers and the header pop-ups.
#include "client/results/mdi_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_samples/sample_listing.h"
#include "client/results/result_templates.h"
#include "client/results/result_windows.h"
#include "client/results/table_templates.h"
#include "client/shell/layout_metrics.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/gadgets.h"
#include "tests/client/shell/shell_fixture.h"

namespace {

using W = TMDITable;

class TableWindowTest : public shell_test::ShellFixture {
 protected:
  TableWindowTest() : windows_(GetShellWindows()), previous_(SetShellWindows(&windows_)) {
    RegisterResultTemplates();
    RegisterTableTemplates();
    Start();
    Frame().MoveWindow(0, 0, 1000, 760);
  }
  ~TableWindowTest() override {
    CloseWindows();
    SetShellWindows(previous_);
  }

  // The sample listing, written once per test into the test's folder.
  const std::string& Listing() {
    if (listing_.empty()) {
      listing_ = sample_sessions::WriteSampleListing(Path("sample"), 60, 1);
    }
    return listing_;
  }
  // A copy of the sample listing at name, opened: its file and its session.
  std::unique_ptr<CBFFile> OpenCopy(const std::string& name, TSession& session) {
    std::filesystem::copy_file(Listing(), name, std::filesystem::copy_options::overwrite_existing);
    auto file = std::make_unique<CBFFile>();
    EXPECT_EQ(ReadCaseListMatrixHeader(name.c_str(), session, *file), kCaseListOpened);
    return file;
  }
  // The window of a listing file opened by File Open.
  TMDITable& OpenedWindow(const std::string& name) {
    TSession session;
    std::unique_ptr<CBFFile> file = OpenCopy(name, session);
    return Made(GetShellWindows().MakeTableWindow(Client(), &session, std::move(file), name));
  }
  // The window at a job's end over its output; shown holds the session the window shows (the listing's own when
  // null).
  TMDITable& JobWindow(const std::string& output, const TSession* shown = nullptr) {
    TSession session;
    std::unique_ptr<CBFFile> file = OpenCopy(output, session);
    return Made(GetShellWindows().MakeTableWindow(Client(), shown != nullptr ? shown : &session, std::move(file), ""));
  }
  TMDITable& Made(TMDIChild& child) {
    child.Create();
    child.MoveWindow(0, 0, 760, 480);
    child.ShowWindow(SW_SHOWNORMAL);
    application->PumpWaitingMessages();
    return dynamic_cast<TMDITable&>(child);
  }
  std::vector<int> ToolBarIds() const {
    std::vector<int> ids;
    for (TGadget* gadget : application->ToolBar->GetGadgets()) {
      ids.push_back(gadget->GetId());
    }
    return ids;
  }
  // Moves the file's modification time on, as another process writing it would.
  static void Touch(const std::string& name) {
    std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) + std::chrono::seconds(10));
  }

 private:
  TResultWindows windows_;
  TShellWindows* previous_;
  std::string listing_;
};

TEST_F(TableWindowTest, CaptionsCountNeverSavedWindowsOnlyAndNameTheKind) {
  TMDITable& first = JobWindow(Path("job1.tmp"));
  const int32_t n = first.GetWindowNumber();
  EXPECT_EQ(first.GetCaption(), "Case Listing Matrix-" + std::to_string(n));
  EXPECT_STREQ(first.GetClassName(), "TMDITable");
  TMDITable& opened = OpenedWindow(Path("LISTING.vlm"));
  EXPECT_EQ(opened.GetCaption(), "LISTING.vlm");
  EXPECT_TRUE(opened.GetTempFileName().empty());
  TMDITable& second = JobWindow(Path("job2.tmp"));
  EXPECT_EQ(second.GetCaption(), "Case Listing Matrix-" + std::to_string(n + 1)) << "a file takes no number";
  EXPECT_EQ(second.GetTempFileName(), Path("job2.tmp"));

  const TSession survival(5);
  const TSession mpSir(11);
  const TSession rates(1);
  EXPECT_EQ(JobWindow(Path("s.tmp"), &survival).GetCaption(), "Survival Case Listing  Matrix-" + std::to_string(n + 2));
  EXPECT_EQ(JobWindow(Path("m.tmp"), &mpSir).GetCaption(), "MP-SIR Case Listing  Matrix-" + std::to_string(n + 3));
  TMDITable& rateTable = JobWindow(Path("r.rrb"), &rates);
  EXPECT_EQ(rateTable.GetCaption(), "MP-SIR Rates-" + std::to_string(n + 4));
  EXPECT_TRUE(rateTable.GetTempFileName().empty()) << "a referent-rate table deletes nothing";
  EXPECT_FALSE(Enabled(W::kFind)) << "no Find over a referent-rate table";
}

}  // namespace
