#include "library/io/qm_ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/core/qm_memory.h"
#include "library/core/qm_memory_stream.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;

constexpr int32_t kIniMode = QM_IO_READ | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;  // 769

std::string Fixture(const std::string& name) {
  return ReadAll(std::string(ORBALUX_FIXTURES) + "/ini/" + name);
}

std::vector<std::pair<std::string, std::string>> Lines(QmIniSection& section) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    lines.emplace_back(section.GetLine(i).GetKey(), section.GetLine(i).GetValue());
  }
  return lines;
}

std::string Held(const QmMemoryStream& stream) {
  QmResizableChunk chunk;
  stream.RetrieveBufferData(chunk);
  return std::string(chunk.GetData(), static_cast<size_t>(chunk.GetSize()));
}

class QmIniFileTest : public testing::Test {
 protected:
  // A copy of a fixture in the test's folder.
  std::string Copy(const std::string& fixture) {
    const std::string path = folder_.Path(fixture);
    WriteAll(path, Fixture(fixture));
    return path;
  }

  TempDir folder_;
};

TEST_F(QmIniFileTest, ReadsTheTextGrammar) {
  QmIniFile document(Copy("grammar.ini").c_str(), true, false, kIniMode);
  ASSERT_EQ(document.GetNumSections(), 5);
  EXPECT_STREQ(document.GetSectionName(0), "[FileInfo]");
  EXPECT_STREQ(document.GetSectionName(1), "[Empty]");
  EXPECT_STREQ(document.GetSectionName(4), "[ Spaced Name ]");
  using Line = std::pair<std::string, std::string>;
  EXPECT_EQ(Lines(*document.GetSection(0)), (std::vector<Line>{{"FileType", "CBF"},
                                                               {"Name", "  v "},
                                                               {"One", "\""},
                                                               {"Two", ""},
                                                               {"Quoted", " both ends "},
                                                               {"JustAWord", ""},
                                                               {"", "empty key"},
                                                               {"Indented", "spaced value"}}));
  EXPECT_EQ(document.GetSection(1)->GetNumLines(), 0) << "a line beginning with [ ends the body";
  EXPECT_EQ(Lines(*document.GetSection(2)), (std::vector<Line>{{"Name", "AGE"}, {"Type", "I"}}));
  EXPECT_EQ(Lines(*document.GetSection(3)), (std::vector<Line>{{"Name", "SEX"}}));
  EXPECT_EQ(document.GetSection("field1"), document.GetSection(2)) << "a lookup by name finds the first";
  EXPECT_FALSE(document.GetSection(0)->GetIsModified());
}

TEST_F(QmIniFileTest, WriteGivesTheTextFormByteForByteAndReadsItBackUnchanged) {
  const std::string path = Copy("grammar.ini");
  {
    QmIniFile document(path.c_str(), true, false, kIniMode);
    document.Write(true, kIniMode);
  }
  EXPECT_EQ(ReadAll(path), Fixture("grammar.expected.ini"));
  QmIniFile again(path.c_str(), false, false, kIniMode);
  again.Write(true, kIniMode);
  EXPECT_EQ(ReadAll(path), Fixture("grammar.expected.ini"));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"grammar.ini"}) << "no temporary file is left behind";
}

TEST_F(QmIniFileTest, SectionsAreLoadedLazilyByTheirFirstHeader) {
  const std::string path = Copy("grammar.ini");
  QmIniFile lazy(path.c_str(), false, false, kIniMode);
  EXPECT_STREQ(lazy.GetSectionName(3), "[Field1]");
  EXPECT_EQ(lazy.GetSection(3)->GetLine(0).GetValue(), std::string("AGE"))
      << "a repeated name loads the body of the first header of that name";

  QmIniFile fresh(path.c_str(), false, false, kIniMode);
  fresh.Write(true, kIniMode);  // pairs headers and sections in order, so each keeps its own lines
  EXPECT_EQ(ReadAll(path), Fixture("grammar.expected.ini"));
}

// Texts saved by other editors: a byte-order mark before the first header, a lone CR after the last line, read as the
// same document as the LF and CR LF forms, lazily and at once; a lone CR before another line is no line end.
TEST_F(QmIniFileTest, AByteOrderMarkAndALastLoneCarriageReturnAreNotPartOfTheText) {
  using Line = std::pair<std::string, std::string>;
  const std::vector<Line> first = {{"Version", "124"}, {"Type", "Rate"}};
  const std::vector<Line> second = {{"1", "a"}, {"2", "b"}};
  for (const std::string text : {"[Session]\r\nVersion=124\r\nType=Rate\r\n\r\n[Files]\r\n1=a\r\n2=b\r\n",
                                 "\xEF\xBB\xBF[Session]\r\nVersion=124\r\nType=Rate\r\n[Files]\r\n1=a\r\n2=b\r\n",
                                 "[Session]\r\nVersion=124\r\nType=Rate\r\n[Files]\r\n1=a\r\n2=b\r\n\r",
                                 "\xEF\xBB\xBF[Session]\nVersion=124\nType=Rate\n[Files]\n1=a\n2=b\r"}) {
    SCOPED_TRACE(text);
    const std::string path = folder_.Path("other-editor.txt");
    WriteAll(path, text);
    for (const bool loadAll : {true, false}) {
      QmIniFile document(path.c_str(), loadAll, false, kIniMode);
      ASSERT_EQ(document.GetNumSections(), 2);
      EXPECT_STREQ(document.GetSectionName(0), "[Session]");
      EXPECT_EQ(Lines(*document.GetSection(1)), second);
      EXPECT_EQ(Lines(*document.GetSection(0)), first);
    }
  }
  // A mark anywhere else is text: a header after it is no header.
  WriteAll(folder_.Path("late-mark.txt"), "[Session]\r\n\xEF\xBB\xBF[Files]\r\n1=a\r\n");
  QmIniFile late(folder_.Path("late-mark.txt").c_str(), true, false, kIniMode);
  ASSERT_EQ(late.GetNumSections(), 1);
  EXPECT_EQ(late.GetSection(0)->GetNumLines(), 2);
}

// A lone CR inside the text is refused naming the file and where the line stands: its key and section, or the
// line as far as it goes; a document loaded lazily meets a body's lines without their section.
TEST_F(QmIniFileTest, ALoneCarriageReturnInsideIsRefusedNamingTheFileAndTheKey) {
  const std::string path = folder_.Path("inner-return.txt");
  const std::string refusal = ": Return character not followed by newline; unknown end of line type";
  const struct {
    const char* text;
    bool loadAll;
    std::string place;
  } kCases[] = {
      {"[Session]\rVersion=124\r\n", true, "the line \"[Session]\""},
      {"[Session]\r\nVersion=1\r\n[Database 2]\r\nID=2\r\nName=Synthetic\rRegistry\r\n", true,
       "key \"Name\" of section [Database 2]"},
      {"[Session]\r\nVersion=1\r\n[Database 2]\r\nID=2\r\nName=Synthetic\rRegistry\r\n", false, "key \"Name\""},
      {"[A]\r\n  Case1 \r=x\r\n", true, "key \"Case1\" of section [A]"},
      {"; a note\r\n[A]\r\n;a com\rment\r\n", true, "the line \";a com\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    WriteAll(path, c.text);
    EXPECT_EQ(qm_test::RaisedMessage([&] { QmIniFile(path.c_str(), c.loadAll, false, kIniMode); }),
              path + ": " + c.place + refusal);
  }
}

// The lines that Write leaves out because they belong to no section; blank lines and comments are none of them.
TEST_F(QmIniFileTest, FindsTheFirstLineOutsideEverySection) {
  struct Case {
    std::string text;
    int64_t number;  // 0: none
    const char* line;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"; a comment\n\n[A]\nx=1\n;\n[B]\n", 0, ""},
      {"[A]\nx=1\r", 0, ""},
      {"x\n[A]\n", 1, "x"},
      {"[A]x\ny=1\n", 1, "[A]x"},
      {"[A]\nx=1\n[B\n;c\ny=2\n[C]\n", 3, "[B"},
      {"[A]\r\n\r\n\t [B  \r\n", 3, "[B"},
      {"\xEF\xBB\xBF\n[A]\n[\n", 3, "["},
      {"[A\n[B]\nz=1\n", 1, "[A"},
  };
  const std::string path = folder_.Path("lines.ini");
  for (const Case& c : cases) {
    WriteAll(path, c.text);
    QmIniFile document(path.c_str(), false, false, kIniMode);
    const std::optional<QmIniFile::OutsideLine> found = document.FindLineOutsideSections();
    EXPECT_EQ(found ? found->number : 0, c.number) << c.text;
    EXPECT_EQ(found ? found->text : "", c.line) << c.text;
  }
  QmIniFile grammar(Copy("grammar.ini").c_str(), false, false, kIniMode);
  const std::optional<QmIniFile::OutsideLine> stray = grammar.FindLineOutsideSections();
  ASSERT_TRUE(stray.has_value());
  EXPECT_EQ(stray->number, 2);
  EXPECT_EQ(stray->text, "stray=a line before the first header belongs to no section");
}

TEST_F(QmIniFileTest, LooksSectionsUpByNameOrPrefixIgnoringCase) {
  const std::string path = Copy("formats.ini");
  QmIniFile document(path.c_str(), false, false, kIniMode);
  EXPECT_EQ(document.GetSectionIndex("Format=", 0, true), 0);
  EXPECT_EQ(document.GetSectionIndex("Format=", 1, true), 1);
  EXPECT_EQ(document.GetSectionIndex("[format=", 2, true), -1);
  EXPECT_EQ(document.GetSectionIndex("Format=", 0, false), -1);
  EXPECT_EQ(document.GetSectionIndex("format=sex", 0, false), 1);
  EXPECT_EQ(document.GetSectionIndex("[OTHER]", 0, false), 3);
  EXPECT_EQ(document.GetSectionIndex(nullptr, 0, false), -1);
  EXPECT_EQ(document.GetSection(""), nullptr);

  QmIniSection* added = document.GetSection("Added");
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->GetName(), "[Added]");
  EXPECT_EQ(document.GetNumSections(), 5);
  EXPECT_STREQ(Raised([&] { document.AddSection("[ADDED]"); }).GetErrorMessage(), "Section already exists.");
  document.DeleteSection("other");
  document.Write(true, kIniMode);
  EXPECT_EQ(ReadAll(path), "[Format=AGE]\r\n1=Young\r\n\r\n[FORMAT=SEX]\r\n1=Male\r\n\r\n[Formats]\r\nx=1\r\n\r\n")
      << "a section without lines is not written";
}

TEST_F(QmIniFileTest, SettersChangeAddAndDeleteLines) {
  QmIniSection section("Field1");
  EXPECT_STREQ(section.GetName(), "[Field1]");
  EXPECT_FALSE(section.GetIsModified());
  section.SetString("Absent", "");
  EXPECT_EQ(section.GetNumLines(), 0);
  EXPECT_FALSE(section.GetIsModified()) << "an empty value for an absent key changes nothing";
  section.SetString("Name", "AGE");
  section.SetInt("Length", -12);
  section.SetBool("Indexed", true);
  section.AddLine("Label= Age at diagnosis ");
  section.AddLine("");
  EXPECT_TRUE(section.GetIsModified());
  EXPECT_STREQ(section.GetString("label", "none"), " Age at diagnosis ");
  EXPECT_STREQ(section.GetString("Missing", nullptr), "");
  EXPECT_EQ(section.GetInt("LENGTH", 0), -12);
  EXPECT_TRUE(section.GetBool("Indexed", false));
  section.SetString("name", "SEX");
  EXPECT_STREQ(section.GetString("Name", ""), "SEX");
  section.SetString("Length", "");
  EXPECT_EQ(section.FindKey("Length"), -1);
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
  section.SetBinaryString("Password", bytes, 3);
  EXPECT_STREQ(section.GetString("Password", ""), "00AB7F");
  section.SetBinaryString("Password", bytes, 0);
  EXPECT_EQ(section.FindKey("Password"), -1);

  char buffer[4];
  EXPECT_STREQ(section.GetString("Name", "", buffer, 3), "SE");
  EXPECT_EQ(buffer[2], '\0');

  QmMemoryStream stream;
  section.Write(stream);
  EXPECT_EQ(Held(stream), "[Field1]\r\nName=SEX\r\nIndexed=true\r\nLabel=\" Age at diagnosis \"\r\n\r\n");
}

TEST_F(QmIniFileTest, CommentsStayBeforeTheirLinesAndMoveOnWhenALineIsDeleted) {
  const std::string path = folder_.Path("comments.ini");
  WriteAll(path, "[S]\n;before a\na=1\n;before b\nb=2\nc=3\n;after c\n");
  {
    QmIniFile document(path.c_str(), false, false, kIniMode);
    document.GetSection("S")->SetString("b", "");
    document.Write(true, kIniMode);
  }
  EXPECT_EQ(ReadAll(path), "[S]\r\n;before a\r\na=1\r\n;before b\r\nc=3\r\n;after c\r\n\r\n");
  {
    QmIniFile document(path.c_str(), false, false, kIniMode);
    QmIniSection* section = document.GetSection("S");
    section->InsertIniLine(0, std::make_unique<QmIniLine>("first", "0"));
    section->ClearSection();
    section->AddLine("only=1");
    document.Write(true, kIniMode);
  }
  EXPECT_EQ(ReadAll(path), "[S]\r\nonly=1\r\n\r\n");
}

TEST_F(QmIniFileTest, TypedGettersReadTheirValues) {
  struct Case {
    const char* value;
    int32_t integer;
    bool boolean;
  };
  const Case cases[] = {
      {"42", 42, false},
      {"-7", -7, false},
      {"0x1F", 31, false},
      {"0X1F", 99, false},
      {"12ab", 99, false},
      {"--5", 0, false},
      {"   ", 0, false},
      {"1", 1, true},
      {"01", 1, true},
      {"+1", 99, true},
      {"1 dose", 99, true},
      {"2", 2, false},
      {"YES", 99, true},
      {" True ", 99, true},
      {"no", 99, false},
      {"0xffffffff", -1, false},
      {"-2147483648", INT32_MIN, false},
      {"0xZZ", 99, false},
  };
  for (const Case& c : cases) {
    QmIniSection section("S");
    section.AddLine("k", c.value);
    EXPECT_EQ(section.GetInt("k", 99), c.integer) << c.value;
    EXPECT_EQ(section.GetBool("k", false), c.boolean) << c.value;
  }
  QmIniSection section("S");
  EXPECT_EQ(section.GetInt("absent", 5), 5);
  EXPECT_TRUE(section.GetBool("absent", true));
  section.AddLine("empty", "");
  EXPECT_EQ(section.GetInt("empty", 5), 5);
  section.AddLine("huge", "99999999999");
  EXPECT_STREQ(Raised([&] { section.GetInt("huge", 0); }).GetErrorMessage(),
               "The value \"99999999999\" of key \"huge\" does not fit in 32 bits");
}

TEST_F(QmIniFileTest, GetBinaryStringDecodesHexadecimalPairs) {
  QmIniSection section("S");
  section.AddLine("odd", "AB7");
  section.AddLine("bad", "0G");
  unsigned char buffer[3] = {9, 9, 9};
  section.GetBinaryString("odd", buffer, 3, '*');
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), (std::vector<unsigned char>{0xAB, 0, 0}));
  section.GetBinaryString("absent", buffer, 3, '*');
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), (std::vector<unsigned char>{'*', '*', 0}));
  EXPECT_STREQ(Raised([&] { section.GetBinaryString("odd", buffer, 1, 0); }).GetErrorMessage(),
               "sReturn string not big enough");
  EXPECT_STREQ(Raised([&] { section.GetBinaryString("bad", buffer, 3, 0); }).GetErrorMessage(),
               "Invalid binary string");
}

TEST_F(QmIniFileTest, LineAndSectionErrorsCarryTheirMessages) {
  QmIniSection section("S");
  EXPECT_STREQ(Raised([&] { section.InsertIniLine(0, nullptr); }).GetErrorMessage(), "NULL pointer: pLineToInsert");
  EXPECT_STREQ(Raised([&] { section.InsertIniLine(1, std::make_unique<QmIniLine>("a=1")); }).GetErrorMessage(),
               "1 is not a valid line number; must be between zero and 0");
  const QmException range = Raised([&] { section.GetLine(0); });
  EXPECT_STREQ(range.GetErrorMessage(), "Index 0 out of range; array is from 0 to -1");
  EXPECT_STREQ(range.GetCallpath(), "GetLine() of QmIniSection");

  QmIniLine line(" key = value ");
  EXPECT_STREQ(line.GetKey(), "key");
  EXPECT_STREQ(line.GetValue(), " value ");
  line.SetLine("word");
  EXPECT_STREQ(line.GetKey(), "word");
  EXPECT_STREQ(line.GetValue(), " value ") << "a text without = leaves the value";

  QmMemoryStream stream;
  QmIniSection unnamed;
  EXPECT_STREQ(Raised([&] { unnamed.Write(stream); }).GetErrorMessage(),
               "Cannot write a section which does not have a name.");
}

TEST_F(QmIniFileTest, TheStreamFormHoldsSectionsAndLinesWithoutComments) {
  QmIniFile small;
  small.AddSection("A").AddLine("k", "v");
  QmMemoryStream stream;
  small.WriteBinary(stream);
  EXPECT_EQ(Held(stream), std::string("\x13\0\0\0\x08\x02"
                                      "\x01\0\0\0"
                                      "\x04\0\0\0[A]\0"
                                      "\x01\0\0\0"
                                      "\x02\0\0\0k\0"
                                      "\x02\0\0\0v\0",
                                      34));

  QmIniFile document(Copy("grammar.ini").c_str(), false, false, kIniMode);
  QmMemoryStream form;
  document.WriteBinary(form);
  QmIniFile copy(form, nullptr, kIniMode);
  EXPECT_EQ(copy.GetFileName(), nullptr);
  ASSERT_EQ(copy.GetNumSections(), document.GetNumSections());
  for (int32_t i = 0; i < copy.GetNumSections(); ++i) {
    EXPECT_EQ(Lines(*copy.GetSection(i)), Lines(*document.GetSection(i)));
  }
  const std::string bound = folder_.Path("bound.ini");
  form.SetReadOffset(0);
  QmIniFile written(form, bound.c_str(), kIniMode);
  written.Write(true, kIniMode);
  EXPECT_EQ(ReadAll(bound),
            "[FileInfo]\r\nFileType=CBF\r\nName=\"  v \"\r\nOne=\"\r\nTwo=\r\nQuoted=\" both ends \"\r\n"
            "JustAWord=\r\n=empty key\r\nIndented=spaced value\r\n\r\n"
            "[Field1]\r\nName=AGE\r\nType=I\r\n\r\n[Field1]\r\nName=SEX\r\n\r\n[ Spaced Name ]\r\nkey=value\r\n\r\n");
}

TEST_F(QmIniFileTest, AStreamFormThatCannotBeReadLeavesTheDocumentAsItWas) {
  QmIniFile document;
  document.AddSection("Kept").AddLine("k", "v");
  QmMemoryStream wrongVersion;
  wrongVersion.WriteQmHeader(19, 400);
  EXPECT_STREQ(Raised([&] { document.ReadBinary(wrongVersion); }).GetErrorMessage(),
               "Unknown binary INI representation");
  QmMemoryStream truncated;
  truncated.WriteQmHeader(19, 520);
  truncated.WriteLong(2);
  truncated.WriteCString("[A]");
  truncated.WriteLong(1);
  truncated.WriteCString("k");
  Raised([&] { document.ReadBinary(truncated); });
  QmMemoryStream negative;
  negative.WriteQmHeader(19, 520);
  negative.WriteLong(-1);
  Raised([&] { document.ReadBinary(negative); });
  ASSERT_EQ(document.GetNumSections(), 1);
  EXPECT_STREQ(document.GetSectionName(0), "[Kept]");
}

TEST_F(QmIniFileTest, WriteReplacesTheFileAtomically) {
  const std::string path = Copy("formats.ini");
  chmod(path.c_str(), 0640);
  const std::string before = ReadAll(path);
  QmIniFile document(path.c_str(), true, false, kIniMode);
  document.GetSection("Other")->SetString("Format", "line one\nline two");
  const QmException refused = Raised([&] { document.Write(true, kIniMode); });
  EXPECT_STREQ(refused.GetErrorMessage(),
               "Cannot write the value of key \"Format\" in section [Other]: it holds a line break.");
  EXPECT_EQ(ReadAll(path), before) << "a failed rewrite leaves the old file";
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"formats.ini"});

  document.GetSection("Other")->SetString("Format", "2");
  document.Write(true, kIniMode);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640U) << "the new file keeps the old one's permissions";
  EXPECT_NE(ReadAll(path).find("Format=2"), std::string::npos);

  QmIniSection bad("Bad");
  bad.AddLine("[key", "v");
  QmMemoryStream stream;
  EXPECT_EQ(std::string(Raised([&] { bad.Write(stream); }).GetErrorMessage()).rfind("Cannot write key \"[key\"", 0),
            0U);
}

TEST_F(QmIniFileTest, AnotherDocumentReadsTheReplacedFile) {
  const std::string path = Copy("formats.ini");
  QmIniFile reader(path.c_str(), false, false, kIniMode);
  {
    QmIniFile writer(path.c_str(), true, false, kIniMode);
    writer.GetSection("Other")->SetString("Format", "new");
    writer.Write(true, kIniMode);
  }
  EXPECT_STREQ(reader.GetSection("Other")->GetString("Format", ""), "new");
}

TEST_F(QmIniFileTest, WriteWaitsForAScanThatHoldsTheFile) {
  const std::string path = Copy("formats.ini");
  QmIniFile writer(path.c_str(), true, false, kIniMode);
  writer.GetSection("Other")->SetString("Format", "after");
  QmIO scanner(path.c_str(), QM_IO_READ);
  scanner.Lock(QM_READ_LOCK, 0, 0);
  std::thread writing([&] { writer.Write(true, kIniMode); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadAll(path), Fixture("formats.ini")) << "the file is not replaced while a READ lock is held";
  scanner.UnLock(QM_READ_LOCK, 0, 0);
  writing.join();
  EXPECT_NE(ReadAll(path).find("Format=after"), std::string::npos);
}

TEST_F(QmIniFileTest, SetNameFindsCreatesOrRefusesTheFile) {
  WriteAll(folder_.Path("DATABASE.INI"), "[Database]\nName=Registry\n");
  QmIniFile found(folder_.Path("database.ini").c_str(), false, false, kIniMode);
  EXPECT_EQ(std::string(found.GetFileName()), folder_.Path("DATABASE.INI"));
  EXPECT_STREQ(found.GetSection("Database")->GetString("Name", ""), "Registry");

  const std::string missing = folder_.Path("missing.ini");
  const QmFileException refused =
      Raised<QmFileException>([&] { QmIniFile document(missing.c_str(), false, false, kIniMode); });
  EXPECT_EQ(std::string(refused.GetErrorMessage()), "\"" + missing + "\" does not exist.");
  EXPECT_EQ(std::string(refused.GetFileName()), missing);
  QmIniFile created(missing.c_str(), false, true, kIniMode);
  EXPECT_EQ(created.GetNumSections(), 0);
  EXPECT_TRUE(QmIOInterface::Exists(missing.c_str()));

  QmIniFile unbound;
  unbound.AddSection("A");
  EXPECT_STREQ(Raised([&] { unbound.Write(true, kIniMode); }).GetErrorMessage(),
               "Cannot write a document that is bound to no file");
  EXPECT_STREQ(Raised([&] { unbound.SeekToNextSection(); }).GetErrorMessage(), "Cannot find section without a file");
  unbound.GetSection(0)->SetIsLoaded(false);
  EXPECT_STREQ(Raised([&] { unbound.GetSection(0); }).GetErrorMessage(), "Cannot load section 0 without a file");
}

}  // namespace
