#include "apps/run_session/standard_error_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "apps/run_session/standard_streams.h"
#include "client/jobs/shown_text.h"

namespace run_session {

void StandardErrorProgress::ShowProgress(const TJobProgress& progress) {
  const int32_t tenth = progress.overallPercent / 10;
  if (shown_ != progress.text || tenth > tenth_) {
    shown_ = progress.text;
    std::string line = ShownText(shown_);
    std::replace(line.begin(), line.end(), '\n', ' ');
    char percent[16];
    std::snprintf(percent, sizeof percent, "[%3d%%] ", static_cast<int>(progress.overallPercent));
    WriteProgressLine(percent + line + "\n");
    tenth_ = tenth;
  }
}

}  // namespace run_session
