// The age-value map of a prevalence session ("Age Var Values" of a database). An accepted text maps every age up to
// the highest it lists; the map written back as one entry per run of equal values reads back to the same map.
#include <string>

#include "engine/survival/prev_age_values.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// One entry per run of ages with the same listed value.
std::string Written(const PrevAgeValues& map) {
  std::string text;
  for (int32_t age = 0; age <= map.GetMaxAge();) {
    const int16_t value = map.GetValue(age);
    int32_t last = age;
    while (last < map.GetMaxAge() && map.GetValue(last + 1) == value) {
      ++last;
    }
    if (value != PrevAgeValues::kNoValue) {
      text += std::to_string(value) + "~" + std::to_string(age) + "-" + std::to_string(last) + ";";
    }
    age = last + 1;
  }
  return text;
}

}  // namespace

ORBALUX_FUZZ_TARGET(age_values) {
  if (input.size() > 4096) {
    return;
  }
  const std::string text(input);
  std::unique_ptr<PrevAgeValues> map;
  if (!Accepts([&] { map = std::make_unique<PrevAgeValues>(text); })) {
    return;
  }
  Check(map->GetValue(map->GetMaxAge()) != PrevAgeValues::kNoValue, "the highest age has no value");
  const PrevAgeValues again(Written(*map));
  Check(again.GetMaxAge() == map->GetMaxAge(), "the written map has another highest age");
  for (int32_t age = 0; age <= map->GetMaxAge(); ++age) {
    Check(again.GetValue(age) == map->GetValue(age), "the written map gives an age another value");
  }
}
