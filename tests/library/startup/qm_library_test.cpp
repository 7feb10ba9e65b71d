// Library start-up and shut-down: the registries are filled in order and emptied again.
#include "library/startup/qm_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/gzip_file.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/txd_file.h"
#include "library/drivers/txv_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_file_type.h"
#include "library/files/qm_flag_type.h"
#include "library/files/qm_transaction.h"
#include "library/formats/qm_filter.h"
#include "library/formats/qm_global_format_lib.h"
#include "library/search/qm_record_action.h"
#include "library/search/qm_record_action_kinds.h"
#include "library/search/qm_transaction_exception.h"
#include "tests/support/io_test_support.h"

using ::testing::ElementsAre;

namespace {

std::vector<std::string> FlagTypeNames() {
  std::vector<std::string> names;
  for (const QmFlagType* type : *QmGetFlagTypeRegistry()) {
    names.emplace_back(type->GetName().GetCString());
  }
  return names;
}

// The type bytes among the nine kinds' that the record-action registry holds.
std::string RegisteredActionTypes() {
  std::string types;
  for (const char type : {'\0', 'A', 'P', 'D', 'I', 'M', 'R', 'U', 'C'}) {
    try {
      QmRecordAction::RegisterAction(type, &QmNullAction::ReadData);
    } catch (const QmRecordActionAgain&) {
      types += type == '\0' ? '0' : type;
    }
  }
  return types;
}

void ExpectStarted() {
  ASSERT_NE(QmGetFileTypeRegistry(), nullptr);
  EXPECT_THAT(*QmGetFileTypeRegistry(),
              ElementsAre(&TXDFileType::Instance(), &TXVFileType::Instance(), &CBFFileType::Instance(),
                          &GZipFileType::Instance(), &PADFileClusteredType::Instance()));
  ASSERT_NE(QmGetFlagTypeRegistry(), nullptr);
  EXPECT_THAT(FlagTypeNames(), ElementsAre("Hidden", "NonNativeDataSource", "ReadOnly", "Required", "System"));
  EXPECT_NE(QmGetGlobalFormatLib(), nullptr);
  for (const char* filter : {"QmStringFilter", "QmNumberFilter", "QmTimestampFilter", "QmDateFilter", "QmTimeFilter"}) {
    EXPECT_NE(QmFilter::GetFilterFromRegistry(filter), nullptr) << filter;
  }
  EXPECT_EQ(RegisteredActionTypes(), "0APDIMRUC");
  EXPECT_NO_THROW(QmRequireFileTransactionSupport());
}

TEST(LibraryTest, StartsAndStopsAsAWhole) {
  EXPECT_STREQ(QmGetLibraryVersion(), "Quillmark 5.4.7.0");
  EXPECT_STREQ(QmGetLibraryBuildDate(), "Mar 16 2007 11:25:05");

  QmInitializeLibrary();
  ExpectStarted();
  QmInitializeLibrary();  // rebuilds: one registry of each kind with the same contents
  ExpectStarted();

  QmShutdownLibrary();
  EXPECT_EQ(QmGetFileTypeRegistry(), nullptr);
  EXPECT_EQ(QmGetFlagTypeRegistry(), nullptr);
  EXPECT_EQ(QmGetGlobalFormatLib(), nullptr);
  EXPECT_FALSE(QmHoldsMemoryReserve());
  EXPECT_THROW(QmFilter::GetFilterFromRegistry("QmNumberFilter"), QmException);

  QmInitializeLibrary();  // and starts again after a shut-down
  ExpectStarted();
  QmShutdownLibrary();
}

// QmOpenFile finds each text driver by the data file's extension, or by the descriptor's FileType whatever the data
// file is called.
TEST(LibraryTest, OpenFileFindsTheTextDrivers) {
  QmInitializeLibrary();
  io_test::TempDir dir;
  const auto table = [&](const std::string& name, const std::string& dataFile, const std::string& fileType,
                         const std::string& data) {
    io_test::WriteAll(dir.Path(dataFile), data);
    io_test::WriteAll(dir.Path(name + ".qds"), "[FileInfo]\r\nFileName=" + dataFile + "\r\nFileType=" + fileType +
                                                   "\r\nRecordLength=2\r\n\r\n[Field1]\r\nFieldName=CODE\r\n"
                                                   "Type=A\r\nLength=2\r\nByteOffset=0\r\n");
  };
  table("fixed", "fixed.txd", "", "AB\r\n");
  table("lines", "lines.txv", "", "AB\nC\n");
  table("packed", "packed.gz", "", io_test::ReadAll(std::string(ORBALUX_FIXTURES) + "/gzip/two_lines.gz"));
  table("typed", "typed.dat", ".txv", "AB\nC\n");
  struct Case {
    std::string path;
    const QmFileType* type;
    int32_t records;
  };
  for (const Case& test : std::vector<Case>{{dir.Path("fixed.txd"), &TXDFileType::Instance(), 1},
                                            {dir.Path("lines.txv"), &TXVFileType::Instance(), 2},
                                            {dir.Path("packed.gz"), &GZipFileType::Instance(), 2},
                                            {dir.Path("typed.qds"), &TXVFileType::Instance(), 2}}) {
    const std::unique_ptr<QmFile> file = QmOpenFile(test.path.c_str(), QM_IO_READ, nullptr, nullptr);
    EXPECT_EQ(&file->GetFileType(), test.type) << test.path;
    EXPECT_EQ(file->GetNumRecords(), test.records) << test.path;
  }
  QmShutdownLibrary();
}

// QmOpenFile opens a PAD table by its descriptor or by its data file.
TEST(LibraryTest, OpenFileFindsThePADDriver) {
  QmInitializeLibrary();
  io_test::TempDir dir;
  {
    QmFieldList fields;
    auto field = std::make_unique<QmField>();
    field->SetName("CODE", nullptr, nullptr, -1);
    field->SetAttributes(0, 'A', 2, 0, -1);
    fields.push_back(field.release());
    PADFileClustered creator;
    creator.PackFields(fields);
    creator.Create(dir.Path("keyed").c_str(), fields, 1, false);
    PADFileClustered table;
    table.Open(dir.Path("keyed.qdf").c_str(), QM_IO_READ | QM_IO_WRITE, nullptr, nullptr, nullptr);
    for (const char* code : {"XY", "AB"}) {
      std::unique_ptr<QmFileRecord> record = table.GetNewRecord();
      record->PutAlpha(0, code);
      table.DataAdd(*record);
    }
  }
  for (const char* name : {"keyed.qds", "keyed.qdf"}) {
    const std::unique_ptr<QmFile> file = QmOpenFile(dir.Path(name).c_str(), QM_IO_READ, nullptr, nullptr);
    EXPECT_EQ(&file->GetFileType(), &PADFileClusteredType::Instance()) << name;
    EXPECT_EQ(file->GetNumRecords(), 2) << name;
  }
  QmShutdownLibrary();
}

}  // namespace
