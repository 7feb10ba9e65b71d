// Secondary indexes over the fields of a CBF table: the index files against an independent writer of the format
// (tests/fixtures/index/make_index_files.py), earlier versions read, damaged files refused, the chunked build against
// the straight one, and the searches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/files/qm_index.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::RaisedMessage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Joined to ORBALUX_FIXTURES as adjacent literals, so that macro must be a string literal. The
// closing slash lets file names be appended directly.
const std::string kFixtures = ORBALUX_FIXTURES "/index/";
constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;
// One number serves three uses: the column in a row of records.csv, the field number in the table,
// and the last digit of the index file's extension.
enum Field : int32_t { kName, kLabel, kAmount, kCode };

// Splits at each comma without regard to quotes. Every line is taken as a record, so a heading
// line would make std::stod throw, and each line needs at least three columns because row[kAmount]
// is not range-checked. An AMOUNT of 1234 becomes "12.340000".
std::vector<std::vector<std::string>> ReadRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
      row.push_back(field);
    }
    // AMOUNT is kept in hundredths.
    row[kAmount] = std::to_string(std::stod(row[kAmount]) / 100);
    rows.push_back(row);
  }
  return rows;
}

// The records of a set, in order.
std::vector<int32_t> Members(QmSet& set) {
  std::vector<int32_t> members;
  // Record numbers start at 1, which frees 0 to serve both as the place to start from and as the
  // sign that no member is left.
  for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r)) {
    members.push_back(r);
  }
  return members;
}

// Every key's value form and records, in key order.
std::vector<std::pair<std::string, std::vector<int32_t>>> Contents(QmIndex& index) {
  // Two indexes are equal in content when these lists are equal, whether a key keeps its records
  // as a list or as a set, because both are turned into a QmSet first. Keys count from 0, unlike
  // records.
  std::vector<std::pair<std::string, std::vector<int32_t>>> contents;
  for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
    // The string has the full key length and is compared whole, so zero bytes inside a numeric key
    // count as well.
    std::string value(index.GetKeyLength(), '\0');
    index.GetKeyByNumber(k, value.data());
    // A new set for each key, so that no records of the key before can show up in this one.
    QmSet records(index.GetNumRecords(), false);
    index.GetKeyByPosition(k).GetSet(records);
    contents.emplace_back(value, Members(records));
  }
  return contents;
}

// The table of tests/fixtures/index/records.csv: NAME (alpha 6), LABEL (alpha 10), AMOUNT (Number / 100) and CODE
// (16-bit Short), each indexed.
class IndexFileTest : public ::testing::Test {
 protected:
  // Builds a new table for each test, with no index file of its own choosing yet; the tests either
  // have the library write one or put a fixture in its place.
  void SetUp() override {
    rows = ReadRows(kFixtures + "records.csv");
    cbf_test::CreateTable(
        table, {{"NAME", 'A', 6, 1}, {"LABEL", 'A', 10, 1}, {"AMOUNT", 'N', 0, 1, 100}, {"CODE", 'S', 0, 1}});
    cbf_test::AppendRows(table, rows);
  }
  std::string Data() const { return table + ".cbf"; }
  // Gives records.000 for NAME up to records.003 for CODE. The fixed "00" suits field numbers of
  // one digit.
  std::string IndexFile(int32_t field) const { return table + ".00" + std::to_string(field); }
  // The records whose field satisfies the test, from the rows themselves.
  std::vector<int32_t> Where(int32_t field, const std::function<bool(const std::string&)>& test) const {
    // Gives the answer a search should give without going through any index. Row 0 is record 1,
    // hence the r + 1, and the result is ascending like that of Members, so the two compare
    // directly.
    std::vector<int32_t> found;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (test(rows[r][static_cast<size_t>(field)])) {
        found.push_back(static_cast<int32_t>(r + 1));
      }
    }
    return found;
  }

  // Must stay declared before table, whose initializer calls dir.Path; members are initialized in
  // order of declaration.
  TempDir dir;
  std::string table = dir.Path("records");
  std::vector<std::vector<std::string>> rows;
};

TEST_F(IndexFileTest, IndexFilesAreWrittenByteForByteInTheFormat) {
  {
    // The version is passed explicitly because the fixtures are of that one format. The scope ends
    // before the comparison so that the table is closed when its index files are read.
    CBFFile file(Data().c_str(), kReadWrite);
    file.VerifyIndexExists(false, QmDefaultProgress, QmIndex::kVersion);
  }
  EXPECT_EQ(ReadAll(IndexFile(kName)), ReadAll(kFixtures + "name.510"));
  EXPECT_EQ(ReadAll(IndexFile(kLabel)), ReadAll(kFixtures + "label.510"));
  EXPECT_EQ(ReadAll(IndexFile(kAmount)), ReadAll(kFixtures + "amount.510"));
  EXPECT_EQ(ReadAll(IndexFile(kCode)), ReadAll(kFixtures + "code.510"));
}

TEST_F(IndexFileTest, EveryVersionReadsAsTheIndexTheRecordsGive) {
  for (const char* fixture : {"name.400", "name.420", "name.510"}) {
    SCOPED_TRACE(fixture);
    // The fixture takes the place of the NAME index before the table is opened, so GetIndex reads
    // it, while the QmIndex constructed below is built from the records and serves as the
    // reference.
    WriteAll(IndexFile(kName), ReadAll(kFixtures + fixture));
    CBFFile file(Data().c_str(), QM_IO_READ);
    QmIndex& read = file.GetIndex(kName);
    QmIndex built(file, kName, QmDefaultProgress);
    EXPECT_EQ(Contents(read), Contents(built));
    // The inverse index maps a record to its key. The 400 fixture has none, so GetKey, which
    // starts from a record number, must raise for it, while searches by key need no such map.
    EXPECT_EQ(read.GetInverseIndex() != nullptr, std::string(fixture) != "name.400");
    if (read.GetInverseIndex() != nullptr) {
      // Room for the six characters of NAME and a closing zero.
      char value[8];
      QmSet same(40, false);
      // Record 4 holds "ab". GetKey gives that value and, through the set, every record sharing
      // it, record 4 included.
      read.GetKey(4, value, &same);
      EXPECT_STREQ(value, "ab");
      EXPECT_EQ(Members(same), Where(kName, [](const std::string& v) { return v == "ab"; }));
    } else {
      EXPECT_EQ(RaisedMessage([&] { read.GetKey(4, nullptr, nullptr); }), "No inverse index.");
    }
  }
}

TEST_F(IndexFileTest, SearchesExactRangeCaselessAndMasked) {
  CBFFile file(Data().c_str(), QM_IO_READ);
  // A null high value asks for an exact match. The bounds are untyped pointers, so the caller must
  // pass the field's own type: text, double or int16_t. Each search starts with an empty set
  // because Search adds to what it is given.
  const auto search = [&](int32_t field, const void* low, const void* high, bool caseless) {
    QmSet found(40, false);
    file.Search(field, low, high, found, 1, caseless);
    return Members(found);
  };
  const auto is = [](std::set<std::string> values) {
    return [values](const std::string& v) { return values.count(v) != 0; };
  };
  EXPECT_EQ(search(kName, "SMITH", nullptr, false), Where(kName, is({"SMITH"})));
  // A caseless search finds every spelling, exact or over a range.
  EXPECT_EQ(search(kName, "smith", nullptr, true), Where(kName, is({"SMITH", "smith"})));
  // Without regard to case both bounds fold to the same value, so the range holds just the two
  // spellings of it.
  EXPECT_EQ(search(kName, "AB", "ab", true), Where(kName, is({"AB", "ab"})));
  // With case, capitals order before small letters, so "ab" and "smith" lie above "Zed" and stay
  // out, although a dictionary would put them inside.
  EXPECT_EQ(search(kName, "AB", "Zed", false), Where(kName, is({"AB", "JONES", "SMITH", "Zed"})));
  EXPECT_EQ(search(kName, "nobody", nullptr, true), std::vector<int32_t>{});
  // A range whose low value lies above its high value adds nothing.
  EXPECT_EQ(search(kName, "Zed", "AB", false), std::vector<int32_t>{});
  // Bounds are in the field's real units, not in stored hundredths, and both ends belong to the
  // range.
  const double low = -5;
  const double high = 5;
  EXPECT_EQ(search(kAmount, &low, &high, false),
            Where(kAmount, [](const std::string& v) { return std::stod(v) >= -5 && std::stod(v) <= 5; }));
  const int16_t code = -4000;
  EXPECT_EQ(search(kCode, &code, nullptr, false), Where(kCode, is({"-4000"})));
  // CODE is numeric and has no alternate key order to ignore case with, so the request is an error
  // and not an ordinary search.
  EXPECT_EQ(RaisedMessage([&] { search(kCode, &code, nullptr, true); }),
            "Cannot search on the given order; no alternate key array.");

  // The mask lets through even records alone, so the result must be the caseless matches that are
  // also even.
  QmSet even(40, false);
  for (int32_t r = 2; r <= 40; r += 2) {
    even.SelectRecord(r, true);
  }
  QmSet found(40, false);
  file.GetIndex(kName).MaskedSearch("smith", nullptr, found, even, true);
  std::vector<int32_t> expected;
  for (const int32_t r : Where(kName, is({"SMITH", "smith"}))) {
    if (r % 2 == 0) {
      expected.push_back(r);
    }
  }
  EXPECT_EQ(Members(found), expected);

  // Comes last because the state belongs to the open file and would stop the searches above too.
  file.SetIndexingState(false);
  EXPECT_EQ(RaisedMessage([&] { search(kName, "SMITH", nullptr, false); }),
            "Indexing must be enabled to perform a search.");
}

// An independent writer of index files for the damaged ones: an index of CODE over 40 records.
struct Bytes {
  std::string data;
  // Writes the value's bytes in the machine's own order. Each writer returns the object, so a
  // whole file reads as one chain of calls in file order.
  Bytes& I32(int32_t v) { return Raw(&v, 4); }
  Bytes& I16(int16_t v) { return Raw(&v, 2); }
  Bytes& U8(uint8_t v) { return Raw(&v, 1); }
  Bytes& Raw(const void* bytes, size_t count) {
    data.append(static_cast<const char*>(bytes), count);
    return *this;
  }
  // Written value by value, so no padding slips in: 4 + 2 + 1 + 2 + 4 + 4 makes 17 bytes.
  Bytes& Header(int32_t tag, int16_t version, char type, int16_t keyLength, int32_t records, int32_t keys) {
    return I32(tag).I16(version).Raw(&type, 1).I16(keyLength).I32(records).I32(keys);
  }
  // A record list is a 24-byte head and then 4 bytes per record; the head carries both the byte
  // count and the entry count. List({1, 2}) gives 8 bytes and 2 entries, 32 bytes in all. The
  // inverse index is written in the same form, with key numbers for entries.
  Bytes& List(const std::vector<int32_t>& records, int16_t version = 400) {
    I32(0).I16(version).I16(4).I32(128).I32(static_cast<int32_t>(4 * records.size()));
    I32(static_cast<int32_t>(records.size())).I32(0);
    for (const int32_t r : records) {
      I32(r);
    }
    return *this;
  }
  // Two keys, -4000 on records 1 and 2 and 0 on every other record.
  Bytes& TwoKeys() {
    // A key is its value, a mark and its records: mark 0 says a list follows, mark 1 a set. Keys
    // must ascend, so -4000 comes before 0.
    I16(-4000).U8(0).List({1, 2});
    std::vector<int32_t> rest;
    for (int32_t r = 3; r <= 40; ++r) {
      rest.push_back(r);
    }
    return I16(0).U8(0).List(rest);
  }
};

TEST_F(IndexFileTest, DamagedIndexFilesAreRefusedClearly) {
  // The map is indexed by record number, so 40 records need 41 entries, and entry 0 is -1 because
  // there is no record 0. Records 1 and 2 belong to key 0 and all others to key 1, matching
  // TwoKeys.
  std::vector<int32_t> inverse(41, 1);
  inverse[0] = -1;
  inverse[1] = inverse[2] = 0;
  // One entry short: 40 where 41 are needed.
  std::vector<int32_t> shortInverse(inverse.begin(), inverse.end() - 1);
  // Key 5 does not exist in an index of two keys, whereas otherKey below names a real key that
  // does not hold record 7.
  std::vector<int32_t> wrongKey = inverse;
  wrongKey[7] = 5;
  std::vector<int32_t> otherKey = inverse;
  otherKey[7] = 0;
  // Keys -4000 on records 1 and 2 and 0 on record 3 alone, with a map that gives record 4 a key as well; keys
  // that share record 2; and keys without records, as a list and as a set, before a key of every record.
  const std::string head = Bytes().Header(3, 510, 'S', 2, 40, 2).data;
  const std::string keysOnThree = Bytes().I16(-4000).U8(0).List({1, 2}).I16(0).U8(0).List({3}).data;
  // Maps record 4 to key 1, whose list holds record 3 alone. The map by itself looks valid, so the
  // damage shows only when it is checked against the lists.
  std::vector<int32_t> extraRecord(41, -1);
  extraRecord[1] = extraRecord[2] = 0;
  extraRecord[3] = extraRecord[4] = 1;
  const std::string overlapping = Bytes().I16(-4000).U8(0).List({1, 2}).I16(0).U8(0).List({2, 3}).data;
  // A set made for 39 records, one fewer than the index has. The emptySet below has the right size
  // of 40 but no member.
  const std::string set39 = Bytes().I32(11).I16(400).I32(39).I32(5).I32(0).U8(0).U8(5).data;
  std::vector<int32_t> all;
  for (int32_t r = 1; r <= 40; ++r) {
    all.push_back(r);
  }
  const std::string everyRecord = Bytes().I16(0).U8(0).List(all).data;
  const std::string emptySet = Bytes().I32(11).I16(400).I32(40).I32(5).I32(0).U8(0).U8(5).data;
  // Each file is paired with a part of the message it must raise, and departs from a valid one in
  // the point its message names. The byte after the last key says whether an inverse index
  // follows: 0 for none, 1 for a list. The case of 3 keys writes two and then ends, so the read
  // runs out of data.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Bytes().Header(4, 510, 'S', 2, 40, 2).TwoKeys().U8(0).data, "Invalid header found"},
      {Bytes().Header(3, 500, 'S', 2, 40, 2).TwoKeys().U8(0).data, "is damaged: it is of version 500"},
      {Bytes().Header(3, 510, 'S', 4, 40, 2).TwoKeys().U8(0).data, "has field length of 4, but field length is 2"},
      {Bytes().Header(3, 510, 'S', 2, 41, 2).TwoKeys().U8(0).data, "has 41 records, but file has 40 records"},
      {Bytes().Header(3, 510, 'N', 2, 40, 2).TwoKeys().U8(0).data,
       "is for field of type 'N', but field  is of type 'S'"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1000000).TwoKeys().U8(0).data, "counts 1000000 keys"},
      {Bytes().Header(3, 510, 'S', 2, 40, 3).TwoKeys().data, "Unable to perform a required read"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(0).List({3, 2}).U8(0).data, "not in ascending order"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(0).List({40, 41}).U8(0).data, "lists record 41"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(0).List({0}).U8(0).data, "lists record 0"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(0).List({1}, 531).U8(0).data, "Unknown vector type \"531\""},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(1).Raw(set39.data(), set39.size()).U8(0).data,
       "holds a set of 39 records in an index of 40 records"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(2).data, "records are marked 2"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).I16(0).U8(0).List({1}).I16(-4000).U8(0).List({2}).U8(0).data,
       "its key 1 does not order after key 0"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).I16(0).U8(0).List({1}).I16(0).U8(0).List({2}).U8(0).data,
       "its key 1 does not order after key 0"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).TwoKeys().U8(7).data, "inverse index is marked 7"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).TwoKeys().U8(1).List(shortInverse).data,
       "inverse index has 40 entries (the first -1) for 40 records"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).TwoKeys().U8(1).List(wrongKey).data,
       "inverse index maps record 7 to key 5, outside -1 to 1"},
      {Bytes().Header(3, 510, 'S', 2, 40, 2).TwoKeys().U8(1).List(otherKey).data,
       "is damaged: its record-to-key map gives record 7 key 0, but key 1 holds it"},
      {head + keysOnThree + Bytes().U8(1).List(extraRecord).data, "is damaged: its record 4 belongs to no key"},
      {head + keysOnThree + Bytes().U8(0).data, "is damaged: its record 4 belongs to no key"},
      {Bytes().Header(3, 510, 'S', 2, 40, 1).I16(0).U8(0).List({1, 2}).U8(0).data,
       "is damaged: its record 3 belongs to no key"},
      {head + overlapping + Bytes().U8(0).data, "is damaged: its record 2 is held by two keys, the second key 1"},
      {head + Bytes().I16(-4000).U8(0).List({}).data + everyRecord + Bytes().U8(0).data,
       "is damaged: its key 0 holds no record"},
      {head + Bytes().I16(-4000).U8(1).Raw(emptySet.data(), emptySet.size()).data + everyRecord + Bytes().U8(0).data,
       "is damaged: its key 0 holds no record"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    WriteAll(IndexFile(kCode), bytes);
    // The table is opened anew for each case, after the file is in place, so no index from an
    // earlier case can answer for this one. The message is matched in part because it also names
    // its surroundings.
    CBFFile file(Data().c_str(), QM_IO_READ);
    EXPECT_THAT(RaisedMessage([&] { file.GetIndex(kCode); }), HasSubstr(message));
  }
  // The same writer's valid file reads.
  WriteAll(IndexFile(kCode), Bytes().Header(3, 510, 'S', 2, 40, 2).TwoKeys().U8(1).List(inverse).data);
  CBFFile file(Data().c_str(), QM_IO_READ);
  // Shows that the refusals above come from the damage and not from the way Bytes writes a file.
  EXPECT_EQ(file.GetIndex(kCode).GetNumKeys(), 2);
}

// A stopping progress: answers false to the cancel poll of the given number.
class StoppingProgress : public QmNullProgress {
 public:
  explicit StoppingProgress(int stopAt) : stopAt_(stopAt) {}
  // Polls count from 1, so stopAt 1 stops at the first. False is given once and later polls answer
  // true again, so a build must stop at the first false it gets.
  bool ShouldContinue() override { return ++polls_ != stopAt_; }

 private:
  int stopAt_;
  int polls_ = 0;
};

TEST(IndexBuildTest, ChunkedAndStraightBuildsGiveTheSameIndex) {
  TempDir dir;
  const std::string table = dir.Path("big");
  cbf_test::CreateTable(table, {{"NAME", 'A', 4, 1}, {"AGE", 'U', 0, 1}});
  // The fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<std::vector<std::string>> rows;
  for (int32_t r = 1; r <= 4992; ++r) {
    // Skewed values: a few keys hold far more than a 32nd of the records (sets), most a few (lists).
    const int32_t pick = static_cast<int32_t>(random() % 100);
    // About 40 in 100 records get "AA" and 15 get "BB", near 2000 and 750 of 4992, far above the
    // 156 that make a 32nd. The rest spread over 300 names, some 7 each. The longest, such as
    // "N299", just fills the 4 characters of the field.
    const std::string name = pick < 40 ? "AA" : pick < 55 ? "BB" : "N" + std::to_string(random() % 300);
    rows.push_back({name, std::to_string(random() % 120)});
  }
  cbf_test::AppendRows(table, rows);
  CBFFile file((table + ".cbf").c_str(), QM_IO_READ);
  for (const int32_t field : {0, 1}) {
    SCOPED_TRACE(field);
    // The reference for every chunk size below, built before the chunk setting is touched.
    QmIndex straight(file, static_cast<uint16_t>(field), QmDefaultProgress);
    // Chunks that end exactly at the last record (4992 = 78 x 64) and chunks that do not.
    for (const int32_t chunk : {64, 1024, 8}) {
      SCOPED_TRACE(chunk);
      // The setting is static and so shared by all builds, which is why it goes back to
      // kBuildChunk as soon as this one is done. With 1024 the fifth chunk is left with 896
      // records; with 8 there are 624 full ones.
      QmIndex::SetBuildChunkForTesting(chunk);
      QmIndex chunked(file, static_cast<uint16_t>(field), QmDefaultProgress);
      QmIndex::SetBuildChunkForTesting(QmIndex::kBuildChunk);
      EXPECT_EQ(Contents(chunked), Contents(straight));
    }
  }
  // Stopping at a poll after the first shows that a build already under way can be cancelled, and
  // that the message names the field and the table.
  StoppingProgress stop(2);
  QmIndex::SetBuildChunkForTesting(64);
  EXPECT_EQ(RaisedMessage([&] { QmIndex(file, 0, stop); }),
            "Build of index on field \"NAME\" of file \"big\" was halted by user.");
  // A chunk of 0 selects the straight build, which must honour a cancel with the same message.
  QmIndex::SetBuildChunkForTesting(0);
  StoppingProgress stopStraight(3);
  EXPECT_EQ(RaisedMessage([&] { QmIndex(file, 0, stopStraight); }),
            "Build of index on field \"NAME\" of file \"big\" was halted by user.");
  // Restored before the refusal is checked, so the builds of later tests are not left with a chunk
  // of 0. The 100 is refused because it is 12 times 8 with 4 over.
  QmIndex::SetBuildChunkForTesting(QmIndex::kBuildChunk);
  EXPECT_EQ(RaisedMessage([] { QmIndex::SetBuildChunkForTesting(100); }),
            "A build chunk of 100 records is not 0 or a multiple of 8 up to 32768");
}

}  // namespace
