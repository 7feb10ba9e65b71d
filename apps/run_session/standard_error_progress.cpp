/*
 * Turns progress reports into lines, written at once or queued in heldLines_ while a hold lasts.
 * The hold's age is tested only when a report arrives, so a set-up that reports nothing stays
 * silent beyond its second.
 */
#include "apps/run_session/standard_error_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "apps/run_session/standard_streams.h"
#include "client/jobs/shown_text.h"

namespace run_session {

namespace {

// How long the lines of a set-up are held back at most.
constexpr std::chrono::seconds kLongestHold{1};

}  // namespace

void StandardErrorProgress::ShowProgress(const TJobProgress& progress) {
  if (held_ && std::chrono::steady_clock::now() - heldSince_ >= kLongestHold) {
    Release();
  }
  const int32_t tenth = progress.overallPercent / 10;
  // Going from 39 to 40 percent raises the tenth from 3 to 4 and gives a line; a falling
  // percentage gives none unless the text is new, which then also lowers tenth_.
  if (shown_ != progress.text || tenth > tenth_) {
    shown_ = progress.text;
    std::string line = ShownText(shown_);
    std::replace(line.begin(), line.end(), '\n', ' ');
    char percent[16];
    std::snprintf(percent, sizeof percent, "[%3d%%] ", static_cast<int>(progress.overallPercent));
    if (held_) {
      heldLines_.push_back(percent + line + "\n");
    } else {
      WriteProgressLine(percent + line + "\n");
    }
    tenth_ = tenth;
  }
}

void StandardErrorProgress::Release() {
  held_ = false;
  for (const std::string& line : heldLines_) {
    WriteProgressLine(line);
  }
  heldLines_.clear();
}

void StandardErrorProgress::Drop() noexcept {
  held_ = false;
  heldLines_.clear();
}

}  // namespace run_session
