// The command line of run-session: SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv], or SESSION --server
// ADDRESS [--user NAME] [--offline] [--out FILE] [--cells FILE.tsv], either with [--export DATA [--dictionary FILE]
// [--sas FILE] [--export-option NAME=VALUE]...] and [--referent-rates TABLE], or --help.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace run_session {

inline constexpr const char* kRunSessionUsage =
    "Usage: run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]\n"
    "       run-session SESSION --server obp://HOST[:PORT] [--user NAME] [--offline] [--out FILE] [--cells FILE.tsv]\n"
    "       either with [--export DATA [--dictionary FILE] [--sas FILE] [--export-option NAME=VALUE]...]\n"
    "       and [--referent-rates TABLE]\n"
    "  SESSION          a session file, in its binary or its text form; or a saved result, a matrix file or a\n"
    "                   case-listing table file, which is shown, saved and exported as it is\n"
    "  --data FOLDER    run on the database of FOLDER's database.ini, ahead of the data locations of the\n"
    "                   preferences, instead of the database whose database.ini names the session's case file\n"
    "  --server ADDRESS run the session as a job on the computation server at ADDRESS (port 2038 unless given);\n"
    "                   the password is taken from the environment variable ORBALUX_SERVER_PASSWORD\n"
    "  --user NAME      the user name on the server (default: the user name of the program's last server login)\n"
    "  --offline        leave the job on the server, which tells the user by e-mail when it is done\n"
    "  --out FILE       write the result file: a matrix file, or a case-listing table file\n"
    "  --cells FILE     write every cell, one line each: page, row, column, value (17 digits, \".\" when missing)\n"
    "                   and flag word, separated by tabs\n"
    "  --export DATA    export the result as a text data file (gzip-compressed when DATA ends in \".gz\") with its\n"
    "                   dictionary, by default DATA with the extension \".dic\"\n"
    "  --dictionary FILE  the dictionary's file\n"
    "  --sas FILE       also write the SAS program that reads the data file\n"
    "  --export-option NAME=VALUE  one export setting by its stored name, over the stored defaults: ExpDelimiter\n"
    "                   (0 tab, 1 space, 2 comma, 3 semicolon), ExpMissing (1 period, else space), ExpUseQuotes,\n"
    "                   ExpRemoveSeparators, ExpRemoveFlags, ExpUnixFile, ExpVariableFormat (0 numeric, 1 quoted\n"
    "                   labels, 2 labels; a case listing's numeric is labels), ExpFieldNames, ExpColumnVars,\n"
    "                   ExpSaveAsGZip (flags 0 or 1)\n"
    "  --referent-rates TABLE  write a rate result (a session with [Flags] \"MPSIR Referent Rates=1\") as an\n"
    "                   MP-SIR referent-rate table TABLE in a new folder, the folder TABLE names, which must not\n"
    "                   exist yet\n"
    "Exit status: 0; the calculation's result code (11, 50, 51, 56, 57) or that of a server's calculation (11, 50 to\n"
    "57); 55 after Ctrl-C, also during the export, or for a job the server cancelled; 1 for an error, whose message\n"
    "goes to the standard error and its calls to run-session.log in the folder of the program's settings, or for a\n"
    "result left on the server; 2 for a bad command line.\n";

struct RunSessionCommand {
  bool help = false;
  std::string session;
  std::string data;
  std::string out;
  std::string cells;
  std::string server;
  std::string user;
  bool offline = false;
  std::string exportData;
  std::string dictionary;
  std::string sas;
  std::string referentRates;
  // The --export-option settings in their order: stored value name and value.
  std::vector<std::pair<std::string, int32_t>> exportOptions;
};

// The arguments after the program's name. A command line that does not hold exactly the arguments above raises a
// QmException that says what is wrong.
RunSessionCommand ParseRunSessionArguments(std::span<const char* const> arguments);

}  // namespace run_session
