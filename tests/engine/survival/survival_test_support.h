// A survival session over a generated registry database, as the session pages set one up: the database's files and
// special strings, the expected-rate table, the dates, the intervals and the row variable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/support/io_test_support.h"

namespace survival_test {

struct SessionSettings {
  int32_t statistic = statistic_codes::kObservedSurvival;
  int32_t intervals = 10;
  int32_t months = 12;
  int32_t heterogeneity = 0;
  int32_t standardSelections = 0;
  int32_t generalSelections = 0;
  std::string special;
  // "field~values", or empty.
  std::string user;
  int32_t lostMonth = 12;
  int32_t lostYear = 2021;
  int32_t excludeUnknownCause = 0;
  int32_t censorUnknownCause = 0;
  int32_t includeOtherCause = 0;
  // "Sex", or "Age Groups" (merged, overlapping: 0-110 and 65-110).
  std::string rows = "Sex";
  bool listing = false;
};

// The merged age groups of the "Age Groups" row variable.
inline constexpr const char* kAllAges = "{main.Age at Diagnosis}=0-110";
inline constexpr const char* kOlderAges = "{main.Age at Diagnosis}=65-110";

TSession MakeSurvivalSession(const std::string& databaseFolder, const SessionSettings& settings);

// A variable of groups "Group 1" .. "Group n" holding the values 1 .. n.
TSessionVar NumberedVariable(const char* name, int32_t dimension, int32_t type, int32_t groups);

// The database fields a hand-built prevalence session names: the vital status (1 alive, 2 dead), the diagnosis
// month and year, and the first-malignant selection that the default multiple-primary rule uses.
void SetPrevalenceFields(TSession& session);

// The parts of text between separators.
std::vector<std::string> Split(const std::string& text, char separator);
// The settings of a reference script's "session" line (key=value each).
SessionSettings SettingsOf(const std::map<std::string, std::string>& values);

// A generated registry database (without CSV copies) in a temporary folder, with the library started for its life.
class GeneratedRegistry {
 public:
  GeneratedRegistry(int32_t cases, uint64_t seed);
  ~GeneratedRegistry();
  std::string Folder() const { return dir_.Path("registry"); }
  std::string Path(const char* name) const { return dir_.Path(name); }

 private:
  io_test::TempDir dir_;
};

// actual within 1e-12 relative of the reference's text.
void ExpectClose(double actual, const std::string& expected, const std::string& where);

// The message of the library exception the call raises; empty when it raises none.
std::string MessageOf(const std::function<void()>& run);

}  // namespace survival_test
