#include "tests/apps/orbalux/program_scenario.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <utility>

#include "apps/orbalux/program_parts.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/mdi_thread.h"
#include "client/sessionui/mdi_session.h"
#include "client/sessionui/property_tab.h"
#include "client/sessionui/vell_dialog.h"
#include "client/shell/file_types.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/program_entry.h"
#include "client/shell/qel_app.h"
#include "client/shell/zibb_app.h"
#include "client/shell/zibb_mdi_client.h"
#include "engine/prefs/preferences.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/splash_window.h"
#include "tests/apps/orbalux/window_arrangement.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/pdf_words.h"
#include "tests/support/ui/ui_test_support.h"

namespace scenario {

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
// How long a sample's job may take under the sanitizers.
constexpr int kJobWaitMs = 120000;
// The title edit of the Output pages.
constexpr int kTitleId = 101;
// Points in an inch, and a printed word's leeway at the margins in points.
constexpr double kPointsPerInch = 72;
constexpr double kLeeway = 1;

const std::string kSamples = ORBALUX_SAMPLES;

std::string MadeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

bool ProgramRuns() {
  const TZibbApp* application = GetZibbApp();
  return application != nullptr && application->GetFrame() != nullptr && application->GetFrame()->IsWindow() &&
         !ui_runtime::IsQuitRequested();
}

// A file name's part of what a picture shows.
std::string Slug(const std::string& what) {
  std::string slug;
  for (const char c : what) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (plain) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= 80) {
      break;
    }
  }
  while (!slug.empty() && slug.back() == '-') {
    slug.pop_back();
  }
  return slug;
}

// Whether the message loop went idle (was about to wait for events) and has delivered nothing since but the
// ticks of the scenario's timer: the program is then between two of the user's actions, not inside one of its own
// handlers that happens to let events through.
class TIdleWatch : public QObject {
 public:
  explicit TIdleWatch(const QObject& ticks) : ticks_(ticks) {
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                     [this] { idle_ = true; });
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TIdleWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  TIdleWatch(const TIdleWatch&) = delete;
  TIdleWatch& operator=(const TIdleWatch&) = delete;

  bool IsIdle() const { return idle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent*) override {
    if (watched != &ticks_) {
      idle_ = false;
    }
    return false;
  }

 private:
  const QObject& ticks_;
  bool idle_ = false;
};

// The top-level windows other than the frame and pop-up menus shown while it lives (boxes, dialogs, progress windows).
class TShownWindows : public QObject {
 public:
  explicit TShownWindows(const QWidget* frame) : frame_(frame) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
  TShownWindows(const TShownWindows&) = delete;
  TShownWindows& operator=(const TShownWindows&) = delete;

  bool Any() const { return !shown_.empty(); }
  // The first one's title as it was last seen (a window may get its title after it shows).
  std::string FirstTitle() const {
    const auto& [window, title] = shown_.front();
    return window != nullptr ? ui_runtime::FromQt(window->windowTitle()) : title;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->isWindow() && widget != frame_ && widget->windowType() != Qt::Popup) {
      if (event->type() == QEvent::Show) {
        shown_.emplace_back(widget, ui_runtime::FromQt(widget->windowTitle()));
      } else if (!shown_.empty() && shown_.front().first == widget) {
        shown_.front().second = ui_runtime::FromQt(widget->windowTitle());
      }
    }
    return false;
  }

 private:
  const QWidget* frame_;
  std::vector<std::pair<QPointer<QWidget>, std::string>> shown_;
};

// The toolkit's warnings while a program runs, as the toolkit's message handler hears them (on any thread).
class TToolkitWarnings {
 public:
  TToolkitWarnings() {
    Current() = this;
    previous_ = qInstallMessageHandler(&Note);
  }
  ~TToolkitWarnings() {
    qInstallMessageHandler(previous_);
    Current() = nullptr;
  }
  TToolkitWarnings(const TToolkitWarnings&) = delete;
  TToolkitWarnings& operator=(const TToolkitWarnings&) = delete;

  // Each warning once, in the order first heard, with how often it came.
  std::vector<std::pair<std::string, int>> Heard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }

 private:
  static TToolkitWarnings*& Current() {
    static TToolkitWarnings* current = nullptr;
    return current;
  }
  static void Note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    TToolkitWarnings* self = Current();
    const std::string text = ui_runtime::FromQt(message);
    if (self != nullptr && type != QtDebugMsg && type != QtInfoMsg && !ui_test::IsPlatformNotice(text)) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      auto known = std::find_if(self->heard_.begin(), self->heard_.end(),
                                [&text](const auto& heard) { return heard.first == text; });
      if (known != self->heard_.end()) {
        ++known->second;
      } else {
        self->heard_.emplace_back(text, 1);
      }
    }
    if (self != nullptr && self->previous_ != nullptr) {
      self->previous_(type, context, message);
    }
  }

  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int>> heard_;
};

}  // namespace

ProgramScenario::ProgramScenario()
    : home_("HOME", MadeFolder(dir_.Path("home")).c_str()),
      config_("XDG_CONFIG_HOME", dir_.Path("config").c_str()),
      data_("XDG_DATA_HOME", dir_.Path("data").c_str()),
      temp_("TMPDIR", MadeFolder(dir_.Path("tmp")).c_str()),
      pdf_(MakePdfDevice()) {
  InstallProgramParts();
  // The desktop's caches are the desktop's; the program's registration of its file types still runs.
  SetDesktopCacheRefresher([](const std::string&) {});
  InstallPrintDevice(pdf_.get());
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
    focusFallback_ = std::make_unique<TFocusFallback>();
  }
  const TPreferences preferences;
  preferences.SetDataLocation((kSamples + "/database/").c_str(), 1, true);
  preferences.SetDataUser((MadeFolder(dir_.Path("user")) + "/").c_str());
  preferences.SetDataTemp((dir_.Path("tmp") + "/").c_str());
  if (const char* folder = std::getenv("ORBALUX_SCENARIO_PICTURES"); folder != nullptr && *folder != '\0') {
    pictures_ = MadeFolder(folder);
    ui.OnShown([this](const std::string& what) { Picture(what); });
  }
}

ProgramScenario::~ProgramScenario() {
  InstallPrintDevice(nullptr);
  SetDesktopCacheRefresher(nullptr);
}

std::string ProgramScenario::Sample(const std::string& name) const {
  const std::string copy = dir_.Path(name);
  std::filesystem::copy_file(kSamples + "/" + name, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

int ProgramScenario::RunProgram(const std::vector<std::string>& files, const std::function<TScenarioTask()>& body) {
  TScenarioTask task = body();
  Waiting() = {task.GetHandle(), "the program's frame", ProgramRuns, Clock::now() + kStartWait};
  QTimer ticks;
  ticks.setInterval(kTickMs);
  const TIdleWatch idle(ticks);
  bool resuming = false;
  bool started = false;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    TWaiting& waiting = Waiting();
    const bool late = Clock::now() >= waiting.deadline + kIdleGrace;
    if (resuming || !waiting.handle || (!idle.IsIdle() && !late)) {
      return;
    }
    CheckActivation();
    if (!waiting.ready() && Clock::now() < waiting.deadline) {
      return;
    }
    const std::coroutine_handle<> next = waiting.handle;
    waiting = {};
    resuming = true;
    if (!started) {
      started = true;
      DismissSplash();
    }
    next.resume();
    resuming = false;
    if (!task.GetHandle().done()) {
      return;
    }
    ticks.stop();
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

  std::vector<std::string> arguments{"orbalux"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  int code = 0;
  std::vector<std::pair<std::string, int>> warnings;
  {
    const TToolkitWarnings heard;
    code = OwlMain(static_cast<int>(arguments.size()), argv.data());
    ticks.stop();
    if (!task.GetHandle().done()) {
      ADD_FAILURE() << "the program ended while the scenario waited for " << Waiting().what;
    }
    Waiting() = {};
    // What the program left queued runs now, as it does when the process ends.
    ui_runtime::PumpWaitingMessages();
    warnings = heard.Heard();
  }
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

void ProgramScenario::EndProgram(const std::string& why) {
  ADD_FAILURE() << why;
  ui.GiveUp();
  if (TZibbApp* application = GetZibbApp()) {
    application->PostQuitMessage(0);
  }
}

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

std::vector<TMDIChild*> ProgramScenario::Children() const {
  std::vector<TMDIChild*> children;
  Client().ForEach([&children](TWindow& child) {
    if (auto* window = dynamic_cast<TMDIChild*>(&child); window != nullptr && window->IsWindow()) {
      children.push_back(window);
    }
  });
  return children;
}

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

bool ProgramScenario::JobEnded(const TMDIThread& window) {
  return window.GetPanel().GetDlgItemText(IDCANCEL) == "Close";
}

bool ProgramScenario::Enabled(uint32_t id) const {
  TCommandEnabler enabler(id);
  Frame().RouteCommandEnable(enabler);
  return enabler.IsEnabled();
}

void ProgramScenario::Command(uint32_t id) {
  const TMDIChild* before = Active();
  const HWND handle = before != nullptr ? before->GetHandle() : nullptr;
  const std::string name = Describe(before);
  const std::vector<TMDIChild*> children = Children();
  const size_t asked = ui.Asked().size();
  const TShownWindows shown(Frame().GetWidget());
  const std::string what = ChooseMenuItem(id);
  // A command that opened a window leaves that one active.
  const std::vector<TMDIChild*> after = Children();
  const bool opened = std::any_of(after.begin(), after.end(), [&children](TMDIChild* child) {
    return std::find(children.begin(), children.end(), child) == children.end();
  });
  if (handle == nullptr || opened) {
    return;
  }
  if (ui.Asked().size() > asked) {
    const TScenarioHost::TAsked& first = ui.Asked()[asked];
    activation_ = TActivationCheck{
        what, first.kind + " \"" + (first.caption.empty() ? first.text : first.caption) + "\"", handle, name};
  } else if (shown.Any()) {
    activation_ = TActivationCheck{what, "window \"" + shown.FirstTitle() + "\"", handle, name};
  }
}

std::string ProgramScenario::ChooseMenuItem(uint32_t id) {
  QMenuBar* bar = qobject_cast<QMainWindow*>(Frame().GetWidget())->menuBar();
  std::vector<QMenu*> path;
  QAction* item = nullptr;
  for (QAction* title : bar->actions()) {
    if (title->menu() != nullptr && (item = FindMenuItem(*title->menu(), id, path)) != nullptr) {
      break;
    }
  }
  const std::string in = " in " + Describe(Active());
  if (item == nullptr) {
    throw TScenarioStop("no menu has the command " + std::to_string(id) + in);
  }
  std::vector<std::string> titles;
  std::string what;
  for (QMenu* menu : path) {
    titles.push_back(MenuText(*menu->menuAction()));
    what += titles.back() + " > ";
  }
  what += MenuText(*item) + in;
  // The menus open one after the other, as the arrow keys open them; each asks its enablers as it opens.
  std::vector<QPointer<QMenu>> opened;
  bar->setActiveAction(path.front()->menuAction());
  opened.emplace_back(path.front());
  for (size_t level = 1; level < path.size(); ++level) {
    path[level - 1]->setActiveAction(path[level]->menuAction());
    QTest::keyClick(path[level - 1], Qt::Key_Right);
    opened.emplace_back(path[level]);
  }
  if (!item->isEnabled()) {
    for (auto menu = opened.rbegin(); menu != opened.rend(); ++menu) {
      if (*menu != nullptr) {
        (*menu)->hide();
      }
    }
    throw TScenarioStop(what + " is disabled");
  }
  path.back()->setActiveAction(item);
  QTest::keyClick(path.back(), Qt::Key_Return);
  // The toolkit goes on using the menus that delivered the command once it has run.
  for (size_t level = 0; level < opened.size(); ++level) {
    EXPECT_NE(opened[level], nullptr) << what << ": the menu \"" << titles[level]
                                      << "\" was destroyed while it delivered the command";
  }
  return what;
}

std::string ProgramScenario::MenuText(const QAction& item) {
  std::string text = ui_runtime::FromQt(item.text().section(QLatin1Char('\t'), 0, 0));
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

QAction* ProgramScenario::FindMenuItem(QMenu& menu, uint32_t id, std::vector<QMenu*>& path) {
  path.push_back(&menu);
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      if (QAction* found = FindMenuItem(*action->menu(), id, path)) {
        return found;
      }
    } else if (!action->isSeparator() && action->property("orbalux.command").toUInt() == id) {
      return action;
    }
  }
  path.pop_back();
  return nullptr;
}

// A window that is not active again is clicked, as the user would, and the scenario goes on.
void ProgramScenario::CheckActivation() {
  if (!activation_.has_value()) {
    return;
  }
  const TActivationCheck check = *activation_;
  activation_.reset();
  auto* window = dynamic_cast<TMDIChild*>(ui_runtime::WindowFromHandle(check.window));
  if (!ProgramRuns() || window == nullptr) {
    return;
  }
  QWidget* frame = Frame().GetWidget();
  const TMDIChild* active = Active();
  EXPECT_EQ(QApplication::activeWindow(), frame)
      << "after the " << check.asked << " of " << check.command << " the frame is not the active window";
  EXPECT_EQ(active, window) << "after the " << check.asked << " of " << check.command << " the active window is "
                            << Describe(active) << ", not " << check.windowName << ", which ran the command";
  if (QApplication::activeWindow() != frame) {
    frame->activateWindow();
  }
  if (active != window) {
    Activate(*window);
  }
}

void ProgramScenario::Activate(TMDIChild& window) {
  auto* child = qobject_cast<QMdiSubWindow*>(window.GetWidget());
  if (child == nullptr || child->mdiArea() == nullptr) {
    throw TScenarioStop(Describe(&window) + " is not an MDI child");
  }
  child->mdiArea()->setActiveSubWindow(child);
}

void ProgramScenario::ClickTab(TMDISession& window, int index) {
  TPropertyTab* strip = window.Dialog().GetTab();
  if (strip == nullptr || index >= strip->EntryCount()) {
    throw TScenarioStop(Describe(&window) + " has no tab " + std::to_string(index));
  }
  TDialogDriver user(window.Dialog());
  const auto middle = [](const TRect& rect) {
    return TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  };
  TRect tab;
  for (int scrolls = 0; !(strip->GetTabRect(index, -1, tab) && (strip->RowLimit == 0 || tab.right < strip->RowLimit));
       ++scrolls) {
    if (!strip->ScrollRight || scrolls > strip->EntryCount()) {
      throw TScenarioStop(Describe(&window) + ": the tab \"" + strip->Entries[static_cast<size_t>(index)].Text +
                          "\" cannot be reached");
    }
    user.ClickAt(TPropertyTab::kId, middle(strip->GetScrollButtonRect(1)));
  }
  user.ClickAt(TPropertyTab::kId, middle(tab));
}

TUntil ProgramScenario::Settled() {
  return TUntil{"one turn of the message loop", [] { return true; }};
}

TUntil ProgramScenario::Until(const std::string& what, std::function<bool()> ready, int timeoutMs) {
  return TUntil{what, std::move(ready), std::chrono::milliseconds(timeoutMs)};
}

TUntil ProgramScenario::Pause(int milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  return TUntil{"a pause", [end] { return Clock::now() >= end; }, std::chrono::milliseconds(milliseconds + 60000)};
}

TScenarioTask ProgramScenario::Shot(std::string what) {
  co_await Pause(pictures_.empty() ? 0 : kDisplaySettleMs);
  Picture(what);
}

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
  return Slug(suite.substr(suite.find('/') + 1) + "-" + name.substr(name.find('/') + 1));
}

void ProgramScenario::ExpectArrangement(const std::string& when) const {
  for (const std::string& fault : ArrangementFaults(Client())) {
    ADD_FAILURE() << when << ": " << fault;
  }
}

void ProgramScenario::ExpectPrintedWithinMargins(const std::string& file, const std::string& what) const {
  const std::vector<ui_test::TPdfPage> pages = ui_test::PdfWords(file);
  EXPECT_FALSE(pages.empty()) << what << " printed no page";
  const TRect margins = GetQelApp()->GetPrinter().GetPageSetupData().Margins;
  const double left = margins.left * kPointsPerInch / 1000;
  const double top = margins.top * kPointsPerInch / 1000;
  const double right = margins.right * kPointsPerInch / 1000;
  const double bottom = margins.bottom * kPointsPerInch / 1000;
  for (size_t sheet = 0; sheet < pages.size(); ++sheet) {
    const ui_test::TPdfPage& page = pages[sheet];
    EXPECT_FALSE(page.words.empty()) << what << ": sheet " << sheet + 1 << " is blank";
    for (const ui_test::TPdfWord& word : page.words) {
      const bool inside = word.xMin >= left - kLeeway && word.yMin >= top - kLeeway &&
                          word.xMax <= page.width - right + kLeeway && word.yMax <= page.height - bottom + kLeeway;
      if (!inside) {
        ADD_FAILURE() << what << ": on sheet " << sheet + 1 << " \"" << word.text << "\" (" << word.xMin << ","
                      << word.yMin << " to " << word.xMax << "," << word.yMax << " pt) lies outside the margins ("
                      << left << ", " << top << ", " << right << ", " << bottom << " pt of " << page.width << "x"
                      << page.height << ")";
        return;
      }
    }
  }
}

TScenarioTask ProgramScenario::WalkPages(TMDISession& window) {
  TPropertyTab& strip = *window.Dialog().GetTab();
  for (int index = 0; index < strip.EntryCount(); ++index) {
    if (!strip.IsTabEnabled(index)) {
      continue;
    }
    const std::string tab = strip.Entries[static_cast<size_t>(index)].Text;
    ClickTab(window, index);
    co_await Settled();
    EXPECT_EQ(strip.Current, index) << Describe(&window) << ": a click on the tab \"" << tab
                                    << "\" did not show its page";
    ExpectArrangement(Describe(&window) + " on its tab \"" + tab + "\"");
    co_await Shot(window.GetCaption() + " " + tab);
  }
  window.ShowWindow(SW_SHOWMAXIMIZED);
  co_await Settled();
  ExpectArrangement(Describe(&window) + " maximised");
  co_await Shot(window.GetCaption() + " maximised");
  window.ShowWindow(SW_RESTORE);
  co_await Settled();
  ExpectArrangement(Describe(&window) + " restored");
  co_await Shot(window.GetCaption() + " restored");
}

TScenarioTask ProgramScenario::Execute(TMDISession& window, std::string resultClass) {
  const std::string session = Describe(&window);
  Command(kExecute);
  const TMDIThread* job = nullptr;
  co_await Until(
      "the result window of " + session,
      [&] {
        job = dynamic_cast<const TMDIThread*>(Find("TMDIThread"));
        return Find(resultClass) != nullptr || (job != nullptr && JobEnded(*job));
      },
      kJobWaitMs);
  if (Find(resultClass) == nullptr) {
    throw TScenarioStop("the job of " + session + " ended without a result: " + (job != nullptr ? JobText(*job) : ""));
  }
}

void ProgramScenario::ChangeTitle(TMDISession& window, const std::string& text) {
  TPropertyTab& strip = *window.Dialog().GetTab();
  for (int index = 0; index < strip.EntryCount(); ++index) {
    if (strip.Entries[static_cast<size_t>(index)].Text == "Output") {
      ClickTab(window, index);
      TDialogDriver page(*window.Dialog().GetPage(index));
      page.Type(kTitleId, text);
      return;
    }
  }
  throw TScenarioStop(Describe(&window) + " has no Output page");
}

}  // namespace scenario
