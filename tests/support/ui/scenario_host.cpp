/*
 * Answers the program's modal calls from standing answers. A call is first matched, then recorded,
 * then shown: dialogs are created for real and handed to their script, boxes and common dialogs
 * get a QMessageBox from StandIn, and RunWhileOpen spins a nested event loop for both before the
 * answer goes back. An unmatched call adds a test failure in Record yet still returns a declining
 * answer, so the program can go on. The constructor installs the host and the destructor puts the
 * previous one back, so nested hosts must end in reverse order.
 */
#include "tests/support/ui/scenario_host.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

// How long a box or dialog waits for the window system to give it the activation.
constexpr int kActivationWaitMs = 1000;
// How often the program idles while a box or dialog is open before the user answers.
constexpr int kIdlesWhileOpen = 2;

// A modal loop, as a box or dialog runs one while the user reads it, until the window has the activation and the
// program has idled in the loop (its tool bars asked their enablers), or the wait is over.
void RunWhileOpen(const QWidget& window) {
  QEventLoop loop;
  int idles = 0;
  // aboutToBlock comes when the dispatcher has nothing left to do and is about to sleep, which is
  // counted as one idle.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   [&idles] { ++idles; });
  QElapsedTimer waited;
  waited.start();
  QTimer check;
  // The 1 ms timer wakes the loop to test the condition again and also makes it go back to sleep,
  // so the idles keep counting when no other event comes.
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    // Without the activation the loop still ends, once more than 1000 ms have passed; no failure
    // is added for that.
    if ((QApplication::activeWindow() == &window && idles >= kIdlesWhileOpen) || waited.elapsed() > kActivationWaitMs) {
      loop.quit();
    }
  });
  check.start();
  loop.exec();
}

// What a user who does not know the answer would press: Cancel, else No, else the first button.
int Declined(uint32_t type) {
  // The button style shares type with the icon and other flags, so the mask isolates it first:
  // MB_YESNO | MB_ICONQUESTION gives IDNO.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// The buttons and the icon of a box of that MB_ type, for its stand-in.
QMessageBox::StandardButtons ButtonsOf(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(uint32_t type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

TScenarioHost::TScenarioHost() : previous_(SetModalHost(this)) {}

TScenarioHost::~TScenarioHost() {
  SetModalHost(previous_);
}

void TScenarioHost::AnswerBox(const std::string& part, int answer, std::function<void()> meanwhile) {
  // Removing the same part first leaves one answer per part, and the new one goes to the end,
  // where MessageBox looks first.
  ForgetBox(part);
  boxes_.push_back({part, answer, std::move(meanwhile)});
}

void TScenarioHost::ForgetBox(const std::string& part) {
  // The part must be equal here, not merely contained: forgetting "modified" leaves "has been
  // modified" standing.
  boxes_.erase(
      std::remove_if(boxes_.begin(), boxes_.end(), [&part](const TBoxAnswer& box) { return box.part == part; }),
      boxes_.end());
}

void TScenarioHost::OnDialog(const std::string& templateName, std::function<void(TDialogDriver&)> script) {
  dialogs_[templateName] = std::move(script);
}

void TScenarioHost::OnSaveFile(std::function<std::string(const TOpenSaveData&)> choose) {
  save_ = std::move(choose);
}

void TScenarioHost::OnPrint(std::function<void(TPrintDialogData&)> edit) {
  print_ = std::move(edit);
}

void TScenarioHost::OnFont(std::function<void(TChooseFontData&)> edit) {
  font_ = std::move(edit);
}

std::vector<TScenarioHost::TAsked> TScenarioHost::TakeAsked() {
  // taken_ is the count already handed out; asked_ itself is never shortened. With 5 calls
  // recorded and 3 taken, the last 2 are returned.
  std::vector<TAsked> taken(asked_.begin() + static_cast<std::ptrdiff_t>(taken_), asked_.end());
  taken_ = asked_.size();
  return taken;
}

void TScenarioHost::Record(const std::string& kind, const std::string& text, const std::string& caption,
                           bool answered) {
  asked_.push_back({kind, text, caption});
  if (!answered && !givingUp_) {
    ADD_FAILURE() << "the program asked for a " << kind << " that the scenario does not answer: \"" << caption
                  << "\" \"" << text << "\"";
  }
}

void TScenarioHost::StandIn(TWindow* owner, const std::string& caption, const std::string& text, uint32_t type,
                            const std::function<void()>& meanwhile) {
  QMessageBox standIn(IconOf(type), ui_runtime::ToQt(caption), ui_runtime::ToQt(text), ButtonsOf(type));
  standIn.setWindowModality(Qt::ApplicationModal);
  ui_runtime::SetTransientOwner(&standIn, owner);
  standIn.show();
  RunWhileOpen(standIn);
  if (meanwhile) {
    meanwhile();
  }
  if (shown_) {
    shown_(caption + " " + text);
  }
  standIn.hide();
  // Lets the events of the closing, such as the change of activation, be handled before the caller
  // gets its answer.
  ui_runtime::PumpWaitingMessages();
}

int TScenarioHost::ExecuteDialog(TDialog& dialog) {
  const std::string name = dialog.GetTemplate().name;
  const auto script = dialogs_.find(name);
  const bool answered = script != dialogs_.end() && !givingUp_;
  Record("dialog", name, "", answered);
  if (!answered) {
    return IDCANCEL;
  }
  // A copy, since the script may call OnDialog for the same template and so replace the function
  // while it runs.
  const std::function<void(TDialogDriver&)> work = script->second;
  dialog.CreateModal();
  asked_.back().caption = dialog.GetCaption();
  if (QWidget* widget = dialog.GetWidget()) {
    widget->show();
    RunWhileOpen(*widget);
  }
  ui_runtime::PumpWaitingMessages();
  if (shown_) {
    shown_(name);
  }
  TDialogDriver driver(dialog);
  work(driver);
  if (dialog.IsWindow()) {
    ADD_FAILURE() << "dialog \"" << name << "\" was still open when its script returned";
    dialog.Destroy(IDCANCEL);
  }
  return dialog.GetModalResult();
}

int TScenarioHost::MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) {
  // Searching from the back finds the newest fitting answer: with "modified" and later "has been
  // modified" both standing, the second wins for a text that holds both.
  const auto fits = std::find_if(boxes_.rbegin(), boxes_.rend(),
                                 [&text](const TBoxAnswer& box) { return text.find(box.part) != std::string::npos; });
  const bool answered = fits != boxes_.rend() && !givingUp_;
  Record("box", text, caption, answered);
  // The answer is taken now: what happens meanwhile may change the standing answers.
  const TBoxAnswer answer = answered ? *fits : TBoxAnswer{text, Declined(type), nullptr};
  StandIn(owner, caption, text, type, answer.meanwhile);
  return answer.answer;
}

bool TScenarioHost::OpenFileDialog(TWindow* owner, TOpenSaveData& data) {
  // No standing answer exists for this kind, so it fails the test unless the scenario has given
  // up, and data is left untouched.
  Record("open", data.Title, "", false);
  StandIn(owner, data.Title.empty() ? "Open" : data.Title, "(the open dialog)", MB_OKCANCEL);
  return false;
}

bool TScenarioHost::SaveFileDialog(TWindow* owner, TOpenSaveData& data) {
  const bool answered = save_ != nullptr && !givingUp_;
  Record("save", data.Title, "", answered);
  StandIn(owner, data.Title.empty() ? "Save As" : data.Title, "(the save dialog) " + data.FileName, MB_OKCANCEL);
  data.Error = 0;
  if (!answered) {
    return false;
  }
  // An empty path cancels; otherwise SetSelection has the last word on whether the dialog
  // succeeded.
  const std::string chosen = save_(data);
  return !chosen.empty() && data.SetSelection({chosen});
}

bool TScenarioHost::BrowseForFolder(TWindow* owner, const std::string& title, std::string&) {
  Record("folder", title, "", false);
  StandIn(owner, title, "(the folder dialog)", MB_OKCANCEL);
  return false;
}

bool TScenarioHost::PageSetupDialog(TWindow* owner, TPageSetupData&) {
  Record("page setup", "", "", false);
  StandIn(owner, "Page Setup", "(the page set-up dialog)", MB_OKCANCEL);
  return false;
}

bool TScenarioHost::ChooseFontDialog(TWindow* owner, TChooseFontData& data) {
  const bool answered = font_ != nullptr && !givingUp_;
  Record("font", "", "", answered);
  StandIn(owner, "Font", "(the font dialog)", MB_OKCANCEL);
  if (answered) {
    font_(data);
  }
  return answered;
}

bool TScenarioHost::PrintDialog(TWindow* owner, TPrintDialogData& data) {
  const bool answered = print_ != nullptr && !givingUp_;
  Record("print", "", "", answered);
  StandIn(owner, "Print", "(the print dialog)", MB_OKCANCEL);
  if (answered) {
    print_(data);
  }
  return answered;
}

uint32_t TScenarioHost::TrackPopupMenu(TWindow*, TPopupMenu&, const TPoint&, uint32_t) {
  // No window is shown for a menu; the call is recorded and returns 0.
  Record("pop-up menu", "", "", false);
  return 0;
}
