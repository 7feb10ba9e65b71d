// The notice before a run that files of this computer go to the computation server: a repeat warning with Cancel for a
// database that is not local and takes the files of the kind from elsewhere, nothing otherwise.
#include "engine/prerun/local_files_notice.h"

#include <gtest/gtest.h>

#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/prerun/recorded_answers.h"

namespace {

using LocalFilesNoticeTest = database_test::DatabaseFixture;

TEST_F(LocalFilesNoticeTest, ADatabaseElsewhereAsksBeforeItsFilesGoAndALocalOneDoesNot) {
  // A database opened from no location of this computer.
  TObDatabase remote(catalogue_);
  TRecordedAnswers none(true);
  EXPECT_TRUE(ConfirmUploadLocalFiles(remote, "Standard Populations", TObDatabase::kStdPopElsewhere, none));
  EXPECT_TRUE(none.asked.empty());

  remote.AddLocationFlags(TObDatabase::kExpectedRatesElsewhere);
  EXPECT_TRUE(ConfirmUploadLocalFiles(remote, "Standard Populations", TObDatabase::kStdPopElsewhere, none));
  EXPECT_TRUE(none.asked.empty());

  remote.AddLocationFlags(TObDatabase::kStdPopElsewhere);
  for (const bool yes : {true, false}) {
    TRecordedAnswers answers(yes);
    EXPECT_EQ(ConfirmUploadLocalFiles(remote, "Standard Populations", TObDatabase::kStdPopElsewhere, answers), yes);
    ASSERT_EQ(answers.asked.size(), 1U);
    const TPreRunBox& box = answers.asked.front();
    EXPECT_EQ(box.form, TPreRunBox::TForm::kRepeatWarning);
    EXPECT_EQ(box.caption, "Uploading Local Files");
    EXPECT_EQ(box.warningName, "UploadLocalFiles");
    EXPECT_TRUE(box.cancel);
    EXPECT_EQ(box.text,
              "Your Standard Populations will be sent to the server to be used for calculations.\nYour data will be "
              "deleted from the server after calculations are completed.");
    EXPECT_TRUE(answers.refused.empty() && answers.told.empty());
  }

  ASSERT_TRUE(OpenDatabase());
  ASSERT_TRUE(database_.IsLocal());
  database_.AddLocationFlags(TObDatabase::kStdPopElsewhere);
  TRecordedAnswers local(false);
  EXPECT_TRUE(ConfirmUploadLocalFiles(database_, "Standard Populations", TObDatabase::kStdPopElsewhere, local));
  EXPECT_TRUE(local.asked.empty());
}

}  // namespace
