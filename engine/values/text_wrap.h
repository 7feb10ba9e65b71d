// Rewrapping a message to lines of a given width, as the warning boxes show their texts.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"

// Rewraps text to lines of at most width characters, every line ended by "\n":
//   - a line feed within the next width characters ends the line there (the line feed is kept);
//   - otherwise the line breaks at the last blank from width characters on back to the line's second character
//     (the character just after the window counts), and that blank is dropped;
//   - a line without such a blank breaks hard after width characters.
// A text no longer than the width only gains a final "\n"; a text that ends exactly at a break gains nothing more.
// A width below 1 raises QmException (no line could ever end).
QmString& WrapText(QmString& text, int16_t width);
