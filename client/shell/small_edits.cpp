/*
 * Filters keystrokes by passing only the accepted ones to DefaultProcessing; for the others the
 * handler returns without calling it.
 */
#include "client/shell/small_edits.h"

void TNoEscapeEdit::EvKeyDown(uint32_t key, uint32_t, uint32_t) {
  if (key != VK_ESCAPE) {
    DefaultProcessing();
  }
}

void TNoEscapeEdit::EvChar(uint32_t key, uint32_t, uint32_t) {
  if (key != VK_ESCAPE) {
    DefaultProcessing();
  }
}

void TNumberEdit::EvChar(uint32_t key, uint32_t, uint32_t) {
  if (key == VK_BACK || (key >= '0' && key <= '9')) {
    DefaultProcessing();
  }
}
