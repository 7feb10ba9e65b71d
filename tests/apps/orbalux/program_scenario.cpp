/*
 * Runs the whole program inside the test process and lets a coroutine act as its user. RunProgram
 * parks the body in the record that Waiting() holds, enters OwlMain, and from a timer in the
 * program's own message loop resumes the body once its condition holds and the program idles. The
 * constructor must have set the profile, preferences and devices before that. The window finders
 * stop the body by throwing when the program has no frame or client, and the Expect methods only
 * record failures, so the body goes on after them.
 */
#include "tests/apps/orbalux/program_scenario.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "apps/orbalux/program_parts.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/file_types.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/program_entry.h"
#include "client/shell/qel_app.h"
#include "client/shell/zibb_app.h"
#include "client/shell/zibb_mdi_client.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/splash_window.h"
#include "tests/apps/orbalux/program_watchers.h"
#include "tests/apps/orbalux/window_arrangement.h"
#include "tests/support/ui/pdf_words.h"
#include "tests/support/ui/ui_test_support.h"

namespace scenario {

// The record is made on the first call and shared by the whole process, so only one scenario can
// run at a time. RunProgram fills it before the program starts and empties it once the program has
// ended.
TWaiting& Waiting() {
  static TWaiting waiting;
  return waiting;
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks whether the body may go on.
constexpr int kTickMs = 5;
// Past this many different warnings of the toolkit the rest are only counted.
constexpr size_t kNamedWarnings = 5;
// A body that timed out goes on this long after its deadline even while the program never idles.
constexpr std::chrono::seconds kIdleGrace(30);
// How long the program may take to show its frame.
constexpr std::chrono::seconds kStartWait(120);
// On a display the window manager places and paints windows after they are shown.
constexpr int kDisplaySettleMs = 400;
// The longest part of a picture's file name made of what it shows.
constexpr size_t kSlugLength = 80;
// At most one of this many pixels of a window may show otherwise than the window paints it now (a blinking caret).
constexpr int64_t kPixelsPerDiffering = 100;
// Points in an inch, and a printed word's leeway at the margins in points.
constexpr double kPointsPerInch = 72;
constexpr double kLeeway = 1;

const std::string kSamples = ORBALUX_SAMPLES;

// Returns the path it was given, so a folder can be made in the same expression that hands it on,
// even in a member initialiser. A folder that exists already is no error.
std::string MadeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

// A file name's part of what a picture shows.
std::string Slug(const std::string& what) {
  // Letters and digits are kept in lower case and each run of other characters becomes one dash:
  // "Output, page 1" gives "output-page-1", because the space after the comma finds a dash already
  // there. Text without a letter or digit gives an empty string.
  std::string slug;
  for (const char c : what) {
    // The cast matters for characters outside ASCII: where char is signed they are negative, and
    // std::isalnum is undefined for such values.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= kSlugLength) {
      break;
    }
  }
  // The length limit may cut just after a dash, so the end is trimmed after the loop and not only
  // when the text ends in punctuation.
  while (!slug.empty() && slug.back() == '-') {
    slug.pop_back();
  }
  return slug;
}

}  // namespace

// Members are initialised in the order the header declares them, so dir_ exists before the paths
// made from it, and the environment is set before the body below installs the program parts and
// writes preferences. Only the home and tmp folders are created here; config and data are just
// named.
ProgramScenario::ProgramScenario()
    : home_("HOME", MadeFolder(dir_.Path("home")).c_str()),
      config_("XDG_CONFIG_HOME", dir_.Path("config").c_str()),
      data_("XDG_DATA_HOME", dir_.Path("data").c_str()),
      temp_("TMPDIR", MadeFolder(dir_.Path("tmp")).c_str()),
      pdf_(MakePdfDevice()) {
  InstallProgramParts();
  // The desktop's caches are the desktop's; the program's registration of its file types still runs.
  SetDesktopCacheRefresher([](const std::string&) {});
  // The device is only lent: pdf_ keeps ownership, and the destructor withdraws the pointer before
  // pdf_ goes.
  InstallPrintDevice(pdf_.get());
  // Command also reads focusFallback_ as the sign that there is no window manager to wait for.
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
    focusFallback_ = std::make_unique<TFocusFallback>();
  }
  const TPreferences preferences;
  // A derived fixture's constructor runs after this one and may set location 1 again, as
  // MissingDataTest does.
  preferences.SetDataLocation((kSamples + "/database/").c_str(), 1, true);
  preferences.SetDataUser((MadeFolder(dir_.Path("user")) + "/").c_str());
  preferences.SetDataTemp((dir_.Path("tmp") + "/").c_str());
  // An unset and an empty variable both leave pictures_ empty, which Picture and Shot take to mean
  // that nothing is drawn.
  if (const char* folder = std::getenv("ORBALUX_SCENARIO_PICTURES"); folder != nullptr && *folder != '\0') {
    pictures_ = MadeFolder(folder);
    ui.OnShown([this](const std::string& what) { Picture(what); });
  }
}

// The skip stands in SetUp because googletest then leaves out the test body, so no program is
// started.
void ProgramScenario::SetUp() {
  if (!ui_test::DisplayUnavailable().empty()) {
    GTEST_SKIP() << "No display with a window manager: " << ui_test::DisplayUnavailable();
  }
}

// Serves both as the condition of the first wait and as the guard before a window is looked up.
// The checks go from the application to its frame to the frame's window, since each needs the one
// before.
bool ProgramScenario::ProgramRuns() {
  const TZibbApp* application = GetZibbApp();
  return application != nullptr && application->GetFrame() != nullptr && application->GetFrame()->IsWindow() &&
         !ui_runtime::IsQuitRequested();
}

ProgramScenario::~ProgramScenario() {
  InstallPrintDevice(nullptr);
  SetDesktopCacheRefresher(nullptr);
}

// Asking for the same sample twice in a test gives a fresh copy over the first. No sub-folder is
// made for the copy, so name should be a plain file name.
std::string ProgramScenario::Sample(const std::string& name) const {
  const std::string copy = dir_.Path(name);
  std::filesystem::copy_file(kSamples + "/" + name, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// The body's closure must outlive the coroutine, which reads its captures through it. It does,
// because the caller's function object lives until this call returns.
int ProgramScenario::RunProgram(const std::vector<std::string>& files, const std::function<TScenarioTask()>& body) {
  TScenarioTask task = body();
  // The body's first step is thus a wait like the later ones: it is taken when the frame is open,
  // or after 120 seconds without one.
  Waiting() = {task.GetHandle(), "the program's frame", ProgramRuns, Clock::now() + kStartWait};
  QTimer ticks;
  ticks.setInterval(kTickMs);
  const TIdleWatch idle(ticks);
  bool resuming = false;
  bool started = false;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    TWaiting& waiting = Waiting();
    // With the default time-out of 30 seconds, an idle program gets its body resumed at the latest
    // about 30 seconds after the wait began, and one that never idles after about 60.
    const bool late = Clock::now() >= waiting.deadline + kIdleGrace;
    // A step of the body may open a modal box with a message loop of its own, and ticks arrive
    // there too. The resuming flag keeps them from resuming a coroutine that is already running,
    // which is undefined.
    if (resuming || !waiting.handle || (!idle.IsIdle() && !late)) {
      return;
    }
    if (!CheckActivation()) {
      return;
    }
    // A wait past its deadline falls through as well, so that the body is resumed and can stop on
    // the time-out.
    if (!waiting.ready() && Clock::now() < waiting.deadline) {
      return;
    }
    // The handle is taken out and the record emptied before the resume, because the body's next
    // wait goes into the same record while it runs. Emptying it afterwards would lose that wait.
    const std::coroutine_handle<> next = waiting.handle;
    waiting = {};
    resuming = true;
    if (!started) {
      started = true;
      DismissSplash();
    }
    next.resume();
    resuming = false;
    // Asks the outer task and not next, which may belong to a task the body awaits, such as Shot.
    // If it is not done, the body is merely at its next wait.
    if (!task.GetHandle().done()) {
      return;
    }
    ticks.stop();
    // The promise kept the exception, so it did not travel through the toolkit's event handling.
    // It is thrown again here only to read its text.
    if (const std::exception_ptr failure = task.GetHandle().promise().failure) {
      std::string why = "an exception that is not a std::exception";
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& exception) {
        why = exception.what();
      } catch (...) {
      }
      EndProgram("the scenario stopped: " + why);
    } else if (ProgramRuns()) {
      EndProgram("the program still runs after the scenario's last step");
    }
  });
  ticks.start();

  // The program's one catalogue, and the working folder, outlive a run of the program, and this process may run it
  // for several scenarios: each run starts with a catalogue as fresh as a process of its own gives it (none verified
  // yet), and ends in the working folder it started in, not in this scenario's user folder, which goes with it.
  TObData& catalogue = GetObData();
  // The object is rebuilt in its own storage, so the address GetObData gives stays the same.
  std::destroy_at(&catalogue);
  std::construct_at(&catalogue);
  const std::filesystem::path workingFolder = std::filesystem::current_path();

  std::vector<std::string> arguments{"orbalux"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  std::vector<char*> argv;
  // The pointers lead into the strings' own buffers, so arguments must not change from here until
  // OwlMain returns.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  // A main function may expect argv[argc] to be null. The count passed below therefore comes from
  // arguments: with one file it is 2, while argv has 3 entries.
  argv.push_back(nullptr);
  int code = 0;
  std::vector<std::pair<std::string, int>> warnings;
  {
    // The listener lives in this block so that it also hears warnings from the messages pumped at
    // the end, and is gone before the failures are reported.
    const TToolkitWarnings heard;
    code = OwlMain(static_cast<int>(arguments.size()), argv.data());
    std::filesystem::current_path(workingFolder);
    // The program may have ended while the body still waited. Without the stop, pumping the queue
    // below could resume the body with no program to drive.
    ticks.stop();
    if (!task.GetHandle().done()) {
      ADD_FAILURE() << "the program ended while the scenario waited for " << Waiting().what;
    }
    // Drops the handle before the task that owns the coroutine goes, after the message above has
    // read what was waited for.
    Waiting() = {};
    // What the program left queued runs now, as it does when the process ends.
    ui_runtime::PumpWaitingMessages();
    warnings = heard.Heard();
  }
  // Each entry is one distinct warning with its count. Eight of them give five named failures and
  // one that says 3 more.
  for (size_t i = 0; i < warnings.size() && i < kNamedWarnings; ++i) {
    ADD_FAILURE() << "the toolkit warned while the program ran (" << warnings[i].second
                  << " times): " << warnings[i].first;
  }
  if (warnings.size() > kNamedWarnings) {
    ADD_FAILURE() << "and with " << warnings.size() - kNamedWarnings << " more warnings";
  }
  return code;
}

// The user clicks the program's picture away, as it invites, rather than wait for it to go.
void ProgramScenario::DismissSplash() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && dynamic_cast<TSplashWindow*>(TWindow::OwnWindowOf(widget)) != nullptr) {
      QTest::mouseClick(widget, Qt::LeftButton);
    }
  }
}

// Boxes are given up before the quit is posted, so that a modal one does not hold the program. The
// quit code is 0, so it is the recorded failure and not the program's result that fails the test.
void ProgramScenario::EndProgram(const std::string& why) {
  ADD_FAILURE() << why;
  ui.GiveUp();
  if (TZibbApp* application = GetZibbApp()) {
    application->PostQuitMessage(0);
  }
}

// The exception ends the body that called, and RunProgram reports its text as the reason the
// scenario stopped.
TOrbaluxMDIFrame& ProgramScenario::Frame() const {
  TZibbApp* application = GetZibbApp();
  if (application == nullptr || application->GetFrame() == nullptr) {
    throw TScenarioStop("the program has no frame");
  }
  return *application->GetFrame();
}

TZibbMDIClient& ProgramScenario::Client() const {
  TZibbApp* application = GetZibbApp();
  if (application == nullptr || application->GetMDIClient() == nullptr) {
    throw TScenarioStop("the program has no MDI client");
  }
  return *application->GetMDIClient();
}

TMDIChild* ProgramScenario::Active() const {
  return Client().GetActiveMDIChild();
}

// Children of other kinds and those whose window is already gone are left out. The pointers hold
// only as long as the windows do, so look them up again after a wait.
std::vector<TMDIChild*> ProgramScenario::Children() const {
  std::vector<TMDIChild*> children;
  Client().ForEach([&children](TWindow& child) {
    if (auto* window = dynamic_cast<TMDIChild*>(&child); window != nullptr && window->IsWindow()) {
      children.push_back(window);
    }
  });
  return children;
}

// Session windows have class names of their own, so "TMDISession" is matched by type. If several
// children match, the one made first is returned.
TMDIChild* ProgramScenario::Find(const std::string& className) const {
  for (TMDIChild* child : Children()) {
    if (child->GetClassName() == className ||
        (className == "TMDISession" && dynamic_cast<TMDISession*>(child) != nullptr)) {
      return child;
    }
  }
  return nullptr;
}

std::string ProgramScenario::Describe(const TMDIChild* window) {
  return window == nullptr ? std::string("no window")
                           : std::string(window->GetClassName()) + " \"" + window->GetCaption() + "\"";
}

std::string ProgramScenario::JobText(const TMDIThread& window) {
  return window.GetPanel().GetDlgItemText(103);
}

// The end is read from the button's label, as the user would see it.
bool ProgramScenario::JobEnded(const TMDIThread& window) {
  return window.GetPanel().GetDlgItemText(IDCANCEL) == "Close";
}

bool ProgramScenario::Enabled(uint32_t id) const {
  TCommandEnabler enabler(id);
  Frame().RouteCommandEnable(enabler);
  return enabler.IsEnabled();
}

// The condition holds at once, yet the body still goes on only at a later tick, when the program
// idles and a pending activation check is settled.
TUntil ProgramScenario::Settled() {
  return TUntil{"one turn of the message loop", [] { return true; }};
}

TUntil ProgramScenario::Until(const std::string& what, std::function<bool()> ready, int timeoutMs) {
  return TUntil{what, std::move(ready), std::chrono::milliseconds(timeoutMs)};
}

// The time-out lies a minute beyond the end, so a pause ends by its condition: Pause(400) is ready
// after 0.4 seconds and would time out after 60.4.
TUntil ProgramScenario::Pause(int milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  return TUntil{"a pause", [end] { return Clock::now() >= end; }, std::chrono::milliseconds(milliseconds + 60000)};
}

// The text is taken by value, so the coroutine owns it across its wait. Without pictures the pause
// is 0, which still gives the loop one turn.
TScenarioTask ProgramScenario::Shot(std::string what) {
  co_await Pause(pictures_.empty() ? 0 : kDisplaySettleMs);
  Picture(what);
}

// Also called for each box as it shows, not only by Shot. A call that draws nothing returns before
// the count goes up, so the numbers have no gaps.
void ProgramScenario::Picture(const std::string& what) {
  if (pictures_.empty()) {
    return;
  }
  if (!ProgramRuns()) {
    return;
  }
  ++pictureCount_;
  std::ostringstream name;
  name << pictures_ << "/" << PictureName() << "-" << (pictureCount_ < 10 ? "0" : "") << pictureCount_ << "-"
       << Slug(what) << ".png";
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(0).save(ui_runtime::ToQt(name.str()), "PNG")) {
    ADD_FAILURE() << "the picture " << name.str() << " could not be written";
  }
}

// The test's name without its instantiation's: the suite, then the parameter's name or else the test's.
std::string ProgramScenario::PictureName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) {
    return "scenario";
  }
  const std::string suite = test->test_suite_name();
  const std::string name = test->name();
  // Where there is no slash, find gives npos and adding 1 wraps to 0, which keeps the whole name.
  // "All/PageTest" with "Opens/crude_rates" gives "pagetest-crude-rates".
  return Slug(suite.substr(suite.find('/') + 1) + "-" + name.substr(name.find('/') + 1));
}

void ProgramScenario::ExpectArrangement(const std::string& when) const {
  for (const std::string& fault : ArrangementFaults(Client())) {
    ADD_FAILURE() << when << ": " << fault;
  }
}

// Compares the screen's pixels with a fresh painting of the same widget. The screen grab includes
// whatever lies over the window, so the window must be uncovered.
void ProgramScenario::ExpectShownAsPainted(const TMDIChild& window, const std::string& when) const {
  const QWidget* content = qobject_cast<const QMdiSubWindow*>(window.GetWidget()) != nullptr
                               ? qobject_cast<const QMdiSubWindow*>(window.GetWidget())->widget()
                               : nullptr;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (content == nullptr || screen == nullptr || !content->isVisible()) {
    return;
  }
  const QRect place(content->mapToGlobal(QPoint(0, 0)), content->size());
  const QImage shown = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage painted = const_cast<QWidget*>(content)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The loop below indexes both images by the size of the first, so it must not run when they
  // differ.
  if (shown.size() != painted.size()) {
    ADD_FAILURE() << when << ": " << Describe(&window) << " shows " << shown.width() << "x" << shown.height()
                  << " pixels of its " << painted.width() << "x" << painted.height();
    return;
  }
  int64_t differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      // Rebuilding each colour gives both sides the same alpha, so only red, green and blue are
      // compared.
      differing += qRgb(qRed(a[x]), qGreen(a[x]), qBlue(a[x])) != qRgb(qRed(b[x]), qGreen(b[x]), qBlue(b[x])) ? 1 : 0;
    }
  }
  const int64_t all = int64_t{shown.width()} * shown.height();
  // Multiplying avoids the rounding of a division: of 20000 pixels, 200 may differ (200 * 100 =
  // 20000) and 201 fail.
  EXPECT_LE(differing * kPixelsPerDiffering, all)
      << when << ": " << Describe(&window) << " shows " << differing << " of its " << all
      << " pixels otherwise than it paints them now (left from before?)";
}

void ProgramScenario::ExpectNoCutTexts(const TWindow& window, const std::string& when) const {
  for (const std::string& text : ui_test::CutTexts(window)) {
    ADD_FAILURE() << when << ": \"" << text << "\" is cut in " << window.GetClassName() << " \"" << window.GetCaption()
                  << "\"";
  }
}

void ProgramScenario::ExpectPrintedWithinMargins(const std::string& file, const std::string& what) const {
  const std::vector<ui_test::TPdfPage> pages = ui_test::PdfWords(file);
  EXPECT_FALSE(pages.empty()) << what << " printed no page";
  // The margins are in thousandths of an inch and the words in points, so a margin of 500 becomes
  // 36 points.
  const TRect margins = GetQelApp()->GetPrinter().GetPageSetupData().Margins;
  const double left = margins.left * kPointsPerInch / 1000;
  const double top = margins.top * kPointsPerInch / 1000;
  const double right = margins.right * kPointsPerInch / 1000;
  const double bottom = margins.bottom * kPointsPerInch / 1000;
  for (size_t sheet = 0; sheet < pages.size(); ++sheet) {
    const ui_test::TPdfPage& page = pages[sheet];
    EXPECT_FALSE(page.words.empty()) << what << ": sheet " << sheet + 1 << " is blank";
    for (const ui_test::TPdfWord& word : page.words) {
      // Positions count from the top left corner of the sheet. On a page 612 points wide with a
      // right margin of 72, a word may reach to 541, leeway included.
      const bool inside = word.xMin >= left - kLeeway && word.yMin >= top - kLeeway &&
                          word.xMax <= page.width - right + kLeeway && word.yMax <= page.height - bottom + kLeeway;
      if (!inside) {
        ADD_FAILURE() << what << ": on sheet " << sheet + 1 << " \"" << word.text << "\" (" << word.xMin << ","
                      << word.yMin << " to " << word.xMax << "," << word.yMax << " pt) lies outside the margins ("
                      << left << ", " << top << ", " << right << ", " << bottom << " pt of " << page.width << "x"
                      << page.height << ")";
        // One misplaced word is enough: a shifted page would otherwise report nearly all its
        // words.
        return;
      }
    }
  }
}

}  // namespace scenario
