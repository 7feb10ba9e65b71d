// The age-value map of a prevalence session ("Age Var Values" of a database) and the ages an Age selection admits.
// The input is the map's text, then optionally "|" and the selection's text. An accepted map text maps every age up
// to the highest it lists; the map written back as one entry per run of equal values reads back to the same map. An
// accepted selection admits only ages with a value, and the list of the admitted ages' values admits the same ages.
#include <set>
#include <string>
#include <vector>

#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_selection.h"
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
  const std::string whole(input);
  const size_t bar = whole.find('|');
  const std::string text = whole.substr(0, bar);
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
  if (bar == std::string::npos) {
    return;
  }
  std::vector<bool> admitted;
  if (!Accepts([&] { admitted = PrevAgeSet(whole.substr(bar + 1), *map); })) {
    return;
  }
  Check(admitted.size() == static_cast<size_t>(map->GetMaxAge()) + 1, "the admitted ages do not cover the map");
  std::set<int16_t> values;
  for (int32_t age = 0; age <= map->GetMaxAge(); ++age) {
    if (admitted[static_cast<size_t>(age)]) {
      Check(map->GetValue(age) != PrevAgeValues::kNoValue, "an age without a value is admitted");
      values.insert(map->GetValue(age));
    }
  }
  if (values.empty()) {
    return;
  }
  std::string list = "{main.Age} = ";
  for (const int16_t value : values) {
    list += std::to_string(value) + ",";
  }
  list.pop_back();
  Check(PrevAgeSet(list, *map) == admitted, "the admitted ages' values admit other ages");
}
