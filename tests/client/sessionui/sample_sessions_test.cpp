// The sample sessions in the program, over the sample database: each opened by File Open in a session window of its
// kind and saved without an edit gives its own session text, and each run there as a job (Execute, the job window,
// the result it opens) gives the cells that run-session gives for its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/run_session/case_listing_text.h"
#include "apps/run_session/matrix_text.h"
#include "client/jobs/mdi_thread.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/kind_session_windows.h"
#include "client/sessionui/mdi_session.h"
#include "client/sessionui/prev_session_window.h"
#include "client/sessionui/rate_table_reader.h"
#include "client/sessionui/session_windows.h"
#include "client/sessionui/sir_session_window.h"
#include "client/shell/shell_windows.h"
#include "engine/catalog/ob_data.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file.h"
#include "platform/ui/mdi.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/session_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

const std::string kSamples = ORBALUX_SAMPLES;
constexpr uint32_t kExecuteCommand = 5000;
// The text of a warning box.
constexpr int kWarningTextId = 22010;
// The longest a sample's job may take in the sanitizer build.
constexpr int kJobTimeoutMs = 240000;

// The result windows the jobs open: each result's cells noted (as run-session writes them) in a plain window; the
// results are kept, since the job window hands its result file over to them.
class TRecordingResults : public TShellWindows {
 public:
  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession&, std::unique_ptr<VellMatrix3> matrix,
                              const std::string&) override {
    cells.push_back(run_session::MatrixCellLines(*matrix));
    matrices_.push_back(std::move(matrix));
    return client.Adopt(std::make_unique<TMDIChild>(client, "Result"));
  }
  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession*, std::unique_ptr<QmFile> file,
                             const std::string&) override {
    cells.push_back(run_session::CaseListingCellLines(dynamic_cast<CBFFile&>(*file)));
    files_.push_back(std::move(file));
    return client.Adopt(std::make_unique<TMDIChild>(client, "Listing"));
  }
  TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t, const TSession*, const std::string&) override {
    ADD_FAILURE() << "the session windows make the session windows";
    return client.Adopt(std::make_unique<TMDIChild>(client, "Session"));
  }

  std::vector<std::string> cells;

 private:
  std::vector<std::unique_ptr<VellMatrix3>> matrices_;
  std::vector<std::unique_ptr<QmFile>> files_;
};

class SampleSessionsTest : public SessionFixture {
 protected:
  // The program's session windows over the recorded results, on the program's catalogue of the sample database.
  SampleSessionsTest() : windows_(results_, GetObData()) {
    GetObData().Clear();
    GetObData().AddLocation((kSamples + "/database").c_str());
    EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
    RegisterSessionMenus();
    RegisterPrevSessionMenu();
    RegisterSIRSessionMenu();
    InstallRateTableReader();
    RegisterPrintingTemplates();
    previous_ = SetShellWindows(&windows_);
  }
  ~SampleSessionsTest() override {
    CloseSessionWindows();
    SetShellWindows(previous_);
    GetObData().Clear();
  }

  // The session window that File Open made for the sample.
  TMDISession& Open(const std::string& sample) {
    EXPECT_TRUE(Client().OpenFile(kSamples + "/" + sample)) << sample;
    TMDISession* opened = nullptr;
    Client().ForEach([&opened](TWindow& child) {
      if (auto* window = dynamic_cast<TMDISession*>(&child); window != nullptr && window->IsWindow()) {
        opened = window;
      }
    });
    if (opened == nullptr) {
      ADD_FAILURE() << sample << " opened no session window";
      throw std::runtime_error("no session window");
    }
    return *opened;
  }
  // Execute, as the menu runs it, and the cells of the result that the job opened (none when no job started).
  std::string Run(TMDISession& window) {
    const size_t before = results_.cells.size();
    TCommandEnabler enabler(kExecuteCommand);
    window.DoCommandEnable(enabler);
    EXPECT_TRUE(enabler.IsEnabled());
    window.DoCommand(kExecuteCommand);
    bool started = false;
    Client().ForEach([&started](TWindow& child) { started = started || dynamic_cast<TMDIThread*>(&child) != nullptr; });
    if (!started) {
      ADD_FAILURE() << "Execute started no job";
      return {};
    }
    EXPECT_TRUE(ui_test::PumpUntil([&] { return results_.cells.size() > before; }, kJobTimeoutMs));
    return results_.cells.size() > before ? results_.cells.back() : std::string();
  }

  TRecordingResults results_;
  TSessionWindows windows_;
  TShellWindows* previous_ = nullptr;
};

// The first line in which two texts of lines differ, as "line n: <a> | <b>"; empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t line = 1;
  size_t at = 0;
  while (at < a.size() || at < b.size()) {
    const size_t endA = std::min(a.find('\n', at), a.size());
    const size_t endB = std::min(b.find('\n', at), b.size());
    const std::string lineA = at < a.size() ? a.substr(at, endA - at) : "(end)";
    const std::string lineB = at < b.size() ? b.substr(at, endB - at) : "(end)";
    if (lineA != lineB) {
      return "line " + std::to_string(line) + ": " + lineA + " | " + lineB;
    }
    at = endA + 1;
    ++line;
  }
  return {};
}

// The samples, each with the window class of its kind and the warnings its run shows (beginnings of their texts),
// each answered OK.
struct TSample {
  const char* file;
  const char* windowClass;
  std::vector<const char*> warnings;
};
const TSample kSamplesOfEveryKind[] = {
    {"frequency.vf", "TMDIFreqSession", {}},
    {"crude-rates.vi", "TMDIRateSession", {}},
    {"age-adjusted-trends.vi", "TMDIRateSession", {}},
    {"case-listing.vl", "TMDICaseSession", {}},
    {"survival-listing.vs", "TMDISurvSession", {}},
    {"survival-relative.vs", "TMDISurvSession", {}},
    {"survival-period.vs", "TMDISurvSession", {}},
    {"referent-rates.vi", "TMDIRateSession", {}},
    // Its survival cohorts are by year of diagnosis alone.
    {"prevalence.vp",
     "TMDIPrevSession",
     {"WARNING!\n\nThe following variable:\n\nSex <Table tab>\n\nmight not be represented in the survival cohorts.",
      "WARNING!\n\nThe Age variable,  \"Age at Diagnosis\", might not be\nrepresented in the survival cohort table."}},
};

TEST_F(SampleSessionsTest, EverySampleSavedWithoutAnEditIsItsOwnSessionText) {
  for (const TSample& sample : kSamplesOfEveryKind) {
    SCOPED_TRACE(sample.file);
    TMDISession& window = Open(sample.file);
    EXPECT_STREQ(window.GetClassName(), sample.windowClass);
    EXPECT_FALSE(window.Dialog().IsModified()) << "opening alone changes nothing";
    for (const bool asText : {true, false}) {
      const std::string saved = Path(std::string(sample.file) + (asText ? ".txt" : ""));
      ASSERT_TRUE(window.Dialog().SaveSession(saved.c_str(), asText));
      const std::string own = kSamples + "/" + sample.file + (asText ? ".txt" : "");
      EXPECT_EQ(FirstDifference(io_test::ReadAll(saved), io_test::ReadAll(own)), "") << saved;
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(SampleSessionsTest, EverySampleRunAsAJobGivesTheCellsOfRunSession) {
  for (const TSample& sample : kSamplesOfEveryKind) {
    SCOPED_TRACE(sample.file);
    for (const char* warning : sample.warnings) {
      ui.ExpectDialog("WarningRepeatBox", [warning](TDialogDriver& box) {
        EXPECT_TRUE(box.GetText(kWarningTextId).starts_with(warning)) << box.GetText(kWarningTextId);
        box.Click(IDOK);
      });
    }
    const std::string cells = Run(Open(sample.file));
    EXPECT_FALSE(cells.empty());
    const std::string expected = Path(std::string(sample.file) + ".tsv");
    const run_session_test::ProgramRun run = run_session_test::RunProgram(
        RUN_SESSION_PROGRAM, {kSamples + "/" + sample.file, "--cells", expected}, Path(""));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(expected)), "");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
