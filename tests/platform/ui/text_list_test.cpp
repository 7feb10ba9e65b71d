// The list of texts kept end to end in one block: what each change leaves, also once the block has been packed.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/text_list.h"

namespace {

std::vector<std::string> Texts(const TTextList& list) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < list.Size(); ++i) {
    texts.emplace_back(list[i]);
  }
  return texts;
}

struct Change {
  const char* name;
  std::function<void(TTextList&)> apply;
  std::vector<std::string> expected;
};

TEST(TextListTest, EachChangeLeavesTheOtherTextsAsTheyWere) {
  const std::vector<std::string> start = {"Registry 1/Male", "", "Registry 2/Female"};
  const std::vector<Change> changes = {
      {"add", [](TTextList& list) { list.Add("last"); }, {"Registry 1/Male", "", "Registry 2/Female", "last"}},
      {"set", [](TTextList& list) { list.Set(0, "first"); }, {"first", "", "Registry 2/Female"}},
      {"set from itself",
       [](TTextList& list) { list.Set(1, list[2]); },
       {"Registry 1/Male", "Registry 2/Female", "Registry 2/Female"}},
      {"insert", [](TTextList& list) { list.InsertEmpty(1, 2); }, {"Registry 1/Male", "", "", "", "Registry 2/Female"}},
      {"insert at the end",
       [](TTextList& list) { list.InsertEmpty(3, 1); },
       {"Registry 1/Male", "", "Registry 2/Female", ""}},
      {"erase", [](TTextList& list) { list.Erase(0, 2); }, {"Registry 2/Female"}},
      {"erase all, then add",
       [](TTextList& list) {
         list.Erase(0, 3);
         list.Add("again");
       },
       {"again"}},
      {"append",
       [](TTextList& list) {
         list.Append(TTextList(std::vector<std::string>{"x", "y"}));
       },
       {"Registry 1/Male", "", "Registry 2/Female", "x", "y"}},
      {"append itself",
       [](TTextList& list) { list.Append(list); },
       {"Registry 1/Male", "", "Registry 2/Female", "Registry 1/Male", "", "Registry 2/Female"}},
  };
  for (const Change& change : changes) {
    TTextList list(start);
    change.apply(list);
    EXPECT_EQ(Texts(list), change.expected) << change.name;
  }
}

TEST(TextListTest, ManyReplacedAndErasedTextsKeepTheTextsInUse) {
  TTextList list;
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    list.Add("page " + std::to_string(i));
    expected.push_back("page " + std::to_string(i));
  }
  const std::string wide(300, 'w');
  for (int round = 0; round < 40; ++round) {
    const size_t at = static_cast<size_t>(round % 50);
    list.Set(at, wide + std::to_string(round));
    expected[at] = wide + std::to_string(round);
    if (round % 10 == 9) {
      list.Erase(at, 1);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  EXPECT_EQ(Texts(list), expected);
}

}  // namespace
