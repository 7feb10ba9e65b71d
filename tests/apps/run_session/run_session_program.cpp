/*
 * Runs a program through the shell, waits for it to end, then reads back what it printed from two
 * files.
 */
#include "tests/apps/run_session/run_session_program.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/io_test_support.h"

namespace run_session_test {

namespace {

// A single quote cannot stand inside single quotes, so each one closes, escapes and reopens them:
// a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder) {
  const std::string output = folder + "/stdout.txt";
  const std::string errors = folder + "/stderr.txt";
  std::string command = Quoted(program);
  for (const std::string& argument : arguments) {
    command += " " + Quoted(argument);
  }
  // Both names are fixed and truncated here, so runs that overlap need separate folders.
  command += " >" + Quoted(output) + " 2>" + Quoted(errors);
  const int status = std::system(command.c_str());
  ProgramRun run;
  // -1 lies outside the exit codes 0 to 255, so an abnormal end matches none of them.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = io_test::ReadAll(output);
  run.errors = io_test::ReadAll(errors);
  return run;
}

}  // namespace run_session_test
