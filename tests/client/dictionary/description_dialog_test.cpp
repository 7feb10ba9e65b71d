// The variable editors' description box: a description typed on several lines is kept on one line, cut to its
// limit, and Cancel keeps the one given; Help opens the page of the editor that asked.
#include <gtest/gtest.h>

#include <string>

#include "client/dictionary/description_dialog.h"
#include "client/dictionary/dictionary_templates.h"
#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "platform/ui/help_window.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// Runs the description box from scripts and reads the text it keeps once Execute has returned. The
// flag given to the dialog decides which help page its Help button opens. The program folder is
// shared state: it points at the source tree during a test, so that the help pages are found, and
// is set back to empty afterwards.
class DescriptionDialogTest : public ::testing::Test {
 protected:
  DescriptionDialogTest() {
    RegisterDictionaryTemplates();
    SetProgramFolder(ORBALUX_SOURCE_DIR);
  }
  ~DescriptionDialogTest() override {
    LoadHelpLibrary(true);
    SetProgramFolder("");
  }

  TScriptedModalHost ui_;
};

TEST_F(DescriptionDialogTest, LineBreaksBecomeBlanksAndTheTextIsCutAtItsLimit) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  // The line break turns into one blank, and the result is cut at 510 characters: 300 + 1 + 209.
  // Cutting before the replacement would leave only 208 of the second letter, since the break
  // takes two characters.
  const std::string long_text = std::string(300, 'a') + "\r\n" + std::string(300, 'b');
  const Case cases[] = {
      {"one line", "one line"},
      {"first\r\nsecond\r\n\r\nthird", "first second  third"},
      {long_text, std::string(300, 'a') + " " + std::string(209, 'b')},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    // Each dialog starts from a text that is not empty, so the last case shows that an emptied box
    // is kept as empty and does not fall back on the old description.
    TDescriptionDialog dialog(nullptr, QmString("before"), false);
    ui_.ExpectDialog("DescriptionBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Edit Description");
      EXPECT_EQ(d.GetText(TDescriptionDialog::kTextId), "before");
      d.SetText(TDescriptionDialog::kTextId, c.typed);
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(std::string(dialog.GetDescription().GetCString()), c.kept);
  }

  TDescriptionDialog cancelled(nullptr, QmString("kept"), false);
  ui_.ExpectDialog("DescriptionBox", [](TDialogDriver& d) {
    d.SetText(TDescriptionDialog::kTextId, "changed");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(cancelled.Execute(), IDCANCEL);
  EXPECT_EQ(std::string(cancelled.GetDescription().GetCString()), "kept");
}

TEST_F(DescriptionDialogTest, HelpOpensThePageOfTheEditorThatAsked) {
  for (const auto& [merged, topic] :
       {std::pair{false, "Edit_Variable_Dialog"}, {true, "Edit_Merged_Variable_Dialog"}}) {
    TDescriptionDialog dialog(nullptr, QmString(), merged);
    const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + topic + ".htm";
    ui_.ExpectDialog("DescriptionBox", [&](TDialogDriver& d) {
      d.Click(TDescriptionDialog::kHelpId);
      ASSERT_NE(GetHelpWindow(), nullptr);
      // The help window may still be there from the first round, so it is the page that tells the
      // two editors apart. Help leaves the box open, and Cancel has to end it.
      EXPECT_EQ(GetHelpWindow()->GetPage(), page);
      d.Click(IDCANCEL);
    });
    dialog.Execute();
  }
}

}  // namespace
