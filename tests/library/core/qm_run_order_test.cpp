#include "library/core/qm_run_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Items put out of order come out in run order, each once every item before it has been put: a run's items in their
// numbers' order, its end last, then the next run's. The items need only be movable.
TEST(QmRunOrder, HandsItemsOverInRunOrder) {
  struct Put {
    int32_t run;
    int32_t number;
    bool ends;
    const char* item;
    // The items taken after the put, and the run whose items come next.
    std::vector<std::string> taken;
    int32_t nextRun;
  };
  const Put puts[] = {
      {1, 0, false, "1a", {}, 0},          {0, 1, true, "0 end", {}, 0},
      {2, 0, true, "2 end", {}, 0},        {0, 0, false, "0a", {"0a", "0 end", "1a"}, 1},
      {1, 2, true, "1 end", {}, 1},        {1, 1, false, "1b", {"1b", "1 end", "2 end"}, 3},
      {3, 0, true, "3 end", {"3 end"}, 4},
  };
  QmRunOrder<std::unique_ptr<std::string>> order;
  for (const Put& put : puts) {
    order.Put(put.run, put.number, put.ends, std::make_unique<std::string>(put.item));
    std::vector<std::string> taken;
    while (std::optional<std::unique_ptr<std::string>> item = order.Next()) {
      taken.push_back(**item);
    }
    EXPECT_EQ(taken, put.taken) << "after " << put.item;
    EXPECT_EQ(order.NextRun(), put.nextRun) << "after " << put.item;
  }
  EXPECT_TRUE(order.Empty());
}

}  // namespace
