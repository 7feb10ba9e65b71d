// The dictionary and user-variable commands of the session dialog, and how they keep every session window on the
// same database in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client/sessionui/common/dictionary_editors.h"
#include "engine/calc/case_list_header.h"
#include "engine/catalog/database_services.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The name serves both the variable and its format, which is why GetFormat(kGroups) finds the
// lines that the tests count.
constexpr const char* kGroups = "Sex Groups";

// Editors that note what they were asked and give the edited variable one more group.
class TScriptedEditors : public TDictionaryEditors {
 public:
  // The edit is made in place on update, whatever the answer is. A cancelled edit therefore also
  // carries the extra line, and a test can see whether the caller drops it.
  int EditVariable(TVELLDialog&, UserVarStruct& update, int32_t editorKind, bool ratebase) override {
    asked.push_back(std::to_string(editorKind) + (ratebase ? " rate base " : " database ") + update.name.GetCString());
    update.format.AddLine("9", "Unknown");
    return answer;
  }
  std::vector<std::string> asked;
  int answer = IDOK;
};

class DictionaryCommandsTest : public SessionFixture {
 protected:
  // Only the address of the member is handed over, so it has to be withdrawn before the fixture is
  // destroyed.
  DictionaryCommandsTest() { SetDictionaryEditors(&editors); }
  ~DictionaryCommandsTest() override {
    // The windows close while the editors are still installed. The body of the destructor runs
    // before the members go, so the pointer is cleared while the editors still exist.
    CloseSessionWindows();
    SetDictionaryEditors(nullptr);
  }
  static size_t Count(const TLog& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
  }
  // The regrouping of Sex in the window's database; with userDefined it counts as saved in the user's file.
  static void AddGroups(TMDISession& window, bool userDefined) {
    UserVarStruct definition;
    definition.name = kGroups;
    definition.baseName = "Sex";
    definition.format.SetName(kGroups);
    // One line covers both codes. A count of 1 therefore means untouched and 2 means that the
    // scripted edit has arrived.
    definition.format.AddLine("1-2", "Both");
    definition.saveToFile = userDefined;
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_TRUE(window.Dialog().Database->AddUserVariable(definition));
  }
  // The format must exist, as its pointer is used unchecked; call this after AddGroups.
  static int Lines(TMDISession& window) { return window.Dialog().Database->GetFormat(kGroups)->GetNumLines(); }

  TScriptedEditors editors;
};

TEST_F(DictionaryCommandsTest, WindowsOnTheDatabaseStoreBeforeTheDictionaryAndRefreshAfterIt) {
  TTestSessionWindow& first = SessionWindow();
  SessionWindow();
  // The second argument opens another database. This window must not add to the counts below.
  SessionWindow(statistic_codes::kFrequency, 2);
  log.clear();
  // Without scripted editors the dictionary opens as the DictionaryMainBox dialog, which the
  // driver can answer.
  SetDictionaryEditors(nullptr);
  TLog before;
  ui.ExpectDialog("DictionaryMainBox", [&](TDialogDriver& box) {
    // The copy is taken while the dialog is open. It holds what was logged before the dictionary,
    // so the stores can be told from what follows the OK.
    before = log;
    box.Click(IDOK);
  });
  first.Dialog().ShowDictionary(nullptr);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Count(before, "Page0 store quiet"), 2u) << "two windows on the database, not the third";
  EXPECT_EQ(Count(before, "Page1 store quiet"), 2u);
  // Each window logs one entry for each page, so two windows on the database give a count of 2 for
  // each page.
  EXPECT_EQ(Count(log, "Page0 database changed"), 2u);
  EXPECT_EQ(Count(log, "Page1 database changed"), 2u);

  // A dictionary that changed nothing refreshes nothing.
  log.clear();
  ui.ExpectDialog("DictionaryMainBox", [](TDialogDriver& box) { box.Click(IDCANCEL); });
  first.Dialog().ShowDictionary(nullptr);
  EXPECT_EQ(Count(log, "Page0 database changed"), 0u);
}

TEST_F(DictionaryCommandsTest, TheDictionaryCommandNeedsADatabase) {
  TTestSessionWindow& window = SessionWindow();
  SetDictionaryEditors(nullptr);
  ui.ExpectDialog("DictionaryMainBox", [](TDialogDriver& box) { box.Click(IDCANCEL); });
  // The command goes through the menu id here, not through a direct call of ShowDictionary, and
  // has to open the same dialog.
  Command(1812);
  EXPECT_TRUE(ui.Done());
  window.Dialog().DatabaseAvailable = false;
  EXPECT_FALSE(Enabled(1812));
}

TEST_F(DictionaryCommandsTest, ASavedVariableUpdatesEveryWindowOnTheDatabaseAndAnUnsavedOneOnlyTheEditor) {
  TTestSessionWindow& first = SessionWindow();
  TTestSessionWindow& second = SessionWindow();
  AddGroups(first, true);
  // Each window has a database object of its own, even on the same database, so the variable is
  // added to both.
  AddGroups(second, true);
  log.clear();
  // The definition counts as saved in the user's file, so the edit made in the first window has to
  // show in the second too: both go from one line to two.
  ASSERT_TRUE(first.Dialog().EditUserVariable(kGroups, UserVarStruct::kReplace, true));
  EXPECT_EQ(editors.asked, (std::vector<std::string>{"2 database Sex Groups"}));
  EXPECT_EQ(Lines(first), 2);
  EXPECT_EQ(Lines(second), 2);
  EXPECT_EQ(Count(log, "Page0 database changed"), 2u);

  // The saved definitions are removed from both databases first. The second half then starts again
  // from one line, this time with saveToFile off.
  UserVarStruct gone;
  gone.name = kGroups;
  first.Dialog().Database->DeleteUserVariable(gone);
  second.Dialog().Database->DeleteUserVariable(gone);
  AddGroups(first, false);
  AddGroups(second, false);
  ASSERT_TRUE(first.Dialog().EditUserVariable(kGroups, UserVarStruct::kReplace, true));
  EXPECT_EQ(Lines(first), 2);
  EXPECT_EQ(Lines(second), 1) << "the other window keeps its variable";

  // A cancelled editor changes nothing.
  editors.answer = IDCANCEL;
  // The scripted editor has added a line to its copy again. The count staying at 2 shows that the
  // copy was thrown away.
  EXPECT_FALSE(first.Dialog().EditUserVariable(kGroups, UserVarStruct::kReplace, true));
  EXPECT_EQ(Lines(first), 2);
}

// A dictionary editor's request, as the dictionary's commands hand it over.
TEST_F(DictionaryCommandsTest, ARequestSavedToTheDictionaryReachesEveryWindowOfItsDatabaseAndNoOther) {
  TTestSessionWindow& first = SessionWindow();
  TTestSessionWindow& second = SessionWindow();
  TTestSessionWindow& other = SessionWindow(statistic_codes::kFrequency, 2);
  AddGroups(first, true);
  AddGroups(second, true);
  QmFormat format;
  QmFormat baseFormat;
  format.SetName(kGroups);
  format.AddLine("1", "Male");
  format.AddLine("2", "Female");
  // The request keeps working on this format object: a line added to format further down is seen
  // by the second call without building the request anew.
  DictUpdateStruct request(format, baseFormat);
  request.Action = DictUpdateStruct::kModify;
  request.Name = kGroups;
  request.BaseName = "Sex";
  request.SaveToDictionary = 1;
  log.clear();
  ASSERT_TRUE(first.Dialog().ApplyUserVariableChange(request));
  // The caller leaves DatabaseId alone; ApplyUserVariableChange fills it in from the window's
  // database.
  EXPECT_EQ(request.DatabaseId, first.Dialog().Database->GetID());
  EXPECT_EQ(Lines(first), 2);
  EXPECT_EQ(Lines(second), 2);
  EXPECT_EQ(other.Dialog().Database->GetFormat(kGroups), nullptr);
  EXPECT_EQ(Count(log, "Page0 store quiet"), 2u) << "the windows on the database store their pages first";
  EXPECT_EQ(Count(log, "Page0 database changed"), 2u);

  // Not saved: only the editing window's database changes.
  format.AddLine("9", "Unknown");
  // The format now has three lines. The first window takes them over, while the second stays at
  // the two lines saved before.
  request.SaveToDictionary = 0;
  ASSERT_TRUE(first.Dialog().ApplyUserVariableChange(request));
  EXPECT_EQ(Lines(first), 3);
  EXPECT_EQ(Lines(second), 2);

  // An event variable needs the session's referent-rate base.
  request.CategoryCode = kSirCategory;
  EXPECT_FALSE(first.Dialog().ApplyUserVariableChange(request));
  EXPECT_EQ(Lines(first), 3);
}

// Reads referent-rate tables as the result windows do.
class TCaseListReader : public TRateTableReader {
 public:
  // Any result other than kCaseListOpened counts as a failure to open the table.
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override {
    return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
  }
};

TEST_F(DictionaryCommandsTest, AnEventVariablesRequestReachesTheWindowsOfItsReferentRateBase) {
  TCaseListReader reader;
  SetRateTableReader(&reader);
  // An MP-SIR table whose event variable "Events" groups the database's primary sites 1 and 2.
  TSession table(statistic_codes::kMpSir);
  table.SetSpecialString(special_strings::kMpSirEventVar, "Events~1");
  table.SetSpecialString(special_strings::kMpSirEventBaseVar, "Primary Site");
  // Both variables have the same two categories and differ in name alone, so "Events" can be
  // matched with its base variable.
  for (const char* name : {"Events", "Primary Site"}) {
    TSessionVar variable("Primary Site");
    variable.SetName(name);
    variable.AddFormat("Oral Cavity and Pharynx", "1", "{main.Primary Site}=1");
    variable.AddFormat("Stomach", "2", "{main.Primary Site}=2");
    table.AddVariable(variable);
  }
  // The session becomes a real file, which OpenRatebase below reads back through the installed
  // reader.
  const std::string rates = record_test::WriteCaseListFile(Folder("rates"), "rates", &table);
  QmString userFolder;
  TPreferences().GetDataUser(userFolder, true);
  // The rate base's dictionary lives in the user's variables folder.
  const std::string dictionary = std::string(userFolder.GetCString()) + "rates.fmt";
  TTestSessionWindow& first = SessionWindow(statistic_codes::kMpSir);
  TTestSessionWindow& second = SessionWindow(statistic_codes::kMpSir);
  TTestSessionWindow& otherTable = SessionWindow(statistic_codes::kMpSir);
  // The last argument is the identity of the rate base. The third window opens the same file and
  // dictionary under 8 instead of 7, so identity alone keeps it out of the update.
  ASSERT_TRUE(first.Dialog().Database->OpenRatebase(nullptr, rates.c_str(), dictionary.c_str(), 7));
  ASSERT_TRUE(second.Dialog().Database->OpenRatebase(nullptr, rates.c_str(), dictionary.c_str(), 7));
  ASSERT_TRUE(otherTable.Dialog().Database->OpenRatebase(nullptr, rates.c_str(), dictionary.c_str(), 8));

  QmFormat format;
  QmFormat baseFormat;
  format.SetName("Upper Tract");
  format.AddLine("1-2", "Upper tract");
  DictUpdateStruct request(format, baseFormat);
  request.Name = "Upper Tract";
  // This category sends the request to the rate base and not to the session's database, which is
  // why the checks below look at GetRatebase.
  request.CategoryCode = kSirCategory;
  request.Category = "1";
  request.SaveToDictionary = 1;
  ASSERT_TRUE(first.Dialog().ApplyUserVariableChange(request));
  EXPECT_EQ(request.DatabaseId, 7) << "the rate base's identity, not the database's";
  EXPECT_NE(first.Dialog().Database->GetRatebase()->GetField("Upper Tract", false), nullptr);
  EXPECT_NE(second.Dialog().Database->GetRatebase()->GetField("Upper Tract", false), nullptr);
  EXPECT_EQ(otherTable.Dialog().Database->GetRatebase()->GetField("Upper Tract", false), nullptr);
  // The reader is a local of this test, so its pointer is withdrawn before it goes out of scope.
  SetRateTableReader(nullptr);
}

TEST_F(DictionaryCommandsTest, ModifyingAVariableWithoutFormatStopsWithAnError) {
  TTestSessionWindow& window = SessionWindow();
  TObDatabase& database = *window.Dialog().Database;
  // An extra variable whose format is gone.
  const std::string unformatted = "Sex Lost";
  // The variable is known to the database but has no format of its own, which the next line
  // confirms before the edit is tried.
  ASSERT_NE(database.AddExtraVariable(unformatted.c_str(), "Sex", false), nullptr);
  ASSERT_EQ(database.GetFormat(unformatted.c_str()), nullptr);
  ui.ExpectBox("ERROR:\n\nCould not find original format.", "Edit").WithType(MB_OK | MB_ICONSTOP);
  EXPECT_FALSE(window.Dialog().EditUserVariable(unformatted.c_str(), UserVarStruct::kReplace, true));
  // The missing format is noticed before an editor is opened, so the scripted editors have noted
  // nothing.
  EXPECT_TRUE(editors.asked.empty());
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
