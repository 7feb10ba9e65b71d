// A text cut at a separator character.
#pragma once

#include <string_view>
#include <vector>

// The stretches of text between the separators, in order; empty stretches count, so n separators give n + 1
// stretches (an empty text gives one empty stretch). The stretches view the text: it must outlive them.
std::vector<std::string_view> QmSplitText(std::string_view text, char separator);
