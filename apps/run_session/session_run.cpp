#include "apps/run_session/session_run.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/run_session/cancellable_run.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSession";

// A unique file name in the temporary folder, its file removed when it goes (when the result has not taken it).
class TemporaryOutput {
 public:
  TemporaryOutput() {
    QmString name;
    name_ = QmIOInterface::GetTempFileName(name, std::filesystem::temp_directory_path().c_str(), "run");
    std::filesystem::remove(name_);
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput() {
    std::error_code ignored;
    std::filesystem::remove(name_, ignored);
  }
  const char* Name() const noexcept { return name_.c_str(); }

 private:
  std::string name_;
};

void WriteWholeFile(const std::string& fileName, const std::string& text) {
  QmFileReplacement replacement(fileName.c_str());
  replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
  replacement.Commit();
}

}  // namespace

int32_t RunSession(const RunSessionCommand& command) try {
  TSession session;
  ReadSessionFile(command.session.c_str(), session);
  const std::unique_ptr<SessionCalculation> calculation = MakeSessionCalculation(session);
  const TemporaryOutput output;
  const int32_t code = RunCancellable([&] { return calculation->Calculate(output.Name()); },
                                      [&] { calculation->Cancel(); });
  if (code != 0) {
    std::fprintf(stderr, "run-session: %s\n", calculation->ErrorText(code).c_str());
    return code;
  }
  const std::unique_ptr<SessionResult> result = calculation->ReadResult(output.Name());
  std::fputs(result->FirstPageText().c_str(), stdout);
  std::fflush(stdout);
  if (!command.cells.empty()) {
    WriteWholeFile(command.cells, result->CellLines());
  }
  if (!command.out.empty()) {
    result->WriteResultFile(command.out.c_str(), session);
  }
  return 0;
}
QM_TRAIL("RunSession()", kClassName)

}  // namespace run_session
