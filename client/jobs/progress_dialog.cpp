/*
 * Shows the progress of work that occupies the GUI thread and collects the user's cancel. The
 * working code calls Start once and then SetPercent, SetOverall or ShouldContinue again and again;
 * these calls handle the waiting messages, so the dialog repaints and answers only as often as
 * they come. Cancel merely sets a flag that the work reads through ShouldContinue.
 */
#include "client/jobs/progress_dialog.h"

#include <cstdint>

#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"

namespace {

TProgressDialog* current = nullptr;
bool frameCloseDisabled = false;

TWindow* MainWindow() {
  TApplication* application = TApplication::Current();
  return application != nullptr ? application->GetMainWindow() : nullptr;
}

// Lets the user interface handle what waits; a quit asked for meanwhile still ends the program.
void HandleWaitingMessages() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

}  // namespace

TProgressDialog::TProgressDialog(TWindow* parent, const char* resource)
    : TDialog(parent, resource != nullptr ? resource : "MeterBox"), gauge_(this, 101), cancel_(this, IDCANCEL) {
  if (TWindow* main = MainWindow()) {
    savedCaption_ = main->GetCaption();
  }
  current = this;
}

TProgressDialog::~TProgressDialog() {
  if (GetParent() != nullptr) {
    GetParent()->EnableWindow(true);
  }
  TWindow* main = MainWindow();
  if (main != nullptr) {
    // Enables only what this dialog disabled. A dialog started while another already blocks the
    // main window leaves that block in place.
    if (disablesFrame_ && !frameWasDisabled_) {
      main->EnableWindow(true);
    }
    main->SetCaption(savedCaption_);
  }
  frameCloseDisabled = false;
  Destroy();
  // If a later dialog has become current, it stays so. An earlier dialog does not become current
  // again when the later one goes.
  if (current == this) {
    current = nullptr;
  }
}

TProgressDialog* TProgressDialog::GetCurrent() {
  return current;
}

bool TProgressDialog::IsFrameCloseDisabled() {
  return frameCloseDisabled;
}

const TResponseTable& TProgressDialog::Table() {
  static const TResponseTableFor<TProgressDialog> table(TDialog::Table(),
                                                        {Command(IDCANCEL, &TProgressDialog::CmCancel)});
  return table;
}

void TProgressDialog::Start(bool disableFrame) {
  Create();
  ShowWindow(SW_SHOW);
  disablesFrame_ = disableFrame;
  TWindow* main = MainWindow();
  // A missing main window counts as disabled, so the steps that test this flag later pass it by.
  frameWasDisabled_ = main == nullptr || !main->IsWindowEnabled();
  if (disableFrame) {
    if (GetParent() != nullptr) {
      GetParent()->EnableWindow(false);
    }
    if (main != nullptr && !frameWasDisabled_) {
      main->EnableWindow(false);
    }
  }
}

void TProgressDialog::SetText(const char* text) {
  SetDlgItemText(100, text != nullptr ? text : "");
}

void TProgressDialog::SetPercent(int percent) {
  // Comes before the comparison, so that work reporting the same percent many times still lets a
  // click on Cancel through.
  HandleWaitingMessages();
  const int16_t shown = static_cast<int16_t>(percent);
  if (shown == gauge_.GetValue()) {
    return;
  }
  gauge_.SetValue(shown);
  if (TWindow* main = MainWindow()) {
    main->SetCaption(main->IsIconic() ? "Orbalux - " + std::to_string(shown) + "%" : savedCaption_);
  }
}

bool TProgressDialog::ShouldContinue() {
  // Handled before the flag is read: a click already waiting counts in this very answer.
  HandleWaitingMessages();
  return continue_;
}

void TProgressDialog::FrameRestored() {
  TWindow* main = MainWindow();
  if (disablesFrame_ && !frameWasDisabled_ && main != nullptr) {
    main->EnableWindow(false);
  }
}

bool TProgressDialog::CanClose() {
  const TWindow* main = MainWindow();
  return main == nullptr || !main->IsIconic();
}

void TProgressDialog::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  switch (cmdType & 0xFFF0) {
    case SC_CLOSE:
      CmCancel();
      break;
    case SC_MINIMIZE:
      if (TWindow* main = MainWindow(); main != nullptr && !frameWasDisabled_) {
        // A disabled window takes no input and could not be restored by the user, so it is enabled
        // before it is minimized. The flag takes over the protection against closing, and
        // FrameRestored disables the window again.
        main->EnableWindow(true);
        frameCloseDisabled = true;
        main->HandleMessage(WM_SYSCOMMAND, SC_MINIMIZE);
      }
      break;
    default:
      TDialog::EvSysCommand(cmdType, point);
      break;
  }
}

void TProgressDialog::CmCancel() {
  continue_ = false;
  cancel_.EnableWindow(false);
}

TMultiProgressDialog::TMultiProgressDialog(TWindow* parent)
    : TProgressDialog(parent, "MultiMeterBox"), overall_(this, 103) {}

void TMultiProgressDialog::SetOverall(const char* text, int percent) {
  HandleWaitingMessages();
  if (text != nullptr) {
    SetDlgItemText(102, text);
  }
  // Passing 0 thus changes the text alone; this method cannot set the gauge back to 0.
  if (const int16_t shown = static_cast<int16_t>(percent); shown != 0) {
    overall_.SetValue(shown);
  }
}
