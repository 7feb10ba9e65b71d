// The database's variable rules and the dictionary's variable messages that stop a run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "client/shell/repeat_warning.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The tests share one scheme: write rules into the ini section of the dialog's database, put
// variables into its session, register the box that should appear, then call
// CheckDatabaseRequirements. It answers false when the run must stop and true when it may go on.
class DatabaseRequirementsTest : public SessionFixture {
 protected:
  // The dialog of statistic (a frequency session unless said), the database's first three variables named.
  TKindDialog& Dialog(int32_t statistic = statistic_codes::kFrequency) {
    const TSession session(statistic);
    TKindDialog& dialog = MakeDialog(1, &session);
    // Field numbers start at 1, so names[0] holds field 1 and names[2] field 3. Reading the names
    // from the database spares the tests from naming its fields themselves.
    for (uint16_t n = 0; n < 3; ++n) {
      names[n] = dialog.Database->GetFieldByNumber(static_cast<uint16_t>(n + 1)).GetName().GetCString();
    }
    return dialog;
  }
  void Key(TKindDialog& dialog, const char* key, const std::string& value) {
    dialog.Database->GetSection().SetString(key, value.c_str());
  }
  // Name and base name are the same, so the variable stands for the field itself and not for a
  // regrouping of it.
  static void TableVariable(TKindDialog& dialog, const std::string& name, int32_t dimension = 0) {
    TSessionVar variable;
    variable.SetName(name.c_str());
    variable.SetBaseName(name.c_str());
    variable.SetDimension(dimension);
    dialog.Session.AddVariable(variable);
  }
  // For a field named Sex the statement reads "{Sex} = 1". The variable is then in use through a
  // selection without being in the table.
  static void Selection(TKindDialog& dialog, const std::string& name) {
    const std::string statement = "{" + name + "} = 1";
    dialog.Session.AddSubset(statement.c_str(), statement.c_str(), TSubset::kPrimary);
  }
  // Expects the warning box with the caption, answering OK; the message is kept.
  void ExpectWarning(const std::string& caption, std::string& message, int answer = IDOK) {
    // The script runs later, when the check opens the box, and by then this function has returned.
    // Caption and answer are therefore copied into it, while message is a reference and must
    // outlive the check.
    ui.ExpectDialog("WarningRepeatBox", [caption, &message, answer](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), caption);
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
  }

  std::string names[3];
};

TEST_F(DatabaseRequirementsTest, ARequiredVariableIsMetByASelectionAlone) {
  TKindDialog& dialog = Dialog();
  // The tilde separates the names of the list. In the text key the part before the tilde goes into
  // the message, with a full stop put after it.
  Key(dialog, "RequiredVariables", names[1] + "~" + names[2]);
  Key(dialog, "RequiredVariablesText", "Ask the registry~RequiredHelp");
  TableVariable(dialog, names[0]);
  Selection(dialog, names[1]);
  std::string message;
  ExpectWarning("Required Variable Warning", message);
  EXPECT_FALSE(dialog.CheckDatabaseRequirements());
  EXPECT_NE(message.find(names[2]), std::string::npos) << message;
  EXPECT_EQ(message.find(names[1]), std::string::npos) << "used in a selection: " << message;
  EXPECT_NE(message.find("The following variable:"), std::string::npos) << message;
  EXPECT_NE(message.find("is required in the session when using this database.\nAsk the registry."), std::string::npos)
      << message;

  // Now both required variables are in selections. No box is registered, so the check has to pass
  // silently.
  Selection(dialog, names[2]);
  EXPECT_TRUE(dialog.CheckDatabaseRequirements());
}

TEST_F(DatabaseRequirementsTest, AtLeastOneListsAllOrNone) {
  TKindDialog& dialog = Dialog();
  Key(dialog, "RequireAtLeastOne", names[1] + "~" + names[2]);
  TableVariable(dialog, names[0]);
  std::string message;
  ExpectWarning("Required Variable Warning", message);
  EXPECT_FALSE(dialog.CheckDatabaseRequirements());
  EXPECT_NE(message.find(names[1]), std::string::npos) << message;
  EXPECT_NE(message.find(names[2]), std::string::npos) << message;
  EXPECT_NE(message.find("At least one of the following variables are required"), std::string::npos) << message;

  // One of the two is enough: names[1] is still unused, yet the rule is met.
  TableVariable(dialog, names[2], 1);
  EXPECT_TRUE(dialog.CheckDatabaseRequirements());
}

TEST_F(DatabaseRequirementsTest, NoCaseListOnlyStopsACaseListing) {
  // The same rule and the same selection are tried under both statistics, so the session type
  // alone decides the outcome.
  for (const int32_t statistic : {statistic_codes::kCaseListing, statistic_codes::kFrequency}) {
    TKindDialog& dialog = Dialog(statistic);
    Key(dialog, "NoCaseList", names[1]);
    Selection(dialog, names[1]);
    if (statistic == statistic_codes::kCaseListing) {
      ui.ExpectBox("ALERT:\n\nThe following variable:\n\n" + names[1] +
                       " <Selection>\n\ncan not be used when creating a case listing with this database.",
                   "Case Listing Variable Warning");
    }
    EXPECT_EQ(dialog.CheckDatabaseRequirements(), statistic != statistic_codes::kCaseListing) << statistic;
  }
}

class VariableMessagesTest : public DatabaseRequirementsTest {
 protected:
  VariableMessagesTest() {
    // The stream closes at the end of the constructor, before a test body opens its dialog, so the
    // database finds the section when it reads the dictionary.
    std::ofstream dictionary(Folder("registry") + "/registry.fmt", std::ios::app);
    dictionary << "\n[Variable Messages]\n" << kMessageField << "=First sentence.^pSecond sentence.~MessageHelp\n";
  }
  static constexpr const char* kMessageField = "Sex";
};

TEST_F(VariableMessagesTest, AMessageShowsItsParagraphsAndCancelStopsTheRun) {
  TKindDialog& dialog = Dialog();
  ASSERT_NE(dialog.Database->GetFieldByName(kMessageField, false, false), nullptr);
  TableVariable(dialog, kMessageField);
  std::string message;
  ExpectWarning("Variable Warning", message, IDCANCEL);
  EXPECT_FALSE(dialog.CheckDatabaseRequirements());
  // The ^p mark becomes a blank line, and the closing request to press OK follows as a paragraph
  // of its own.
  EXPECT_NE(message.find("First sentence.\n\nSecond sentence.\n\nPress OK to continue."), std::string::npos) << message;

  // The message comes up again on the next check. With OK as the answer the same session may run.
  ExpectWarning("Variable Warning", message, IDOK);
  EXPECT_TRUE(dialog.CheckDatabaseRequirements());
}

}  // namespace
}  // namespace session_test
