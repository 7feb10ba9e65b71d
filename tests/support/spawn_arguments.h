// A child's command line and environment as posix_spawn takes them, for the tests and benchmarks that start a
// program of the build.
#pragma once

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace test_support {

// The words (the program, then its arguments) and this process's environment with the settings (NAME=VALUE) in
// place of its own variables of those names, each as an array that ends with a null pointer into the object.
class SpawnArguments {
 public:
  SpawnArguments(std::vector<std::string> words, const std::vector<std::string>& settings)
      : words_(std::move(words)), variables_(settings) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      bool replaced = false;
      for (const std::string& setting : settings) {
        replaced = replaced || variable.substr(0, variable.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
      }
      if (!replaced) {
        variables_.push_back(variable);
      }
    }
    for (std::string& word : words_) {
      argv_.push_back(word.data());
    }
    argv_.push_back(nullptr);
    for (std::string& variable : variables_) {
      envp_.push_back(variable.data());
    }
    envp_.push_back(nullptr);
  }
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;

  // The program's path.
  const char* Program() const { return argv_.front(); }
  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> variables_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace test_support
