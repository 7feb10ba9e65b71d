/*
 * Looks for fixed fragments anywhere in the message, case-sensitively, so a notice is recognised
 * whatever text stands around its fragment.
 */
#include "tests/support/ui/platform_notices.h"

namespace ui_test {

bool IsPlatformNotice(const std::string& message) {
  for (const char* notice : {"propagateSizeHints", "does not support grabbing the mouse",
                             "does not support grabbing the keyboard", "does not support raise()"}) {
    if (message.find(notice) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace ui_test
