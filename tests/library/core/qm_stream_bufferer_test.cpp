/*
 * Checks a wrapper that passes reads on to a source stream and keeps the latest bytes in a bounded
 * ring, so that a caller can step back and read them again. The tests read through the wrapper,
 * call Unread, and compare what is delivered next with the original text. The buffer size counts
 * the bytes held, while the reserve count covers those among them still waiting to be delivered
 * again. Reserved bytes go out first, and the source is asked only for the rest of a request.
 */
#include "library/core/qm_stream_bufferer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_string.h"
#include "tests/library/core/stream_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using stream_test::ByteSource;
using stream_test::Fill;

// Cutting the string to the count Read returns makes a short read show up as a shorter string, and
// an exhausted stream as "". With false as the last argument the tests here get a short count at
// the end of input instead of an exception.
std::string Take(QmInputStreamInterface& stream, uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(stream.Read(bytes.data(), count, false));
  return bytes;
}

TEST(QmInputStreamBufferer, UnreadBytesAreDeliveredAgainBeforeTheSource) {
  ByteSource source("abcdefghijklmnop");
  QmInputStreamBufferer bufferer(source);
  EXPECT_EQ(bufferer.GetBufferCapacity(), 1024);
  EXPECT_EQ(Take(bufferer, 10), "abcdefghij");
  bufferer.Unread(3);
  EXPECT_EQ(bufferer.GetReserveCount(), 3);
  // Three bytes, "hij", come from the reserve and two, "kl", from the source. That moves the
  // source from 10 to 12 and adds only the two new bytes to the history.
  EXPECT_EQ(Take(bufferer, 5), "hijkl");
  EXPECT_EQ(bufferer.GetReserveCount(), 0);
  EXPECT_EQ(bufferer.GetBufferSize(), 12);
  EXPECT_EQ(source.Position(), 12u);

  // Stepping back over more than one read, and delivering only part of the reserve.
  bufferer.Unread(6);
  EXPECT_EQ(Take(bufferer, 2), "gh");
  EXPECT_EQ(bufferer.GetReserveCount(), 4);
  // The four reserved bytes "ijkl" are joined with the four left in the source, so 8 of the 10
  // requested bytes arrive.
  EXPECT_EQ(Take(bufferer, 10), "ijklmnop");
  EXPECT_EQ(Take(bufferer, 10), "");

  QmString name;
  bufferer.GetStreamName(name);
  EXPECT_STREQ(name, "byte source");
}

TEST(QmInputStreamBufferer, HistoryKeepsTheNewestBytesAcrossTheRingEnd) {
  std::string all;
  for (int i = 0; i < 40; ++i) {
    all.push_back(static_cast<char>('A' + i));
  }
  ByteSource source(all);
  QmInputStreamBufferer bufferer(source);
  bufferer.SetBufferCapacity(8);
  // Fifteen bytes pass through a ring of 8 in steps of 3, so a write has to wrap. Positions 7 to
  // 14 remain, which is why the replay starts at 7.
  for (int i = 0; i < 5; ++i) {
    Take(bufferer, 3);
  }
  EXPECT_EQ(bufferer.GetBufferSize(), 8);
  bufferer.Unread(8);
  EXPECT_EQ(Take(bufferer, 8), all.substr(7, 8));

  // One read larger than the history keeps only its last bytes.
  EXPECT_EQ(Take(bufferer, 20), all.substr(15, 20));
  EXPECT_EQ(bufferer.GetBufferSize(), 8);
  bufferer.Unread(8);
  EXPECT_EQ(Take(bufferer, 8), all.substr(27, 8));

  // Shrinking keeps the newest bytes; growing keeps them all.
  bufferer.SetBufferCapacity(4);
  bufferer.SetBufferCapacity(16);
  EXPECT_EQ(bufferer.GetBufferSize(), 4);
  // An end position equal to the size fits the kept bytes lying at the start of the larger buffer,
  // without a wrap.
  EXPECT_EQ(bufferer.GetBufferEndPos(), 4);
  bufferer.Unread(4);
  EXPECT_EQ(Take(bufferer, 4), all.substr(31, 4));
}

TEST(QmInputStreamBufferer, StepsBackOverAFailedHeader) {
  // A reader tries one form, steps back over what it read, and reads the other form.
  QmMemoryStream stream;
  // The value 1 does not match tag 4, so the header read below raises after it has consumed bytes.
  stream.WriteInt(1);
  stream.WriteCString("body");
  QmInputStreamBufferer bufferer(stream);
  Raised([&] { bufferer.ReadQmHeader(4); });
  // Using the buffer size avoids knowing how far the failed read got. It returns to the start only
  // because nothing was read earlier and the history still holds everything.
  bufferer.Unread(bufferer.GetBufferSize());
  EXPECT_EQ(bufferer.ReadInt(), 1);
  char* text = nullptr;
  bufferer.ReadCString(text);
  EXPECT_STREQ(text, "body");
  QmFree(text);
  EXPECT_EQ(bufferer.GetRemainingByteCount(), 0);
}

TEST(QmInputStreamBufferer, RemainingBytesComeFromTheSource) {
  QmMemoryStream stream;
  stream.WriteInt(1000);
  Fill(stream, "short");
  QmInputStreamBufferer bufferer(stream);
  // Four bytes of length plus the five of "short" make 9.
  EXPECT_EQ(bufferer.GetRemainingByteCount(), 9);
  char* text = nullptr;
  QmException e = Raised([&] { bufferer.ReadCString(text); });
  EXPECT_STREQ(e.GetErrorMessage(), "Counted text length (value=1000) is greater than the 5 bytes left in the stream.");
  bufferer.Unread(4);
  // The refused read consumed just the length. After stepping back over it, the count is 4
  // reserved bytes plus 5 in the source.
  EXPECT_EQ(bufferer.GetRemainingByteCount(), 9);

  ByteSource source("abc");
  QmInputStreamBufferer unknown(source);
  // A source that cannot tell its length yields -1.
  EXPECT_EQ(unknown.GetRemainingByteCount(), -1);
}

TEST(QmInputStreamBufferer, RefusalsLeaveTheBuffererUnchanged) {
  struct Case {
    const char* message;
    const char* callpath;
    std::function<void(QmInputStreamBufferer&)> action;
  };
  char bytes[16];
  // Each case starts with 10 bytes held and 2 reserved, so at most 8 more can be stepped back over
  // or dropped. Loading 1015 bytes would need 1025 of 1024, and a capacity of 1 could not hold the
  // reserve.
  const Case cases[] = {
      {"ByteCount (value=11) is out of range [0..8].\nBufferSize=10\nBufferReserveCount=2\n",
       "Unread() of QmInputStreamBufferer", [](QmInputStreamBufferer& b) { b.Unread(11); }},
      {"ByteCount (value=-1) is out of range [0..8].\nBufferSize=10\nBufferReserveCount=2\n",
       "Unread() of QmInputStreamBufferer", [](QmInputStreamBufferer& b) { b.Unread(-1); }},
      {"ByteCount (value=9) is out of range [0..8].\nBufferSize=10\nBufferReserveCount=2\n",
       "JettisonBytesFromBuffer() of QmInputStreamBufferer",
       [](QmInputStreamBufferer& b) { b.JettisonBytesFromBuffer(9); }},
      {"Cannot read 3 bytes from buffer.\nBufferReserveCount: 2\n", "ReadBytesFromBuffer of QmInputStreamBufferer",
       [&](QmInputStreamBufferer& b) { b.ReadBytesFromBuffer(bytes, 3); }},
      {"Not enough room in buffer.\nTried to add: 1015 bytes\nBufferCapacity: 1024\nBufferSize: 10\n",
       "LoadBytesToBuffer() of QmInputStreamBufferer",
       [](QmInputStreamBufferer& b) { b.LoadBytesToBuffer(std::string(1015, 'x').data(), 1015); }},
      {"New capacity (value=1) must not be less than ReserveCount (value=2).",
       "SetBufferCapacity() of QmInputStreamBufferer", [](QmInputStreamBufferer& b) { b.SetBufferCapacity(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callpath);
    ByteSource source("0123456789");
    QmInputStreamBufferer bufferer(source);
    Take(bufferer, 10);
    bufferer.Unread(2);
    QmException e = Raised([&] { c.action(bufferer); });
    EXPECT_STREQ(e.GetErrorMessage(), c.message);
    EXPECT_STREQ(e.GetClassName(), "QmInputStreamBufferer");
    EXPECT_STREQ(e.GetCallpath(), c.callpath);
    EXPECT_EQ(bufferer.GetBufferSize(), 10);
    EXPECT_EQ(bufferer.GetReserveCount(), 2);
    EXPECT_EQ(bufferer.GetBufferCapacity(), 1024);
    // The source is used up, so only the two reserved bytes can come, which shows that the refused
    // call did not disturb them.
    EXPECT_EQ(Take(bufferer, 5), "89");
  }
}

TEST(QmInputStreamBufferer, ShortSourceRaisesThroughTheBufferer) {
  ByteSource source("abc");
  QmInputStreamBufferer bufferer(source);
  // An int needs four bytes and the source has three. The call path lists the innermost method
  // first.
  QmException e = Raised([&] { bufferer.ReadInt(); });
  EXPECT_STREQ(e.GetErrorMessage(), "byte source ended");
  EXPECT_STREQ(e.GetCallpath(),
               "Read(void *, unsigned int, bool) of QmInputStreamBufferer\r\nReadInt() of QmInputStreamInterface");
}

}  // namespace
