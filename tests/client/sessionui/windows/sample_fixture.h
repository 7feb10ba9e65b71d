// What the tests of sessions in the program over the sample database share: the program's session windows on a
// catalogue of the sample database, File Open and Execute as the menus run them, and the results that the jobs open,
// recorded as the cells that run-session writes (the result windows are plain windows here).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/windows/session_windows.h"
#include "client/shell/shell_windows.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/files/qm_file.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

inline const std::string kSamples = ORBALUX_SAMPLES;

// The result windows the jobs open: each result kept with its cells (a case listing's records) as run-session writes
// them, in a plain window; the job window hands its result file over to them.
class TRecordingResults : public TShellWindows {
 public:
  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                              const std::string& path) override;
  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                             const std::string& path) override;
  TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                               const std::string& path) override;

  std::vector<std::string> cells;
  std::vector<std::unique_ptr<VellMatrix3>> matrices;

 private:
  std::vector<std::unique_ptr<QmFile>> files_;
};

class SampleFixture : public SessionFixture {
 protected:
  SampleFixture();
  ~SampleFixture() override;

  // The session window that File Open made for the sample.
  TMDISession& Open(const std::string& sample);
  // The session window of the kind that File > New made.
  TMDISession& New(uint32_t command);
  // The session window made last.
  TMDISession* LastSessionWindow() const;
  // Execute, as the menu runs it, and the cells of the result that the job opened (empty, after a failure, when no
  // job started or its result did not come).
  std::string Run(TMDISession& window);
  // The same, where Execute may refuse: nothing, without a failure, when no job started.
  std::optional<std::string> RunOrRefuse(TMDISession& window);

  TRecordingResults results_;
  TSessionWindows windows_;
  TShellWindows* previous_ = nullptr;
};

// The first line in which two texts of lines differ, as "line n: <a> | <b>"; empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b);

}  // namespace session_test
