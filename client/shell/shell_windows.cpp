#include "client/shell/shell_windows.h"

#include "client/shell/shell_templates.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_string.h"
#include "library/files/qm_file.h"
#include "platform/ui/mdi.h"

namespace {

// A statistic code of each session kind, for the session of a new window.
int32_t StatisticOfKind(int32_t kind) {
  // Kinds without a case here, kFrequency among them, get 0.
  switch (kind) {
    case TSession::kRate:
      return 1;
    case TSession::kSurvival:
      return 5;
    case TSession::kCaseListing:
      return 8;
    case TSession::kMpSir:
      return 11;
    case TSession::kPrevalence:
      return 12;
    default:
      return 0;
  }
}

// "Rate Session - /data/a.vi", "Survival Matrix - Untitled".
std::string Caption(const TSession& session, const char* what, const std::string& path) {
  QmString kind;
  session.GetSessionTypeName(kind);
  return std::string(kind.GetCString()) + " " + what + " - " + (path.empty() ? std::string("Untitled") : path);
}

// A window that stands for one the program does not make yet; it keeps what it was given.
class TStandInWindow : public TMDIChild {
 public:
  TStandInWindow(TMDIClient& client, const char* className, const std::string& caption)
      : TMDIChild(client, caption), className_(className) {
    SetMenuDescr(TMenuDescr(kStandInMenu, 0, 0, 0, 0, 1, 0));
  }

  const char* GetClassName() const override { return className_; }

  std::unique_ptr<TSession> session;
  std::unique_ptr<VellMatrix3> matrix;
  std::unique_ptr<QmFile> file;

 private:
  // Only the pointer is kept, so the string must outlive the window; the names passed in here are
  // literals or constants.
  const char* className_;
};

class TStandInWindows : public TShellWindows {
 public:
  TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                              const std::string& path) override {
    auto window = std::make_unique<TStandInWindow>(client, MatrixWindowClass(session.GetSessionType()),
                                                   Caption(session, "Matrix", path));
    window->session = std::make_unique<TSession>(session);
    window->matrix = std::move(matrix);
    return client.Adopt(std::move(window));
  }

  TMDIChild& MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                             const std::string& path) override {
    auto window = std::make_unique<TStandInWindow>(client, kTableWindowClass,
                                                   "Table - " + (path.empty() ? std::string("Untitled") : path));
    // Without a session the window's own session stays null.
    if (session != nullptr) {
      window->session = std::make_unique<TSession>(*session);
    }
    window->file = std::move(file);
    return client.Adopt(std::move(window));
  }

  TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                               const std::string& path) override {
    // The caption takes its kind name from *own, so a session object is needed even when none was
    // given, and own is moved into the window only after the caption is built.
    auto own =
        session != nullptr ? std::make_unique<TSession>(*session) : std::make_unique<TSession>(StatisticOfKind(kind));
    auto window = std::make_unique<TStandInWindow>(client, SessionWindowClass(kind), Caption(*own, "Session", path));
    window->session = std::move(own);
    return client.Adopt(std::move(window));
  }
};

// Returns a reference to the pointer itself, so that SetShellWindows can assign through it; null
// means that nothing is installed.
TShellWindows*& InstalledWindows() {
  static TShellWindows* windows = nullptr;
  return windows;
}

}  // namespace

void TShellWindows::ClearModified(TMDIChild& window) {
  if (auto* session = dynamic_cast<TSessionWindow*>(&window)) {
    session->ClearPagesModified();
  }
}

void TShellWindows::SetModified(TMDIChild&) {}

std::unique_ptr<TSession> TShellWindows::TakeWaitingRateSession(TMDIChild&) {
  return nullptr;
}

bool TShellWindows::HasLoadedSession(TMDIChild&) {
  return true;
}

void TShellWindows::SetGridDefaults(const std::string&, int32_t, bool) {}

TShellWindows& GetShellWindows() {
  static TStandInWindows standIns;
  return InstalledWindows() != nullptr ? *InstalledWindows() : standIns;
}

TShellWindows* SetShellWindows(TShellWindows* windows) {
  TShellWindows* previous = InstalledWindows();
  InstalledWindows() = windows;
  return previous;
}

const char* SessionWindowClass(int32_t kind) {
  switch (kind) {
    case TSession::kRate:
      return "TMDIRateSession";
    case TSession::kSurvival:
      return "TMDISurvSession";
    case TSession::kCaseListing:
      return "TMDICaseSession";
    case TSession::kFrequency:
      return "TMDIFreqSession";
    case TSession::kMpSir:
      return "TMDISIRSession";
    // Prevalence and any unlisted kind end here.
    default:
      return "TMDIPrevSession";
  }
}

const char* MatrixWindowClass(int32_t kind) {
  switch (kind) {
    case TSession::kSurvival:
      return "TMDISurvivalMatrix";
    case TSession::kMpSir:
      return "TMDISIRMatrix";
    case TSession::kPrevalence:
      return "TMDIPrevMatrix";
    // Rate, frequency and case-listing kinds share this name, as does any unknown kind.
    default:
      return "TMDIIncidenceMatrix";
  }
}
