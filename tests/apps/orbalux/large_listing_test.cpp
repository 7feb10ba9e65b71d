// A large listing opens without stopping the program. The case-listing sample, made over a database of 220,000 cases
// (more than 200,000 people), is executed: from Execute until the listing's window shows, the program's message loop
// handles the ticks of a timer of its own at least once a second, so a menu chosen at any moment meanwhile is answered
// within a second; the listing then shows every case, and the program ends, the listing closed unsaved.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "client/results/mdi_table.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/preferences.h"
#include "library/startup/qm_library.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

using Clock = std::chrono::steady_clock;

// Cases of the database: some 207,000 people.
constexpr int32_t kCases = 220000;
constexpr int32_t kLeastPeople = 200000;
constexpr uint64_t kSeed = 7;
constexpr const char* kListingSample = "case-listing.vl";
// The timer's interval, and the longest the loop may leave it waiting: a menu must answer within a second.
constexpr std::chrono::milliseconds kTick(20);
constexpr std::chrono::milliseconds kLongestWait(1000);
// How long the listing may take to be made and shown under the sanitizers.
constexpr int kListingWaitMs = 240000;

// The longest the program's message loop left a timer of its own waiting since the watch began: how long a menu
// chosen meanwhile would have waited for the program.
class TLongestWait {
 public:
  TLongestWait() : last_(Clock::now()) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(kTick);
  }

  std::chrono::milliseconds Longest() {
    Tick();
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
  }

 private:
  void Tick() {
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QTimer timer_;
  Clock::time_point last_;
  Clock::duration longest_{};
};

// The number of people the listing's footnotes give ("Number of people: 207,123"); -1 without one.
int32_t PeopleListed(const std::string& footnotes) {
  const std::string label = "Number of people: ";
  const size_t at = footnotes.find(label);
  if (at == std::string::npos) {
    return -1;
  }
  std::string digits;
  for (size_t c = at + label.size(); c < footnotes.size() && (std::isdigit(footnotes[c]) != 0 || footnotes[c] == ',');
       ++c) {
    if (footnotes[c] != ',') {
      digits += footnotes[c];
    }
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

class LargeListingTest : public ProgramScenario {
 protected:
  // The database and the session are made with the library started for them, as the program starts it itself.
  LargeListingTest() {
    QmInitializeLibrary();
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = Path("large");
    options.cases = kCases;
    options.seed = kSeed;
    synthetic_registry::WriteRegistryDatabase(options);
    TPreferences().SetDataLocation((options.folder + "/").c_str(), 1, true);
    for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(options.folder)) {
      if (sample.fileName == kListingSample) {
        EXPECT_TRUE(sample.session.WriteFile(Path(kListingSample).c_str()));
      }
    }
    QmShutdownLibrary();
  }
};

TEST_F(LargeListingTest, TheProgramAnswersWithinASecondWhileAListingOfMoreThan200000PeopleOpens) {
  ui.AnswerBox("has been modified", IDNO);
  EXPECT_EQ(RunProgram({Path(kListingSample)},
                       [this]() -> TScenarioTask {
                         co_await Until("the session window", [this] { return Find("TMDISession") != nullptr; });
                         TLongestWait wait;
                         Command(kExecute);
                         co_await Until(
                             "the listing's window", [this] { return Find("TMDITable") != nullptr; }, kListingWaitMs);
                         co_await Settled();
                         EXPECT_LT(wait.Longest(), kLongestWait)
                             << "the program left its events waiting that long while the listing was made and opened";
                         auto& listing = dynamic_cast<TMDITable&>(*Find("TMDITable"));
                         EXPECT_EQ(listing.Grid().GetRowCount(), kCases);
                         EXPECT_GE(PeopleListed(listing.GetInformation(-1)), kLeastPeople)
                             << listing.GetInformation(-1);
                         ExpectArrangement("the listing opened");
                         co_await Shot("a listing of " + std::to_string(kCases) + " cases opened");
                         Command(CM_EXIT);
                       }),
            0);
}

}  // namespace
}  // namespace scenario
