#include "apps/run_session/standard_error_progress.h"

#include <algorithm>
#include <cstdio>

namespace run_session {

void StandardErrorProgress::ShowProgress(const TJobProgress& progress) {
  const int32_t tenth = progress.overallPercent / 10;
  if (shown_ != progress.text || tenth > tenth_) {
    shown_ = progress.text;
    std::string line = shown_;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "[%3d%%] %s\n", static_cast<int>(progress.overallPercent), line.c_str());
    tenth_ = tenth;
  }
}

}  // namespace run_session
