// The exception box, the help topics, link labels and the reports of links that do not open, and the folder dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/shell_dialogs.h"
#include "client/shell/url_static.h"
#include "client/shell/web_links.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using DialogsTest = ShellFixture;

// The call path goes in innermost first and shows in control 103 in that same order, as "function
// of class" lines joined by a carriage return and line feed, the line break the message uses too.
// Control 102 is the button that unfolds the path.
TEST_F(DialogsTest, TheExceptionBoxShowsTheMessageAndOnRequestOnceTheCallPath) {
  Start();
  QmException exception("First line\r\nSecond line", "TTest", 0);
  exception.AddCallpath("Inner()", "TTest");
  exception.AddCallpath("Outer()", "TTest");
  ui.ExpectDialog("ExceptionBox", [](TDialogDriver& dialog) {
    EXPECT_EQ(dialog.Dialog().GetCaption(), "Unexpected Exception");
    EXPECT_EQ(dialog.GetText(101), "First line\r\nSecond line");
    EXPECT_EQ(dialog.GetText(103), "Inner() of TTest\r\nOuter() of TTest");
    // The rectangle is taken before the click because the growth is checked as a difference. The
    // box has to gain exactly kMoreHeight at its lower edge: a changed top left corner or width
    // would mean that it moved or was laid out anew.
    const TRect before = dialog.Dialog().GetWindowRect();
    dialog.Click(102);
    const TRect after = dialog.Dialog().GetWindowRect();
    EXPECT_EQ(after.Height() - before.Height(), TExceptionDialog::kMoreHeight);
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_FALSE(dialog.IsEnabled(102)) << "the box grows once";
    dialog.Click(IDOK);
  });
  // The dialog script has to be queued before this call, since the box opens, plays the script and
  // closes inside it.
  ShowExceptionDialog(&Frame(), exception);
}

TEST_F(DialogsTest, AHelpTopicOpensItsPageInTheHelpWindowAndAMissingOneIsTold) {
  Start();
  ShowHelpTopic(&Frame(), "Getting_Help");
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Getting_Help.htm");
  EXPECT_EQ(GetHelpWindow()->GetCaption(), "Orbalux Help");
  // An unknown topic and an empty one end in the same message. The empty name matters because it
  // must not be taken for the help folder itself.
  for (const char* topic : {"No_Such_Topic", ""}) {
    ui.ExpectBox("The Orbalux Help file was not found.", "Orbalux Help Error").WithType(MB_ICONEXCLAMATION | MB_OK);
    ShowHelpTopic(&Frame(), topic);
  }
  // The topic that opened above now fails, because the new program folder holds no help page. The
  // page is therefore looked up under the current program folder at each call and not remembered
  // from the first one.
  SetProgramFolder(Folder("elsewhere"));
  ui.ExpectBox("The Orbalux Help file was not found.", "Orbalux Help Error");
  ShowHelpTopic(&Frame(), "Getting_Help");
}

TEST_F(DialogsTest, TheFolderChecksRefuseDotComponentsAndMakeMissingFolders) {
  Start();
  // A plain file takes the name "file", so "file/below/" cannot be made. That is the one refusal
  // in the table that comes from the disk and not from a dot component.
  WriteFile(Path("file"), "x");
  // A dot component is a whole path part that is "." or "..", written with either slash and also
  // at the very end. ".hidden" merely starts with a dot, so it passes and is made.
  const struct {
    std::string folder;
    bool passes;
  } cases[] = {
      {Path("made") + "/", true},        {Path(".hidden") + "/", true},  {Path("a") + "/./b/", false},
      {Path("a") + "/../b/", false},     {Path("a") + "\\..\\b", false}, {Path("a") + "/..", false},
      {Path("file") + "/below/", false},
  };
  for (const auto& c : cases) {
    // Both checks run on the same folder. For a passing case the first round makes the folder and
    // the second finds it there, so an existing folder has to pass as well as a missing one.
    for (const bool temporary : {true, false}) {
      const char* caption = temporary ? "Temporary Files Location" : "User-Defined Variables Location";
      if (!c.passes) {
        ui.ExpectBox("ALERT:\n\nInvalid path - the directory could not be created.", caption)
            .WithType(MB_ICONEXCLAMATION | MB_OK);
      }
      // The comma expressions first store the folder in the preferences and then run the check,
      // whose result is their value. The check takes no folder argument and reads what was stored,
      // so the order inside the parentheses matters.
      const bool passed =
          temporary ? (TPreferences().SetDataTemp(c.folder.c_str()), GetShellDialogs().VerifyTempDirectory(&Frame()))
                    : (TPreferences().SetDataUser(c.folder.c_str()), GetShellDialogs().VerifyUserDirectory(&Frame()));
      EXPECT_EQ(passed, c.passes) << c.folder;
      // The answer and the disk have to agree: a folder that passes exists afterwards, and a
      // refused one does not.
      EXPECT_EQ(std::filesystem::is_directory(c.folder), c.passes) << c.folder;
    }
  }
  // Three refused paths start with "a". Had the check made one parent after another before it
  // reached the dot component, "a" would be left behind here.
  EXPECT_FALSE(std::filesystem::exists(Path("a"))) << "nothing is made for a refused path";
}

TEST(LinkText, TheLinkIsTheFirstWebOrMailAddressOfTheText) {
  // The shown text is the input without its outer blanks, while a line break inside it stays. A
  // text without an address gives an empty link.
  struct Case {
    std::string text;
    std::string shown;
    std::string link;
  };
  const Case cases[] = {
      {"  See http://www.example.org/data, and more words. ", "See http://www.example.org/data, and more words.",
       "http://www.example.org/data"},
      {"Write to mailto:help@example.org.", "Write to mailto:help@example.org.", "mailto:help@example.org"},
      {"mailto:help@example.org or http://www.example.org", "mailto:help@example.org or http://www.example.org",
       "http://www.example.org"},
      {"https://secure.example.org/page.", "https://secure.example.org/page.", "https://secure.example.org/page"},
      {"https://a.example.org and http://b.example.org", "https://a.example.org and http://b.example.org",
       "http://b.example.org"},
      {"No address at all", "No address at all", ""},
      {"http://www.example.org\nsecond line", "http://www.example.org\nsecond line", "http://www.example.org"},
  };
  for (const Case& c : cases) {
    const TLinkText parsed = ExtractLink(c.text);
    EXPECT_EQ(parsed.text, c.shown) << c.text;
    EXPECT_EQ(parsed.link, c.link) << c.text;
  }
}

// A box with three link labels.
class LinkBox : public TDialog {
 public:
  // The ids have to match the controls of the "LinkTestBox" template, which the test registers
  // before it creates the box.
  explicit LinkBox(TWindow* owner) : TDialog(owner, "LinkTestBox"), web(this, 201), help(this, 202), plain(this, 203) {}
  TURLStatic web;
  TURLStatic help;
  TURLStatic plain;
};

// sendEvent delivers the press at once, and the pump then handles whatever messages the press left
// waiting, so a caller can check the outcome as soon as this returns.
void Click(TWindow& label) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(label.GetWidget(), &press);
  TApplication::Current()->PumpWaitingMessages();
}

TEST_F(DialogsTest, ALinkLabelOpensItsAddressAHelpTopicItsPageAndAPlainOneNothing) {
  // The template has to be known before box.Create(), which finds it by the name that LinkBox
  // passes to its base class.
  RegisterDialogTemplate({"LinkTestBox",
                          "Links",
                          {200, 60},
                          kDialogFont,
                          {{201, kStatic, "", {4, 4, 190, 10}},
                           {202, kStatic, "", {4, 18, 190, 10}},
                           {203, kStatic, "", {4, 32, 190, 10}},
                           {IDOK, kDefPushButton, "OK", {140, 44, 50, 14}}}});
  Start();
  // The opener is in place before the first click, so an address that is opened lands in its list,
  // and its result field decides what the open call reports back.
  RecordingOpener opener;
  LinkBox box(&Frame());
  box.Create();
  // The comma after the address belongs to the label's text but not to its link, as the opened
  // address shows below.
  box.web.SetText("Visit http://www.example.org/orbalux, please.");
  box.help.SetText("For More Information, Click Here");
  // This text holds no address, so the label gets its target separately. A target that is a bare
  // topic name leads to the help window.
  box.help.SetURL("Getting_Help");
  box.plain.SetText("Nothing to open here");
  EXPECT_EQ(box.web.GetText(), "Visit http://www.example.org/orbalux, please.");
  // The cursor tells the three kinds apart: the program's own link cursor for a web address, the
  // hand for a help topic and the arrow where there is nothing to open.
  EXPECT_EQ(box.web.GetLinkCursor().GetShape(), TCursor::TShape::kResource);
  EXPECT_EQ(box.web.GetLinkCursor().GetResourceId(), TURLStatic::kLinkCursor);
  EXPECT_EQ(box.help.GetLinkCursor().GetShape(), TCursor::TShape::kHand);
  EXPECT_EQ(box.plain.GetLinkCursor().GetShape(), TCursor::TShape::kArrow);

  Click(box.web);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"http://www.example.org/orbalux"});
  Click(box.help);
  Click(box.plain);
  EXPECT_EQ(opener.opened.size(), 1u) << "a help topic and a plain label never reach the desktop's handler";
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Getting_Help.htm");

  // The open command is sent straight to the label this time, without a mouse press. With 26 as
  // the result the label itself has to report the failure; the blank at the end of the message is
  // part of the expected text.
  opener.result = 26;
  ui.ExpectBox("Unable to open hyperlink:\n\nA sharing violation occurred. ", "Error")
      .WithType(MB_ICONEXCLAMATION | MB_OK);
  box.web.HandleMessage(WM_COMMAND, TURLStatic::kOpenCommand, 0);
  box.Destroy();
}

TEST_F(DialogsTest, ALinkThatDoesNotOpenIsReportedWithItsReason) {
  Start();
  // The line breaks inside the reasons are part of the texts. 99 stands for a code without a text
  // of its own and gets the general sentence with its number in it.
  const std::vector<std::pair<int, std::string>> reasons = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {5, "The operating system denied\naccess to the specified file."},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {99, "Unknown Error (99) occurred."},
  };
  for (const auto& [code, reason] : reasons) {
    ui.ExpectBox("Unable to open hyperlink:\n\n" + reason, "Error").WithType(MB_ICONEXCLAMATION | MB_OK);
    ReportLinkError(&Frame(), code);
  }
  RecordingOpener opener;
  // OpenWebLink opens the address and reports a failure in one go, so the box is expected here
  // without a call of ReportLinkError.
  opener.result = 31;
  ui.ExpectBox("Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.",
               "Error");
  OpenWebLink(&Frame(), "https://orbalux.example.org");
  // OpenLink hands its code back to the caller. The file address is turned down before it reaches
  // the opener, which is why the list below still holds just the web address.
  EXPECT_EQ(OpenLink("file:///etc/passwd", SW_SHOW), SE_ERR_ACCESSDENIED) << "only web and mail addresses open";
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://orbalux.example.org"});
}

// Sees where the folder dialog starts.
class FolderHost : public TScriptedModalHost {
 public:
  // The path is input and output: it brings the starting folder and takes the choice away. It has
  // to be recorded before the base class runs, which may overwrite it.
  bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) override {
    asked.push_back(title + " at " + path);
    return TScriptedModalHost::BrowseForFolder(owner, title, path);
  }
  std::vector<std::string> asked;
};

TEST_F(DialogsTest, TheFolderDialogStartsAtTheGivenFolderAndLeavesItAloneWhenCancelled) {
  Start();
  FolderHost host;
  std::string folder = "/data/registry";
  // The answers are queued on this host and not on the fixture's ui, because this host is the one
  // that gets asked.
  host.ExpectFolder().Choose({"/data/other"});
  EXPECT_TRUE(BrowseForFolder(&Frame(), "Select Data Directory", folder));
  EXPECT_EQ(folder, "/data/other");
  // The first choice was written back into the variable, so the second dialog starts at
  // "/data/other", and cancelling leaves that value in place.
  host.ExpectFolder().Cancel();
  EXPECT_FALSE(BrowseForFolder(&Frame(), "Select Temporary Directory", folder));
  EXPECT_EQ(folder, "/data/other");
  EXPECT_EQ(host.asked, (std::vector<std::string>{"Select Data Directory at /data/registry",
                                                  "Select Temporary Directory at /data/other"}));
}

}  // namespace
}  // namespace shell_test
