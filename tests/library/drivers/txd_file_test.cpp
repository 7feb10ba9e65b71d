#include "library/drivers/txd_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/drivers/txd_rec.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_blob_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/library/drivers/text_table.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/write_faults.h"

namespace {

using io_test::ReadAll;
using io_test::TempDir;
using io_test::WriteAll;
using qm_test::Raised;
using qm_test::RaisedMessage;

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;

// ID (Long, 4 columns), NAME (Alpha, 6), AMOUNT (Number, 6 with 2 decimals): 16 columns, lines of 18 bytes.
const std::vector<text_table::Field> kFields = {{"ID", 'I', 0, 4}, {"NAME", 'A', 4, 6}, {"AMOUNT", 'N', 10, 6, 2}};

// The line a record of these values is stored as.
std::string Line(const std::string& id, const std::string& name, const std::string& amount) {
  auto pad = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  return pad(id, 4) + pad(name, 6) + pad(amount, 6) + "\r\n";
}

class TXDFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QmFieldList fields;
    text_table::Fill(fields, kFields);
    TXDFile creator;
    creator.PackFields(fields);
    creator.Create(Path().c_str(), fields, 0, false);
  }

  std::string Path(const char* extension = ".txd") const { return dir.Path(std::string("cases") + extension); }

  static std::unique_ptr<QmFileRecord> Record(TXDFile& file, int32_t id, const char* name, double amount) {
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    record->PutLong(0, id);
    record->PutAlpha(1, name);
    record->PutNumber(2, amount);
    return record;
  }

  // The IDs of the records in file order, read with GotoRecord.
  static std::vector<int32_t> Ids(TXDFile& file) {
    std::vector<int32_t> ids;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n);
      ids.push_back(file.GetCurrentRecord()->GetLong(0));
    }
    return ids;
  }

  std::vector<int32_t> IdsReopened(const char* password = nullptr) {
    TXDFile file(Path().c_str(), QM_IO_READ, password);
    return Ids(file);
  }

  // A data file and its descriptor written as a user writes them.
  void WriteTable(const std::string& data, const std::vector<text_table::Field>& fields, int32_t recordLength,
                  const std::string& extraLines = "") {
    WriteAll(Path(), data);
    WriteAll(Path(".qds"), text_table::Descriptor("cases.txd", fields, recordLength, extraLines));
  }

  TempDir dir;
};

TEST_F(TXDFileTest, CreateWritesTheDescriptorAndAnEmptyDataFile) {
  EXPECT_EQ(ReadAll(Path()), "");
  QmIniFile descriptor(Path(".qds").c_str(), true, false, QM_IO_READ);
  QmIniSection& fileInfo = *descriptor.GetSection("FileInfo");
  EXPECT_STREQ(fileInfo.GetString("FileName", ""), "cases.txd");
  EXPECT_EQ(fileInfo.GetInt("NumberOfFields", -1), 3);
  EXPECT_EQ(fileInfo.GetInt("RecordLength", -1), 16);
  EXPECT_STREQ(fileInfo.GetString("Use CR", ""), "Y");
  EXPECT_STREQ(fileInfo.GetString("Use LF", ""), "Y");
  EXPECT_EQ(descriptor.GetSection("Field3")->GetInt("ByteOffset", -1), 10);

  // An empty data file opens with no records, CR LF and RecordLength + 2.
  TXDFile file(Path().c_str(), QM_IO_READ);
  EXPECT_EQ(file.GetNumRecords(), 0);
  EXPECT_EQ(file.GetEolFlag(), kTXDLineEndCRLF);
  EXPECT_EQ(file.GetLineLength(), 18);
  EXPECT_EQ(file.GetDriverNumber(), 30);
  EXPECT_STREQ(file.GetFileTypeDescription(), "Flat (column based) ASCII Text File");

  // Nothing is written over a table that exists: neither its descriptor nor, with the data file alone, anything.
  TXDFile again;
  QmFieldList fields;
  text_table::Fill(fields, kFields);
  EXPECT_EQ(RaisedMessage([&] { again.Create(Path().c_str(), fields, 0, false); }),
            "Header file \"" + Path(".qds") + "\" already exists");
  WriteAll(dir.Path("other.txd"), "data\r\n");
  EXPECT_EQ(RaisedMessage([&] { again.Create(dir.Path("other").c_str(), fields, 0, true); }),
            "Data file \"" + dir.Path("other.txd") + "\" already exists");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("other.qds")));
  EXPECT_EQ(ReadAll(dir.Path("other.txd")), "data\r\n");
}

TEST_F(TXDFileTest, RecordsAreAppendedInsertedModifiedAndDeletedInPlace) {
  {
    TXDFile file(Path().c_str(), kReadWrite);
    EXPECT_EQ(file.DataAppend(*Record(file, 1, "Ann", 3.5)), 1);
    EXPECT_EQ(file.DataAppend(*Record(file, 3, "Cy", -2)), 2);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 2);
    file.GotoRecord(1);
    // At count + 1 the record goes after the last one; the current record stays.
    EXPECT_EQ(file.DataInsert(3, *Record(file, 4, "Dee", 0.126)), 3);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
    // In front of the current record: the current record moves down with its number.
    EXPECT_EQ(file.DataInsert(1, *Record(file, 0, "Zed", 1)), 1);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 2);
    std::unique_ptr<QmFileRecord> old = file.GetNewRecord();
    EXPECT_EQ(file.DataModify(3, *Record(file, 2, "Bo", 99.999), old.get()), 3);
    EXPECT_EQ(old->GetLong(0), 3) << "the stored record is read back first";
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{0, 1, 2, 4}));
  }
  EXPECT_EQ(ReadAll(Path()),
            Line("0", "Zed", "1.00") + Line("1", "Ann", "3.50") + Line("2", "Bo", "100.00") + Line("4", "Dee", "0.13"));
  {
    TXDFile file(Path().c_str(), kReadWrite);
    file.GotoRecord(3);
    std::unique_ptr<QmFileRecord> deleted = file.GetNewRecord();
    file.DataDelete(1, deleted.get());
    EXPECT_EQ(deleted->GetLong(0), 0);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 2) << "the current record moves up with the others";
    file.DataDelete(3, nullptr);
    EXPECT_EQ(file.GetNumRecords(), 2);
    EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 2) << "the current record keeps what it holds";
    EXPECT_EQ(RaisedMessage([&] { file.GotoRecord(3); }), "Record 3 is not in the file; its records are 1 to 2");
  }
  EXPECT_EQ(ReadAll(Path()), Line("1", "Ann", "3.50") + Line("2", "Bo", "100.00"));
  EXPECT_EQ(IdsReopened(), (std::vector<int32_t>{1, 2}));
}

TEST_F(TXDFileTest, EmptyLeavesNoRecordsAndEmptyIndexes) {
  QmIniFile descriptor(Path(".qds").c_str(), true, false, QM_IO_READ | QM_IO_WRITE);
  descriptor.GetSection("Field1")->SetInt("Index", 1);
  descriptor.Write(true, QM_IO_READ);
  {
    TXDFile file(Path().c_str(), kReadWrite);
    file.DataAppend(*Record(file, 7, "Gil", 1));
    file.Empty();
    EXPECT_EQ(file.GetNumRecords(), 0);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
    EXPECT_EQ(file.GetRecordsInSelection(), 0);
    EXPECT_EQ(file.DataAppend(*Record(file, 8, "Hal", 2)), 1);
  }
  EXPECT_EQ(ReadAll(Path()), Line("8", "Hal", "2.00"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("cases.000"))) << "the index is built anew";
}

TEST_F(TXDFileTest, TheLineEndAndLineLengthComeFromTheData) {
  const std::vector<text_table::Field> fields = {{"CODE", 'A', 0, 3}};
  struct Case {
    std::string data;
    int16_t eolFlag;
    int32_t lineLength;
    int32_t records;
  };
  // RecordLength 5 only bounds the search; the header's "Use CR"/"Use LF" say otherwise.
  for (const Case& test : std::vector<Case>{{"abc\rdef\r", kTXDLineEndCR, 4, 2},
                                            {"abc\ndef\nghi\n", kTXDLineEndLF, 4, 3},
                                            {"abcd\r\nefgh\r\n", kTXDLineEndCRLF, 6, 2},
                                            {"", kTXDLineEndCRLF, 7, 0}}) {
    WriteTable(test.data, fields, 5, "Use CR=N\r\nUse LF=N\r\n");
    TXDFile file(Path().c_str(), QM_IO_READ);
    EXPECT_EQ(file.GetEolFlag(), test.eolFlag) << test.data;
    EXPECT_EQ(file.GetLineLength(), test.lineLength) << test.data;
    EXPECT_EQ(file.GetNumRecords(), test.records) << test.data;
  }
  TXDFile file(Path().c_str(), QM_IO_READ);
  file.Close();
  WriteTable("ab\ncd\n", fields, 5);
  EXPECT_EQ(RaisedMessage([&] { file.Open(Path().c_str(), QM_IO_READ, nullptr, nullptr, nullptr); }),
            "TXD record length is 2, but last field ends on 3")
      << "a first line too short for the fields is refused, not read past";
}

TEST_F(TXDFileTest, TheLastLinesAreChecked) {
  const std::vector<text_table::Field> fields = {{"CODE", 'A', 0, 3}};
  struct Case {
    std::string data;
    std::string refusal;
    int32_t records;
  };
  const std::string missing = "The end-of-line indicator is missing from the last record.";
  const std::string second =
      "Line termination character not found in second record of " + Path() + " with line length 5.";
  for (const Case& test : std::vector<Case>{
           {"abc\r\ndef", missing, 0},      // counted, but without its line end
           {"abc\r\ndef\r", missing, 0},    // half its line end
           {"abc\r\ndefg\r\n", second, 0},  // a second line of another length
           {"abc", "EOL indicator (CR or LF) not found at end of first record.", 0},
           {"abc\r\ndef\r\n\r\n", "", 2},    // a trailing piece of line ends
           {"abc\r\ndef\r\nx", missing, 0},  // a trailing piece that holds data
       }) {
    WriteTable(test.data, fields, 3);
    EXPECT_EQ(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }),
              test.refusal.empty() ? "(nothing raised)" : test.refusal)
        << test.data;
    if (test.refusal.empty()) {
      EXPECT_EQ(TXDFile(Path().c_str(), QM_IO_READ).GetNumRecords(), test.records);
    }
  }
  // Lines of 4 bytes or less never count a short last line; it may stay when it is blank.
  const std::vector<text_table::Field> narrow = {{"C", 'A', 0, 1}};
  WriteTable("a\r\nb\r\n ", narrow, 1);
  EXPECT_EQ(TXDFile(Path().c_str(), QM_IO_READ).GetNumRecords(), 2);
  WriteTable("a\r\nb\r\nc", narrow, 1);
  EXPECT_EQ(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }), missing);
}

TEST_F(TXDFileTest, TheDescriptorIsCheckedAtOpen) {
  const std::vector<text_table::Field> fields = {{"CODE", 'A', 1, 3}};
  for (const int32_t length : {0, 40000}) {
    WriteTable("abc\r\n", fields, length);
    EXPECT_EQ(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }),
              "Record length (value=" + std::to_string(length) + ") is out of range [1..32767]");
  }
  WriteTable("abcd\r\n", fields, 3);
  EXPECT_EQ(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }),
            "TXD record length is 3, but last field ends on 4");
  WriteTable("abcd\r\n", fields, 4, "StartingCol=2\r\n");
  EXPECT_EQ(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }),
            "StartingCol 2 moves field 1 (ByteOffset 1) outside columns 0 to 65535");
  for (const text_table::Field& narrow : {text_table::Field{"T", 'T', 0, 8}, text_table::Field{"S", '@', 0, 16},
                                          text_table::Field{"B", 'B', 0, 8}, text_table::Field{"B", 'B', 0, 254}}) {
    WriteTable(std::string(static_cast<size_t>(narrow.length), ' ') + "\r\n", {narrow}, narrow.length);
    EXPECT_NE(RaisedMessage([&] { TXDFile(Path().c_str(), QM_IO_READ); }).find(" columns; "), std::string::npos)
        << narrow.type << narrow.length;
  }
}

TEST_F(TXDFileTest, StartingColIsTakenOffAndWrittenBackAsZero) {
  WriteTable("xab\r\n", {{"CODE", 'A', 1, 2}}, 3, "StartingCol=1\r\n");
  {
    TXDFile file(Path().c_str(), QM_IO_READ);
    char text[3];
    EXPECT_STREQ(file.GetCurrentRecord()->GetAlpha(0, text, sizeof text, true), "xa");
    file.WriteStructure(nullptr, nullptr);
  }
  QmIniFile descriptor(Path(".qds").c_str(), true, false, QM_IO_READ);
  EXPECT_EQ(descriptor.GetSection("FileInfo")->GetInt("StartingCol", -1), 0);
  EXPECT_EQ(descriptor.GetSection("Field1")->GetInt("ByteOffset", -1), 0);
}

TEST_F(TXDFileTest, EncryptScramblesTheLinesAndDecryptRestoresThem) {
  {
    TXDFile file(Path().c_str(), kReadWrite);
    file.DataAppend(*Record(file, 1, "Ann", 3.5));
    file.DataAppend(*Record(file, 2, "Bo", 4));
    file.Flush();
    const std::string plain = ReadAll(Path());
    file.QmEncrypt("key one");
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{1, 2}));
    const std::string scrambled = ReadAll(Path());
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_NE(scrambled.substr(0, 18), plain.substr(0, 18));
    EXPECT_NE(scrambled.substr(18), plain.substr(18));
    // Records written under the key are scrambled too.
    file.DataAppend(*Record(file, 3, "Cy", 5));
    file.Flush();
    EXPECT_EQ(ReadAll(Path()).size(), 54u);
    EXPECT_NE(ReadAll(Path()).substr(36), Line("3", "Cy", "5.00"));
  }
  QmIniFile descriptor(Path(".qds").c_str(), true, false, QM_IO_READ);
  EXPECT_EQ(descriptor.GetSection("FileInfo")->GetInt("RecordLength", -1), 16);
  EXPECT_NE(descriptor.GetSection("FileInfo")->GetString("Password", "")[0], '\0');
  {
    TXDFile file(Path().c_str(), kReadWrite, "key one");
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(RaisedMessage([&] { file.QmDecrypt("key two"); }), "Invalid password modification attempted.");
    file.QmDecrypt("key one");
  }
  EXPECT_EQ(ReadAll(Path()), Line("1", "Ann", "3.50") + Line("2", "Bo", "4.00") + Line("3", "Cy", "5.00"));
  EXPECT_EQ(IdsReopened(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(TXDFileTest, AFailedRewriteLeavesTheOldPair) {
  // More bytes than the data stream's buffer holds, so the rewrite reads the last lines from the disk.
  std::string data;
  for (int32_t line = 0; line < 700; ++line) {
    data += std::string(198, static_cast<char>('a' + line % 26)) + "\r\n";
  }
  WriteTable(data, {{"CODE", 'A', 0, 3}}, 198);
  const std::string descriptor = ReadAll(Path(".qds"));
  TXDFile file(Path().c_str(), kReadWrite);
  // Another program cuts the file while it is open: the rewrite cannot read the last lines.
  std::filesystem::resize_file(Path(), 400);
  EXPECT_THROW(file.QmEncrypt("key"), QmException);
  EXPECT_EQ(ReadAll(Path()), data.substr(0, 400));
  EXPECT_EQ(ReadAll(Path(".qds")), descriptor);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"cases.qds", "cases.txd"})) << "no temporary file is left";
}

// The rewrite replaces the data file and its descriptor together: with any of its write calls failing, both are as
// they were or both are new, never plain lines under the descriptor of scrambled ones. (The decryption is the rewrite
// tested: an encryption's descriptor holds a password check made with random bytes.)
TEST_F(TXDFileTest, AWriteFailureLeavesTheOldPairOrTheNewOne) {
  {
    TXDFile file(Path().c_str(), kReadWrite);
    file.DataAppend(*Record(file, 1, "Ann", 3.5));
    file.DataAppend(*Record(file, 2, "Bo", 4));
    file.QmEncrypt("key one");
  }
  write_faults::ExpectWholeAfterEveryFailure(
      "decryption", dir.Path(), {{Path(), true, ReadAll(Path())}, {Path(".qds"), true, ReadAll(Path(".qds"))}}, [&] {
        TXDFile file(Path().c_str(), kReadWrite, "key one");
        file.QmDecrypt("key one");
        return true;
      });
}

TEST_F(TXDFileTest, RenameMovesTheTableAndNamesTheNewDataFile) {
  TXDFile file;
  file.Rename(dir.Path("renamed").c_str(), Path().c_str(), "any");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"renamed.qds", "renamed.txd"}));
  QmIniFile descriptor(dir.Path("renamed.qds").c_str(), true, false, QM_IO_READ);
  EXPECT_STREQ(descriptor.GetSection("FileInfo")->GetString("FileName", ""), "renamed.txd");
}

TEST_F(TXDFileTest, TheStreamFormIsRefused) {
  TXDFile file(Path().c_str(), QM_IO_READ);
  QmMemoryStream stream;
  for (const QmException& refusal : {Raised([&] { file.Read(stream); }), Raised([&] { file.Write(stream); })}) {
    EXPECT_STREQ(refusal.GetErrorMessage(), "TXDFile is not streamable");
    EXPECT_EQ(refusal.GetLevel(), 3);
  }
}

class TXDFileBlobTest : public TXDFileTest {
 protected:
  void SetUp() override {
    QmFieldList fields;
    text_table::Fill(fields, {{"ID", 'I', 0, 4}, {"MEMO", 'B', 4, 12}});
    TXDFile creator;
    creator.Create(Path().c_str(), fields, 0, false);
  }

  static std::unique_ptr<QmFileRecord> Memo(TXDFile& file, int32_t id, const std::string& memo) {
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    record->PutLong(0, id);
    record->PutBLOB(1, QmBlob(memo.data(), static_cast<int32_t>(memo.size())));
    return record;
  }
};

TEST_F(TXDFileBlobTest, BlobReferencesFollowTheRecords) {
  TXDFile file(Path().c_str(), kReadWrite);
  file.DataAppend(*Memo(file, 1, "a long memo text"));
  file.DataAppend(*Memo(file, 2, "another long memo"));
  QmBlob blob;
  // Out of place, the rewrite is refused before anything is written.
  file.Flush();
  const std::string before = ReadAll(Path());
  EXPECT_EQ(RaisedMessage([&] { file.DataModify(1, *Memo(file, 9, "x"), nullptr); }),
            "TXD file can not handle out-of-place modifies when BLOBs are used");
  file.Flush();
  EXPECT_EQ(ReadAll(Path()), before);

  // In place, the old blob's reference goes and the new one's comes.
  file.GotoRecord(1);
  file.DataModify(1, *Memo(file, 1, "a third long memo"), nullptr);
  file.GotoRecord(1);
  file.GetCurrentRecord()->GetBLOB(1, blob);
  EXPECT_EQ(std::string(blob.GetData(), static_cast<size_t>(blob.GetLength())), "a third long memo");
  file.DataDelete(2, nullptr);
  file.Close();

  QmBlobFile blobs(Path(".qdb").c_str(), QM_IO_READ);
  EXPECT_EQ(RaisedMessage([&] { blobs.GetBlob(1, blob); }), "BLOB 1 is not in use.");
  EXPECT_EQ(RaisedMessage([&] { blobs.GetBlob(2, blob); }), "BLOB 2 is not in use.");
  blobs.GetBlob(3, blob);
  EXPECT_EQ(std::string(blob.GetData(), static_cast<size_t>(blob.GetLength())), "a third long memo");
}

}  // namespace
