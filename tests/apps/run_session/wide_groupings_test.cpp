// Groupings of a wide field, the user's choice on any numeric field: the frequency sample by a variable of the sample
// database's Patient ID (a 32-bit Number whose format reaches 2147483647) in place of its year, summary files off, in
// its binary record and its text form. A five-digit code variable whose MaxValue is the top the dialogs store for a
// five-digit recode (99999) with groupings below it opens again; a grouping as wide as 1-83935328 (1.7 GB before) or
// the format's top (refused before) runs; and each grouping counts, by sex, the cases the database's CSV copies hold
// in it. The survival and prevalence runs count by such a variable what they count by a narrow one.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "tests/apps/run_session/cells_file.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"

namespace {

const std::string kSamples = ORBALUX_SAMPLES;

struct Case {
  const char* what;
  int32_t maxValue;
  std::vector<std::pair<const char*, const char*>> groupings;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

// The ranges of a grouping's values ("1-5,8"), read here on their own.
std::vector<std::pair<int64_t, int64_t>> Ranges(const std::string& values) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  std::istringstream list(values);
  for (std::string range; std::getline(list, range, ',');) {
    const size_t dash = range.find('-');
    const int64_t low = std::stoll(range.substr(0, dash));
    ranges.emplace_back(low, dash == std::string::npos ? low : std::stoll(range.substr(dash + 1)));
  }
  return ranges;
}

// The cases of each grouping by sex (1 and 2), from the CSV copies of the sample's case files.
std::vector<std::map<int32_t, int64_t>> CountsFromTheCsvCopies(const Case& c) {
  std::vector<std::map<int32_t, int64_t>> counts(c.groupings.size());
  for (const char* file : {"cases1.csv", "cases2.csv"}) {
    std::ifstream csv(kSamples + "/database/" + file);
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line.rfind("Patient ID,Record Number,Number of Records,Sequence Number,Sex,", 0), 0U) << line;
    while (std::getline(csv, line)) {
      std::istringstream fields(line);
      std::vector<std::string> values;
      for (std::string value; std::getline(fields, value, ',');) {
        values.push_back(value);
      }
      const int64_t id = std::stoll(values.at(0));
      const int32_t sex = std::stoi(values.at(4));
      for (size_t g = 0; g < c.groupings.size(); ++g) {
        for (const auto& [low, high] : Ranges(c.groupings[g].second)) {
          if (id >= low && id <= high) {
            ++counts[g][sex];
            break;
          }
        }
      }
    }
  }
  return counts;
}

// The sample with its variable at index replaced by one of Patient ID of the same type, dimension and level, with
// the MaxValue and groupings.
TSession WithPatientId(const char* sample, size_t index, int32_t maxValue,
                       const std::vector<std::pair<const char*, const char*>>& groupings) {
  TSession session = run_session_test::ReadSample(sample);
  TSessionVar& replaced = *session.GetVariables().at(index);
  TSessionVar variable("Patient ID", replaced.GetDimension(), maxValue, replaced.GetType());
  variable.SetName("Patient ID");
  variable.SetDimensionLevel(replaced.GetDimensionLevel());
  for (const auto& [label, values] : groupings) {
    variable.AddFormat(label, values, nullptr);
  }
  replaced = variable;
  return session;
}

// The frequency sample by the case's variable of Patient ID in place of its year, summary files off.
TSession WideSession(const Case& c) {
  TSession session = WithPatientId("frequency.vf", 0, c.maxValue, c.groupings);
  session.SetParameter(session_parameters::kUseSummaryFiles, 0);
  return session;
}

// The cells run-session writes for the session file (they are checked to exist).
std::map<std::tuple<int, int, int>, std::pair<std::string, std::string>> CellsOfRun(const std::string& path,
                                                                                    const io_test::TempDir& folder) {
  const std::string cells = folder.Path("cells.tsv");
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path, "--cells", cells}, folder.Path());
  EXPECT_EQ(run.status, 0) << path << "\n" << run.errors;
  return run_session_test::CellsOf(cells);
}

class WideGroupingsTest : public ::testing::TestWithParam<Case> {};

TEST_P(WideGroupingsTest, BothFormsOpenRunAndCountTheCasesOfEachGrouping) {
  const Case& c = GetParam();
  const io_test::TempDir folder;
  const TSession session = WideSession(c);
  const std::string binary = folder.Path("wide.vf");
  const std::string text = folder.Path("wide.vf.txt");
  ASSERT_TRUE(session.WriteFile(binary.c_str()));
  ASSERT_TRUE(session.ExportAsText(text.c_str()));
  const std::vector<std::map<int32_t, int64_t>> expected = CountsFromTheCsvCopies(c);
  for (const std::string& path : {binary, text}) {
    const auto cells = CellsOfRun(path, folder);
    ASSERT_FALSE(cells.empty()) << path;
    for (int32_t g = 0; g < static_cast<int32_t>(c.groupings.size()); ++g) {
      // Each sex's count, then its row and cumulative percents.
      for (const auto& [sex, column] : {std::pair{1, 0}, std::pair{2, 3}}) {
        const auto count = expected[static_cast<size_t>(g)].find(sex);
        EXPECT_EQ(cells.at({0, g, column}).first,
                  std::to_string(count == expected[static_cast<size_t>(g)].end() ? 0 : count->second))
            << path << ", grouping " << c.groupings[static_cast<size_t>(g)].first << ", sex " << sex;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Groupings, WideGroupingsTest,
                         ::testing::Values(Case{"a five-digit code variable with groupings below its top",
                                                99999,
                                                {{"Low", "1-5000"}, {"High", "5001-18843"}, {"Recode", "20010-37000"}}},
                                           Case{"one grouping of 84 million values", 83935328, {{"All", "1-83935328"}}},
                                           Case{"the format's top", 2147483647, {{"All", "1-2147483647"}}},
                                           Case{"overlapping wide groupings and a single value",
                                                2147483647,
                                                {{"Low", "1-9999"}, {"Most", "5000-2147483647"}, {"Seven", "7"}}}));

// The other kinds whose calculations count by a variable's value rows: a survival life table by Patient ID groups,
// the period analysis by them, prevalence with them as its survival cohorts (which may not overlap: each case falls in
// one cohort). Over the format's top (rows of ranges of values, the binary record and the text form) each counts what
// it counts with a MaxValue of 65535 (a row per value, as every run did before; the sample's Patient IDs lie below it).
TEST(WideGroupingsTest, EveryKindCountsAWideVariableAsARowPerValue) {
  using Groupings = std::vector<std::pair<const char*, const char*>>;
  const Groupings overlapping = {{"Low", "1-9000"}, {"High", "9001-18843"}, {"Some", "5000-12000"}, {"Seven", "7"}};
  const Groupings cohorts = {
      {"Low", "1-6,8-9000"}, {"High", "9001-12000,12002-18843"}, {"Seven", "7"}, {"Some", "12001"}};
  struct Kind {
    const char* sample;
    size_t variable;
    const Groupings& groupings;
  };
  for (const Kind& kind : {Kind{"survival-relative.vs", 0, overlapping}, Kind{"survival-period.vs", 0, overlapping},
                           Kind{"prevalence.vp", 4, cohorts}}) {
    const Groupings& groupings = kind.groupings;
    const io_test::TempDir folder;
    const std::string narrow = folder.Path("narrow.txt");
    const std::string binary = folder.Path("wide");
    const std::string text = folder.Path("wide.txt");
    ASSERT_TRUE(WithPatientId(kind.sample, kind.variable, 65535, groupings).ExportAsText(narrow.c_str()));
    const TSession wide = WithPatientId(kind.sample, kind.variable, 2147483647, groupings);
    ASSERT_TRUE(wide.WriteFile(binary.c_str()));
    ASSERT_TRUE(wide.ExportAsText(text.c_str()));
    const auto expected = CellsOfRun(narrow, folder);
    EXPECT_GT(expected.size(), 40U) << kind.sample;
    EXPECT_EQ(CellsOfRun(binary, folder), expected) << kind.sample;
    EXPECT_EQ(CellsOfRun(text, folder), expected) << kind.sample;
  }
}

}  // namespace
