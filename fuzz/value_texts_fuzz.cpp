// The small texts a user types or a database description or server sends, as the shell's dialogs read them: a
// field's conversion text, a typed low-high range and a message wrapped for the warning boxes. The first byte is the
// wrapping width (0 stands for a refused width), the rest the text. Promises: a conversion read as three numbers
// reads back the same from "min,max,offset"; a range with a low of 0 or more reads back the same from "low-high";
// the wrapped lines are no longer than the width, and wrapping keeps every character but the blanks it broke at.
#include <cstdint>
#include <string>

#include "engine/values/text_wrap.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The text without blanks and line feeds.
std::string Printed(const std::string& text) {
  std::string printed;
  for (const char c : text) {
    if (c != ' ' && c != '\n') {
      printed.push_back(c);
    }
  }
  return printed;
}

void CheckConversion(const std::string& text) {
  int16_t type = 0;
  int16_t min = 0;
  int16_t max = 0;
  const int16_t offset = ParseFieldConversion(text.c_str(), type, min, max);
  Check(
      type == kConversionNone || type == kConversionOffset || type == kConversionBase11 || type == kConversionBase26_11,
      "a conversion of an unknown type");
  if (type != kConversionOffset || (min == 0 && max == 0 && offset == 0)) {
    return;
  }
  const std::string written = std::to_string(min) + "," + std::to_string(max) + "," + std::to_string(offset);
  int16_t again[3] = {};
  int16_t typeAgain = 0;
  again[2] = ParseFieldConversion(written.c_str(), typeAgain, again[0], again[1]);
  Check(typeAgain == type && again[0] == min && again[1] == max && again[2] == offset,
        "a conversion does not read back from its numbers");
}

void CheckRange(const std::string& text) {
  int32_t low = 0;
  int32_t high = 0;
  ParseRange(text.c_str(), low, high);
  if (low < 0) {
    return;
  }
  const std::string written = std::to_string(low) + "-" + std::to_string(high);
  int32_t lowAgain = -1;
  int32_t highAgain = -1;
  ParseRange(written.c_str(), lowAgain, highAgain);
  Check(lowAgain == low && highAgain == high, "a range does not read back from its bounds");
}

void CheckWrap(const std::string& text, int16_t width) {
  QmString wrapped(text.c_str());
  if (!Accepts([&] { WrapText(wrapped, width); })) {
    Check(width < 1, "a width of at least 1 was refused");
    return;
  }
  const std::string result = wrapped.GetCString();
  const std::string kept(text.c_str());
  Check(Printed(result) == Printed(kept), "wrapping lost or added characters");
  size_t start = 0;
  while (start < result.size()) {
    const size_t end = result.find('\n', start);
    Check(end != std::string::npos, "a wrapped line does not end with a line feed");
    Check(end - start <= static_cast<size_t>(width), "a wrapped line is longer than the width");
    start = end + 1;
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(value_texts) {
  if (input.empty()) {
    return;
  }
  const auto width = static_cast<int16_t>(static_cast<uint8_t>(input[0]));
  const std::string text(input.substr(1));
  CheckConversion(text);
  CheckRange(text);
  CheckWrap(text, width);
}
