// What the offscreen platform says it cannot do: size hints of the windows it shows, mouse and keyboard captures,
// raised pop-ups. Nothing depends on those messages; the test programs leave them out.
#pragma once

#include <string>

namespace ui_test {

bool IsPlatformNotice(const std::string& message);

}  // namespace ui_test
