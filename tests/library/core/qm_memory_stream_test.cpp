/*
 * Exercises a byte stream kept in a circular buffer that can grow. Offsets count from the first
 * held byte, while positions are indexes into the buffer; the two differ once bytes have been
 * trimmed from the front, and the wrap-around test checks the mapping between them. The capacity
 * tests cover growth in steps of 1024 and the minimum and maximum. The refusal tests take a State
 * snapshot, provoke an exception and require the same snapshot afterwards.
 */
#include "library/core/qm_memory_stream.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "tests/library/core/stream_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using stream_test::Fill;
using stream_test::Held;

constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

// Repeats a to z, so a byte that lands in the wrong place usually shows as a wrong letter.
// Pattern(10) is a prefix of Pattern(100), which the shrinking test relies on.
std::string Pattern(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) {
    bytes.push_back(static_cast<char>('a' + i % 26));
  }
  return bytes;
}

// Asks for as many bytes as the stream holds and cuts the text to what Read returned. With 400
// bytes held and the read offset at 120, that leaves 280.
std::string ReadAll(QmMemoryStream& stream) {
  std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
  bytes.resize(stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
  return bytes;
}

// Everything a failed operation must leave as it was.
auto State(const QmMemoryStream& stream) {
  // The auto-grow flag is not part of the snapshot, because two of the refusal cases turn it off
  // inside their own action and would otherwise never compare equal.
  return std::make_tuple(stream.GetSize(), stream.GetReadOffset(), stream.GetWriteOffset(), stream.GetCapacity(),
                         stream.GetCapacityMin(), stream.GetCapacityMax(), stream.GetDataEndPos(), Held(stream));
}

TEST(QmMemoryStream, StartsEmptyWithDefaultLimits) {
  QmMemoryStream stream;
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetCapacity(), 1024);
  EXPECT_EQ(stream.GetCapacityMin(), 1024);
  EXPECT_EQ(stream.GetCapacityMax(), kLargest);
  EXPECT_TRUE(stream.GetAutoGrow());
  EXPECT_EQ(stream.GetReadOffset(), 0);
  EXPECT_EQ(stream.GetWriteOffset(), 0);

  QmString name;
  stream.GetStreamName(name);
  char expected[64];
  // The name contains the address of the stream object in decimal, so the expected text can only
  // be built at run time.
  std::snprintf(expected, sizeof expected, "QmMemoryStream at memory offset %" PRIuPTR,
                reinterpret_cast<uintptr_t>(&stream));
  EXPECT_STREQ(name, expected);
}

TEST(QmMemoryStream, TrimmingMovesBothOffsets) {
  QmMemoryStream stream;
  Fill(stream, "0123456789");
  char bytes[4];
  stream.Read(bytes, 4, true);
  // Reading moved the read offset to 4. Removing 6 bytes would take it to -2, so it stops at 0,
  // while the write offset goes from 10 to 4.
  stream.TrimFromBeginning(6);
  EXPECT_EQ(stream.GetSize(), 4);
  EXPECT_EQ(stream.GetReadOffset(), 0);
  EXPECT_EQ(stream.GetWriteOffset(), 4);
  EXPECT_EQ(Held(stream), "6789");

  stream.SetReadOffset(3);
  // Two bytes remain, so the read offset 3 and the write offset 4 are both pulled back to the new
  // end, 2.
  stream.TrimFromEnd(2);
  EXPECT_EQ(stream.GetSize(), 2);
  EXPECT_EQ(stream.GetReadOffset(), 2);
  EXPECT_EQ(stream.GetWriteOffset(), 2);
  EXPECT_EQ(Held(stream), "67");

  stream.Clear();
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetReadOffset(), 0);
}

TEST(QmMemoryStream, WriteOverwritesFromTheWriteOffsetAndAppendsTheRest) {
  QmMemoryStream stream;
  Fill(stream, "abcd");
  // From offset 2, X and Y replace c and d, and Z and W are appended, so the size grows by two and
  // not by four.
  stream.SetWriteOffset(2);
  Fill(stream, "XYZW");
  EXPECT_EQ(Held(stream), "abXYZW");
  EXPECT_EQ(stream.GetWriteOffset(), 6);
  EXPECT_EQ(stream.GetRemainingByteCount(), 6);

  char bytes[8] = {};
  // With false as the last argument a short read is accepted: 6 of the 8 bytes asked for, then 0
  // at the end. With true the same shortage raises, as the first refusal case shows.
  EXPECT_EQ(stream.Read(bytes, 8, false), 6u);
  EXPECT_EQ(stream.Read(bytes, 8, false), 0u);
}

TEST(QmMemoryStream, HeldBytesWrapAroundTheEndOfTheBuffer) {
  QmMemoryStream stream;
  // Growing would lay the bytes out afresh, so it is turned off to make the second fill wrap.
  stream.SetAutoGrow(false);
  const std::string first = Pattern(1000);
  Fill(stream, first);
  // Leaves 100 bytes at positions 900 to 999. Of the next 300 bytes, 24 fit behind them and 276 go
  // to the front of the buffer, which is where the 276 below comes from.
  stream.TrimFromBeginning(900);
  const std::string second(300, '#');
  Fill(stream, second);  // bytes 1000..1023 of the buffer, then 0..275
  const std::string expected = first.substr(900) + second;

  EXPECT_EQ(stream.GetCapacity(), 1024);
  EXPECT_EQ(stream.GetSize(), 400);
  EXPECT_EQ(stream.GetPosFromOffset(0), 900);
  EXPECT_EQ(stream.GetDataEndPos(), 276);
  EXPECT_EQ(stream.GetWritePos(), 276);
  EXPECT_EQ(Held(stream), expected);

  QmResizableChunk slice;
  // This slice crosses the wrap itself: offset 50 is position 950, so 74 bytes come from the end
  // of the buffer and 26 from its start.
  stream.RetrieveBufferDataSlice(slice, 50, 100);
  EXPECT_EQ(std::string(slice.GetData(), 100), expected.substr(50, 100));

  // Offset 120 is position 1020, four bytes before the end, so the read that follows also has to
  // continue at position 0.
  stream.SetReadOffset(120);
  EXPECT_EQ(stream.GetReadPos(), (900 + 120) % 1024);
  EXPECT_EQ(ReadAll(stream), expected.substr(120));

  // A new capacity lays the held bytes out from the start of the buffer.
  stream.SetCapacity(2048);
  EXPECT_EQ(stream.GetPosFromOffset(0), 0);
  EXPECT_EQ(stream.GetDataEndPos(), 400);
  EXPECT_EQ(Held(stream), expected);
}

TEST(QmMemoryStream, GrowsInStepsOfTheGranularity) {
  QmMemoryStream stream;
  // 1500 bytes round up to two steps of 1024. The next 600 make 2100 bytes, which need three.
  Fill(stream, Pattern(1500));
  EXPECT_EQ(stream.GetCapacity(), 2048);
  Fill(stream, Pattern(600));
  EXPECT_EQ(stream.GetCapacity(), 3072);
  EXPECT_EQ(Held(stream), Pattern(1500) + Pattern(600));

  // The argument is the total to make room for, not an addition to the 2100 bytes held: 5000
  // rounds up to 5120, whereas 7100 would have given 7168.
  stream.Reserve(5000);
  EXPECT_EQ(stream.GetCapacity(), 5120);
  EXPECT_EQ(stream.GetSize(), 2100);
}

TEST(QmMemoryStream, CapacityLimits) {
  QmMemoryStream stream;
  // Below the current minimum: the minimum moves first, so neither setter refuses.
  stream.SetCapacityLimits(16, 32);
  EXPECT_EQ(stream.GetCapacityMin(), 16);
  EXPECT_EQ(stream.GetCapacityMax(), 32);
  // The default capacity of 1024 is above the new maximum, so the buffer shrinks to exactly 32.
  EXPECT_EQ(stream.GetCapacity(), 32);
  // Moves the limits the other way, with the new minimum above the old maximum. The capacity has
  // to reach 2000 and is rounded up to 2048, which is still within the maximum.
  stream.SetCapacityLimits(2000, 4000);
  EXPECT_EQ(stream.GetCapacity(), 2048);

  // A capacity below the size drops bytes from the end.
  stream.SetCapacityLimits(0, kLargest);
  Fill(stream, Pattern(100));
  // An explicit capacity is taken as given and not rounded to 1024. The write offset, 100 until
  // now, falls back to the new end.
  stream.SetCapacity(10);
  EXPECT_EQ(stream.GetCapacity(), 10);
  EXPECT_EQ(Held(stream), Pattern(10));
  EXPECT_EQ(stream.GetWriteOffset(), 10);

  // A maximum below the capacity shrinks it; a minimum above it grows it.
  stream.SetCapacityMin(100);
  EXPECT_EQ(stream.GetCapacity(), 1024);
  // A maximum also wins over the rounding: the capacity becomes 500, though growing to the minimum
  // of 100 had just given 1024.
  stream.SetCapacityMax(500);
  EXPECT_EQ(stream.GetCapacity(), 500);
}

TEST(QmMemoryStream, GrowthStopsAtTheCapacityMaximum) {
  QmMemoryStream stream;
  stream.SetCapacityLimits(16, 32);
  Fill(stream, Pattern(30));
  const auto before = State(stream);
  // Only 2 of the 32 bytes are free, so a write of 3 is refused as a whole; the snapshot proves
  // that no part of it was stored.
  QmException e = Raised([&] { Fill(stream, Pattern(3)); });
  EXPECT_STREQ(e.GetErrorMessage(), "iNumberToWrite (value=3) must not be greater than 2.");
  EXPECT_EQ(State(stream), before);
  e = Raised([&] { stream.LoadBytesToBuffer("xyz", 3); });
  EXPECT_STREQ(e.GetErrorMessage(), "lCount (value=3) is out of range [0, 2].");
  EXPECT_EQ(State(stream), before);
  // Exactly the free room is still accepted, which pins the limit as inclusive.
  Fill(stream, "!!");
  EXPECT_EQ(stream.GetSize(), 32);
}

TEST(QmMemoryStream, ZeroCapacityHoldsNothingAndDoesNotFault) {
  QmMemoryStream stream;
  stream.SetCapacityLimits(0, 0);
  EXPECT_EQ(stream.GetCapacity(), 0);
  EXPECT_EQ(stream.GetDataEndPos(), 0);
  char byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1, false), 0u);
  // With no capacity even a single byte is refused, while clearing and trimming zero bytes remain
  // valid calls.
  Raised([&] { stream.Write("x", 1); });
  stream.Clear();
  stream.TrimFromBeginning(0);
  EXPECT_EQ(stream.GetSize(), 0);
}

TEST(QmMemoryStream, RefusalsLeaveTheStreamUnchanged) {
  // One refused call with the exact error text and call path it must report. The action gets a
  // fresh stream that holds four bytes.
  struct Case {
    const char* message;
    const char* callpath;
    std::function<void(QmMemoryStream&)> action;
  };
  // Declared before the table because some actions capture these two by reference and run in the
  // loop further down.
  char bytes[8];
  QmResizableChunk chunk;
  // The bounds in the texts follow from the four bytes held. Without growth 1024 - 4 = 1020 bytes
  // are free; with growth the limit is 2147483647 - 4 = 2147483643. A slice that begins at 1 can
  // hold at most 3 bytes.
  const Case cases[] = {
      {"iNumberToRead (value=5) must not be greater than 4.", "Read() of QmMemoryStream",
       [&](QmMemoryStream& s) { s.Read(bytes, 5, true); }},
      {"iNumberToWrite (value=1021) must not be greater than 1020.", "Write() of QmMemoryStream",
       [&](QmMemoryStream& s) {
         s.SetAutoGrow(false);
         s.Write(std::string(1021, 'x').data(), 1021);
       }},
      {"null pointer: pBytes", "LoadBytesToBuffer() of QmMemoryStream",
       [](QmMemoryStream& s) { s.LoadBytesToBuffer(nullptr, 1); }},
      {"lCount (value=-1) is out of range [0, 2147483643].", "LoadBytesToBuffer() of QmMemoryStream",
       [](QmMemoryStream& s) { s.LoadBytesToBuffer("x", -1); }},
      {"lCount (value=1021) is out of range [0, 1020].", "LoadBytesToBuffer() of QmMemoryStream",
       [](QmMemoryStream& s) {
         s.SetAutoGrow(false);
         s.LoadBytesToBuffer(std::string(1021, 'x').data(), 1021);
       }},
      {"lByteCount (value=-1) must not be less than zero.", "TrimFromBeginning() of QmMemoryStream",
       [](QmMemoryStream& s) { s.Reserve(-1); }},
      {"lByteCount (value=5) is out of range [0, 4].", "TrimFromBeginning() of QmMemoryStream",
       [](QmMemoryStream& s) { s.TrimFromBeginning(5); }},
      {"lByteCount (value=-1) is out of range [0, 4].", "TrimFromEnd() of QmMemoryStream",
       [](QmMemoryStream& s) { s.TrimFromEnd(-1); }},
      {"lNewCapacity (value=-1) must not be less than zero.", "SetCapacity() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetCapacity(-1); }},
      {"lNewCapacityMin (value=-1) is out of range [0, 2147483647].", "SetCapacityMin() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetCapacityMin(-1); }},
      {"lNewCapacityMax cannot be less than lNewCapacityMin.", "SetCapacityMax() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetCapacityMax(10); }},
      {"lNewCapacityMin cannot be less than zero.", "SetCapacityLimits() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetCapacityLimits(-1, 5); }},
      {"lNewCapacityMax cannot be less than lNewCapacityMin.", "SetCapacityLimits() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetCapacityLimits(10, 5); }},
      {"lOffset (value=5) is out of range [0, 4].", "SetReadOffset() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetReadOffset(5); }},
      {"lOffset (value=-1) is out of range [0, 4].", "SetWriteOffset() of QmMemoryStream",
       [](QmMemoryStream& s) { s.SetWriteOffset(-1); }},
      {"lOffset (value=2000) is out of range [0, 1024].", "GetPosFromOffset() of QmMemoryStream",
       [](QmMemoryStream& s) { s.GetPosFromOffset(2000); }},
      {"lSliceBeg (value=4) cannot be outside of range [0, 4].", "RetrieveBufferDataSlice() of QmMemoryStream",
       [&](QmMemoryStream& s) { s.RetrieveBufferDataSlice(chunk, 4, 0); }},
      {"lSliceSize (value=4) cannot be outside of range [0, 3].", "RetrieveBufferDataSlice() of QmMemoryStream",
       [&](QmMemoryStream& s) { s.RetrieveBufferDataSlice(chunk, 1, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    QmMemoryStream stream;
    Fill(stream, "abcd");
    // Taken after the fill and before the action, so the comparison below covers the refused call
    // alone.
    const auto before = State(stream);
    QmException e = Raised([&] { c.action(stream); });
    EXPECT_STREQ(e.GetErrorMessage(), c.message);
    EXPECT_STREQ(e.GetClassName(), "QmMemoryStream");
    EXPECT_STREQ(e.GetCallpath(), c.callpath);
    EXPECT_EQ(State(stream), before);
  }
}

}  // namespace
