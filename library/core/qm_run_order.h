// QmRunOrder: hands what the runs of a pass (QmParallelRuns, TCalc::WalkSelectedRecords) put, in any order on any
// thread, over in run order: the items of run 0 in the order the run put them, then those of run 1, and so on. A run's
// items are numbered from 0 in the order it puts them, its last marked as its end; an item waits until every item
// before it has been taken. The order holds no lock: its owner puts and takes under a lock of its own (which also
// guards what it keeps beside the order).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

template <class Item>
class QmRunOrder {
 public:
  // Puts item number (from 0) of the run; ends: the run has no item after it.
  void Put(int32_t run, int32_t number, bool ends, Item item) {
    waiting_.emplace(std::pair(run, number), Waiting{std::move(item), ends});
  }
  // The next item in run order once it has been put (it is taken), else none.
  std::optional<Item> Next() {
    const auto first = waiting_.begin();
    if (first == waiting_.end() || first->first != std::pair(run_, number_)) {
      return std::nullopt;
    }
    Item item = std::move(first->second.item);
    if (first->second.ends) {
      ++run_;
      number_ = 0;
    } else {
      ++number_;
    }
    waiting_.erase(first);
    return item;
  }
  // The run whose items are taken next.
  int32_t NextRun() const noexcept { return run_; }
  // Whether no item waits to be taken.
  bool Empty() const noexcept { return waiting_.empty(); }

 private:
  struct Waiting {
    Item item;
    bool ends;
  };

  // The items put and not yet taken, by run and number: the next one in order, once put, is the first.
  std::map<std::pair<int32_t, int32_t>, Waiting> waiting_;
  int32_t run_ = 0;
  int32_t number_ = 0;
};
