// The texts of a result heading as the end-to-end tests hand them to the checking scripts.
#pragma once

#include <string>

#include "engine/matrix/qm_matrix_label.h"

namespace run_session_test {

// The heading's texts joined by "|"; with indexes, each text followed by "=" and its index.
inline std::string Joined(const QmMatrixLabel& label, bool indexes = false) {
  std::string text;
  for (int16_t i = 0; i < label.GetNumLabels(); ++i) {
    text += (i == 0 ? "" : "|") + std::string(label.GetLabel(i));
    if (indexes) {
      text += "=" + std::to_string(label.GetIndex(i));
    }
  }
  return text;
}

}  // namespace run_session_test
