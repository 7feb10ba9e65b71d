// The export options dialog: the proposed file names, the SAS switches, the settings it shows and stores, and the
// checks of OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/export_dialog.h"
#include "client/shell/qel_app.h"
#include "engine/export/export_settings.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using D = TExportDialog;

class ExportDialogTest : public ShellFixture {
 protected:
  void SetUp() override { Start(); }
  // The dialog works on this object by reference: OK writes the choices into it, while Cancel
  // leaves it as it was.
  TExportSettings settings_;
};

TEST_F(ExportDialogTest, AGzipBaseNameProposesItsDictionaryAndTheSasBoxItsProgram) {
  // The setting is made before the dialog is built, because it decides both the proposed ending
  // ".gz" and the file filter that the browse starts with.
  settings_.SetSaveAsGZip(true);
  const std::string base = Folder("out") + "/result";
  // The name carries two endings on purpose. Both have to go before another is added, so the
  // dictionary becomes "x.dic" and not "x.txt.dic".
  const std::string chosen = Folder("x") + "/x.txt.gz";
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Export");
    EXPECT_EQ(d.GetText(D::kDataFileId), base + ".gz");
    EXPECT_EQ(d.GetText(D::kDictionaryFileId), base + ".dic");
    EXPECT_FALSE(d.IsEnabled(D::kSasFileId));
    // A browse for the data file proposes a dictionary name only where none is given, so the field
    // is emptied first.
    d.SetText(D::kDictionaryFileId, "");
    d.Click(D::kDataBrowseId);
    EXPECT_EQ(d.GetText(D::kDataFileId), chosen);
    EXPECT_EQ(d.GetText(D::kDictionaryFileId), Path("x") + "/x.dic");
    d.Click(D::kSasCodeId);
    EXPECT_EQ(d.GetText(D::kSasFileId), Path("x") + "/x.sas");
    EXPECT_TRUE(d.IsEnabled(D::kSasFileId));
    // The second click unchecks the box and takes the proposed name away again, so that no SAS
    // file is left named while the option is off.
    d.Click(D::kSasCodeId);
    EXPECT_EQ(d.GetText(D::kSasFileId), "");
    d.Click(IDCANCEL);
  });
  // The answer to the browse is queued here, before the dialog runs, although the click that uses
  // it stands in the script above.
  ui.ExpectFileSave()
      .Inspect([](const TOpenSaveData& data) {
        EXPECT_EQ(data.Title, "Save Data As");
        EXPECT_EQ(data.FilterIndex, 2);
        EXPECT_EQ(data.FileName, "");
      })
      .Choose({chosen});
  EXPECT_EQ(D(nullptr, settings_, base, false, true).Execute(), IDCANCEL);
}

TEST_F(ExportDialogTest, TheBrowsesPutTheChosenNamesAndACancelledOneChangesNothing) {
  const std::string folder = Folder("out");
  const std::string base = folder + "/result";
  // Queues one answer to a file dialog along with the checks of what it is opened with; an empty
  // chosen name means Cancel. The inspection runs after this helper has returned, so it has to
  // hold copies of the title and the extension and not references to them.
  const auto expectSave = [this](const char* title, const char* extension, const std::string& chosen) {
    auto& expectation = ui.ExpectFileSave().Inspect([=](const TOpenSaveData& data) {
      EXPECT_EQ(data.Title, title);
      EXPECT_EQ(data.DefExt, extension);
      EXPECT_EQ(data.FilterIndex, 1);
      EXPECT_EQ(data.Flags & OFN_OVERWRITEPROMPT, 0u) << "OK asks before replacing, not the browse";
    });
    if (chosen.empty()) {
      expectation.Cancel();
    } else {
      expectation.Choose({chosen});
    }
  };
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    expectSave("Save Dictionary As", "dic", folder + "/names.dic");
    d.Click(D::kDictionaryBrowseId);
    EXPECT_EQ(d.GetText(D::kDictionaryFileId), folder + "/names.dic");
    d.Click(D::kSasCodeId);
    expectSave("Save SAS Code As", "sas", folder + "/read.sas");
    d.Click(D::kSasBrowseId);
    EXPECT_EQ(d.GetText(D::kSasFileId), folder + "/read.sas");
    // The default extension names both endings, and the filter in use picks one of them. Filter 1
    // stands for the first, so the bare name "plain" becomes "plain.txt".
    expectSave("Save Data As", "txt|gz", folder + "/plain");
    d.Click(D::kDataBrowseId);
    EXPECT_EQ(d.GetText(D::kDataFileId), folder + "/plain.txt") << "the chosen filter's extension";
    EXPECT_EQ(d.GetText(D::kDictionaryFileId), folder + "/names.dic") << "a dictionary name is kept";
    // The browse is cancelled this time, and the SAS name chosen before has to stay.
    expectSave("Save SAS Code As", "sas", "");
    d.Click(D::kSasBrowseId);
    EXPECT_EQ(d.GetText(D::kSasFileId), folder + "/read.sas");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(D(nullptr, settings_, base, false, true).Execute(), IDCANCEL);
  // The flag lives in dialog data that belongs to the whole program. If it stayed off after a
  // browse, other save dialogs would replace files without asking.
  EXPECT_NE(GetQelApp()->GetDialogData().Flags & OFN_OVERWRITEPROMPT, 0u) << "restored after each browse";
}

TEST_F(ExportDialogTest, SasWithBareLabelsLeavesOnlyTabAndCaseListingsKeepFlagsOff) {
  // The comma and the removal of flags are set against what this dialog allows, so the checks
  // below show that its rules win over the stored choices in what it displays.
  settings_.SetDelimiter(TExportSettings::kComma);
  settings_.SetRemoveFlags(true);
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    EXPECT_TRUE(d.IsChecked(D::kLabelsId)) << "case listings write labels";
    EXPECT_FALSE(d.IsEnabled(D::kNumericId));
    EXPECT_FALSE(d.IsChecked(D::kRemoveFlagsId));
    EXPECT_FALSE(d.IsEnabled(D::kRemoveFlagsId));
    EXPECT_FALSE(d.IsEnabled(D::kColumnVarsId));
    // Labels are on and numeric values cannot be chosen here, and in that state the SAS box
    // switches the delimiter from the stored comma to the tab.
    d.Click(D::kSasCodeId);
    EXPECT_TRUE(d.IsChecked(D::kTabId));
    for (const int id :
         {D::kSpaceId, D::kCommaId, D::kSemicolonId, D::kUseQuotesId, D::kRemoveSeparatorsId, D::kMissingSpaceId}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    // With the space for missing values disabled, the period has to be the checked choice. The
    // removal of separators is locked as well, and it is locked in the checked state.
    EXPECT_TRUE(d.IsChecked(D::kMissingPeriodId));
    EXPECT_TRUE(d.IsChecked(D::kRemoveSeparatorsId));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(D(nullptr, settings_, Path("r"), true, false).Execute(), IDCANCEL);
  // The dialog had moved to the tab by itself, but that change stayed in its controls.
  EXPECT_EQ(settings_.GetDelimiter(), TExportSettings::kComma) << "Cancel stores nothing";
}

TEST_F(ExportDialogTest, OkRefusesMissingInvalidAndSharedNamesAndAsksBeforeReplacing) {
  const std::string one = Folder("one") + "/";
  const std::string two = Folder("two") + "/";
  // Only the dictionary exists beforehand, so the question about replacing has to name this one
  // file and leave out the data file.
  WriteFile(one + "out.dic", "old");
  // A path that ends in a slash has no file name and counts as invalid. Names are compared without
  // their folders and without regard to case, so "one/out.txt" and "two/OUT.TXT" count as shared.
  // The last row has a good name in a folder that does not exist.
  const struct {
    std::string data;
    std::string dictionary;
    std::string text;
  } refusals[] = {
      {"", "d.dic", "No data file name specified."},
      {one + "out.txt", "", "No dictionary file name specified."},
      {one, one + "out.dic", "Invalid data file name."},
      {one + "out.txt", one, "Invalid dictionary file name."},
      {one + "out.txt", two + "OUT.TXT",
       "ERROR:\n\nYou must use unique file names for the Data File and Dictionary File."},
      {Path("missing") + "/out.txt", one + "out.dic",
       "ERROR:\n\nThe following file name is invalid:\n" + Path("missing") +
           "/out.txt\n\nYou probably do not have access to the directory or to the file."},
  };
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    // A refusal leaves the dialog open, so the whole table runs in one dialog, with both fields
    // set anew for each row.
    for (const auto& refusal : refusals) {
      d.SetText(D::kDataFileId, refusal.data);
      d.SetText(D::kDictionaryFileId, refusal.dictionary);
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen()) << refusal.text;
    }
    d.Click(D::kUnixLinesId);
    d.SetText(D::kDataFileId, one + "out.txt");
    d.SetText(D::kDictionaryFileId, one + "out.dic");
    // The first OK meets Cancel in the question about replacing and returns to the dialog; the
    // second one meets OK and closes it.
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen()) << "the user kept the old dictionary";
    d.Click(IDOK);
  });
  // The refusals are queued ahead of the two questions because the script provokes them in that
  // order.
  for (const auto& refusal : refusals) {
    ui.ExpectBox(refusal.text, "Export").WithType(MB_ICONEXCLAMATION | MB_OK);
  }
  const std::string question = one + "out.dic already exists.\nWould you like to replace?";
  ui.ExpectBox(question, "Export").WithType(MB_OKCANCEL | MB_ICONEXCLAMATION).Answer(IDCANCEL);
  ui.ExpectBox(question, "Export").Answer(IDOK);
  D dialog(nullptr, settings_, Path("r"), false, true);
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(dialog.GetDataFileName(), one + "out.txt");
  EXPECT_EQ(dialog.GetDictionaryFileName(), one + "out.dic");
  // The SAS box was not checked, so no SAS name is handed back and none was asked for.
  EXPECT_EQ(dialog.GetSASFileName(), "");
  EXPECT_FALSE(std::filesystem::exists(one + "out.txt")) << "the check leaves no new file behind";
  // OK stores the choices in the settings. The compression follows the name of the data file:
  // "out.txt" turns it off, whereas a name ending in ".gz" turns it on.
  EXPECT_TRUE(settings_.GetUnixFile());
  EXPECT_FALSE(settings_.GetSaveAsGZip());
}

TEST_F(ExportDialogTest, TheSasFileMustDifferAndSeveralFilesAreNamedTogether) {
  const std::string one = Folder("one") + "/";
  // Both files exist from the start, but they come into play only at the last OK, after the names
  // in the missing folder are corrected.
  WriteFile(one + "out.txt", "old");
  WriteFile(one + "out.dic", "old");
  const std::string missing = Path("missing") + "/";
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    d.Click(D::kSasCodeId);
    d.SetText(D::kDataFileId, missing + "out.txt");
    d.SetText(D::kDictionaryFileId, missing + "out.dic");
    // The data file and the dictionary already lie in a missing folder, yet the box speaks of the
    // empty SAS name. The names are checked before any file is tried.
    d.SetText(D::kSasFileId, "");
    d.Click(IDOK);
    d.SetText(D::kSasFileId, one);
    d.Click(IDOK);
    // The SAS name is now good and its folder exists, so the next box lists just the two files in
    // the missing folder, together in one message.
    d.SetText(D::kSasFileId, one + "out.sas");
    d.Click(IDOK);
    d.SetText(D::kDataFileId, one + "out.txt");
    d.SetText(D::kDictionaryFileId, one + "out.dic");
    // "OUT.DIC" differs from the dictionary name by case alone and counts as the same name.
    d.SetText(D::kSasFileId, one + "OUT.DIC");
    d.Click(IDOK);
    d.SetText(D::kSasFileId, one + "out.sas");
    // The data file and the dictionary exist and are named in a single question. The SAS file does
    // not exist yet and is left out of it.
    d.Click(IDOK);
  });
  ui.ExpectBox("No SAS file name specified.", "Export");
  ui.ExpectBox("Invalid SAS file name.", "Export");
  ui.ExpectBox("ERROR:\n\nThe following file name(s) are invalid:\n" + missing + "out.txt\n" + missing +
                   "out.dic\n\nYou probably do not have access to the directory or to the file(s).",
               "Export");
  // With the SAS box checked the message also mentions the SAS file, which it does not when just
  // two names are compared.
  ui.ExpectBox("ERROR:\n\nYou must use unique file names for the Data File and Dictionary File and for the SAS File.",
               "Export");
  ui.ExpectBox(one + "out.txt and\n" + one + "out.dic already exist.\nWould you like to replace?", "Export")
      .Answer(IDOK);
  D dialog(nullptr, settings_, Path("r"), false, true);
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(dialog.GetSASFileName(), one + "out.sas");
  // The dialog checks and returns names; it leaves no SAS file behind, even though it has accepted
  // this one.
  EXPECT_FALSE(std::filesystem::exists(one + "out.sas"));
}

TEST_F(ExportDialogTest, SetDefaultStoresTheChoicesAndDefaultsBringsThemBack) {
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    d.Click(D::kSemicolonId);
    d.Click(D::kFieldNamesId);
    // The ending ".gz" is what makes the stored default below ask for compression.
    d.SetText(D::kDataFileId, Path("r.gz"));
    // This button stores the choices at once and keeps the dialog open, so the tab chosen next is
    // not part of the defaults.
    d.Click(D::kSetDefaultId);
    EXPECT_TRUE(d.IsOpen());
    d.Click(D::kTabId);
    // Bringing the defaults back replaces the tab by the stored semicolon.
    d.Click(D::kDefaultsId);
    EXPECT_TRUE(d.IsChecked(D::kSemicolonId));
    EXPECT_FALSE(d.IsChecked(D::kTabId));
    d.Click(IDCANCEL);
  });
  // The dialog ends with Cancel, so whatever is found stored afterwards came from the button and
  // not from OK.
  D(nullptr, settings_, Path("r"), false, true).Execute();
  // A newly made settings object starts from the stored defaults. Reading them through it and not
  // through settings_ shows that they outlast the dialog.
  TExportSettings stored;
  EXPECT_EQ(stored.GetDelimiter(), TExportSettings::kSemicolon);
  EXPECT_TRUE(stored.GetFieldNames());
  EXPECT_TRUE(stored.GetSaveAsGZip());
}

}  // namespace
}  // namespace shell_test
