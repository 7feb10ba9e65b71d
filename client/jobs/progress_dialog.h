// The progress dialogs of work that runs on the GUI thread without a job window (saving and printing results,
// exports, downloads of server files, database checks): a small modeless dialog that keeps the program responsive
// while the work polls it, lets the user cancel, and disables the main window meanwhile. TProgressDialog has one
// gauge ("MeterBox": text 100, gauge 101, Cancel); TMultiProgressDialog adds an overall text and gauge
// ("MultiMeterBox": 100 and 101 for the current operation, 102 and 103 overall).
//
// The dialog made last is the current progress dialog, to which the frame gives the focus after each system command;
// the destruction of any dialog clears it. Minimizing a dialog minimizes the whole program: the main window's caption
// then shows the percent, the main window refuses to close until the dialog has gone, and once it is restored the
// main window is disabled again. The destructor restores the main window's enabling, its closing and its caption.
// GUI thread only.
#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gauge.h"

class TProgressDialog : public TDialog {
 public:
  // The dialog on the resource (null: "MeterBox"); the main window's caption is kept for the destructor.
  explicit TProgressDialog(TWindow* parent, const char* resource = nullptr);
  ~TProgressDialog() override;

  static TProgressDialog* GetCurrent();
  // While a dialog has minimized the program, Close of the main window is greyed: the frame refuses to close.
  static bool IsFrameCloseDisabled();

  // Creates and shows the dialog. With disableFrame, disables its parent and, unless it already was, the main window.
  void Start(bool disableFrame);
  void SetText(const char* text);
  // Handles every waiting message; a percent (taken as 16 bits) that differs from the gauge moves it (held to 0 to
  // 100), and the main window's caption shows it while the program is minimized.
  void SetPercent(int percent);
  // Handles every waiting message (the Cancel button among them), then whether the user has not cancelled.
  bool ShouldContinue();
  // The main window was restored: a frame this dialog disabled is disabled again.
  void FrameRestored();

  // Refused while the program is minimized.
  bool CanClose() override;
  const char* GetClassName() const override { return "TProgressDialog"; }
  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Close cancels; minimize minimizes the program; the rest as usual.
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  // One-way: the work is asked to stop and the button is disabled.
  void CmCancel() override;

 private:
  std::string savedCaption_;
  TGauge gauge_;
  TButton cancel_;
  bool continue_ = true;
  bool disablesFrame_ = true;
  bool frameWasDisabled_ = true;
};

class TMultiProgressDialog : public TProgressDialog {
 public:
  explicit TMultiProgressDialog(TWindow* parent);

  // Handles every waiting message; a text (not null) goes to 102; a percent that is not 0 as 16 bits moves the
  // overall gauge, 0 leaves it.
  void SetOverall(const char* text, int percent);

 private:
  TGauge overall_;
};
