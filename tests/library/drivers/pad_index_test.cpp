// The primary index file of PAD tables: the header page byte for byte as the format describes it, the versions
// read and refused, freed node pages, the dump of indexes one and two levels high, and the rebuild from data files
// written here byte by byte (also when their leaves are not in key order), with the leaf length found from the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/qm_progress.h"
#include "library/drivers/pad_clustered_provider.h"
#include "library/drivers/pad_record.h"
#include "library/drivers/qm_btree_index.h"
#include "tests/library/drivers/pad_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using pad_test::kLeafLength;
using pad_test::kPage;
using pad_test::PutWord;
using pad_test::Word;
using qm_test::RaisedMessage;

std::string Name(int32_t n, int32_t width = 3) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*d", width, n);
  return text;
}

void Add(PADFileClustered& file, const std::vector<std::string>& texts) {
  file.DataAdd(*pad_test::MakeRecord(file, texts));
}

// The header page and the first node page of a new index over a key of one Number field, as the format gives
// them.
std::string ExpectedEmptyIndex() {
  std::string bytes(2 * kPage, '\0');
  std::memcpy(bytes.data(), "Tolvaric", 8);
  std::memcpy(bytes.data() + 8, "B(+)-Tree Primary Index", 24);
  PutWord(bytes, 32, 530);
  PutWord(bytes, 36, 0);    // root
  PutWord(bytes, 40, 0);    // height
  PutWord(bytes, 44, 127);  // 4080 / (2 x 8 + 16)
  PutWord(bytes, 48, -1);   // no free node
  std::memcpy(bytes.data() + 52, "PAD Clustered Leaf Provider", 28);
  PutWord(bytes, 80, 541);
  PutWord(bytes, 84, 454);  // (8192 - 8) / (2 x 9)
  PutWord(bytes, 88, 8);
  PutWord(bytes, 92, 8192);
  PutWord(bytes, 96, -1);
  PutWord(bytes, 100, 1);
  // Key field 0 (16 bits) at 104; node 0 on page 1: no key, parent 0, child 0 is leaf 0 with offset 0.
  return bytes;
}

TEST(PADIndexTest, ANewIndexIsAHeaderPageAndAnEmptyRoot) {
  TempDir dir;
  const std::string name = dir.Path("N");
  pad_test::CreateTable(name, {{"X", 'N'}}, 1);
  EXPECT_EQ(ReadAll(name + ".qdx"), ExpectedEmptyIndex());
}

TEST(PADIndexTest, LaterIndexAndProviderVersionsAreRefusedAndEarlierIndexVersionsRead) {
  TempDir dir;
  const std::string name = dir.Path("V");
  pad_test::CreateTable(name, {{"X", 'N'}}, 1);
  const std::string original = ReadAll(name + ".qdx");
  struct Case {
    size_t offset;
    int32_t version;
    std::string message;
  };
  for (const Case& c :
       {Case{32, 531, "Header is for a version 531 index, but we need a version 530 index"}, Case{32, 529, ""},
        Case{80, 542,
             "Header is for a version 542 \"PAD Clustered Leaf Provider\" leaf provider, but we need a "
             "version 541 \"PAD Clustered Leaf Provider\" leaf provider"}}) {
    std::string bytes = original;
    PutWord(bytes, c.offset, c.version);
    WriteAll(name + ".qdx", bytes);
    EXPECT_EQ(RaisedMessage([&] { pad_test::OpenTable(name); }), c.message.empty() ? "(nothing raised)" : c.message)
        << c.version;
  }
  std::string bytes = original;
  bytes[0] = 'X';
  WriteAll(name + ".qdx", bytes);
  EXPECT_EQ(RaisedMessage([&] { pad_test::OpenTable(name); }), "Header not found; this is not a primary index");
}

TEST(PADIndexTest, KeysLongerThanANodeCanHoldThreeOfAreRefused) {
  TempDir dir;
  EXPECT_EQ(QmBTreeIndex::MinimumDegreeFor(8), 127U);
  EXPECT_EQ(QmBTreeIndex::MinimumDegreeFor(1012), 2U);
  EXPECT_EQ(RaisedMessage([&] {
              pad_test::CreateTable(dir.Path("L"), {{"KEY", 'A', 1013}}, 1);
            }),
            "Keys of 1013 bytes cannot be indexed; a primary index takes keys of 1 to 1012 bytes (its nodes must hold "
            "at least three keys)");
  EXPECT_FALSE(QmIOInterface::Exists(dir.Path("L.qds").c_str()));
}

TEST(PADIndexTest, DumpOfAnIndexOfHeightZero) {
  TempDir dir;
  const std::string name = dir.Path("D");
  pad_test::CreateTable(name, {{"KEY", 'A', 400}}, 1);
  auto file = pad_test::OpenTable(name);
  for (int32_t i = 1; i <= 21; ++i) {
    Add(*file, {"K" + Name(i, 2)});
  }
  EXPECT_EQ(pad_test::Dump(*file),
            "Index is a B(+)-Tree of height 0 with root of 0\r\n"
            "Keys have a length of 400\r\n"
            "Internal minimum degree is 5 and leaf minimum degreee is 10\r\n"
            "There are 21 records in the data file\r\n"
            "|\r\n"
            "|- Leaf at child pointer      0 with local sequence number      0, initial key unknown\r\n"
            "|- Leaf at child pointer      1 with local sequence number     10, initial key is A:K11\r\n"
            "|\r\n");
}

TEST(PADIndexTest, DumpOfAnIndexOfHeightOneIndentsTheLowerLevelAndNumbersEveryLeaf) {
  TempDir dir;
  const std::string name = dir.Path("H");
  pad_test::CreateTable(name, {{"KEY", 'A', 1012}}, 1);  // t = 2, leaves of at most 8 records
  auto file = pad_test::OpenTable(name);
  int32_t added = 0;
  while (pad_test::Dump(*file).find("of height 1") == std::string::npos) {
    Add(*file, {Name(++added)});
  }
  const std::string dump = pad_test::Dump(*file);
  std::istringstream lines(dump);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("Index is a B(+)-Tree of height 1 with root of ", 0), 0U);
  for (const char* header :
       {"Keys have a length of 1012\r", "Internal minimum degree is 2 and leaf minimum degreee is 4\r"}) {
    std::getline(lines, line);
    EXPECT_EQ(line, header);
  }
  std::getline(lines, line);
  EXPECT_EQ(line, "There are " + std::to_string(added) + " records in the data file\r");
  const std::regex branch(R"(\+-\+ Branch to node \d+ with a local offset of (\d+) and a global offset of (\d+)\r)");
  const std::regex leaf(R"(  \|- Leaf at child pointer +\d+ with local sequence number +(\d+), initial key (.*)\r)");
  int32_t global = -1;
  int32_t leaves = 0;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, branch)) {
      global = std::stoi(match[2]);
    } else if (std::regex_match(line, match, leaf)) {
      ASSERT_GE(global, 0);
      const int32_t first = global + std::stoi(match[1]) + 1;
      if (match[2] != "unknown") {
        EXPECT_EQ(match[2].str(), "is A:" + pad_test::Column(*file)[static_cast<size_t>(first - 1)]);
      }
      ++leaves;
    } else {
      EXPECT_TRUE(line == "|\r" || line == "  |\r" || line == "+-+\r" ||
                  line.rfind("|- Initial key in next branch is A:", 0) == 0)
          << line;
    }
  }
  EXPECT_EQ(leaves, 4);
  EXPECT_EQ(pad_test::Column(*file).size(), static_cast<size_t>(added));
}

TEST(PADIndexTest, AFreedNodePageHoldsTheFreePatternAndTheNextFreeNode) {
  TempDir dir;
  const std::string name = dir.Path("F");
  pad_test::CreateTable(name, {{"KEY", 'A', 1012}}, 1);
  {
    auto file = pad_test::OpenTable(name);
    int32_t added = 0;
    while (pad_test::Dump(*file).find("of height 1") == std::string::npos) {
      Add(*file, {Name(++added)});
    }
    while (pad_test::Dump(*file).find("of height 0") == std::string::npos) {
      file->DataDelete(1, nullptr);
    }
  }
  const std::string index = ReadAll(name + ".qdx");
  const int32_t freed = Word(index, 48);
  ASSERT_GE(freed, 0);
  const std::string page = index.substr(static_cast<size_t>(freed + 1) * kPage, kPage);
  for (size_t i = 0; i < page.size(); i += 4) {
    if (i != 8) {
      EXPECT_EQ(page.substr(i, 4), "\xDE\xAD\xBE\xEF") << i;
    }
  }
  const int32_t next = Word(page, 8);
  EXPECT_TRUE(next == -1 || (next >= 0 && static_cast<size_t>(next + 2) * kPage <= index.size()));
}

// tests/fixtures/pad holds a table written byte by byte from the format by make_pad_table.py: the library reads it,
// and the index it builds from that data file alone is the index written there.
TEST(PADIndexTest, AnIndependentlyWrittenTableReadsAndItsIndexIsTheOneARebuildWrites) {
  TempDir dir;
  const std::string fixtures = std::string(ORBALUX_FIXTURES) + "/pad/table";
  for (const char* extension : {".qds", ".qdf", ".qdx"}) {
    WriteAll(dir.Path(std::string("table") + extension), ReadAll(fixtures + extension));
  }
  const std::string name = dir.Path("table");
  {
    auto file = pad_test::OpenTable(name, QM_IO_READ);
    EXPECT_EQ(pad_test::Column(*file),
              (std::vector<std::string>{"10", "11", "12", "13", "14", "20", "21", "22", "23", "24"}));
    EXPECT_EQ(pad_test::Column(*file, 1)[5], "V020");
  }
  QmIOInterface::Delete((name + ".qdx").c_str());
  pad_test::OpenTable(name).reset();
  EXPECT_EQ(ReadAll(name + ".qdx"), ReadAll(fixtures + ".qdx"));
  EXPECT_EQ(ReadAll(name + ".qdf"), ReadAll(fixtures + ".qdf"));
}

// Data files written byte by byte: records of KEY (I) and VALUE (A, 4), 9 bytes with the present bits.
class HandWrittenData : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = dir_.Path("R");
    pad_test::CreateTable(name_, {{"KEY", 'I'}, {"VALUE", 'A', 4}}, 1);
  }

  static std::string Record(int32_t key) {
    std::string bytes(9, '\0');
    PutWord(bytes, 0, key);
    std::memcpy(bytes.data() + 4, ("V" + Name(key)).data(), 4);
    bytes[8] = static_cast<char>(0xC0);
    return bytes;
  }
  // A leaf in use holding the records of the keys from first on, or a released leaf (count -1: next free).
  static std::string Leaf(const char* tag, int32_t first, int32_t count, int32_t leafLength = kLeafLength) {
    std::string bytes(static_cast<size_t>(leafLength), '\0');
    std::memcpy(bytes.data(), tag, 4);
    PutWord(bytes, 4, count);
    for (int32_t i = 0; i < count; ++i) {
      const std::string record = Record(first + i);
      std::memcpy(bytes.data() + 8 + 9 * i, record.data(), record.size());
    }
    return bytes;
  }
  // Writes the data file and removes the index, so that the next open builds it from the data.
  void WriteData(const std::string& data) {
    WriteAll(name_ + ".qdf", data);
    QmIOInterface::Delete((name_ + ".qdx").c_str());
  }

  TempDir dir_;
  std::string name_;
};

// The comparable form of a Long key: most significant byte first, the sign bit inverted.
std::string LongKey(int32_t key) {
  const auto bits = static_cast<uint32_t>(key) ^ 0x80000000U;
  return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
          static_cast<char>(bits)};
}

TEST_F(HandWrittenData, RebuildOverLeavesOfTenTwelveAndSevenRecords) {
  for (const bool keyOrder : {true, false}) {
    // Keys 0-9, 10-21 and 22-28; out of key order the last two leaves change places in the file.
    WriteData(Leaf("LEAF", 0, 10) +
              (keyOrder ? Leaf("LEAF", 10, 12) + Leaf("LEAF", 22, 7) : Leaf("LEAF", 22, 7) + Leaf("LEAF", 10, 12)));
    {
      auto file = pad_test::OpenTable(name_);
      EXPECT_EQ(file->GetNumRecords(), 29);
      std::vector<std::string> expected;
      for (int32_t key = 0; key < 29; ++key) {
        expected.push_back(std::to_string(key));
      }
      EXPECT_EQ(pad_test::Column(*file), expected);
    }
    const std::string index = ReadAll(name_ + ".qdx");
    const std::string root = index.substr(kPage, kPage);
    const int32_t middle = keyOrder ? 1 : 2;
    const int32_t last = keyOrder ? 2 : 1;
    EXPECT_EQ(Word(root, 0), 2);
    EXPECT_EQ(Word(root, 12), 0);  // child 0: leaf 0
    EXPECT_EQ(root.substr(16, 4), LongKey(10));
    EXPECT_EQ(Word(root, 20), 10);
    EXPECT_EQ(Word(root, 24), middle);
    EXPECT_EQ(root.substr(28, 4), LongKey(22));
    EXPECT_EQ(Word(root, 32), 22);
    EXPECT_EQ(Word(root, 36), last);
  }
}

TEST_F(HandWrittenData, TheLeafLengthAndTheFreeLeavesComeFromTheData) {
  WriteData(Leaf("LEAF", 0, 3, 4096) + Leaf("LEAF", 3, 2, 4096) + Leaf("FREE", 0, -1, 4096));
  {
    auto file = pad_test::OpenTable(name_);
    EXPECT_EQ(pad_test::Column(*file), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  }
  const std::string index = ReadAll(name_ + ".qdx");
  EXPECT_EQ(Word(index, 84), (4096 - 8) / 18);
  EXPECT_EQ(Word(index, 92), 4096);
  EXPECT_EQ(Word(index, 96), 2);
}

TEST_F(HandWrittenData, DataOfNoLeafLengthCannotBeIndexed) {
  WriteData(Leaf("LEAF", 0, 3, 4096) + std::string(1000, '\0'));
  EXPECT_EQ(RaisedMessage([&] { pad_test::OpenTable(name_); }),
            "The index file, \"" + name_ +
                ".qdx\", does not exist and not enough information exists in the data file "
                "to regenerate it");
  QmFieldList fields = pad_test::MakeFields({{"KEY", 'I'}, {"VALUE", 'A', 4}});
  PADFileClustered().PackFields(fields);
  const PADRecord record(&fields, nullptr, 9);
  PADClusteredProvider provider((name_ + ".qdf").c_str(), QM_IO_READ, QmFieldNumbers{0}, record, kLeafLength);
  EXPECT_EQ(RaisedMessage([&] { provider.MakeReady(); }),
            "Could not find any acceptable leaf size; file is probably not a PAD file");
}

TEST_F(HandWrittenData, AFailedRebuildDeletesTheIndexItLeftCutBack) {
  WriteData(Leaf("LEAF", 0, 10) + Leaf("LEAF", 10, 12));
  auto file = pad_test::OpenTable(name_);
  ASSERT_EQ(file->GetNumRecords(), 22);
  // Leaf 1 begins with the key leaf 0 begins with: the leaves cannot be put in order.
  pad_test::Patch(name_ + ".qdf", kLeafLength + 8, pad_test::WordBytes(0));
  EXPECT_EQ(RaisedMessage([&] { file->RebuildPrimaryIndex(QmDefaultProgress); }),
            "Leaves 0 and 1 of the data file begin with the same key; the file is damaged");
  EXPECT_FALSE(QmIOInterface::Exists((name_ + ".qdx").c_str()));
  EXPECT_EQ(RaisedMessage([&] { file->GetNumRecords(); }),
            "The primary index \"" + name_ +
                ".qdx\" is incomplete after a failed rebuild; open the file again to "
                "rebuild it");
}

}  // namespace
