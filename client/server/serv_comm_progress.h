// ServCommProgress, the progress adapter of a server job's submission: every progress shown goes to the job as a
// job progress record (the current operation's text, at most 99 characters, the current and the overall
// percentage) and waits until the job has shown it; then, when the job's state word is 0 (cancel), it raises
// QmOperationCanceled "Operation Cancelled". A file transfer names its operation and byte total with SetStatusText
// and counts bytes with AddBytes, which shows the percentage whenever it rose by 5 or more since it was last shown.
// The dialog forms of the adapter are the program's window layer's (TCatalogUI::CreateTransferProgress).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/catalog/server_comm_interface.h"

class TCalcProgressSink;

class ServCommProgress : public ServCommProgressInterface {
 public:
  // The state word of a server job: the submission runs, is cancelled, or is left to finish on the server.
  static constexpr int32_t kRun = 1;
  static constexpr int32_t kCancel = 0;
  static constexpr int32_t kFinishOffline = 2;

  // Shows a first record (empty text, 0 and 0), which raises at once when the state word is already 0.
  ServCommProgress(TCalcProgressSink& job, const std::atomic<int32_t>& state);
  ServCommProgress(const ServCommProgress&) = delete;
  ServCommProgress& operator=(const ServCommProgress&) = delete;

  const char* GetText() const override { return text_.c_str(); }
  void SetStatusText(const char* text, int32_t byteTotal) override;
  void SetProgress(const char* text, int32_t current, int32_t overall) override;
  void AddBytes(int32_t count) override;
  // Sends the record, then raises when the state word is 0.
  void ShowProgress();

 private:
  TCalcProgressSink& job_;
  const std::atomic<int32_t>& state_;
  std::string text_;
  int32_t byteTotal_ = 0;
  int64_t byteCount_ = 0;
  int16_t current_ = 0;
  int16_t lastShown_ = 0;
  int16_t overall_ = 0;
};
