// The engine's side of the dialog tests' round trips: a session computed in the test's process, and the cell lines
// that run-session writes with --cells for the session file the dialog saved, which must be the same.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/run_session/session_result.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace engine_round_trip {

// The session computed into the file result, its matrix read back; the matrix deletes the file with itself.
inline void ComputeMatrix(const TSession& session, const std::string& result, VellMatrix3& matrix) {
  const std::unique_ptr<TCalc> calc = CreateSessionCalc(session, nullptr);
  ASSERT_EQ(calc->Calculate(result.c_str()), 0);
  matrix.SetTempFile(result.c_str());
  QmIO stream(result.c_str(), QM_IO_READ);
  matrix.Read(stream);
}

// The session computed into the file output, as run-session's cell lines of its result (matrix cells or listed
// records), which are also written to output + ".tsv".
inline std::string ComputedCells(const TSession& session, const std::string& output) {
  const std::unique_ptr<TCalc> calc = CreateSessionCalc(session, nullptr);
  EXPECT_EQ(calc->Calculate(output.c_str()), 0);
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), session);
  const std::string cells = output + ".tsv";
  {
    QmIO stream(cells.c_str(), QM_IO_WRITE | QM_IO_CREATE);
    result->WriteCellLines(stream);
  }
  return io_test::ReadAll(cells);
}

// The cell lines that the run-session program writes for the saved session file, into saved + "-cells.tsv"; a
// failed run fails the test and answers "".
inline std::string ProgramCells(const std::string& program, const std::string& saved) {
  const std::string cells = saved + "-cells.tsv";
  const run_session_test::ProgramRun run = run_session_test::RunProgram(
      program, {saved, "--cells", cells}, std::filesystem::path(saved).parent_path().string());
  if (run.status != 0) {
    ADD_FAILURE() << "run-session " << saved << " ended with " << run.status << ": " << run.errors;
    return "";
  }
  return io_test::ReadAll(cells);
}

}  // namespace engine_round_trip
