// The export of user-defined variables into a variable-definition file: the text of one variable of each kind
// against a golden text, the export read back by the import checks into a database without them, and a stopped
// export that leaves the old file as it was.
#include "engine/catalog/user_var_export.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/user_var_import.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_io.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/write_faults.h"

namespace {

using database_test::DatabaseFixture;

// Holds one plain grouping, one merged variable and one cause-of-death variable, in another order
// than the export and with bare line feeds. The golden text therefore also shows that the export
// sorts its sections its own way and writes CR LF.
constexpr const char* kUserFormats =
    "[Format=Age Young]\n0-1=Young\n2-4=Older\n"
    "[Format=Site Merge]\n1=Lungs~{Tumor.Site} = 'Lung'\n2=Rest~{Tumor.Site} = 'Breast'\n"
    "[Format=Death Site]\n1-2=Lung or breast\n3-5=Other sites\n"
    "[MergedVar=Site Merge]\n1={main.Site}=1\n2={main.Site}=2\n"
    "[Field Links]\nAge Young=Age\nSite Merge=Site~\nDeath Site=Site\n"
    "[Categories]\nAge Young=Mine\n"
    "[Variable Descriptions]\nAge Young=Two age groups\n"
    "[Survival Cause of Death]\nDeath Site=true\n"
    "[Add Other]\nSite Merge=true\n";

// The export of Age Young, Death Site and Site Merge, in that order.
constexpr const char* kGolden =
    "[Field Links]\r\nAge Young=Age\r\nDeath Site=Site\r\nSite Merge=Site~\r\n\r\n"
    "[Variable Descriptions]\r\nAge Young=Two age groups\r\n\r\n"
    "[Categories]\r\nAge Young=Mine\r\n\r\n"
    "[Survival Cause of Death]\r\nDeath Site=true\r\n\r\n"
    "[MergedVar=Site Merge]\r\n1={main.Site}=1\r\n2={main.Site}=2\r\n\r\n"
    "[Add Other]\r\nSite Merge=true\r\n\r\n"
    "[FormatDataType]\r\nAge Young=I\r\nDeath Site=I\r\nSite Merge=I\r\n\r\n"
    "[FormatEditableByUser]\r\nAge Young=true\r\nDeath Site=true\r\nSite Merge=true\r\n\r\n"
    "[FormatCaseSensitivity]\r\nAge Young=true\r\nDeath Site=true\r\nSite Merge=true\r\n\r\n"
    "[Format=Age Young]\r\n0-1=Young\r\n2-4=Older\r\n\r\n"
    "[Format=Death Site]\r\n1-2=Lung or breast\r\n3-5=Other sites\r\n\r\n"
    "[Format=Site Merge]\r\n1=Lungs~{Tumor.Site} = 'Lung'\r\n2=Rest~{Tumor.Site} = 'Breast'\r\n\r\n";

// The order decides the order of the lines in the golden text and pairs the formats by index when
// two sets are compared. A new name also changes the counts of 3 in the tests.
constexpr const char* kNames[] = {"Age Young", "Death Site", "Site Merge"};

class UserVarExportTest : public DatabaseFixture {
 protected:
  // The interface is registered outside the fixture, so the destructor takes it back before ui_ is
  // destroyed; otherwise a pointer to a dead object would remain.
  UserVarExportTest() { SetDatabaseUI(&ui_); }
  ~UserVarExportTest() override { SetDatabaseUI(nullptr); }

  std::string ExportFile() const { return dir_.Path("export.fmx"); }
  // The chosen variables' formats, as the export dialog hands them over.
  QmFormatDict Chosen() {
    // The database must be open and know the three names, because the result of GetFormat is
    // dereferenced without a check.
    QmFormatDict formats(nullptr, false, 'I');
    formats.SetName(ExportFile().c_str());
    for (const char* name : kNames) {
      formats.AddFormat(*database_.GetFormat(name));
    }
    return formats;
  }

  THeadlessDatabaseUI ui_;
};

TEST_F(UserVarExportTest, OneVariableOfEachKindGivesTheGoldenText) {
  io_test::WriteAll(UserFile(), kUserFormats);
  ASSERT_TRUE(OpenDatabase(0));
  QmFormatDict formats = Chosen();
  int32_t calls = 0;
  // The callback runs once for each variable with the indexes 0, 1 and 2, and returning true lets
  // the export go on.
  EXPECT_TRUE(ExportUserVariables(database_, formats, ExportFile().c_str(), [&](int32_t index, int32_t count) {
    EXPECT_EQ(index, calls++);
    EXPECT_EQ(count, 3);
    return true;
  }));
  EXPECT_EQ(io_test::ReadAll(ExportFile()), kGolden);
}

TEST_F(UserVarExportTest, AStoppedExportLeavesTheOldFile) {
  io_test::WriteAll(UserFile(), kUserFormats);
  ASSERT_TRUE(OpenDatabase(0));
  io_test::WriteAll(ExportFile(), "old\r\n");
  QmFormatDict formats = Chosen();
  // The callback stops at index 2, when two variables have already been handled. The old text must
  // still be there, so nothing may reach the target file before the export is complete.
  EXPECT_FALSE(
      ExportUserVariables(database_, formats, ExportFile().c_str(), [](int32_t index, int32_t) { return index < 2; }));
  EXPECT_EQ(io_test::ReadAll(ExportFile()), "old\r\n");
  // A format the database does not know raises an exception instead of being skipped, and again
  // the old file stays. Passing nullptr shows that the callback is optional.
  QmFormat stranger;
  stranger.SetName("Not A Variable");
  formats.AddFormat(stranger);
  EXPECT_THROW(ExportUserVariables(database_, formats, ExportFile().c_str(), nullptr), QmException);
  EXPECT_EQ(io_test::ReadAll(ExportFile()), "old\r\n");
}

TEST_F(UserVarExportTest, TheExportImportsIntoADatabaseWithoutTheVariables) {
  io_test::WriteAll(UserFile(), kUserFormats);
  ASSERT_TRUE(OpenDatabase(0));
  QmFormatDict chosen = Chosen();
  ASSERT_TRUE(ExportUserVariables(database_, chosen, ExportFile().c_str(), nullptr));
  // Database and catalogue are both dropped before the user's file is emptied, so that the next
  // opening reads the file and not definitions still in memory.
  database_.Close();
  catalogue_.Clear();
  io_test::WriteAll(UserFile(), "");
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_EQ(database_.GetFormat("Age Young"), nullptr);

  // The import check needs the exported file in two forms: as a dictionary of formats and as a
  // document with the other sections.
  QmFormatDict formats(ExportFile().c_str(), true, 'I');
  QmIniFile document(ExportFile().c_str(), true, false, kCatalogIniOpenMode);
  const TImportCheck check = CheckImportedVariables(document, formats, database_, TSession::kRate);
  EXPECT_TRUE(check.rejected.empty());
  ASSERT_EQ(check.accepted.size(), 3u);
  // Taken by value because saveToFile is changed on the copy. The variables have to reach the
  // user's file, since the database is closed and opened again before they are compared.
  for (UserVarStruct definition : check.accepted) {
    definition.saveToFile = true;
    EXPECT_TRUE(database_.UpdateUserVariable(nullptr, definition)) << definition.name;
  }
  database_.Close();
  catalogue_.Clear();
  ASSERT_TRUE(OpenDatabase(0));
  QmFormatDict again = Chosen();
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(*again.GetFormat(i) == *chosen.GetFormat(i)) << kNames[i];
  }
  // Limits the comparison to the three flags the export carries, so other flags of the fields do
  // not matter. Site Merge must have two of them and Death Site only the third.
  const uint32_t flags = kFieldAddOther | kFieldCauseOfDeath | kFieldMerged;
  EXPECT_EQ(database_.GetFieldByName("Site Merge", true, true)->GetFlags(false) & flags, kFieldAddOther | kFieldMerged);
  EXPECT_EQ(database_.GetFieldByName("Death Site", true, true)->GetFlags(false) & flags, kFieldCauseOfDeath);
  EXPECT_EQ(database_.GetVariableText("Age Young", false, true), "Two age groups");
  EXPECT_STREQ(database_.GetMergedFormat("Site Merge")->GetLine(1).GetLabel(), "{main.Site}=2");
  const QmField& age = *database_.GetFieldByName("Age Young", true, true);
  // The field counts categories from 1 and GetCategoryName from 0, hence the subtraction. It
  // yields an int, which the cast turns back into the parameter's type.
  EXPECT_STREQ(database_.GetCategoryName(static_cast<uint16_t>(age.GetCategory() - 1)), "Mine");
}

// The definition file and the user's format file are replaced whole: with any of their write calls failing, each is
// left as it was or written whole.
TEST_F(UserVarExportTest, AWriteFailureLeavesTheFilesAsTheyWereOrWhole) {
  io_test::WriteAll(UserFile(), kUserFormats);
  ASSERT_TRUE(OpenDatabase(0));
  QmFormatDict formats = Chosen();
  // The export is repeated with write calls failing. The file starts as "before", so afterwards it
  // may hold that text or a complete export, but no mixture.
  write_faults::ExpectWholeAfterEveryFailure(
      "variable definitions", dir_.Path(), {{ExportFile(), true, "before"}},
      [&] { return ExportUserVariables(database_, formats, ExportFile().c_str(), nullptr); });
  // The same check for the user's own format file, which here changes by moving Death Site into
  // the category "Mine".
  write_faults::ExpectWholeAfterEveryFailure("the user's formats", dir_.Path(), {{UserFile(), true, kUserFormats}},
                                             [&] {
                                               database_.WriteVariableCategories({{"Death Site", "Mine"}});
                                               return true;
                                             });
}

}  // namespace
