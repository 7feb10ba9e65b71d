#include "apps/make_database/make_database_arguments.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "library/core/qm_exception.h"

namespace synthetic_registry {

namespace {

constexpr const char* kClassName = "MakeDatabaseArguments";

// A whole decimal number from minimum to maximum, digits only.
template <class Integer>
Integer ParseNumber(const char* option, const char* text, Integer minimum, Integer maximum) {
  Integer value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (*text == '\0' || *text == '-' || *text == '+' || error != std::errc() || stop != end || value < minimum ||
      value > maximum) {
    QmException::ThrowFormatted("%s takes a whole number from %s to %s, not \"%s\"", kClassName, option,
                                std::to_string(minimum).c_str(), std::to_string(maximum).c_str(), text);
  }
  return value;
}

}  // namespace

MakeDatabaseCommand ParseMakeDatabaseArguments(std::span<const char* const> arguments) try {
  MakeDatabaseCommand command;
  bool haveOut = false;
  bool haveCases = false;
  bool haveSeed = false;
  bool haveSubfolder = false;
  bool haveRateLocation = false;
  bool leaveOut = false;
  bool haveNoCategories = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string option = arguments[i];
    if (option == "--help") {
      command.help = true;
      continue;
    }
    DatabaseLayout& layout = command.options.layout;
    bool* const switched = option == "--csv"             ? &command.options.csv
                           : option == "--capital-keys"  ? &layout.capitalKeys
                           : option == "--backslashes"   ? &layout.backslashes
                           : option == "--no-categories" ? &haveNoCategories
                                                         : nullptr;
    if (switched != nullptr) {
      *switched = true;
      continue;
    }
    bool* seen = option == "--out"             ? &haveOut
                 : option == "--cases"         ? &haveCases
                 : option == "--seed"          ? &haveSeed
                 : option == "--subfolder"     ? &haveSubfolder
                 : option == "--rate-location" ? &haveRateLocation
                 : option == "--leave-out"     ? &leaveOut
                                               : nullptr;
    if (seen == nullptr) {
      QmException::ThrowFormatted("Unknown argument \"%s\"", kClassName, option.c_str());
    }
    if (*seen && seen != &leaveOut) {
      QmException::ThrowFormatted("%s is given twice", kClassName, option.c_str());
    }
    if (i + 1 == arguments.size()) {
      QmException::ThrowFormatted("%s needs a value", kClassName, option.c_str());
    }
    *seen = true;
    const char* value = arguments[++i];
    if (seen == &haveOut) {
      command.options.folder = value;
    } else if (seen == &haveCases) {
      command.options.cases = ParseNumber<int32_t>("--cases", value, 1, std::numeric_limits<int32_t>::max());
    } else if (seen == &haveSeed) {
      command.options.seed = ParseNumber<uint64_t>("--seed", value, 0, std::numeric_limits<uint64_t>::max());
    } else if (*value == '\0') {
      QmException::ThrowFormatted("%s needs a value", kClassName, option.c_str());
    } else if (seen == &haveSubfolder) {
      layout.subfolder = value;
    } else if (seen == &haveRateLocation) {
      layout.rateLocation = value;
    } else {
      layout.omittedKeys.emplace_back(value);
    }
  }
  command.options.layout.categories = !haveNoCategories;
  if (!command.help) {
    for (const auto& [seen, option] : {std::pair{haveOut, "--out"}, {haveCases, "--cases"}, {haveSeed, "--seed"}}) {
      if (!seen) {
        QmException::ThrowFormatted("%s is missing", kClassName, option);
      }
    }
    if (command.options.folder.empty()) {
      QmException::Throw("--out needs a folder name", kClassName);
    }
  }
  return command;
}
QM_TRAIL("ParseMakeDatabaseArguments()", kClassName)

}  // namespace synthetic_registry
