// The export settings and their stored defaults, and the data file's writer.
#include "engine/export/export_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/export/export_output.h"
#include "engine/prefs/preferences.h"
#include "library/io/qm_io.h"
#include "tests/engine/export/export_test_support.h"

namespace {

using ExportSettingsTest = export_test::ExportFixture;

// Joins delimiter, line end and missing text with bars, so one comparison covers all three. Each
// buffer has room for its longest text and the terminating null: three chars for "\r\n", two for
// the others. The texts are copied into the string while the buffers still exist.
std::string Texts(const TExportSettings& settings) {
  char delimiter[2];
  char end[3];
  char missing[2];
  return std::string(settings.GetDelimiter(delimiter)) + "|" + settings.GetEndLine(end) + "|" +
         settings.GetMissing(missing);
}

TEST_F(ExportSettingsTest, StoredValuesGiveTheTexts) {
  EXPECT_EQ(Texts(TExportSettings()), "\t|\r\n| ");
  const TPreferences preferences;
  const struct {
    int32_t delimiter;
    int32_t missing;
    bool unix;
    // Expected result in the form Texts gives: for {1, 1, true} a space, "\n" and a period. The
    // last case has delimiter 7 and missing 2, which give the same tab and space as a fresh
    // profile.
    const char* texts;
  } cases[] = {
      {1, 1, true, " |\n|."},
      {2, 0, false, ",|\r\n| "},
      {3, 1, false, ";|\r\n|."},
      {7, 2, true, "\t|\n| "},
  };
  for (const auto& c : cases) {
    preferences.SetExpDelimiter(c.delimiter);
    preferences.SetExpMissing(c.missing);
    preferences.SetExpUnixFile(c.unix);
    // The settings are constructed anew in each pass, because the constructor is what picks up the
    // values just stored.
    EXPECT_EQ(Texts(TExportSettings()), c.texts) << c.delimiter;
  }
}

TEST_F(ExportSettingsTest, SetRegistryStoresEveryMember) {
  TExportSettings settings;
  settings.SetDelimiter(3);
  settings.SetSaveAsGZip(true);
  settings.SetMissing(1);
  settings.SetUseQuotes(true);
  settings.SetRemoveFlags(true);
  settings.SetRemoveSeparators(true);
  settings.SetUnixFile(true);
  settings.SetVariableFormat(2);
  settings.SetFieldNames(true);
  settings.SetColumnVars(true);
  settings.SetRegistry();
  // A second object, built after SetRegistry, shows that the values went through the store and not
  // just through the members of settings.
  const TExportSettings read;
  EXPECT_EQ(read.GetDelimiter(), 3);
  EXPECT_TRUE(read.GetSaveAsGZip());
  EXPECT_EQ(read.GetMissing(), 1);
  EXPECT_TRUE(read.GetUseQuotes());
  EXPECT_TRUE(read.GetRemoveFlags());
  EXPECT_TRUE(read.GetRemoveSeparators());
  EXPECT_TRUE(read.GetUnixFile());
  EXPECT_EQ(read.GetVariableFormat(), 2);
  EXPECT_TRUE(read.GetFieldNames());
  EXPECT_TRUE(read.GetColumnVars());
  EXPECT_EQ(TPreferences().GetExpVariableFormat(), 2);
  // LoadFromRegistry takes the stored values back.
  settings.SetDelimiter(0);
  // Changed in memory only; without another SetRegistry the store still holds 3 and true for the
  // load below.
  settings.SetColumnVars(false);
  settings.LoadFromRegistry();
  EXPECT_EQ(settings.GetDelimiter(), 3);
  EXPECT_TRUE(settings.GetColumnVars());
}

TEST_F(ExportSettingsTest, AValueIsSetByItsStoredName) {
  EXPECT_TRUE(settings_.SetByValueName("ExpDelimiter", 2));
  EXPECT_TRUE(settings_.SetByValueName("ExpUseQuotes", 1));
  EXPECT_TRUE(settings_.SetByValueName("ExpSaveAsGZip", 0));
  // Names match by exact case and with their "Exp" prefix. The delimiter staying 2 below shows
  // that a refused name changes nothing.
  EXPECT_FALSE(settings_.SetByValueName("expdelimiter", 1));
  EXPECT_FALSE(settings_.SetByValueName("Delimiter", 1));
  EXPECT_EQ(settings_.GetDelimiter(), 2);
  EXPECT_TRUE(settings_.GetUseQuotes());
}

// Output that passes several buffers, plain and compressed, reaches the file whole.
TEST_F(ExportSettingsTest, TheDataFileWriterPassesEveryByte) {
  std::string text;
  for (int32_t i = 0; text.size() < 3 * TExportOutput::kBufferSize; ++i) {
    // Numbers are followed by a tab, except that every tenth gets nothing and number 500 a run of
    // 70000 x's.
    text += std::to_string(i * 7919 % 100003) + (i % 10 == 0 ? std::string(70000 * (i == 500), 'x') : "\t");
  }
  for (const bool gzip : {false, true}) {
    {
      // Both passes write the same file, so truncating keeps bytes of the plain pass from trailing
      // the compressed one.
      QmIO file(Path("out").c_str(), QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
      TExportOutput output(file, gzip);
      for (size_t at = 0; at < text.size(); at += 1000) {
        WriteString(output, std::string_view(text).substr(at, 1000));
      }
      // Closed before the file is read back; Gunzip also expects a complete stream end.
      output.Close();
    }
    EXPECT_EQ(gzip ? export_test::Gunzip(Read("out")) : Read("out"), text) << gzip;
  }
}

}  // namespace
