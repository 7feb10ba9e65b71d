/*
 * Reads the command line into a RunSessionCommand in one pass from left to right, then tests which
 * options may stand together. In the pass each argument is a switch, an option that takes the next
 * argument as its value, or the session file. An empty string in the command means "not given",
 * and the tests for repeated and for combined options both rest on that. The first error found
 * ends the parsing with an exception.
 */
#include "apps/run_session/run_session_arguments.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "library/core/qm_exception.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSessionArguments";

// NAME=VALUE with a whole number for VALUE.
std::pair<std::string, int32_t> ExportOption(const std::string& text) {
  const size_t equals = text.find('=');
  int32_t value = 0;
  const char* end = text.data() + text.size();
  // Without "=" the sum wraps round to 0 and the parse starts at the beginning of the text; the
  // npos test below then refuses it whatever the parse gave.
  const auto [stop, error] = std::from_chars(text.data() + std::min(equals + 1, text.size()), end, value);
  // "A=12" gives A and 12. Refused are "=5" (no name), "A=" (no number), "A=1x" (text left over)
  // and "A=3000000000" (beyond 32 bits).
  if (equals == 0 || equals == std::string::npos || error != std::errc() || stop != end) {
    QmException::ThrowFormatted("--export-option needs NAME=VALUE with a whole number, not \"%s\"", kClassName,
                                text.c_str());
  }
  return {text.substr(0, equals), value};
}

}  // namespace

RunSessionCommand ParseRunSessionArguments(std::span<const char* const> arguments) try {
  RunSessionCommand command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string argument = arguments[i];
    if (argument == "--help") {
      command.help = true;
      continue;
    }
    if (argument == "--offline") {
      command.offline = true;
      continue;
    }
    const bool option = argument == "--export-option";
    // Points at the field the option fills, so that the tests and the storing below are written
    // once. It stays null for --export-option, which adds to a list and may be repeated.
    std::string* value = argument == "--data"             ? &command.data
                         : argument == "--out"            ? &command.out
                         : argument == "--cells"          ? &command.cells
                         : argument == "--server"         ? &command.server
                         : argument == "--user"           ? &command.user
                         : argument == "--export"         ? &command.exportData
                         : argument == "--dictionary"     ? &command.dictionary
                         : argument == "--sas"            ? &command.sas
                         : argument == "--referent-rates" ? &command.referentRates
                                                          : nullptr;
    if (value == nullptr && !option) {
      // Values are consumed together with their option and never come here, so a value may begin
      // with a dash while a session file may not.
      if (argument.starts_with("-")) {
        QmException::ThrowFormatted("Unknown argument \"%s\"", kClassName, argument.c_str());
      }
      if (!command.session.empty()) {
        QmException::ThrowFormatted("Only one session file, not also \"%s\"", kClassName, argument.c_str());
      }
      command.session = argument;
      continue;
    }
    if (value != nullptr && !value->empty()) {
      QmException::ThrowFormatted("%s is given twice", kClassName, argument.c_str());
    }
    // The end is tested before the next argument is read. An empty value is refused because it
    // would look like an option not given.
    if (i + 1 == arguments.size() || *arguments[i + 1] == '\0') {
      QmException::ThrowFormatted("%s needs a value", kClassName, argument.c_str());
    }
    if (option) {
      // The step to the next argument keeps the loop from taking the value for an argument of its
      // own.
      command.exportOptions.push_back(ExportOption(arguments[++i]));
    } else {
      *value = arguments[++i];
    }
  }
  // Help needs no session file and skips the tests below, but an error met during the pass is
  // raised even beside --help.
  if (command.help) {
    return command;
  }
  if (command.session.empty()) {
    QmException::Throw("The session file is missing", kClassName);
  }
  // --referent-rates is not tested here, as it may be given without --export.
  if (command.exportData.empty() &&
      (!command.dictionary.empty() || !command.sas.empty() || !command.exportOptions.empty())) {
    QmException::Throw("--dictionary, --sas and --export-option need --export", kClassName);
  }
  if (command.server.empty() && (!command.user.empty() || command.offline)) {
    QmException::Throw("--user and --offline go with --server", kClassName);
  }
  if (!command.server.empty() && !command.data.empty()) {
    QmException::Throw("--data cannot go with --server: the server sets the session up", kClassName);
  }
  if (command.offline && (!command.out.empty() || !command.cells.empty() || !command.exportData.empty() ||
                          !command.referentRates.empty())) {
    QmException::Throw(
        "--offline leaves the result on the server: --out, --cells, --export and --referent-rates cannot go with it",
        kClassName);
  }
  return command;
}
QM_TRAIL("ParseRunSessionArguments()", kClassName)

}  // namespace run_session
