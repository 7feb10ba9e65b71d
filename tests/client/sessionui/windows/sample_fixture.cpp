/*
 * Sets up the program's session windows over the sample database and captures the results of their
 * jobs as text instead of showing them. The constructor fills the global catalogue, registers the
 * menus and puts its own shell windows in place; the destructor undoes this in an order that
 * closes the windows first. A test gets a window from Open or New and hands it to Run or
 * RunOrRefuse, which execute the session and pump messages until TRecordingResults has recorded
 * one more set of cells. FirstDifference then compares such texts line by line.
 */
#include "tests/client/sessionui/windows/sample_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apps/run_session/case_listing_text.h"
#include "apps/run_session/matrix_text.h"
#include "client/jobs/job.h"
#include "client/jobs/mdi_thread.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/prev_session_window.h"
#include "client/sessionui/windows/sir_session_window.h"
#include "engine/catalog/ob_data.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/mdi.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {

namespace {

// The longest a sample's job may take in the sanitizer build, and the result's way to its window after the job.
constexpr int kJobTimeoutMs = 240000;
constexpr int kResultTimeoutMs = 5000;

}  // namespace

// The cells are read before the matrix is moved into the list that keeps it. The growth of cells
// is the signal RunOrRefuse waits for, and the window returned is a bare child.
TMDIChild& TRecordingResults::MakeMatrixWindow(TMDIClient& client, const TSession&, std::unique_ptr<VellMatrix3> matrix,
                                               const std::string&) {
  cells.push_back(run_session::MatrixCellLines(*matrix));
  matrices.push_back(std::move(matrix));
  return client.Adopt(std::make_unique<TMDIChild>(client, "Result"));
}

// The reference cast throws std::bad_cast if the listing comes in a file of another kind than
// CBFFile.
TMDIChild& TRecordingResults::MakeTableWindow(TMDIClient& client, const TSession*, std::unique_ptr<QmFile> file,
                                              const std::string&) {
  cells.push_back(run_session::CaseListingCellLines(dynamic_cast<CBFFile&>(*file)));
  files_.push_back(std::move(file));
  return client.Adopt(std::make_unique<TMDIChild>(client, "Listing"));
}

// Reaching this is a failure of the test, but a reference must be returned, so a bare child is
// made all the same.
TMDIChild& TRecordingResults::MakeSessionWindow(TMDIClient& client, int32_t, const TSession*, const std::string&) {
  ADD_FAILURE() << "the session windows make the session windows";
  return client.Adopt(std::make_unique<TMDIChild>(client, "Session"));
}

// The catalogue is global, so it is cleared before the sample database becomes its only location.
// The shell windows found in place are kept for the destructor to put back.
SampleFixture::SampleFixture() : windows_(results_, GetObData()) {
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

SampleFixture::~SampleFixture() {
  // Session windows are closed while this fixture's shell windows and catalogue are still in
  // place.
  CloseSessionWindows();
  SetShellWindows(previous_);
  GetObData().Clear();
}

// The last in the client's order of children, or null when there is none. Children whose window is
// gone are skipped.
TMDISession* SampleFixture::LastSessionWindow() const {
  TMDISession* last = nullptr;
  Client().ForEach([&last](TWindow& child) {
    if (auto* window = dynamic_cast<TMDISession*>(&child); window != nullptr && window->IsWindow()) {
      last = window;
    }
  });
  return last;
}

// Throws when no session window is there, because a reference cannot stand for none; the test ends
// at that point.
TMDISession& SampleFixture::Open(const std::string& sample) {
  EXPECT_TRUE(Client().OpenFile(kSamples + "/" + sample)) << sample;
  TMDISession* opened = LastSessionWindow();
  if (opened == nullptr) {
    ADD_FAILURE() << sample << " opened no session window";
    throw std::runtime_error("no session window");
  }
  return *opened;
}

TMDISession& SampleFixture::New(uint32_t command) {
  // The tool bar's New buttons come back on when the program idles after the last new session.
  Idle();
  Command(command);
  TMDISession* made = LastSessionWindow();
  if (made == nullptr) {
    ADD_FAILURE() << "File > New made no session window";
    throw std::runtime_error("no session window");
  }
  return *made;
}

// For sessions that must run: a refusal is recorded as a failure and gives an empty text.
std::string SampleFixture::Run(TMDISession& window) {
  std::optional<std::string> cells = RunOrRefuse(window);
  if (!cells) {
    ADD_FAILURE() << "Execute started no job";
  }
  return cells.value_or("");
}

// No value means that Execute started no job; an empty text means that a job started but gave no
// result in time.
std::optional<std::string> SampleFixture::RunOrRefuse(TMDISession& window) {
  // Results of earlier runs stay in the list, so a new one is known by the count rising above
  // this.
  const size_t before = results_.cells.size();
  // The command is first asked whether it is enabled, since DoCommand is called here directly.
  TCommandEnabler enabler(TMDISession::kExecuteCommand);
  window.DoCommandEnable(enabler);
  EXPECT_TRUE(enabler.IsEnabled());
  window.DoCommand(TMDISession::kExecuteCommand);
  TMDIThread* job = nullptr;
  Client().ForEach([&job](TWindow& child) {
    if (auto* thread = dynamic_cast<TMDIThread*>(&child); thread != nullptr && thread->IsWindow()) {
      job = thread;
    }
  });
  if (job == nullptr) {
    return std::nullopt;
  }
  const auto arrived = [&] { return results_.cells.size() > before; };
  // A job that ends opens its result as soon as its window hears of the end.
  ui_test::PumpUntil([&] { return arrived() || !job->GetJob().IsRunning(); }, kJobTimeoutMs);
  // The first wait ends with the job, which can be before its result is recorded; this second,
  // shorter wait covers that gap.
  if (!ui_test::PumpUntil(arrived, kResultTimeoutMs)) {
    ADD_FAILURE() << "the job gave no result: " << job->GetJob().GetFailure().GetErrorMessage();
    return std::string();
  }
  return results_.cells.back();
}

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
    // One position serves both texts: lines found equal have the same length, so the next line
    // starts at the same place in each.
    at = endA + 1;
    ++line;
  }
  return {};
}

}  // namespace session_test
