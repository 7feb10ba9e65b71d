// The warning that the user may switch off, the warning and question boxes with their layout arithmetic, and the
// boxes the opened database shows through the program's user interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/server/repeat_warning.h"
#include "client/shell/repeat_warning.h"
#include "client/shell/shell_database_ui.h"
#include "engine/catalog/var_counter.h"
#include "platform/ui/dc.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using RepeatBoxesTest = ShellFixture;

// The key of the warning's switch: ShowRepeatWarning gets it as the warning's name and GetWarning
// is asked about the same name afterwards.
constexpr const char* kName = "Survival Expected Rates";

// A control's place in the dialog's client coordinates.
TRect Placed(const TDialog& dialog, int id) {
  const TWindow* control = dialog.ChildWithId(id);
  // A missing control is reported as a failure and gives an empty rectangle, so the script can go
  // on and close its box instead of stopping at a null pointer.
  if (control == nullptr) {
    ADD_FAILURE() << "no control " << id;
    return {};
  }
  TRect rect = control->GetWindowRect();
  TPoint origin;
  // The origin starts at (0, 0) and becomes the screen position of the client area. With the
  // client area at (100, 80), a control at screen (114, 94) comes out as (14, 14).
  dialog.ClientToScreen(origin);
  rect.Offset(-origin.x, -origin.y);
  return rect;
}

// The width of a text in the dialogs' font.
int TextWidth(const std::string& text) {
  TScreenDC dc;
  // The font has to be selected before measuring, or the width would be that of the device
  // context's default font.
  dc.SelectStockObject(ANSI_VAR_FONT);
  return dc.GetTextExtent(text).cx;
}

TEST_F(RepeatBoxesTest, AWarningShowsUntilSwitchedOffAndCancelAnswersFalse) {
  const TPreferences preferences;
  struct Case {
    const char* what;
    bool check;
    int button;
    bool answer;
    bool shownAfter;
  };
  const Case cases[] = {
      {"OK", false, IDOK, true, true},
      {"Cancel", false, IDCANCEL, false, true},
      {"checked and Cancel: nothing written", true, IDCANCEL, false, true},
      {"checked and OK: switched off", true, IDOK, true, false},
  };
  for (const Case& c : cases) {
    // Turns the warning on again before each case, so no earlier switching off can keep the box
    // from opening. The last case leaves it off on purpose, for the two calls after the loop.
    preferences.RestoreWarning("Warnings");
    ui.ExpectDialog("WarningRepeatBox", [&](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      EXPECT_TRUE(box.IsVisible(TWarningRepeatDlg::kCheckBoxId));
      EXPECT_TRUE(box.IsVisible(IDCANCEL));
      // The check box has to be clicked before the button, because the button closes the box.
      if (c.check) {
        box.Click(TWarningRepeatDlg::kCheckBoxId);
      }
      box.Click(c.button);
    });
    EXPECT_EQ(ShowRepeatWarning(nullptr, kName, "Execute", "Rates differ.", nullptr, true), c.answer) << c.what;
    // Only the check mark together with OK is stored. A checked box left with Cancel still shows
    // the next time.
    EXPECT_EQ(preferences.GetWarning(kName), c.shownAfter) << c.what;
  }
  // Switched off: nothing is shown and the answer is true, Cancel offered or not.
  EXPECT_TRUE(ShowRepeatWarning(nullptr, kName, "Execute", "Rates differ.", nullptr, true));
  // No dialog is expected for this call or the one before it, so both must answer without opening
  // a box.
  EXPECT_TRUE(ShowRepeatWarning(nullptr, kName, "Execute", "Rates differ.", nullptr, false));
  EXPECT_TRUE(ui.Done());
}

TEST_F(RepeatBoxesTest, TheBoxesOpenCentredOverTheirOwner) {
  Start();
  Frame().ShowWindow(SW_SHOWNORMAL);
  Frame().MoveWindow(30, 20, 700, 500);
  // Read after the move, since the expected centre is that of the frame's final place.
  const TRect owner = Frame().GetWindowRect();
  // Sums of two edges, within the frame a box placed before it is shown gets when it shows.
  constexpr int kSlack = 8;
  const auto centred = [&owner](TDialogDriver& box) {
    const TRect rect = box.Dialog().GetWindowRect();
    // The sum of two opposite edges is twice the centre, which avoids rounding a half pixel. A
    // frame from 30 to 730 gives 760, and so does a box 400 wide from 180 to 580. The slack of 8
    // lets the centre be off by 4 pixels.
    EXPECT_NEAR(rect.left + rect.right, owner.left + owner.right, kSlack) << box.Dialog().GetCaption();
    EXPECT_NEAR(rect.top + rect.bottom, owner.top + owner.bottom, kSlack) << box.Dialog().GetCaption();
  };
  ui.ExpectDialog("WarningRepeatBox", [&](TDialogDriver& box) {
    centred(box);
    box.Click(IDOK);
  });
  ShowRepeatWarning(&Frame(), kName, "Execute", "Rates differ.", nullptr, true);
  ui.ExpectDialog("YesNoRepeatBox", [&](TDialogDriver& box) {
    centred(box);
    box.Click(IDCANCEL);
  });
  TYesNoRepeatDlg(&Frame(), "Delete", "Delete the variable?").Execute();
  EXPECT_TRUE(ui.Done());
}

// What a warning box should look like, by the arithmetic of its layout at scale 1.
struct Layout {
  const char* caption;
  std::string message;
  // Null means that the box shows no link and its height leaves out the link's 20 pixels.
  const char* link;
  bool check;
  bool cancel;
  // Expected: the text the box shows, its lines and longest line in characters.
  std::string shown;
  // The count is the number of line ends plus one, as the empty line after the last end counts
  // too: "Short.\n" has 2 lines, and "WARNING!\n\nLine one.\n" has 4.
  int lines;
  // Never below 50 in these cases, however short the message. A tab counts for more than one
  // character: 50 letters, a tab and one letter make 57, so the tab takes 6.
  int longest;
};

// The server dialogs show the login message through the program's box while the program runs, through their own
// stand-in of the same template otherwise.
TEST_F(RepeatBoxesTest, TheServerDialogsWarnThroughTheProgramsBoxWhileItRuns) {
  const auto expectBox = [this](bool programs) {
    ui.ExpectDialog("WarningRepeatBox", [programs](TDialogDriver& box) {
      // Both boxes open from the same template name, so only the class of the dialog tells them
      // apart.
      EXPECT_EQ(dynamic_cast<TWarningRepeatDlg*>(&box.Dialog()) != nullptr, programs);
      box.Click(IDOK);
    });
    EXPECT_TRUE(ShowServerWarning(nullptr, kName, "Server Login Message", "Welcome.", nullptr, false));
  };
  Start();
  expectBox(true);
  // Ends the program while the test goes on. The order matters: the first box needs the running
  // program, the second needs it gone.
  application.reset();
  expectBox(false);
  EXPECT_TRUE(ui.Done());
}

TEST_F(RepeatBoxesTest, TheWarningBoxSizesItselfToItsWrappedMessage) {
  // Narrow letters, so that every line fits the 5 pixels a character of the arithmetic.
  const std::string i120(120, 'i');
  const std::string tabbed = std::string(50, 'i') + "\tl";
  // The caption decides about the heading: "Server Login Message" shows the bare message, while
  // "Execute" puts "WARNING!" and an empty line above it. A message of 120 characters is broken
  // after 80.
  const std::vector<Layout> layouts = {
      {"Server Login Message", "Short.", nullptr, false, false, "Short.\n", 2, 50},
      {"Execute", i120, nullptr, false, true,
       "WARNING!\n\n" + std::string(80, 'i') + "\n" + std::string(40, 'i') + "\n", 5, 80},
      {"Execute", "Line one.", "HTTP://www.example.org/help", true, false, "WARNING!\n\nLine one.\n", 4, 50},
      {"Execute", tabbed, "Some_Help_Topic", true, true, "WARNING!\n\n" + tabbed + "\n", 4, 57},
  };
  for (const Layout& l : layouts) {
    TWarningRepeatDlg box(nullptr, l.caption, l.message.c_str(), l.link, l.check, l.cancel);
    ui.ExpectDialog("WarningRepeatBox", [&](TDialogDriver& d) {
      const TDialog& dialog = d.Dialog();
      EXPECT_EQ(d.GetText(TWarningRepeatDlg::kMessageId), l.shown);
      const TRect ok = Placed(dialog, IDOK);
      const int bw = ok.Width();
      const int bh = ok.Height();
      // Five pixels a character, a margin of 14 on both sides and 40 for the icon. The shortest
      // box, with 50 characters, is 250 + 28 + 40 = 318 wide.
      const int width = 5 * l.longest + 2 * 14 + 40;
      // One line more than counted, at 14 pixels each, then the button and 45 pixels of spacing.
      // The check box adds 14 and the link 20: with 4 lines and both of them, the height is 70 +
      // bh + 45 + 14 + 20 = bh + 149.
      const int height = (l.lines + 1) * 14 + bh + 45 + (l.check ? 14 : 0) + (l.link != nullptr ? 20 : 0);
      EXPECT_EQ(dialog.GetClientRect(), (TRect{0, 0, width, height})) << l.message;
      EXPECT_EQ(Placed(dialog, TWarningRepeatDlg::kIconId), (TRect{14, 14, 54, 54}));
      // The message starts at the icon's right edge, 14 + 40 = 54, and runs to the right edge of
      // the client area.
      EXPECT_EQ(Placed(dialog, TWarningRepeatDlg::kMessageId), (TRect{54, 14, width, 14 + l.lines * 14 + 2}));
      // The buttons are centred as one group with 8 pixels between them: two buttons take 2 * bw +
      // 8, one takes bw. Half of that is taken off the middle of the box.
      const int x0 = width / 2 - ((bw + 8) * (l.cancel ? 2 : 1) - 8) / 2;
      // Leaves 36 pixels between the lower edge of the buttons and the bottom of the client area.
      const int y = height - 28 - bh - 8;
      EXPECT_EQ(ok, (TRect{x0, y, x0 + bw, y + bh})) << "OK centred alone, or with Cancel as a pair";
      EXPECT_EQ(d.IsVisible(IDCANCEL), l.cancel);
      if (l.cancel) {
        EXPECT_EQ(Placed(dialog, IDCANCEL).left, x0 + bw + 8);
      }
      EXPECT_EQ(d.IsVisible(TWarningRepeatDlg::kCheckBoxId), l.check);
      // The place is checked in every layout, also where the check box is hidden, because the box
      // positions it either way.
      EXPECT_EQ(Placed(dialog, TWarningRepeatDlg::kCheckBoxId),
                (TRect{54, height - 42 - bh - 14 - 6, 54 + 5 * l.longest, height - 42 - bh - 14 - 6 + 18}));
      EXPECT_EQ(d.IsVisible(TWarningRepeatDlg::kLinkId), l.link != nullptr);
      const TRect link = Placed(dialog, TWarningRepeatDlg::kLinkId);
      // The link begins 6 pixels above the lower edge of the message control. It can do so because
      // the last counted line of the message is empty.
      EXPECT_EQ(link.TopLeft(), (TPoint{54, l.lines * 14 + 10}));
      EXPECT_EQ(link.Height(), 14);
      // The label "For More Information, Click Here" has 32 characters, and 32 * 5 = 160.
      EXPECT_GE(link.Width(), 160) << "32 characters, wider when its text needs it";
      EXPECT_GE(link.Width(), TextWidth(d.GetText(TWarningRepeatDlg::kLinkId)));
      // Asks the dialog for the colours it would give the control when painting, so nothing has to
      // be drawn for this check.
      const TCtlColor color = d.Dialog().AskControlColor(TWarningRepeatDlg::kLinkId, CTLCOLOR_STATIC);
      EXPECT_EQ(color.TextColor, (TColor{0, 0, 255})) << "the link is pure blue";
      EXPECT_TRUE(color.Transparent);
      d.Click(IDOK);
    });
    EXPECT_EQ(box.Execute(), IDOK);
  }
}

TEST_F(RepeatBoxesTest, ABoxGrowsWhenItsLinesNeedMoreThanFivePixelsACharacter) {
  // Eighty characters are the longest line that stays unbroken, and the wide letter makes its real
  // width exceed the 5 * 80 pixels reckoned for it.
  const std::string wide(80, 'W');
  for (const bool question : {false, true}) {
    std::unique_ptr<TDialog> box;
    if (question) {
      box = std::make_unique<TYesNoRepeatDlg>(nullptr, "Question", wide.c_str());
    } else {
      box = std::make_unique<TWarningRepeatDlg>(nullptr, "Server Login Message", wide.c_str(), nullptr, false, false);
    }
    ui.ExpectDialog(question ? "YesNoRepeatBox" : "WarningRepeatBox", [&](TDialogDriver& d) {
      // The message id of the warning box is used for both boxes, so the two classes have to keep
      // the same number for it.
      EXPECT_EQ(d.GetText(TWarningRepeatDlg::kMessageId), (question ? "ALERT!\n\n" : "") + wide + "\n")
          << "still one line";
      const TRect message = Placed(d.Dialog(), TWarningRepeatDlg::kMessageId);
      EXPECT_GE(message.Width(), TextWidth(wide));
      // The box grows together with its message: left margin, icon and message still fill the
      // client width exactly.
      EXPECT_EQ(d.Dialog().GetClientRect().Width(), 14 + 40 + message.Width());
      // By the arithmetic the box would be 5 * 80 + 28 + 40 = 468 wide, which leaves 414 for the
      // message after the 54 pixels of margin and icon.
      EXPECT_GT(message.Width(), 5 * 80 + 14) << "wider than the arithmetic's box";
      d.Click(question ? IDCANCEL : IDOK);
    });
    box->Execute();
  }
}

TEST_F(RepeatBoxesTest, ALinkWithAWebPrefixOfAnyCaseIsAWebLinkAndAnyOtherAHelpTopic) {
  RecordingOpener opener;
  // The upper-case prefix shows that the case of the letters does not matter for telling a web
  // link from a help topic.
  for (const char* link : {"HTTP://www.example.org/help", "https://www.example.org/x", "Using_All_Tumors"}) {
    TWarningRepeatDlg box(nullptr, "Execute", "Message.", link, false, false);
    ui.ExpectDialog("WarningRepeatBox", [&](TDialogDriver& d) {
      const auto* label = dynamic_cast<const TURLStatic*>(d.Dialog().ChildWithId(TWarningRepeatDlg::kLinkId));
      ASSERT_NE(label, nullptr);
      // The link is kept as it was given; recognising the prefix does not change its letters.
      EXPECT_EQ(label->GetLink(), link);
      EXPECT_EQ(label->IsHelpTopic(), std::string(link).find("://") == std::string::npos) << link;
      EXPECT_EQ(d.GetText(TWarningRepeatDlg::kLinkId), "For More Information, Click Here");
      d.Click(IDOK);
    });
    box.Execute();
  }
}

TEST_F(RepeatBoxesTest, TheQuestionBoxPlacesItsFiveButtonsAndAnswersWithTheirCodes) {
  // The answers are written as plain numbers, so a change of the codes that callers receive shows
  // up here. Cancel answers with its own id.
  const std::vector<std::pair<int, int>> buttons = {
      {kRepeatYes, 22013}, {kRepeatYesToAll, 22014}, {kRepeatNo, 22015}, {kRepeatNoToAll, 22016}, {IDCANCEL, IDCANCEL}};
  for (const auto& [button, code] : buttons) {
    TYesNoRepeatDlg box(nullptr, "Duplicate Variable Name with Different Definitions", "Age Groups differs.");
    // The button is copied into a variable of the lambda's own because C++17 does not let a lambda
    // capture a structured binding by name.
    ui.ExpectDialog("YesNoRepeatBox", [&, button = button](TDialogDriver& d) {
      const TDialog& dialog = d.Dialog();
      EXPECT_EQ(dialog.GetCaption(), "Duplicate Variable Name with Different Definitions");
      EXPECT_EQ(d.GetText(TYesNoRepeatDlg::kMessageId), "ALERT!\n\nAge Groups differs.\n");
      const TRect yes = Placed(dialog, kRepeatYes);
      const int bw = yes.Width();
      const int bh = yes.Height();
      // The question box reckons with at least 60 characters, where the warning box takes 50: 300
      // + 28 + 40 = 368.
      const int width = 5 * 60 + 28 + 40;
      // Lines are 16 pixels high here, not 14. "ALERT!", the empty line, the question and the
      // closing empty line make 4, one more is added, and the height is 80 + bh + 42.
      const int height = (4 + 1) * 16 + bh + 42;
      EXPECT_EQ(dialog.GetClientRect(), (TRect{0, 0, width, height}));
      const int w2 = width / 2;
      const int b2 = bw / 2;
      const int y = height - 28 - bh - 8;
      // No sits in the middle, with two buttons on either side, 8 pixels apart and the whole row
      // moved 3 to the left. For bw = 60 and w2 = 184 the left edges are 15, 83, 151, 219 and 287.
      // With an odd width the halving drops a pixel, so the gap after No is 7.
      const std::vector<std::pair<int, int>> lefts = {{kRepeatYes, w2 - b2 - 2 * bw - 16 - 3},
                                                      {kRepeatYesToAll, w2 - b2 - bw - 8 - 3},
                                                      {kRepeatNo, w2 - b2 - 3},
                                                      {kRepeatNoToAll, w2 + b2 + 8 - 3},
                                                      {IDCANCEL, w2 + b2 + bw + 16 - 3}};
      for (const auto& [id, left] : lefts) {
        EXPECT_EQ(Placed(dialog, id), (TRect{left, y, left + bw, y + bh})) << id;
      }
      EXPECT_EQ(Placed(dialog, TYesNoRepeatDlg::kIconId), (TRect{14, 14, 54, 54}));
      d.Click(button);
    });
    EXPECT_EQ(box.Execute(), code);
  }
}

TEST_F(RepeatBoxesTest, TheDatabaseBoxesRunThroughTheProgramsUserInterface) {
  TShellDatabaseUI databaseUI;
  SetDatabaseUI(&databaseUI);
  ui.ExpectBox("Use it?", "Data").WithType(MB_YESNO | MB_ICONQUESTION).Answer(IDYES);
  EXPECT_EQ(databaseUI.ShowMessageBox(nullptr, "Use it?", "Data", TBoxButtons::kYesNo, TBoxIcon::kQuestion), kBoxYes);
  ui.ExpectBox("ERROR:\n\nBroken.", "Data").WithType(MB_OK | MB_ICONSTOP).Answer(IDCANCEL);
  // A box with only an OK button answers kBoxOk even when it was left with Cancel, so callers need
  // not handle a second answer.
  EXPECT_EQ(databaseUI.ShowMessageBox(nullptr, "ERROR:\n\nBroken.", "Data", TBoxButtons::kOk, TBoxIcon::kStop), kBoxOk);

  // A counter's report of kind 3 is the OK-only warning box without the check box, with the list's help topic.
  TVarCounter counter;
  counter.AddVariableInfo("Stage", "", "", "not in database", nullptr, false);
  // The help topic is what makes the link appear in the box below.
  counter.HelpText() = "Variable_Problems";
  // The marks are filled in when the report is made. For one rejected variable the heading reads
  // "The following variable is missing:".
  counter.Heading() = "<F> <v> <b> missing:";
  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Variable Warning");
    EXPECT_FALSE(d.IsVisible(TWarningRepeatDlg::kCheckBoxId));
    EXPECT_FALSE(d.IsVisible(IDCANCEL));
    EXPECT_TRUE(d.IsVisible(TWarningRepeatDlg::kLinkId));
    EXPECT_NE(d.GetText(TWarningRepeatDlg::kMessageId).find("The following variable is missing:"), std::string::npos);
    d.Click(IDOK);
  });
  EXPECT_EQ(counter.ReportRejected(nullptr, "Variable Warning", 3, true), 1);
  // Kinds 7 and 8: the rejected-variable dialog, with Cancel only for kind 8.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Selection");
    EXPECT_FALSE(d.IsVisible(IDCANCEL));
    d.Click(IDOK);
  });
  EXPECT_EQ(counter.ReportRejected(nullptr, "Selection", 7, true), 1);
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& d) {
    EXPECT_TRUE(d.IsVisible(IDCANCEL));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(counter.ReportRejected(nullptr, "Data", 8, true), 2);
  // The local object must not stay registered after the test has ended.
  SetDatabaseUI(nullptr);
}

}  // namespace
}  // namespace shell_test
