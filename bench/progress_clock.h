// A calculation's progress sink that times its stretches: a stretch of reports under one text runs from its first
// report to the first report of another text (or to Close), and its seconds are added to that text's.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "engine/calc/calc_progress.h"

namespace bench_timing {

class ProgressClock : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    const auto now = std::chrono::steady_clock::now();
    if (text_ != progress.text) {
      Close(now);
      text_ = progress.text;
      start_ = now;
    }
  }
  // Ends the last stretch.
  void Close(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
    if (!text_.empty()) {
      seconds_[text_] += std::chrono::duration<double>(now - start_).count();
    }
    text_.clear();
  }
  // The seconds of every text that starts with prefix.
  double SecondsOf(const std::string& prefix) const {
    double sum = 0;
    for (const auto& [text, seconds] : seconds_) {
      sum += text.rfind(prefix, 0) == 0 ? seconds : 0;
    }
    return sum;
  }

 private:
  std::string text_;
  std::chrono::steady_clock::time_point start_;
  std::map<std::string, double> seconds_;
};

}  // namespace bench_timing
