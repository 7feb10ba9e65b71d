// TJobStatusDialog ("JobBox"): the client window of every job window. It says which session runs (100), what it
// computes and how big the result is (101: the statistic's name and the number of cells, pages or variables), on
// which database (102), shows the current operation (103) with the current (104) and overall (105) gauges, and
// offers Cancel (2) and, for a server job, Finish Offline (106). Once the job has ended, Cancel reads "Close" and
// closes the job window. The panel holds nothing of the job: its buttons post commands 5100 (cancel) and 5104 (finish
// offline) to the job window, which drives the panel through the operations below. The current operation gets the
// lines its text needs: the panel, and the job window with it, grows downwards when the text wraps onto more lines
// than the label has (never shrinking back, so that the window does not jump with each text). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gauge.h"
#include "platform/ui/static_control.h"

class TSession;
struct TJobProgress;

class TJobStatusDialog : public TDialog {
 public:
  // Null: the job window adopts the panel as its client.
  explicit TJobStatusDialog(TWindow* parent);

  void SetDescription(const std::string& title, const TSession& session);
  // Shows or hides Finish Offline; without it Cancel sits centred.
  void ShowFinishOffline(bool show);
  // A text that is not empty and differs replaces the current operation (its first 99 characters); the gauges take
  // the percents, held to 100; a negative percent leaves its gauge as it is.
  void ShowStatus(const TJobProgress& progress);
  // A text that is not empty and differs replaces the current operation, whole (the message a job ended with), as
  // shown_text.h shows it.
  void ShowOperation(const std::string& text);
  // The job has ended: Cancel enabled as "Close", Finish Offline disabled.
  void SetDone();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // "Cancel": both buttons disabled and command 5100 posted to the job window; "Close": closes the job window.
  void CmCancel() override;
  // The controls below the current operation follow the bottom edge; Cancel stays centred without Finish Offline.
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  void CmFinishOffline();
  void PostToJob(uint32_t command);
  // Cancel centred across the panel at its height.
  void CentreCancel();
  // The panel grows by what the current operation's wrapped text needs beyond the label's height.
  void FitOperation();

  TStatic operation_;
  TGauge current_;
  TGauge overall_;
  TButton cancel_;
  TButton finishOffline_;
  bool finishOfflineShown_ = true;
};

// Line 101 of the panel: the statistic's name (string 6000 + the statistic code), a line break and the size of the
// result: variables of a case listing, cells of a rate, frequency, MP-SIR or prevalence matrix (with thousands
// separators), pages of a survival matrix.
std::string JobStatisticText(const TSession& session);
