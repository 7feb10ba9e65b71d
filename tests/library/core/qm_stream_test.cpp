/*
 * Pins down the byte layout and the error behaviour of the primitive, counted text, header, string
 * and line methods that streams share. Most tests write or fill a QmMemoryStream, compare its raw
 * bytes, and then read them back in the same order. ByteSource stands in where a stream must
 * return short reads or cannot tell how much is left. Failures are checked by exact message and
 * call path, so a change of wording or nesting breaks these tests.
 */
#include "library/core/qm_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_string.h"
#include "tests/library/core/stream_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using stream_test::ByteSource;
using stream_test::Fill;
using stream_test::Held;

// Taking ints lets values above 0x7F be listed without a cast at each use, and appending one by
// one keeps embedded zero bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) {
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

TEST(QmStreamPrimitives, WriteLittleEndianAndReadBack) {
  QmMemoryStream stream;
  stream.WriteBool(true);
  stream.WriteShort(-2);
  stream.WriteUnsignedShort(0x1234);
  stream.WriteInt(-1);
  stream.WriteLong(0x01020304);
  stream.WriteUnsignedLong(0xA1B2C3D4u);
  stream.WriteUnsignedNative(0x0102030405060708ull);
  stream.WriteDouble(1.0);
  // A long takes four bytes and an unsigned native eight. The last eight bytes are 1.0 as an IEEE
  // 754 double, 0x3FF0000000000000, lowest byte first.
  EXPECT_EQ(Held(stream),
            Bytes({0x01, 0xFE, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1,
                   0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0,    0,    0,    0xF0, 0x3F}));

  // The stream holds no type marks, so the reads must follow the order of the writes exactly.
  EXPECT_TRUE(stream.ReadBool());
  EXPECT_EQ(stream.ReadShort(), -2);
  EXPECT_EQ(stream.ReadUnsignedShort(), 0x1234);
  EXPECT_EQ(stream.ReadInt(), -1);
  EXPECT_EQ(stream.ReadLong(), 0x01020304);
  EXPECT_EQ(stream.ReadUnsignedLong(), 0xA1B2C3D4u);
  EXPECT_EQ(stream.ReadUnsignedNative(), 0x0102030405060708ull);
  EXPECT_EQ(stream.ReadDouble(), 1.0);
  EXPECT_EQ(stream.GetRemainingByteCount(), 0);
}

TEST(QmStreamPrimitives, AnyNonZeroByteReadsAsTrue) {
  QmMemoryStream stream;
  Fill(stream, Bytes({0x07, 0x00}));
  EXPECT_TRUE(stream.ReadBool());
  EXPECT_FALSE(stream.ReadBool());
}

TEST(QmStreamPrimitives, TruncatedValueRaisesWithTheTrail) {
  QmMemoryStream stream;
  Fill(stream, Bytes({1, 2}));
  QmException e = Raised([&] { stream.ReadInt(); });
  // The memory stream itself refuses the request, so its Read comes first in the trail and ReadInt
  // second.
  EXPECT_STREQ(e.GetErrorMessage(), "iNumberToRead (value=4) must not be greater than 2.");
  EXPECT_STREQ(e.GetCallpath(), "Read() of QmMemoryStream\r\nReadInt() of QmInputStreamInterface");
}

TEST(QmStreamPrimitives, ShortReadFromAStreamThatDoesNotRaiseIsStillRefused) {
  // With false, the source returns a short count instead of raising. The check in the interface
  // must then catch it, and the trail has no entry for Read.
  ByteSource source(Bytes({1, 2, 3}), false);
  QmException e = Raised([&] { source.ReadUnsignedNative(); });
  EXPECT_STREQ(e.GetErrorMessage(), "Unexpected end of stream: 3 of 8 bytes could be read.");
  EXPECT_STREQ(e.GetClassName(), "QmInputStreamInterface");
  EXPECT_STREQ(e.GetCallpath(), "ReadUnsignedNative() of QmInputStreamInterface");
}

TEST(QmCountedText, BytesOfNullAndOfText) {
  QmMemoryStream stream;
  stream.WriteCString(nullptr);
  stream.WriteCString("ab");
  stream.WriteCString("");
  // The stored length includes the closing null: "ab" is stored as 3 and "" as 1. A null pointer
  // is stored as 0 with no bytes after it.
  EXPECT_EQ(Held(stream), Bytes({0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 1, 0, 0, 0, 0}));

  // The text is passed by reference and may be replaced by the read, so it comes from QmAllocate
  // and is released with QmFree.
  char* text = static_cast<char*>(QmAllocate(8));
  std::strcpy(text, "old");
  stream.ReadCString(text);
  // A null pointer reads back as an empty string, so the reader cannot tell the two apart by the
  // text.
  EXPECT_STREQ(text, "");
  stream.ReadCString(text);
  EXPECT_STREQ(text, "ab");
  stream.ReadCString(text);
  EXPECT_STREQ(text, "");
  QmFree(text);
}

TEST(QmCountedText, DamagedLengthsAreRefusedAndLeaveTheTextAlone) {
  struct Case {
    int32_t length;
    const char* message;
  };
  // The largest int is refused as too large although only 3 bytes are left, so that check comes
  // before the comparison with the remaining bytes. One less, 2147483646, gets as far as that
  // comparison.
  const Case cases[] = {
      {-1, "Counted text length (value=-1) must not be less than zero."},
      {-2, "Counted text length (value=-2) must not be less than zero."},
      {std::numeric_limits<int32_t>::min(), "Counted text length (value=-2147483648) must not be less than zero."},
      {5, "Counted text length (value=5) is greater than the 3 bytes left in the stream."},
      {2147483646, "Counted text length (value=2147483646) is greater than the 3 bytes left in the stream."},
      {2147483647, "Counted text length (value=2147483647) is too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    QmMemoryStream stream;
    stream.WriteInt(c.length);
    Fill(stream, "xyz");
    char* text = static_cast<char*>(QmAllocate(4));
    std::strcpy(text, "old");
    QmException e = Raised([&] { stream.ReadCString(text); });
    EXPECT_STREQ(e.GetErrorMessage(), c.message);
    EXPECT_STREQ(e.GetClassName(), "QmInputStreamInterface");
    EXPECT_STREQ(e.GetCallpath(), "ReadCString() of QmInputStreamInterface");
    // The length is rejected before the caller's text is touched, so the old pointer stays valid
    // and must still be freed.
    EXPECT_STREQ(text, "old");
    QmFree(text);
  }
}

TEST(QmCountedText, StreamThatCannotTellItsLengthIsReadInBoundedPieces) {
  // A length near 2 GB in front of three bytes: the read runs into the end of the stream without asking for (or
  // allocating) more than one piece at a time.
  std::string bytes = Bytes({0xFE, 0xFF, 0xFF, 0x7F}) + "xyz";
  // The four bytes are 0x7FFFFFFE, or 2147483646, the highest length that is not refused as too
  // large.
  ByteSource source(bytes);
  char* text = nullptr;
  QmException e = Raised([&] { source.ReadCString(text); });
  EXPECT_STREQ(e.GetErrorMessage(), "byte source ended");
  // The pointer is set only after a complete read, so a failure part way leaves the caller nothing
  // to free.
  EXPECT_EQ(text, nullptr);
  EXPECT_LE(source.LargestRequest(), 64u * 1024u);

  // A long genuine text over several pieces reads back whole.
  const std::string longText(200000, 'q');
  QmMemoryStream written;
  // With its null the text is 200001 bytes, which needs at least four requests of up to 65536
  // bytes.
  written.WriteCString(longText.c_str());
  ByteSource longSource(Held(written));
  longSource.ReadCString(text);
  EXPECT_EQ(std::string(text), longText);
  EXPECT_LE(longSource.LargestRequest(), 64u * 1024u);
  QmFree(text);
}

TEST(QmObjectHeader, BytesAndTagComparison) {
  QmMemoryStream stream;
  stream.WriteQmHeader(19, 520);
  // The tag is stored as a four-byte int and the second value as a short: 520 is 0x0208, hence 08
  // 02.
  EXPECT_EQ(Held(stream), Bytes({0x13, 0, 0, 0, 0x08, 0x02}));
  EXPECT_EQ(stream.ReadQmHeader(19), 520);

  // The writer keeps only the tag's low byte, as a signed 8-bit value.
  QmMemoryStream wide;
  wide.WriteQmHeader(0x113, 400);
  wide.WriteQmHeader(200, 400);
  // 0x113 loses its upper part and becomes 0x13. 200 is 0xC8, which is -56 as a signed byte, so
  // widening it to an int fills the other three bytes with FF.
  EXPECT_EQ(Held(wide), Bytes({0x13, 0, 0, 0, 0x90, 0x01, 0xC8, 0xFF, 0xFF, 0xFF, 0x90, 0x01}));

  // The reader compares low bytes only: a stored 0x113 is accepted for 19.
  QmMemoryStream stored;
  // The header is written by hand because WriteQmHeader would cut the tag down to 0x13.
  stored.WriteInt(0x113);
  stored.WriteShort(400);
  EXPECT_EQ(stored.ReadQmHeader(19), 400);
}

TEST(QmObjectHeader, MismatchRaisesStreamingExceptionOfLevelThree) {
  QmMemoryStream stream;
  stream.WriteQmHeader(19, 520);
  try {
    stream.ReadQmHeader(11);
    // Without this, a read that accepts the wrong tag would let the test pass unnoticed.
    FAIL() << "no exception";
  } catch (const QmIOStreamingException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "Invalid header found");
    EXPECT_STREQ(e.GetClassName(), "QmInputStreamInterface");
    EXPECT_STREQ(e.GetCallpath(), "ReadQmHeader() of QmInputStreamInterface");
    EXPECT_EQ(e.GetLevel(), 3);
    EXPECT_EQ(e.GetValue(), 0);
  }
}

TEST(QmStreamTexts, WriteStringForms) {
  struct Case {
    const char* text;
    uint32_t max;
    char terminator;
    std::string bytes;
  };
  // The terminator is written only if the text is shorter than the maximum, and nothing pads the
  // field: "abc" with 5 gives four bytes, with 3 just three. A null pointer counts as empty text,
  // and a maximum of 0 leaves no room even for the terminator.
  const Case cases[] = {
      {"abc", 5, '\0', Bytes({'a', 'b', 'c', 0})},
      {"abc", 3, '\0', "abc"},
      {"abcdef", 3, '|', "abc"},
      {nullptr, 2, '|', "|"},
      {"", 0, '|', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    QmMemoryStream stream;
    stream.WriteString(c.text, c.max, c.terminator);
    EXPECT_EQ(Held(stream), c.bytes);
  }

  QmMemoryStream stream;
  stream.WriteString("ab", true);
  stream.WriteString("cd", false);
  stream.WriteLine("line");
  stream.WriteLine(nullptr);
  EXPECT_EQ(Held(stream), Bytes({'a', 'b', 0, 'c', 'd'}) + "line\r\n\r\n");
  // This overload has no maximum and refuses a null pointer, unlike the one above and unlike
  // WriteLine, which writes an empty line for it.
  QmException e = Raised([&] { stream.WriteString(nullptr, true); });
  EXPECT_STREQ(e.GetErrorMessage(), "Null pointer passed to WriteString");
  EXPECT_STREQ(e.GetClassName(), "QmOutputStreamInterface");
}

TEST(QmStreamTexts, FixedWidthFieldsReadBack) {
  QmMemoryStream stream;
  // The stream ends up holding "abc|vwxyz|tail". The second field is full and has no terminator,
  // so the reader must stop after 5 characters and leave the next '|' for the empty field.
  stream.WriteString("abc", 5, '|');
  stream.WriteString("vwxyz", 5, '|');
  stream.WriteString("", 5, '|');
  Fill(stream, "tail");
  char buffer[6];
  EXPECT_STREQ(stream.ReadString(buffer, 5, '|'), "abc");
  // A full field brings no terminator, so buffer[5] is cleared beforehand to make sure that the
  // comparison finds a null there.
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_STREQ(stream.ReadString(buffer, 5, '|'), "vwxyz");
  EXPECT_STREQ(stream.ReadString(buffer, 5, '|'), "");
  // The end of input ends the text too.
  EXPECT_STREQ(stream.ReadString(buffer, 5, '|'), "tail");
}

TEST(QmStreamTexts, ReadStringIntoQmStringKeepsTheTerminator) {
  QmMemoryStream stream;
  Fill(stream, std::string("key=value") + '\0' + "rest");
  QmString text("junk");
  stream.ReadString(text, '=');
  // The old content is replaced, not appended to, and the '=' stays in the text.
  EXPECT_STREQ(text, "key=");
  stream.ReadString(text, '\0');
  EXPECT_STREQ(text, "value");
  // No line feed follows, so the read uses up "rest" and fails when it asks for one more byte.
  QmException e = Raised([&] { stream.ReadString(text, '\n'); });
  EXPECT_STREQ(e.GetErrorMessage(), "iNumberToRead (value=1) must not be greater than 0.");
}

TEST(QmReadLine, LineEndsAndPieces) {
  QmMemoryStream stream;
  Fill(stream, "ab\r\nc");
  char buffer[16];
  // The count includes the line end while the text does not: "ab" plus CR and LF gives 4. A result
  // of 0 thus means the end of input, and an empty line still returns at least 1.
  EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "c");
  EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(stream.ReadLine(buffer, 0), 0u);

  QmMemoryStream lineFeeds;
  Fill(lineFeeds, "x\n\nabcdefg\n");
  EXPECT_EQ(lineFeeds.ReadLine(buffer, sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "x");
  EXPECT_EQ(lineFeeds.ReadLine(buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "");
  // A line longer than size - 1 comes in pieces of size - 1 bytes.
  EXPECT_EQ(lineFeeds.ReadLine(buffer, 4), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(lineFeeds.ReadLine(buffer, 4), 3u);
  EXPECT_STREQ(buffer, "def");
  // The last piece "g" counts 2 because its line feed is included. A count above the text length
  // tells a caller that the line is finished.
  EXPECT_EQ(lineFeeds.ReadLine(buffer, 4), 2u);
  EXPECT_STREQ(buffer, "g");
}

TEST(QmReadLine, CarriageReturnWithoutLineFeedRaises) {
  // The first input has another character after the CR, the second has nothing at all. Both must
  // raise.
  for (const char* bytes : {"ab\rc", "ab\r"}) {
    SCOPED_TRACE(bytes);
    QmMemoryStream stream;
    Fill(stream, bytes);
    char buffer[16];
    QmException e = Raised([&] { stream.ReadLine(buffer, sizeof buffer); });
    EXPECT_STREQ(e.GetErrorMessage(), "Return character not followed by newline; unknown end of line type");
    EXPECT_STREQ(e.GetCallpath(), "ReadLine() of QmInputStreamInterface");
  }
}

TEST(QmReadLine, WholeLinesIntoQmString) {
  struct Case {
    std::string line;
    std::string end;
  };
  // A piece holds up to 1023 bytes, so the lengths put the line end on either side of that limit.
  // 3000 bytes take three pieces, and 2046 are exactly two, so the input ends on a piece boundary.
  const Case cases[] = {
      {std::string(1023, 'a'), "\n"},    // fills the first piece exactly; the line end comes in a second one
      {std::string(1022, 'b'), "\r\n"},  // the CR is the last byte of the first piece
      {std::string(1023, 'c'), "\r\n"}, {std::string(3000, 'd'), "\n"},
      {std::string(2046, 'e'), ""},  // ends with the input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    QmMemoryStream stream;
    // Where there is a line end, more text follows it, so reading on into the next line would
    // change both the count and the text.
    Fill(stream, c.line + c.end + (c.end.empty() ? "" : "next\n"));
    QmString text;
    // The count is summed over the pieces and includes the line end, as in 1022 + 2 = 1024 for the
    // second case.
    EXPECT_EQ(stream.ReadLine(text), c.line.size() + c.end.size());
    EXPECT_EQ(std::string(text.GetCString()), c.line);
  }

  QmMemoryStream stream;
  Fill(stream, "last\r");
  QmString text;
  QmException e = Raised([&] { stream.ReadLine(text); });
  // The comparison is exact, and the class is spelled with QM here, unlike in the trail of the
  // char buffer overload.
  EXPECT_STREQ(e.GetCallpath(), "ReadLine() of QMInputStreamInterface");
}

}  // namespace
