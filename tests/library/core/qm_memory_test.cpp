/*
 * Checks the raw allocation functions and the resizable chunk. The allocation tests follow a
 * memory reserve that is shared by the whole process: a refused request gives it up and a later
 * successful one takes it back. The chunk tests cover filling, range checks with their exact
 * texts, and copying, including a copy within one chunk.
 */
#include "library/core/qm_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/qm_exception.h"

namespace {

TEST(QmAllocate, ReturnsEmptyTextsAndKeepsTheReserve) {
  void* none = QmAllocate(0);
  // A request for zero bytes still returns a real block, which has to be freed like any other.
  ASSERT_NE(none, nullptr);
  QmFree(none);
  char* one = static_cast<char*>(QmAllocate(1));
  EXPECT_EQ(one[0], '\0');
  QmFree(one);
  EXPECT_TRUE(QmHoldsMemoryReserve());
  QmFree(nullptr);
}

TEST(QmAllocate, NegativeCountRaisesAndReleasesTheReserve) {
  // Puts the reserve in place first, so the test does not depend on what ran before it in the same
  // process.
  QmFree(QmAllocate(4));
  ASSERT_TRUE(QmHoldsMemoryReserve());
  try {
    QmAllocate(-5);
    FAIL();
  } catch (const QmMemoryException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "Bad memory allocation request - tried to allocate -5 bytes.");
  }
  EXPECT_FALSE(QmHoldsMemoryReserve());
  // One successful allocation is enough to restore the reserve; the free that follows does not
  // drop it.
  QmFree(QmAllocate(4));
  EXPECT_TRUE(QmHoldsMemoryReserve());
}

// A block shares no cache line with another allocation: it begins on a line and reaches to the end of its last.
TEST(QmAllocateLines, BeginsOnACacheLineAndFillsItsLastLine) {
  for (const int32_t count : {0, 1, 63, 64, 65, 4000}) {
    char* block = static_cast<char*>(QmAllocateLines(count));
    ASSERT_NE(block, nullptr) << count;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kQmCacheLine, 0U) << count;
    // The count is rounded up to whole lines of 64 bytes, with 0 treated as 1: 0 and 64 give 64,
    // and 65 gives 128.
    EXPECT_GE(malloc_usable_size(block), (static_cast<size_t>(std::max(count, 1)) + 63) / 64 * 64) << count;
    // A block for zero bytes has no byte the caller may read, so the check for an empty text is
    // skipped.
    if (count > 0) {
      EXPECT_EQ(block[0], '\0');
    }
    QmFree(block);
  }
  EXPECT_THROW(QmAllocateLines(-1), QmMemoryException);
}

TEST(QmResizableChunk, ResizeChunkFillsAddedOrAllBytes) {
  QmResizableChunk chunk(4, 'a');
  // With false only the six added bytes are filled. The next call passes true and overwrites all
  // ten, although the size stays the same.
  chunk.ResizeChunk(10, false, 'x');
  EXPECT_EQ(std::string(chunk.GetData(), 10), "aaaaxxxxxx");
  chunk.ResizeChunk(10, true, 0);
  EXPECT_EQ(std::string(chunk.GetData(), 10), std::string(10, '\0'));
  const char* before = chunk.GetData();
  // Resizing to the current size keeps the buffer, so pointers into it stay valid.
  chunk.Resize(10);
  EXPECT_EQ(chunk.GetData(), before);
  // Size 0 releases the buffer and leaves a null pointer, not an empty block.
  chunk.Resize(0);
  EXPECT_EQ(chunk.GetSize(), 0);
  EXPECT_EQ(chunk.GetData(), nullptr);
}

TEST(QmResizableChunk, ChecksAndMessages) {
  QmResizableChunk chunk(3);
  try {
    // For a chunk of 3 bytes the accepted offsets are 0 to 2; the offset just past the end is
    // refused.
    chunk.AsPtrAtOffset(3);
    FAIL();
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "index (value=3) is out of range [0, 3]");
    EXPECT_STREQ(e.GetClassName(), "QmResizableChunk");
    EXPECT_STREQ(e.GetCallpath(), "AsPtrAtOffset<char>() of QmResizableChunk");
  }
  EXPECT_THROW(chunk.AsPtrAtOffset(-1), QmException);
  EXPECT_NO_THROW(chunk.AsPtrAtOffset(2));
  try {
    chunk.Resize(-1);
    FAIL();
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "lNewSize, value -1, must be non-negative.");
    EXPECT_STREQ(e.GetCallpath(), "Resize() of QmResizableChunk");
  }
  EXPECT_EQ(chunk.GetSize(), 3);
  // The flag states what the caller expects: false demands a chunk with bytes, true demands an
  // empty one.
  EXPECT_NO_THROW(chunk.CheckEmpty(false));
  try {
    chunk.CheckEmpty(true);
    FAIL();
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "chunk must be empty");
  }
  QmResizableChunk empty;
  EXPECT_THROW(empty.CheckEmpty(false), QmException);
}

TEST(QmResizableChunk, CopyFromTakesOnlyWhatIsThereAndHandlesOverlap) {
  QmResizableChunk source(5);
  std::memcpy(source.GetData(), "abcde", 5);
  QmResizableChunk target;
  // Asks for 100 bytes from offset 2, but only 3 exist there, so the target grows to 3 and not to
  // 100.
  target.CopyFrom(source, 100, 2, 0);
  ASSERT_EQ(target.GetSize(), 3);
  EXPECT_EQ(std::string(target.GetData(), 3), "cde");
  // Moves four bytes one place up within the same buffer. A plain forward byte copy would read
  // bytes it had just written and give "aaaaa".
  source.CopyFrom(source, 4, 0, 1);
  EXPECT_EQ(std::string(source.GetData(), 5), "aabcd");
  QmResizableChunk copy(source);
  auto clone = source.Clone();
  EXPECT_EQ(std::string(clone->GetData(), 5), "aabcd");
  EXPECT_EQ(std::string(copy.GetData(), 5), "aabcd");
}

}  // namespace
