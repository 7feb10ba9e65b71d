// The command line of run-session: SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv], or SESSION --server
// ADDRESS [--user NAME] [--offline] [--out FILE] [--cells FILE.tsv], or --help.
#pragma once

#include <span>
#include <string>

namespace run_session {

inline constexpr const char* kRunSessionUsage =
    "Usage: run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]\n"
    "       run-session SESSION --server obp://HOST[:PORT] [--user NAME] [--offline] [--out FILE] [--cells FILE.tsv]\n"
    "  SESSION          a session file, in its binary or its text form\n"
    "  --data FOLDER    run against the database of FOLDER's database.ini: the session's files, related files,\n"
    "                   standard population and database selections are set again from it\n"
    "  --server ADDRESS run the session as a job on the computation server at ADDRESS (port 2038 unless given);\n"
    "                   the password is taken from the environment variable ORBALUX_SERVER_PASSWORD\n"
    "  --user NAME      the user name on the server (default: the user name of the program's last server login)\n"
    "  --offline        leave the job on the server, which tells the user by e-mail when it is done\n"
    "  --out FILE       write the result file: a matrix file, or a case-listing table file\n"
    "  --cells FILE     write every cell, one line each: page, row, column, value (17 digits, \".\" when missing)\n"
    "                   and flag word, separated by tabs\n"
    "Exit status: 0; the calculation's or the server's result code (11, 50, 51, 56, 57; 55 after Ctrl-C); 1 for an\n"
    "error, whose message and call path go to the standard error, or for a result left on the server; 2 for a bad\n"
    "command line.\n";

struct RunSessionCommand {
  bool help = false;
  std::string session;
  std::string data;
  std::string out;
  std::string cells;
  std::string server;
  std::string user;
  bool offline = false;
};

// The arguments after the program's name. A command line that does not hold exactly the arguments above raises a
// QmException that says what is wrong.
RunSessionCommand ParseRunSessionArguments(std::span<const char* const> arguments);

}  // namespace run_session
