// ServCommProgress, the progress adapter of the server conversation. In its job form every progress shown goes to
// the job as a job progress record (the current operation's text, at most 99 characters, the current and the overall
// percentage) and waits until the job has shown it; then, when the job's state word is 0 (cancel), it raises
// QmOperationCanceled "Operation Cancelled". In its dialog form the text and the current percentage go to the
// library progress adapter of a progress dialog (QmSaveProgress, which the window layer makes), and the dialog's
// Cancel, seen through the adapter's ShouldContinue, raises the same. A file transfer names its operation and byte
// total with SetStatusText and counts bytes with AddBytes, which shows the percentage whenever it rose by 5 or more
// since it was last shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/catalog/server_comm_interface.h"

class QmProgressInterface;
class TCalcProgressSink;

class ServCommProgress : public ServCommProgressInterface {
 public:
  // The state word of a server job: the submission runs, is cancelled, or is left to finish on the server.
  static constexpr int32_t kRun = 1;
  static constexpr int32_t kCancel = 0;
  static constexpr int32_t kFinishOffline = 2;

  // Shows a first record (empty text, 0 and 0), which raises at once when the state word is already 0.
  ServCommProgress(TCalcProgressSink& job, const std::atomic<int32_t>& state);
  // The dialog form on the dialog's adapter (not owned); shows an empty text and 0 first.
  explicit ServCommProgress(QmProgressInterface& dialog);
  ServCommProgress(const ServCommProgress&) = delete;
  ServCommProgress& operator=(const ServCommProgress&) = delete;

  const char* GetText() const override { return text_.c_str(); }
  void SetStatusText(const char* text, int32_t byteTotal) override;
  void SetProgress(const char* text, int32_t current, int32_t overall) override;
  void AddBytes(int32_t count) override;
  // Job form: sends the record, then raises when the state word is 0. Dialog form: the text and the current
  // percentage to the dialog, then raises when the dialog was cancelled.
  void ShowProgress();

 private:
  // One of the two forms.
  TCalcProgressSink* job_ = nullptr;
  const std::atomic<int32_t>* state_ = nullptr;
  QmProgressInterface* dialog_ = nullptr;
  std::string text_;
  int32_t byteTotal_ = 0;
  int64_t byteCount_ = 0;
  int16_t current_ = 0;
  int16_t lastShown_ = 0;
  int16_t overall_ = 0;
};
