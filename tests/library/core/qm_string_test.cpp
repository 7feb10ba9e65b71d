/*
 * Checks the text, buffer size and failures of QmString through its public calls. A test builds
 * its own strings, runs calls on them in order and compares the state after a call, so later
 * expectations in a test rest on the text and capacity left by earlier ones. Sizes are read
 * through one helper built from free space and length. Failing calls run inside Raised, which
 * gives back the exception so that its message, class name and call path can be compared. The last
 * test also fixes the byte layout a string has in a memory stream.
 */
#include "library/core/qm_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/qm_memory_stream.h"
#include "tests/support/qm_test_support.h"

using qm_test::Raised;

namespace {

// The buffer holds the text, its terminator and the free bytes, so the three add up to its size. A
// new empty string has 63 bytes free: 63 + 0 + 1 = 64.
int32_t Capacity(const QmString& s) {
  return s.GetFreeSpace() + s.GetLength() + 1;
}

// A null pointer is taken as the empty text, and a short text or a single character starts with
// the same buffer as no text at all.
TEST(QmString, NewStringsHoldCapacity64) {
  EXPECT_EQ(Capacity(QmString()), 64);
  EXPECT_EQ(Capacity(QmString(nullptr)), 64);
  EXPECT_EQ(Capacity(QmString("abc")), 64);
  EXPECT_EQ(Capacity(QmString('x')), 64);
  EXPECT_STREQ(QmString(nullptr).GetCString(), "");
  EXPECT_TRUE(QmString().IsEmpty());
}

// Capacities worked out by hand from the growth rules: buffers come in whole increments,
// increment x ((length + 1) / increment + 1), and an append grows by max(min(capacity, 1024), L + min(L / 2, 1024)).
TEST(QmString, AppendGrowthFollowsTheRule) {
  struct Case {
    int32_t startLength;  // text copied in first
    int32_t appended;
    int32_t capacity;
  };
  // The default increment is 32. First row: L = 100 gives max(64, 100 + 50) = 150, and 64 + 150 =
  // 214 becomes 32 x (215 / 32 + 1) = 224. Divisions drop the remainder.
  const std::vector<Case> cases = {
      {0, 100, 224},     // grow = max(64, 150): 214 -> 224
      {63, 1, 160},      // full buffer: grow = 64, 128 -> 160
      {3, 60, 64},       // exactly the free space: no growth
      {3, 61, 160},      // one more: grow = 64
      {2000, 16, 3072},  // capacity 2016 above the limit: grow = 1024, 3040 -> 3072
      {0, 3000, 4096},   // a long text: grow = 3000 + 1024, 4088 -> 4096
  };
  for (const Case& c : cases) {
    // The constructor's copy sets the starting capacity. For 2000 characters that is 32 x (2001 /
    // 32 + 1) = 2016, which leaves 15 bytes free, one too few for the 16 appended next.
    QmString s(std::string(static_cast<size_t>(c.startLength), 'a').c_str());
    s.Append(std::string(static_cast<size_t>(c.appended), 'b').c_str());
    EXPECT_EQ(Capacity(s), c.capacity) << c.startLength << " + " << c.appended;
    EXPECT_EQ(s.GetLength(), c.startLength + c.appended);
  }
}

// These calls ask for what they need and round it up, without the extra share that Append adds. 64
// characters give 32 x (65 / 32 + 1) = 96, where an append would have reached 160 or more.
TEST(QmString, CopyInsertAndFormatGrowInIncrements) {
  QmString copied;
  copied.Copy(std::string(64, 'a').c_str());  // 64 -> 96
  EXPECT_EQ(Capacity(copied), 96);
  copied.Copy(std::string(2000, 'a').c_str());
  EXPECT_EQ(Capacity(copied), 2016);
  copied.Copy("short");  // never shrinks
  EXPECT_EQ(Capacity(copied), 2016);

  QmString inserted("abc");
  // The inserted length is added to the old capacity, not to the old text length: 64 + 61 = 125,
  // then 32 x (126 / 32 + 1) = 128.
  inserted.Insert(std::string(61, 'x').c_str(), 1);  // free 60 < 61: 64 + 61 -> 128
  EXPECT_EQ(Capacity(inserted), 128);
  EXPECT_EQ(inserted.GetLength(), 64);

  QmString formatted;
  formatted.printf("%s", std::string(100, 'f').c_str());  // 100 does not fit 64: 101 -> 128
  EXPECT_EQ(Capacity(formatted), 128);
  EXPECT_EQ(formatted.GetLength(), 100);

  // A smaller increment: the buffer keeps 64 bytes, the next growth goes in steps of 8.
  QmString stepped;
  stepped.Init(8);
  // 64 characters and the terminator need 65 bytes, one more than the buffer has. 8 x (65 / 8 + 1)
  // = 72, against 96 for the same text with the default step.
  stepped.Copy(std::string(64, 'a').c_str());
  EXPECT_EQ(Capacity(stepped), 72);
}

TEST(QmString, CopiesKeepCapacityAndIncrement) {
  QmString s;
  s.Init(8);
  // The append asks for 64 + 150 = 214 bytes, which increment 8 turns into 8 x (215 / 8 + 1) =
  // 216.
  s.Append(std::string(100, 'a').c_str());
  const QmString copy(s);
  EXPECT_EQ(Capacity(copy), Capacity(s));
  EXPECT_EQ(copy, s);

  auto clone = s.Clone();
  EXPECT_EQ(Capacity(*clone), Capacity(s));
  // A text as long as the capacity leaves no byte for the terminator, so the clone must grow: from
  // 216 to 8 x (217 / 8 + 1) = 224. The original keeps its 100 characters because the clone has a
  // buffer of its own.
  clone->Copy(std::string(Capacity(s), 'c').c_str());
  // Same increment 8: one length past the capacity grows to the next multiple of 8 past length + 1.
  EXPECT_EQ(Capacity(*clone), (Capacity(s) + 1) / 8 * 8 + 8);
  EXPECT_EQ(s.GetLength(), 100);
}

// Init leaves the check to the resize it calls, which is why the message speaks of lNewLength. The
// call path starts with the innermost method, and callers follow after a line break. The old text
// has to survive the refusal.
TEST(QmString, InitRejectsAZeroIncrement) {
  QmString s("keep");
  const QmException e = Raised([&] { s.Init(0); });
  EXPECT_STREQ(e.GetErrorMessage(), "lNewLength, value=0, must be greater than 0.");
  EXPECT_STREQ(e.GetCallpath(), "ResizeStringBuffer() of QmString\r\nInit() of QmString");
  EXPECT_EQ(s, "keep");
}

TEST(QmString, NumbersAppendThroughTheirFormats) {
  QmString s;
  // The casts pick the 16-bit overloads, since C++ has no literals of those types. Doubles come
  // out with six decimals, and bool values as words.
  s << static_cast<int16_t>(-7) << ' ' << 42 << ' ' << static_cast<uint16_t>(65535) << ' ' << 4294967295u << ' ' << 3.0
    << ' ' << -0.5 << ' ' << true << ' ' << false;
  EXPECT_EQ(s, "-7 42 65535 4294967295 3.000000 -0.500000 true false");

  QmString t("x");
  t += static_cast<int16_t>(5);
  // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would be a
  // constant of a wider type and not the smallest int32_t.
  t += -2147483647 - 1;
  EXPECT_EQ(t, "x5-2147483648");
  // Assigning a number replaces the text, while += above extended it.
  t = 12;
  EXPECT_EQ(t, "12");
  t = 2.25;
  EXPECT_EQ(t, "2.250000");
  t = static_cast<int16_t>(-1);
  EXPECT_EQ(t, "-1");
  t = 'q';
  EXPECT_EQ(t, "q");
}

// 1e300 has 301 digits before the point, and the point and six decimals bring it to 308
// characters. Such a text outgrows the first 64-byte buffer and must not be cut or rounded.
TEST(QmString, LargeDoublesAppendEveryDigit) {
  // Expected text from Python's '%f' % 1e300.
  const char* expected =
      "v=1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
      "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689532349707999"
      "45081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.000000";
  QmString s("v=");
  s << 1e300;
  EXPECT_EQ(s, expected);
}

TEST(QmString, ManipulatorsAndCharacters) {
  QmString s("line");
  s << QmStringManipulator::kEndLine;
  EXPECT_EQ(s, "line\r\n");
  // A value the operator has no action for leaves the text alone and raises nothing.
  s << static_cast<QmStringManipulator>(7);
  EXPECT_EQ(s, "line\r\n");
  s << QmStringManipulator::kClear;
  EXPECT_TRUE(s.IsEmpty());
  // AppendChar returns the string itself, which lets the calls chain. The zero character is
  // skipped; stored, it would end the text and hide the 'b' after it.
  s.AppendChar('a').AppendChar('\0') += 'b';
  EXPECT_EQ(s, "ab");
}

TEST(QmString, AppendingItself) {
  QmString s("abc");
  // Given the object itself, += and << do nothing, unlike Append with a pointer to the same text
  // further down.
  s += s;
  EXPECT_EQ(s, "abc");
  s << s;
  EXPECT_EQ(s, "abc");

  // Through its own text the string doubles, also when that makes the buffer move.
  QmString moved(std::string(40, 'm').c_str());
  // 40 more characters exceed the 23 free bytes, so the buffer is replaced while the source still
  // points into it. The old bytes must stay readable until they are copied.
  moved.Append(moved.GetCString());
  EXPECT_EQ(moved, std::string(80, 'm').c_str());
  // The pointer covers the last 10 of 80 characters. The first byte written lands on the source's
  // own terminator, so the length must be known before copying starts: 80 + 10 = 90.
  moved.Append(moved.GetCString() + 70);
  EXPECT_EQ(moved.GetLength(), 90);
}

TEST(QmString, FindForwardAndReverse) {
  const QmString banana("banana");
  struct Case {
    const char* text;
    // Lower bound of the search in both directions. It may equal the length, where only an empty
    // text can match.
    int32_t start;
    // Asks for the last match at or after start, not for one before it: "an" from 2 gives 3, and
    // "b" from 1 gives -1 although it stands at 0.
    bool reverse;
    int32_t found;
  };
  const std::vector<Case> cases = {
      {"a", 0, true, 5},  {"a", 6, false, -1}, {"an", 2, false, 3},   {"an", 2, true, 3},        {"b", 1, true, -1},
      {"na", 0, true, 4}, {"", 6, false, 6},   {"nab", 0, false, -1}, {"banana!", 0, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(banana.Find(c.text, c.start, c.reverse), c.found) << c.text << " from " << c.start;
  }
  EXPECT_EQ(banana.FindChar('n', 3), 4);
  EXPECT_EQ(banana.FindString(QmString("nan"), 0), 2);

  EXPECT_STREQ(Raised([&] { banana.Find("a", 7); }).GetErrorMessage(),
               "lStart (value=7) is past end of string (length=6)");
  // A negative start gets the same message as one past the end.
  EXPECT_STREQ(Raised([&] { banana.Find("a", -1); }).GetErrorMessage(),
               "lStart (value=-1) is past end of string (length=6)");
  const QmException e = Raised([&] { banana.Find(nullptr); });
  EXPECT_STREQ(e.GetErrorMessage(), "null pointer: sString");
  EXPECT_STREQ(e.GetClassName(), "QmString");
  EXPECT_STREQ(e.GetCallpath(), "Find() of QmString");
}

// After a match the search moves on by one character, so "aa" is found in "aaaa" at 0, 1 and 2. An
// empty text matches at each position and at the end, which makes 3 for "ab".
TEST(QmString, CharCountIncludesOverlaps) {
  EXPECT_EQ(QmString("aaaa").GetCharCount("aa"), 3);
  EXPECT_EQ(QmString("banana").GetCharCount("ana"), 2);
  EXPECT_EQ(QmString("abc").GetCharCount("x"), 0);
  EXPECT_EQ(QmString("ab").GetCharCount(""), 3);
  EXPECT_STREQ(Raised([] { QmString("a").GetCharCount(nullptr); }).GetErrorMessage(), "null pointer: pFindChars");
}

TEST(QmString, ReplaceOccurrences) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    bool all;
    const char* result;
  };
  // The search goes on behind the inserted text, otherwise replacing "a" by "aa" would not end. An
  // empty search text puts the replacement in front once, even when all matches are asked for.
  const std::vector<Case> cases = {
      {"banana", "a", "aa", true, "baanaanaa"},
      {"banana", "a", "aa", false, "baanana"},
      {"banana", "ana", "", true, "bna"},
      {"banana", "x", "y", true, "banana"},
      {"banana", "", "X", false, "Xbanana"},
      {"banana", "", "X", true, "Xbanana"},
      {"aaa", "a", "", true, ""},
  };
  for (const Case& c : cases) {
    QmString s(c.text);
    s.Replace(c.search, c.replacement, c.all);
    EXPECT_EQ(s, c.result) << c.text << " / " << c.search << " -> " << c.replacement;
  }
  QmString s("abc");
  EXPECT_STREQ(Raised([&] { s.Replace(nullptr, "x", true); }).GetErrorMessage(), "null pointer: sOriginal");
  EXPECT_STREQ(Raised([&] { s.Replace("a", nullptr, true); }).GetErrorMessage(), "null pointer: sReplace");
}

TEST(QmString, RemoveReplaceRangeAndTruncate) {
  QmString s("abcdefg");
  s.Remove(2, 3);
  EXPECT_EQ(s, "abfg");
  // Removing nothing at the end position is allowed, since 4 + 0 does not pass the length 4.
  s.Remove(4, 0);
  EXPECT_EQ(s, "abfg");

  QmString t("abcdefg");
  // Position and count are judged together: 5 + 3 = 8 is past 7, though position 5 alone would be
  // valid.
  QmException e = Raised([&] { t.Remove(5, 3); });
  EXPECT_STREQ(e.GetErrorMessage(), "Cannot remove 3 characters starting at position 5 from string of length 7.");
  EXPECT_STREQ(e.GetCallpath(), "Remove() of QmString");
  EXPECT_STREQ(Raised([&] { t.Remove(-1, 1); }).GetErrorMessage(),
               "Cannot remove 1 characters starting at position -1 from string of length 7.");

  // This overload takes a position and a count: "cde" goes and "XY" takes its place.
  t.Replace("XY", 2, 3);
  EXPECT_EQ(t, "abXYfg");
  // The range is checked by the Remove that Replace calls first, hence both names in the path. It
  // raises before anything changes, so the text below is still whole.
  e = Raised([&] { t.Replace("Z", 5, 3); });
  EXPECT_STREQ(e.GetCallpath(), "Remove() of QmString\r\nReplace() of QmString");
  EXPECT_EQ(t, "abXYfg");

  t.Truncate(3);
  EXPECT_EQ(t, "abX");
  // Truncate can shorten a text but not lengthen it; the current length, 3, is the largest value
  // it takes.
  EXPECT_STREQ(Raised([&] { t.Truncate(4); }).GetErrorMessage(),
               "ulLength (value=4) must not be greater than string length (value=3).");
  t.Truncate(0);
  EXPECT_TRUE(t.IsEmpty());
}

TEST(QmString, InsertTextsAndCharacters) {
  QmString s("ac");
  s.Insert("b", 1);
  EXPECT_EQ(s, "abc");
  // Arguments are character, position and count.
  s.Insert('-', 0, 3);
  EXPECT_EQ(s, "---abc");
  // Inserting zero characters changes nothing, whatever the count, so no terminator can land
  // inside the text.
  s.Insert('\0', 2, 4);
  EXPECT_EQ(s, "---abc");
  s.Insert("!", s.GetLength());
  EXPECT_EQ(s, "---abc!");

  QmString self("abc");
  // The source is the buffer being shifted, yet the result must use the old text: "a" + "abc" +
  // "bc".
  self.InsertString(self, 1);
  EXPECT_EQ(self, "aabcbc");

  // The length itself, 7, is a valid position and appends, so 8 is the first one refused.
  EXPECT_STREQ(Raised([&] { s.Insert("x", 8); }).GetErrorMessage(),
               "lPosition (value=8) is invalid for string of length=7.");
  EXPECT_STREQ(Raised([&] { s.Insert("x", -1); }).GetErrorMessage(),
               "lPosition (value=-1) is invalid for string of length=7.");
  EXPECT_STREQ(Raised([&] { s.Insert(nullptr, 0); }).GetErrorMessage(), "null pointer: pString");
  EXPECT_STREQ(Raised([&] { s.Append(nullptr); }).GetCallpath(), "Append(char *) of QmString");
}

TEST(QmString, SubstringsAndCharacters) {
  const QmString hello("hello");
  // A length of -1 takes the rest of the string.
  EXPECT_EQ(hello.GetSubstring(2, -1), "llo");
  EXPECT_EQ(hello.GetSubstring(1, 3), "ell");
  // Starting right at the end is valid as long as nothing is asked for; start 6 below is not.
  EXPECT_EQ(hello.GetSubstring(5, 0), "");
  EXPECT_STREQ(Raised([&] { hello.GetSubstring(2, 4); }).GetErrorMessage(),
               "Substring length (value=4) must be less than or equal to GetLength (value=5) minus lStart (value=2).");
  EXPECT_STREQ(Raised([&] { hello.GetSubstring(6, 0); }).GetErrorMessage(),
               "lStart (value=6) must not be greater than GetLength (value=5)");

  EXPECT_EQ(hello.GetCharAt(4), 'o');
  // Index 5 is the terminator's place and counts as out of range. The class name comes from the
  // underlying chunk that does the check, while the call path names the string method.
  const QmException e = Raised([&] { hello.GetCharAt(5); });
  EXPECT_STREQ(e.GetErrorMessage(), "index (value=5) is out of range, [0, 4]");
  EXPECT_STREQ(e.GetClassName(), "QmResizableChunk");
  EXPECT_STREQ(e.GetCallpath(), "GetCharAt of QmString");

  QmString s("abc");
  s.SetCharAt(0, 'X');
  EXPECT_EQ(s, "Xbc");
  // Writing a zero character cuts the text at that position.
  s.SetCharAt(1, '\0');
  EXPECT_EQ(s, "X");
  EXPECT_STREQ(Raised([&] { s.SetCharAt(-1, 'a'); }).GetCallpath(), "SetCharAt() of QmString");
}

TEST(QmString, BeginsAndEnds) {
  const QmString s("header.qds");
  EXPECT_TRUE(s.BeginsWith("head"));
  EXPECT_TRUE(s.BeginsWith(""));
  // A text longer than the string is a plain mismatch, not an error; both "!" cases are one
  // character too long.
  EXPECT_FALSE(s.BeginsWith("header.qds!"));
  EXPECT_TRUE(s.EndsWith(".qds"));
  EXPECT_TRUE(s.EndsWith(""));
  EXPECT_FALSE(s.EndsWith("!header.qds"));
  EXPECT_TRUE(s.EndsWithChar('s'));
  EXPECT_FALSE(s.EndsWithChar('q'));
  EXPECT_STREQ(Raised([&] { s.BeginsWith(nullptr); }).GetCallpath(), "BeginsWith() of QmString");
  EXPECT_STREQ(Raised([&] { s.EndsWith(nullptr); }).GetErrorMessage(), "null pointer: sString");
}

TEST(QmString, ComparisonsAreByteWise) {
  EXPECT_TRUE(QmString("abc") == "abc");
  EXPECT_TRUE(QmString("abc") != "ABC");
  // The cast selects the text overload; a null text compares equal to an empty string.
  EXPECT_TRUE(QmString("") == static_cast<const char*>(nullptr));
  EXPECT_TRUE(QmString("a") < QmString("ab"));
  EXPECT_TRUE(QmString("\x80") > QmString("z"));  // bytes compare as unsigned values
  EXPECT_FALSE(QmString("b") < QmString("b"));
  // Order follows byte values and not the alphabet: 'B' is 0x42 and 'a' is 0x61.
  EXPECT_TRUE(QmString("B") < QmString("a"));
}

TEST(QmString, BlanksCaseAndCompress) {
  QmString s(" \t a b \r\n");
  s.DeblankLeading();
  EXPECT_EQ(s, "a b \r\n");
  s.Deblank();
  EXPECT_EQ(s, "a b");
  // Control characters and spaces count as blanks, but bytes from 0x80 up do not. Compared as
  // signed values they would be below the space and get stripped.
  QmString high("\x80x\x80");
  high.Deblank();
  EXPECT_EQ(high, "\x80x\x80");
  QmString blanks(" \x01\x1f ");
  blanks.Deblank();
  EXPECT_TRUE(blanks.IsEmpty());

  QmString banana("banana");
  // Takes out each occurrence of the character, not just repeated ones.
  banana.Compress('a');
  EXPECT_EQ(banana, "bnn");

  // '[' follows 'Z' and '`' precedes 'a' in ASCII, so an off-by-one in the letter ranges would
  // show. The byte 0xe9 stays as it is because letters outside ASCII are not converted.
  QmString mixed("Az\xe9[`");
  mixed.ToUpper();
  EXPECT_EQ(mixed, "AZ\xe9[`");
  mixed.ToLower();
  EXPECT_EQ(mixed, "az\xe9[`");
}

TEST(QmString, PrintfReplacesTheText) {
  QmString s("old");
  s.printf("%d-%s", 5, "x");
  EXPECT_EQ(s, "5-x");
  s = "abc";
  // The arguments point into the text being replaced, so the result must be complete before the
  // old buffer is overwritten or released.
  s.printf("%s%s", s.GetCString(), s.GetCString());
  EXPECT_EQ(s, "abcabc");
  s.printf("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(QmString, StreamFormIsACountedText) {
  QmMemoryStream stream;
  QmString("ab").Write(stream);
  QmResizableChunk bytes;
  stream.RetrieveBufferData(bytes);
  // A 32-bit count, low byte first, then the text with its terminator. The count includes the
  // terminator: 3 for "ab".
  const std::vector<unsigned char> expected = {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00};
  // Stops the test on a wrong size, because the loop below reads as many bytes as expected holds.
  ASSERT_EQ(bytes.GetSize(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(bytes.GetData()[i]), expected[i]) << i;
  }
  QmString read("previous text");
  // Copying the bytes out did not use up the stream. The old, longer text must vanish completely.
  read.Read(stream);
  EXPECT_EQ(read, "ab");

  // A stored null text reads back as the empty string.
  QmMemoryStream nullText;
  nullText.WriteCString(nullptr);
  read.Read(nullText);
  EXPECT_TRUE(read.IsEmpty());

  // A truncated stream raises and leaves the string as it was.
  QmMemoryStream truncated;
  // The count promises 10 bytes, but 3 follow.
  truncated.WriteInt(10);
  truncated.Write("abc", 3);
  read = "kept";
  const QmException e = Raised([&] { read.Read(truncated); });
  // Looks for one entry and not the whole path, since the stream's own methods may add theirs.
  EXPECT_NE(std::string(e.GetCallpath()).find("Read() of QmString"), std::string::npos) << e.GetCallpath();
  EXPECT_EQ(read, "kept");
}

}  // namespace
