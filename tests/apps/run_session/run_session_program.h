// Running the run-session program from a test: its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

namespace run_session_test {

struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs program with the arguments (each quoted for the shell), its standard output and error caught in files
// under folder.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder);

}  // namespace run_session_test
