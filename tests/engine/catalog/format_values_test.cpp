// The integers a format range holds, by the range's kind and data type.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/catalog/format_values.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"

namespace {

TEST(FormatValuesTest, ARangeHoldsTheIntegersItsKindLetIn) {
  using Held = std::optional<std::pair<int64_t, int64_t>>;
  // Returns the optional itself, so that the rows can mix spans with std::nullopt.
  const auto span = [](int64_t low, int64_t high) { return Held(std::pair{low, high}); };
  struct Case {
    const char* value;
    char letter;
    Held held;
  };
  // A "<" beside the dash leaves out the bound on its side: 1<-<5 holds 2 to 4, and 4<-<5 holds
  // nothing. Fractional bounds move inward to whole numbers, so 1.5-3.5 holds 2 to 3 and 1.2-1.8
  // none. Type A gives no integers even for 1975-1979.
  for (const Case& c :
       {Case{"1975", 'I', span(1975, 1975)}, Case{"175-179", 'I', span(175, 179)}, Case{"1-<5", 'I', span(1, 4)},
        Case{"1<-5", 'S', span(2, 5)}, Case{"1<-<5", 'U', span(2, 4)}, Case{"1.5-3.5", 'N', span(2, 3)},
        Case{"1.2-1.8", 'N', std::nullopt}, Case{"4<-<5", 'I', std::nullopt}, Case{"1975-1979", 'A', std::nullopt}}) {
    const QmFormatLine line(c.value, "label", c.letter);
    // Stops the test before GetRange(0) if the text did not give exactly one range.
    ASSERT_EQ(line.GetNumRanges(), 1) << c.value;
    EXPECT_EQ(HeldIntegerRange(line.GetRange(0)), c.held) << c.value << " " << c.letter;
  }
}

TEST(FormatValuesTest, ALineIsFoundByItsValueTextAndLabelExactly) {
  QmFormat numbers;
  numbers.SetDataType('I');
  numbers.AddLine("1-5", "low");
  numbers.AddLine("10", "ten");
  EXPECT_TRUE(FormatHasLine(numbers, "10", "ten"));
  EXPECT_FALSE(FormatHasLine(numbers, "10", "Ten"));
  // 1 lies within 1-5, yet is not found: the value's text is compared, not the numbers it covers.
  EXPECT_FALSE(FormatHasLine(numbers, "1", "low"));
  EXPECT_TRUE(FormatHasLine(numbers, "1-5", "low"));
}

}  // namespace
