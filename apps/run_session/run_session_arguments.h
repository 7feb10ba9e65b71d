// The command line of run-session: SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv], or --help.
#pragma once

#include <span>
#include <string>

namespace run_session {

inline constexpr const char* kRunSessionUsage =
    "Usage: run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]\n"
    "  SESSION          a session file, in its binary or its text form\n"
    "  --data FOLDER    run against the database of FOLDER's database.ini: the session's files, related files,\n"
    "                   standard population and database selections are set again from it\n"
    "  --out FILE       write the result file: a matrix file, or a case-listing table file\n"
    "  --cells FILE     write every cell, one line each: page, row, column, value (17 digits, \".\" when missing)\n"
    "                   and flag word, separated by tabs\n"
    "Exit status: 0; the calculation's result code (11, 50, 51, 56, 57; 55 after Ctrl-C); 1 for an error, whose\n"
    "message and call path go to the standard error; 2 for a bad command line.\n";

struct RunSessionCommand {
  bool help = false;
  std::string session;
  std::string data;
  std::string out;
  std::string cells;
};

// The arguments after the program's name. A command line that does not hold exactly the arguments above raises a
// QmException that says what is wrong.
RunSessionCommand ParseRunSessionArguments(std::span<const char* const> arguments);

}  // namespace run_session
