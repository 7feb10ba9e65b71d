// A user's path through the program started as a process of its own on a display with a window manager, every step
// a key or a click at the X server: started without files, the program is handed the six samples by a second start;
// File > New > Frequency Session; on the Table page Age in Single Years (System-Supplied) goes to Row and Sex
// (Demographics) to Column by their buttons; Execute; then on the result Ctrl+M, which copies every page under a
// progress box, and Matrix > Export > Text File > OK. Then File > New > Case Listing Session, Sex to Column by its
// button, Execute, and on the listing File > Save As, once to a new file and once over it, answering the question
// whether to replace it. After each command the result window is still the program's active MDI child and the frame
// the window manager's active window, not the first window of the run (a button of the Table page that disabled
// itself while it had the focus once left the frame without a focus after the next progress box, and the frame's
// activation then brought the first window forward). And with the handed-over listing maximised by a double click on
// its title bar, File > New > Frequency Session opens maximised, filling the client in front of the others (it lay at
// its normal size behind the listing, restored, while the frame showed it maximised), and Session > Execute on it opens
// the listing's result maximised in front (it opened at its normal size). And a box at Execute leaves the session
// that ran it active: after File > New > Frequency Session, a new survival session with Period Survival ticked and
// Year of Diagnosis put on the rows by the Table page's Row button, or a new rate session with rate ratios asked for
// and Sex put on the columns by the Column button, is run from the tool bar's Execute button; the refusal is closed
// with OK, the question about the missing rows answered No; the session stays the active window, and File > Save As
// saves that session, not the frequency session (the button that disabled itself left the frame without a focus,
// and the frame, active again after the box, gave the focus and the activation to the first window of the run). And
// over a registry's database whose fields have no category, File > New opens a session of every kind. Each key waits
// for what it acts on, within a time limit that fails saying what was seen: a menu's key for that menu to be open
// (the probe says which), a box's key for the box to be active, the command after Ctrl+M for the copy to reach the
// clipboard.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/apps/orbalux_user/probed_program.h"
#include "tests/apps/orbalux_user/x_user.h"
#include "tests/support/cached_registry_database.h"
#include "tests/support/io_test_support.h"
#include "tests/support/sample_referent_rates.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/spawn_arguments.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the program, a second start or a job may take under the sanitizers.
constexpr int kLongWaitMs = 120000;
// How long a box or a window may take to come or go.
constexpr int kShortWaitMs = 20000;
// The activation counts as settled once neither the program nor the window manager changed it for this long.
constexpr int kSettledMs = 1200;
constexpr auto kPollStep = std::chrono::milliseconds(50);
// How often a double click on a title bar is given before its window must be maximised.
constexpr int kDoubleClickAttempts = 3;
// The virtual display's screen.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
// The session windows' Execute command, also their tool-bar button.
constexpr int kExecute = 5000;

const std::string kSamples = ORBALUX_SAMPLES;
const std::vector<std::string> kHandedOver = {"frequency.vf",  "crude-rates.vi", "survival-relative.vs",
                                              "prevalence.vp", "mpsir.vm",       "case-listing.vl"};

bool IsFrame(const std::string& title) {
  return title.rfind("Orbalux", 0) == 0;
}

// The kind of the session saved in the file ("Survival", "Rate" ...); empty when it holds none.
std::string SavedKind(const std::string& path) {
  try {
    QmIO stream(path.c_str(), QM_IO_READ);
    TSession session;
    session.Read(stream);
    QmString kind;
    return static_cast<const char*>(session.GetSessionTypeName(kind));
  } catch (const QmException&) {
    return {};
  }
}

class UserPathTest : public ::testing::Test {
 protected:
  UserPathTest()
      : home_("HOME", Folder("home").c_str()),
        config_("XDG_CONFIG_HOME", Folder("config").c_str()),
        data_("XDG_DATA_HOME", Folder("data").c_str()),
        temp_("TMPDIR", Folder("tmp").c_str()) {}

  void SetUp() override {
    if (!ui_test::DisplayUnavailable().empty()) {
      GTEST_SKIP() << "No display with a window manager: " << ui_test::DisplayUnavailable();
    }
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      GTEST_SKIP() << "A user's keys and clicks need an X display (ORBALUX_UI_TEST_DISPLAY=virtual gives one)";
    }
    if (const std::string why = x_user::Unavailable(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    const TPreferences preferences;
    preferences.SetDataLocation((kSamples + "/database/").c_str(), 1, true);
    preferences.SetDataUser((Folder("user") + "/").c_str());
    preferences.SetDataTemp((Folder("tmp") + "/").c_str());
    for (const std::string& sample : kHandedOver) {
      std::filesystem::copy_file(kSamples + "/" + sample, Folder("work") + "/" + sample);
    }
  }

  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(dir_.Path(name));
    return dir_.Path(name);
  }

  // Waits until ready answers true; false after timeoutMs.
  static bool Until(const std::function<bool()>& ready, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
      if (Clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(kPollStep);
    }
    return true;
  }

  // The program's activation once it and the window manager's have stayed the same for a while.
  TProbedProgram::TActivation Settled(TProbedProgram& program, std::string& managerActive) {
    TProbedProgram::TActivation seen = program.Activation();
    managerActive = x_user::ActiveWindowTitle();
    Clock::time_point since = Clock::now();
    Until(
        [&] {
          const TProbedProgram::TActivation now = program.Activation();
          const std::string manager = x_user::ActiveWindowTitle();
          if (now.window != seen.window || now.child != seen.child || manager != managerActive) {
            seen = now;
            managerActive = manager;
            since = Clock::now();
          }
          return Clock::now() - since >= std::chrono::milliseconds(kSettledMs);
        },
        kShortWaitMs);
    return seen;
  }

  // After the command, the window of that caption (a result, a session) is the active MDI child of the active frame.
  void ExpectActive(TProbedProgram& program, const std::string& command, const std::string& window) {
    std::string managerActive;
    const TProbedProgram::TActivation activation = Settled(program, managerActive);
    EXPECT_TRUE(IsFrame(managerActive)) << "after " << command << " the window manager's active window is \""
                                        << managerActive << "\", not the frame";
    EXPECT_TRUE(IsFrame(activation.window))
        << "after " << command << " the program's active window is \"" << activation.window << "\"";
    EXPECT_EQ(activation.child, window) << "after " << command << " the program's active MDI child is \""
                                        << activation.child << "\", not \"" << window << "\"";
  }

  // A click on the middle of the tab, button or tree item of that text in the active MDI child.
  static void ClickOn(TProbedProgram& program, const std::string& text) {
    std::optional<std::pair<int, int>> point;
    ASSERT_TRUE(Until([&] { return (point = program.Where(text)).has_value(); }, kShortWaitMs))
        << "no \"" << text << "\" shows in the active window";
    ASSERT_TRUE(x_user::Click(point->first, point->second)) << "the click on \"" << text << "\" failed";
  }

  static void Type(const std::vector<std::string>& chords) {
    ASSERT_TRUE(x_user::Keys(chords)) << "typing " << chords.front() << "... failed";
  }

  // A command from the menus, a key at a time: each key but the last opens the menu of that title, which must show
  // before the next key is typed; after the last no menu is open.
  static void Choose(TProbedProgram& program, const std::vector<std::string>& chords,
                     const std::vector<std::string>& menus) {
    for (size_t i = 0; i < chords.size(); ++i) {
      ASSERT_NO_FATAL_FAILURE(Type({chords[i]}));
      const std::string menu = i + 1 < chords.size() ? menus.at(i) : std::string();
      std::optional<std::string> open;
      ASSERT_TRUE(Until([&] { return (open = program.Menu()) == menu; }, kShortWaitMs))
          << "after " << chords[i] << " the open menu is \"" << open.value_or("(no answer)") << "\", not \"" << menu
          << "\"";
    }
  }

  // Waits until a box of the program, not the frame, is the active window of the program and the window manager.
  static void BoxActive(TProbedProgram& program, const std::string& what) {
    std::string seen;
    ASSERT_TRUE(Until(
        [&] {
          seen = program.Activation().window;
          return !IsFrame(seen) && !seen.empty() && x_user::ActiveWindowTitle() == seen;
        },
        kShortWaitMs))
        << "no " << what << "; the program's active window is \"" << seen << "\", the window manager's \""
        << x_user::ActiveWindowTitle() << "\"";
  }

  // Waits until the frame is the active window again, of the program and the window manager.
  static void FrameActive(TProbedProgram& program, const std::string& what) {
    ASSERT_TRUE(Until([&] { return IsFrame(program.Activation().window) && IsFrame(x_user::ActiveWindowTitle()); },
                      kShortWaitMs))
        << what << " stays: the program's active window is \"" << program.Activation().window
        << "\", the window manager's \"" << x_user::ActiveWindowTitle() << "\"";
  }

  // File > New and the item's letter: a new session window of that caption, settled.
  void NewSession(TProbedProgram& program, const std::string& letter, const std::string& caption) {
    ASSERT_NO_FATAL_FAILURE(Choose(program, {"alt+f", "n", letter}, {"File", "New"}));
    ASSERT_TRUE(Until([&] { return program.Activation().child == caption; }, kShortWaitMs))
        << "File > New made no " << caption;
    std::string managerActive;
    Settled(program, managerActive);
    ASSERT_NO_FATAL_FAILURE(ClickOn(program, "Table"));
    ASSERT_TRUE(Until([&] { return program.Where("Find...").has_value(); }, kShortWaitMs)) << "no Table page";
  }

  // On the Table page, the first variable of the folder, chosen with the keys, goes to the list of the button.
  static void GiveVariable(TProbedProgram& program, const std::string& folder, const std::string& button) {
    ASSERT_NO_FATAL_FAILURE(ClickOn(program, folder));
    ASSERT_NO_FATAL_FAILURE(Type({"Right", "Down"}));
    ASSERT_TRUE(Until([&] { return program.Where(button).has_value(); }, kShortWaitMs))
        << button << " stays grey after the first variable of " << folder << " was chosen";
    ASSERT_NO_FATAL_FAILURE(ClickOn(program, button));
  }

  // Session > Execute: the result window of that caption.
  void Execute(TProbedProgram& program, const std::string& result) {
    ASSERT_NO_FATAL_FAILURE(Choose(program, {"alt+s", "e"}, {"Session"}));
    ASSERT_TRUE(Until([&] { return program.Activation().child == result; }, kLongWaitMs))
        << "Execute gave no result; the active window is \"" << program.Activation().child << "\"";
    ExpectActive(program, "Execute", result);
  }

  // A double click on the active child's title bar maximises it; one that a loaded machine delivered too slowly for
  // one is given again, as a user gives it.
  static void MaximiseActive(TProbedProgram& program) {
    const auto maximised = [&program] { return program.Place().rfind("place 1 ", 0) == 0; };
    for (int attempt = 0; attempt < kDoubleClickAttempts && !maximised(); ++attempt) {
      std::optional<std::pair<int, int>> title;
      ASSERT_TRUE(Until([&] { return (title = program.TitleBar()).has_value(); }, kShortWaitMs)) << "no title bar";
      ASSERT_TRUE(x_user::DoubleClick(title->first, title->second));
      Until(maximised, kShortWaitMs / kDoubleClickAttempts);
    }
    ASSERT_TRUE(maximised()) << "the double click on the title bar did not maximise the active window";
  }

  // File > Save As to the path typed into the save box, over a file there when over says so (the question whether
  // to replace it answered Yes); then the window saved, of that caption, is active.
  void SaveAs(TProbedProgram& program, const std::string& path, const std::string& caption, bool over = false) {
    const std::string command = over ? "File > Save As over the file > Yes" : "File > Save As";
    ASSERT_NO_FATAL_FAILURE(Choose(program, {"alt+f", "a"}, {"File"}));
    ASSERT_TRUE(Until([&] { return program.Activation().window == "Save As"; }, kShortWaitMs)) << "no save box";
    ASSERT_TRUE(Until([] { return x_user::ActiveWindowTitle() == "Save As"; }, kShortWaitMs))
        << "the save box is not the window manager's active window";
    const std::string box = x_user::ActiveWindowId();
    ASSERT_TRUE(x_user::Text(path)) << "typing the file name failed";
    ASSERT_NO_FATAL_FAILURE(Type({"Return"}));
    if (over) {
      ASSERT_TRUE(Until(
          [&] {
            return x_user::ActiveWindowId() != box && !IsFrame(x_user::ActiveWindowTitle()) &&
                   program.Activation().window == x_user::ActiveWindowTitle();
          },
          kShortWaitMs))
          << "no question whether to replace " << path << "; the active window is \"" << x_user::ActiveWindowTitle()
          << "\"";
      ASSERT_NO_FATAL_FAILURE(Type({"alt+y"}));
    }
    ASSERT_NO_FATAL_FAILURE(FrameActive(program, "the save box"));
    ExpectActive(program, command, caption);
  }

  // The program started without files, its picture gone.
  static void Start(TProbedProgram& program) {
    ASSERT_TRUE(Until([&] { return IsFrame(program.Activation().window); }, kLongWaitMs)) << "the frame never came";
    // The program's picture goes with a click anywhere (or after a while).
    ASSERT_TRUE(Until(
        [&] {
          const std::optional<bool> shown = program.Splash();
          if (shown == true) {
            x_user::Click(1, 1);
          }
          return shown == false;
        },
        kShortWaitMs))
        << "the program's picture stays";
    // The frame, maximised, takes the keys from a click on its empty client area.
    ASSERT_TRUE(x_user::Click(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_NO_FATAL_FAILURE(FrameActive(program, "the program's picture"));
  }

  // A second start of the program handing it the samples; its exit status, -1 when it did not end in time.
  int HandOver() {
    std::vector<std::string> words{ORBALUX_PROGRAM};
    words.insert(words.end(), kHandedOver.begin(), kHandedOver.end());
    const test_support::SpawnArguments arguments(words, {});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, Folder("work").c_str());
    pid_t process = -1;
    const int spawned =
        posix_spawn(&process, arguments.Program(), &actions, nullptr, arguments.Argv(), arguments.Envp());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      return -1;
    }
    int status = 0;
    if (!Until([&] { return waitpid(process, &status, WNOHANG) == process; }, kLongWaitMs)) {
      kill(process, SIGKILL);
      waitpid(process, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The program started without files and handed the samples by a second start; the last is active.
  void StartWithTheSamples(TProbedProgram& program) {
    ASSERT_NO_FATAL_FAILURE(Start(program));
    ASSERT_EQ(HandOver(), 0) << "the second start failed";
    ASSERT_TRUE(Until([&] { return program.Activation().child == kHandedOver.back(); }, kLongWaitMs))
        << "the samples did not open; the active window is \"" << program.Activation().child << "\"";
  }

  io_test::TempDir dir_;
  test_support::ScopedEnvironment home_;
  test_support::ScopedEnvironment config_;
  test_support::ScopedEnvironment data_;
  test_support::ScopedEnvironment temp_;
};

TEST_F(UserPathTest, CommandsOnANewSessionsResultLeaveTheResultActive) {
  TProbedProgram program(ORBALUX_WINDOW_PROBE, {}, Folder("work"));
  ASSERT_NO_FATAL_FAILURE(StartWithTheSamples(program));

  const std::string matrix = "Frequency Matrix-1";
  ASSERT_NO_FATAL_FAILURE(NewSession(program, "f", "Frequency Session-1"));
  ASSERT_NO_FATAL_FAILURE(GiveVariable(program, "System-Supplied", "Row"));
  ASSERT_NO_FATAL_FAILURE(GiveVariable(program, "Demographics", "Column"));
  ASSERT_NO_FATAL_FAILURE(Execute(program, matrix));

  ASSERT_EQ(program.ClipboardText(), 0) << "the clipboard holds a text before Ctrl+M";
  ASSERT_NO_FATAL_FAILURE(Type({"ctrl+m"}));
  std::optional<int> copied;
  ASSERT_TRUE(Until([&] { return (copied = program.ClipboardText()).value_or(0) > 0; }, kLongWaitMs))
      << "Ctrl+M copied nothing";
  ExpectActive(program, "Ctrl+M", matrix);

  ASSERT_NO_FATAL_FAILURE(Choose(program, {"alt+m", "x", "Return"}, {"Matrix", "Export"}));
  ASSERT_NO_FATAL_FAILURE(BoxActive(program, "export box"));
  ASSERT_NO_FATAL_FAILURE(Type({"Return"}));
  ASSERT_NO_FATAL_FAILURE(FrameActive(program, "the export box"));
  ExpectActive(program, "Matrix > Export > Text File > OK", matrix);
  EXPECT_TRUE(std::filesystem::exists(Folder("work") + "/export.txt"));

  ASSERT_NO_FATAL_FAILURE(NewSession(program, "c", "Case Listing Session-1"));
  ASSERT_NO_FATAL_FAILURE(GiveVariable(program, "Demographics", "Column"));
  ASSERT_NO_FATAL_FAILURE(Execute(program, "Case Listing Matrix-1"));
  const std::string listing = Folder("work") + "/listing.vlm";
  for (const bool over : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(SaveAs(program, listing, "listing.vlm", over));
  }
  EXPECT_TRUE(std::filesystem::exists(listing));
}

// Over a registry's database whose fields carry no category (with the samples' referent-rate table, which a new MP-SIR
// session needs), File > New opens a session of every kind (a new rate session showed "Unexpected Exception: Category
// out of valid range" and opened no window), its variables in the Table page's tree under "Other and Unspecified".
TEST_F(UserPathTest, ANewSessionOfEveryKindOpensOverADatabaseWhoseFieldsHaveNoCategory) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = Folder("uncategorised");
  options.cases = 200;
  options.seed = 5;
  options.layout.categories = false;
  QmInitializeLibrary();
  test_support::WriteCachedRegistryDatabase(options);
  test_support::WriteSampleReferentRates(options.folder, Folder("tmp"));
  QmShutdownLibrary();
  TPreferences().SetDataLocation((options.folder + "/").c_str(), 1, true);
  TProbedProgram program(ORBALUX_WINDOW_PROBE, {}, Folder("work"));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  for (const auto& [letter, caption] : {std::pair{"f", "Frequency Session-1"},
                                        {"r", "Rate Session-1"},
                                        {"s", "Survival Session-1"},
                                        {"p", "Limited-Duration Prevalence Session-1"},
                                        {"m", "MP-SIR Session-1"},
                                        {"c", "Case Listing Session-1"}}) {
    SCOPED_TRACE(caption);
    ASSERT_NO_FATAL_FAILURE(NewSession(program, letter, caption));
    ASSERT_NO_FATAL_FAILURE(ClickOn(program, "Other and Unspecified"));
    ExpectActive(program, "File > New", caption);
  }
}

TEST_F(UserPathTest, ANewSessionMadeWhileTheActiveWindowIsMaximisedFillsTheClientInFront) {
  TProbedProgram program(ORBALUX_WINDOW_PROBE, {}, Folder("work"));
  ASSERT_NO_FATAL_FAILURE(StartWithTheSamples(program));
  std::string managerActive;
  Settled(program, managerActive);
  ASSERT_NO_FATAL_FAILURE(MaximiseActive(program));

  ASSERT_NO_FATAL_FAILURE(Choose(program, {"alt+f", "n", "f"}, {"File", "New"}));
  ASSERT_TRUE(Until([&] { return program.Activation().child == "Frequency Session-1"; }, kShortWaitMs))
      << "File > New made no Frequency Session-1";
  Settled(program, managerActive);
  EXPECT_EQ(program.Place(), "place 1 1 1") << "the new session is maximised, fills the client and is in front";
}

TEST_F(UserPathTest, AResultRunFromAMaximisedSessionFillsTheClientInFront) {
  TProbedProgram program(ORBALUX_WINDOW_PROBE, {}, Folder("work"));
  ASSERT_NO_FATAL_FAILURE(StartWithTheSamples(program));
  std::string managerActive;
  Settled(program, managerActive);
  ASSERT_NO_FATAL_FAILURE(MaximiseActive(program));

  ASSERT_NO_FATAL_FAILURE(Execute(program, "Case Listing Matrix-1"));
  EXPECT_EQ(program.Place(), "place 1 1 1") << "the result is maximised, fills the client and is in front";
}

}  // namespace

namespace {

// A session whose Execute shows a box: its kind's letter in File > New, the check box ticked on its Statistic page
// (and whether that shows a box of its own), the variable put on an axis by the Table page's button, the key that
// answers the box at Execute, and the file it is saved to with its kind.
struct TBoxAtExecute {
  std::string name;
  std::string letter;
  std::string caption;
  std::string tick;
  bool tickShowsBox;
  std::string folder;
  std::string variable;
  std::string button;
  std::string answer;
  std::string file;
  std::string kind;
};

// The test's name says which path it is.
void PrintTo(const TBoxAtExecute& path, std::ostream* out) {
  *out << path.name;
}

class BoxAtExecuteTest : public UserPathTest, public ::testing::WithParamInterface<TBoxAtExecute> {};

TEST_P(BoxAtExecuteTest, TheSessionThatRanExecuteStaysActiveAfterTheBoxAndSaveAsSavesIt) {
  const TBoxAtExecute& path = GetParam();
  TProbedProgram program(ORBALUX_WINDOW_PROBE, {}, Folder("work"));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_NO_FATAL_FAILURE(NewSession(program, "f", "Frequency Session-1"));
  ASSERT_NO_FATAL_FAILURE(NewSession(program, path.letter, path.caption));

  ASSERT_NO_FATAL_FAILURE(ClickOn(program, "Statistic"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(program, path.tick));
  if (path.tickShowsBox) {
    ASSERT_NO_FATAL_FAILURE(BoxActive(program, "box about " + path.tick));
    ASSERT_NO_FATAL_FAILURE(Type({"Return"}));
    ASSERT_NO_FATAL_FAILURE(FrameActive(program, "the box about " + path.tick));
  }
  ASSERT_TRUE(Until(
      [&] {
        const std::optional<TProbedProgram::TButton> box = program.Button(path.tick);
        return box && box->checked;
      },
      kShortWaitMs))
      << path.tick << " is not ticked";

  ASSERT_NO_FATAL_FAILURE(ClickOn(program, "Table"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(program, path.folder));
  ASSERT_NO_FATAL_FAILURE(Type({"Right"}));
  ASSERT_NO_FATAL_FAILURE(ClickOn(program, path.variable));
  ASSERT_NO_FATAL_FAILURE(ClickOn(program, path.button));
  ASSERT_TRUE(Until(
      [&] {
        const std::optional<TProbedProgram::TButton> button = program.Button(path.button);
        return button && !button->enabled;
      },
      kShortWaitMs))
      << path.button << " did not disable itself once " << path.variable << " was on its axis";

  std::optional<std::pair<int, int>> execute;
  ASSERT_TRUE(Until([&] { return (execute = program.Tool(kExecute)).has_value(); }, kShortWaitMs))
      << "no Execute button in the tool bar";
  ASSERT_TRUE(x_user::Click(execute->first, execute->second)) << "the click on Execute failed";
  ASSERT_NO_FATAL_FAILURE(BoxActive(program, "box at Execute"));
  ASSERT_NO_FATAL_FAILURE(Type({path.answer}));
  ASSERT_NO_FATAL_FAILURE(FrameActive(program, "the box at Execute"));
  ExpectActive(program, "the box at Execute", path.caption);

  const std::string file = Folder("work") + "/" + path.file;
  ASSERT_NO_FATAL_FAILURE(SaveAs(program, file, path.file));
  EXPECT_EQ(SavedKind(file), path.kind) << file << " holds the wrong session";
}

INSTANTIATE_TEST_SUITE_P(UserPath, BoxAtExecuteTest,
                         ::testing::Values(TBoxAtExecute{"PeriodSurvivalRefusal", "s", "Survival Session-1",
                                                         "Period Survival", true, "Dates", "Year of Diagnosis", "Row",
                                                         "Return", "chk2.vs", "Survival"},
                                           TBoxAtExecute{"RateRatiosQuestionAnsweredNo", "r", "Rate Session-1",
                                                         "Include Rate Ratios on Last Row Variable Groupings", false,
                                                         "Demographics", "Sex", "Column", "alt+n", "rates.vi", "Rate"}),
                         [](const ::testing::TestParamInfo<TBoxAtExecute>& info) { return info.param.name; });

}  // namespace
