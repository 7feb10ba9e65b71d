#include "apps/run_session/run_session_arguments.h"

#include <string>

#include "library/core/qm_exception.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "RunSessionArguments";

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
    std::string* value = argument == "--data"     ? &command.data
                         : argument == "--out"    ? &command.out
                         : argument == "--cells"  ? &command.cells
                         : argument == "--server" ? &command.server
                         : argument == "--user"   ? &command.user
                                                  : nullptr;
    if (value == nullptr) {
      if (argument.starts_with("-")) {
        QmException::ThrowFormatted("Unknown argument \"%s\"", kClassName, argument.c_str());
      }
      if (!command.session.empty()) {
        QmException::ThrowFormatted("Only one session file, not also \"%s\"", kClassName, argument.c_str());
      }
      command.session = argument;
      continue;
    }
    if (!value->empty()) {
      QmException::ThrowFormatted("%s is given twice", kClassName, argument.c_str());
    }
    if (i + 1 == arguments.size() || *arguments[i + 1] == '\0') {
      QmException::ThrowFormatted("%s needs a value", kClassName, argument.c_str());
    }
    *value = arguments[++i];
  }
  if (command.help) {
    return command;
  }
  if (command.session.empty()) {
    QmException::Throw("The session file is missing", kClassName);
  }
  if (command.server.empty() && (!command.user.empty() || command.offline)) {
    QmException::Throw("--user and --offline go with --server", kClassName);
  }
  if (!command.server.empty() && !command.data.empty()) {
    QmException::Throw("--data cannot go with --server: the server sets the session up", kClassName);
  }
  if (command.offline && (!command.out.empty() || !command.cells.empty())) {
    QmException::Throw("--offline leaves the result on the server: --out and --cells cannot go with it", kClassName);
  }
  return command;
}
QM_TRAIL("ParseRunSessionArguments()", kClassName)

}  // namespace run_session
