// B+-tree node pages built by hand (one-byte keys): the searches by key and by record number, the counting
// searches, splits, merges and rotations, each checked against the page layout and against the two invariants of
// the local offsets (child 0 counts 0; each child counts the one before plus the records below it).
#include "library/drivers/qm_btree_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

constexpr uint32_t kKeyLength = 1;

struct Entry {
  char key;
  uint32_t offset;
  int32_t child;
};

// A node page of one-byte keys; child 0 is leftmost.
class Page {
 public:
  explicit Page(int32_t leftmost = 0, std::vector<Entry> entries = {}) : bytes_(QmBTreeNode::kPageSize, '\0') {
    const QmBTreeNode node = Node();
    node.Begin().SetLeftChild(leftmost);
    QmBTreeNodeEntry position = node.Begin();
    for (const Entry& entry : entries) {
      const auto key = static_cast<unsigned char>(entry.key);
      node.InsertEntry(position, &key);
      position.SetOffset(entry.offset);
      position.SetChild(entry.child);
      ++position;
    }
  }

  QmBTreeNode Node() { return QmBTreeNode(bytes_.data(), kKeyLength); }

  std::string Keys() {
    std::string keys;
    const QmBTreeNode node = Node();
    for (QmBTreeNodeEntry entry = node.Begin(); entry < node.End(); ++entry) {
      keys += static_cast<char>(*entry.GetKey());
    }
    return keys;
  }
  // Child i's pair, child 0 the leftmost.
  std::vector<std::pair<uint32_t, int32_t>> Pairs() {
    const QmBTreeNode node = Node();
    std::vector<std::pair<uint32_t, int32_t>> pairs{{node.Begin().GetLeftOffset(), node.Begin().GetLeftChild()}};
    for (QmBTreeNodeEntry entry = node.Begin(); entry < node.End(); ++entry) {
      pairs.emplace_back(entry.GetOffset(), entry.GetChild());
    }
    return pairs;
  }
  // True when every byte behind the last entry is zero.
  bool ZeroAfterEntries() {
    char* end = Node().End().GetPosition();
    return std::all_of(end, bytes_.data() + bytes_.size(), [](char byte) { return byte == 0; });
  }

 private:
  std::vector<char> bytes_;
};

const unsigned char* Key(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

// The offsets of a node whose children hold the given numbers of records: the running sums, from 0.
std::vector<uint32_t> PrefixSums(const std::vector<uint32_t>& sizes) {
  std::vector<uint32_t> sums;
  uint32_t sum = 0;
  for (const uint32_t size : sizes) {
    sums.push_back(sum);
    sum += size;
  }
  return sums;
}

// Checks both invariants of a node whose children's record counts are given by child number.
void ExpectOffsetsFollowSizes(Page& page, const std::map<int32_t, uint32_t>& sizes) {
  std::vector<uint32_t> childSizes;
  std::vector<uint32_t> offsets;
  for (const auto& [offset, child] : page.Pairs()) {
    childSizes.push_back(sizes.at(child));
    offsets.push_back(offset);
  }
  EXPECT_EQ(offsets, PrefixSums(childSizes));
}

uint32_t Total(Page& page, const std::map<int32_t, uint32_t>& sizes) {
  uint32_t total = 0;
  for (const auto& pair : page.Pairs()) {
    total += sizes.at(pair.second);
  }
  return total;
}

TEST(BTreeNodeTest, EqualKeysGoRightAndSearchesFindTheChildLeftOfThePosition) {
  Page page(0, {{'B', 10, 1}, {'D', 25, 2}});
  const QmBTreeNode node = page.Node();
  EXPECT_EQ(node.IndexOf(node.Search(Key("B"))), 1);
  EXPECT_EQ(node.IndexOf(node.Search(Key("A"))), 0);
  EXPECT_EQ(node.Search(Key("E")), node.End());
  EXPECT_EQ(node.Search(Key("C")).GetLeftChild(), 1);
}

TEST(BTreeNodeTest, SequenceNumberSearchPassesOffsetsUpToTheRecord) {
  Page page(0, {{'B', 10, 1}, {'D', 25, 2}});
  const QmBTreeNode node = page.Node();
  struct Case {
    uint32_t r;
    int32_t child;
    uint32_t inChild;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{10, 1, 0}, Case{24, 1, 14}, Case{25, 2, 0}}) {
    const QmBTreeNodeEntry position = node.SequenceNumberSearch(c.r);
    EXPECT_EQ(position.GetLeftChild(), c.child) << c.r;
    EXPECT_EQ(c.r - position.GetLeftOffset(), c.inChild) << c.r;
  }
}

TEST(BTreeNodeTest, CountingSearchesChangeOnlyTheOffsetsRightOfTheChild) {
  Page page(0, {{'B', 10, 1}, {'D', 25, 2}});
  const QmBTreeNode node = page.Node();
  node.IncrementSearch(Key("C"));  // a record added under child 1
  EXPECT_EQ(page.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {10, 1}, {26, 2}}));
  node.DecrementSearch(Key("A"));  // one removed under child 0
  EXPECT_EQ(page.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {9, 1}, {25, 2}}));
  node.IncreaseSearch(Key("B"), 7);  // seven added under child 1 (B belongs right of its separator)
  EXPECT_EQ(page.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {9, 1}, {32, 2}}));
  node.SequenceNumberDecrementSearch(9);
  node.SequenceNumberIncrementSearch(0);
  EXPECT_EQ(page.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {10, 1}, {32, 2}}));
}

TEST(BTreeNodeTest, SplitKeepsTwoKeysMovesTheMiddleOneUpAndRebasesTheRest) {
  // Children 0..5 hold 1..6 records.
  Page full(0, {{'A', 1, 1}, {'B', 3, 2}, {'C', 6, 3}, {'D', 10, 4}, {'E', 15, 5}});
  Page parent(20, {{'0', 40, 21}});
  Page fresh;
  // The full node is the parent's child 1 (offset 40): the middle key goes in after its separator.
  QmBTreeNode::Split(full.Node(), parent.Node().Begin() + 1, parent.Node(), fresh.Node());
  EXPECT_EQ(full.Keys(), "AB");
  EXPECT_EQ(full.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {1, 1}, {3, 2}}));
  EXPECT_TRUE(full.ZeroAfterEntries());
  EXPECT_EQ(fresh.Keys(), "DE");
  EXPECT_EQ(fresh.Pairs(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 3}, {4, 4}, {9, 5}}));
  EXPECT_EQ(parent.Keys(), "0C");
  // C's offset: the offset of the child left of it (40) plus the records that stayed left (6); its child is the
  // caller's to set.
  EXPECT_EQ(parent.Pairs()[2].first, 46U);
}

TEST(BTreeNodeTest, SplittingANodeOfOneKeyIsRefused) {
  Page single(0, {{'A', 5, 1}});
  Page parent;
  Page fresh;
  EXPECT_EQ(
      RaisedMessage([&] { QmBTreeNode::Split(single.Node(), parent.Node().Begin(), parent.Node(), fresh.Node()); }),
      "Cannot split node; too few entries");
  EXPECT_EQ(single.Keys(), "A");
  EXPECT_EQ(parent.Node().GetKeyCount(), 0);
}

TEST(BTreeNodeTest, MergeOfTwoAndTwoKeysGivesFiveAndTakesOneFromTheParent) {
  // Left: children 1, 2, 3 of 2, 3, 4 records (9); right: children 4, 5, 6 of 5, 6, 7 records.
  Page left(1, {{'A', 2, 2}, {'B', 5, 3}});
  Page right(4, {{'Y', 5, 5}, {'Z', 11, 6}});
  Page parent(10, {{'M', 7, 11}, {'X', 16, 12}, {'[', 34, 13}});
  // left is the child of X's left pair (offset 7), right of X's own (offset 16).
  const QmBTreeNodeEntry separator = parent.Node().Begin() + 1;
  QmBTreeNode::Merge(left.Node(), separator, parent.Node(), right.Node());
  EXPECT_EQ(left.Keys(), "ABXYZ");
  EXPECT_EQ(left.Pairs(),
            (std::vector<std::pair<uint32_t, int32_t>>{{0, 1}, {2, 2}, {5, 3}, {9, 4}, {14, 5}, {20, 6}}));
  EXPECT_EQ(parent.Keys(), "M[");
  EXPECT_TRUE(parent.ZeroAfterEntries());
  EXPECT_EQ(right.Node().GetKeyCount(), 0);
}

TEST(BTreeNodeTest, RotationsKeepBothInvariantsInAllThreeNodes) {
  // Leaves 1..8 hold records; nodes 20 and 21 are the parent's children 0 and 1.
  std::map<int32_t, uint32_t> sizes{{1, 3}, {2, 1}, {3, 4}, {4, 2}, {5, 6}, {6, 5}, {7, 2}, {8, 9}};
  const auto build = [&](Page& left, Page& right, Page& parent) {
    left = Page(1, {{'B', 3, 2}, {'C', 4, 3}});
    right = Page(4, {{'F', 2, 5}, {'G', 8, 6}, {'H', 13, 7}, {'I', 15, 8}});
    parent = Page(20, {{'E', Total(left, sizes), 21}, {'Z', 100, 22}});
  };
  for (const bool toTheLeft : {true, false}) {
    Page left, right, parent;
    build(left, right, parent);
    const uint32_t leftRecords = Total(left, sizes);
    const uint32_t rightRecords = Total(right, sizes);
    if (toTheLeft) {
      QmBTreeNode::RotateLeft(left.Node(), parent.Node().Begin(), right.Node());
      EXPECT_EQ(left.Keys(), "BCE");
      EXPECT_EQ(right.Keys(), "GHI");
      EXPECT_EQ(parent.Keys(), "FZ");
    } else {
      QmBTreeNode::RotateRight(left.Node(), parent.Node().Begin(), right.Node());
      EXPECT_EQ(left.Keys(), "B");
      EXPECT_EQ(right.Keys(), "EFGHI");
      EXPECT_EQ(parent.Keys(), "CZ");
    }
    ExpectOffsetsFollowSizes(left, sizes);
    ExpectOffsetsFollowSizes(right, sizes);
    const std::map<int32_t, uint32_t> nodeSizes{{20, Total(left, sizes)}, {21, Total(right, sizes)}, {22, 0}};
    EXPECT_EQ(nodeSizes.at(20) + nodeSizes.at(21), leftRecords + rightRecords);
    EXPECT_EQ(parent.Pairs()[1].first, nodeSizes.at(20));
    EXPECT_TRUE(left.ZeroAfterEntries());
  }
}

TEST(BTreeNodeTest, InsertingIntoAFullPageIsRefused) {
  Page page;
  const QmBTreeNode node = page.Node();
  const auto key = static_cast<unsigned char>('A');
  for (int32_t i = 0; i < node.GetCapacity(); ++i) {
    node.InsertEntry(node.End(), &key);
  }
  EXPECT_EQ(node.GetCapacity(), 453);
  EXPECT_EQ(RaisedMessage([&] { node.InsertEntry(node.Begin(), &key); }),
            "Cannot insert into node; a node of 453 keys has no room for 1 more");
}

}  // namespace
