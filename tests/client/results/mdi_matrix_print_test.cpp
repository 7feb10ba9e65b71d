// The result-matrix window's printing commands over the default printing, which keeps each request: Print and
// Print Preview with the long variable definitions left out or kept and the preference given back, a matrix file
// changed elsewhere, the enablers without a usable printer, and Copy Session Information with and without one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/results/mdi_matrix.h"
#include "client/results/result_printing.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/printer.h"
#include "tests/client/results/matrix_window_fixture.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

// Asked under the caption "Print" for both commands, preview included, and raised here by the
// session that LongDefinitions builds.
constexpr const char* kLongQuestion =
    "ALERT:\n\nVariable definitions of your session exceed 300 lines.\r\n\r\nDo you want to include variable "
    "definitions?";

// A rate session with a user variable of many groupings: its definitions are long.
TSession LongDefinitions() {
  // The statistic is the one MatrixPrintTest and the other rate tests use, so the windows differ
  // from theirs only in the size of the definitions.
  TSession session(statistic_codes::kCrudeRates);
  TSessionVar variable("Sex", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  variable.SetName("Many Groups");
  // The user origin makes this a user variable, the kind whose definitions the PrintUserVarDefs
  // preference governs.
  variable.SetOrigin(TSessionVar::kUser);
  // 400 groupings are there to carry the definitions past the 300 lines that kLongQuestion names.
  // With too few, the question would not come up and the expected boxes would stay unanswered.
  for (int n = 0; n < 400; ++n) {
    variable.AddFormat(std::to_string(n).c_str(), std::to_string(n).c_str(), nullptr);
  }
  session.AddVariable(variable);
  return session;
}

// Keeps the requests and notes whether the printing flag was set while each ran.
class TNotedPrinting : public TResultPrinting {
 public:
  // Runs inside the window's print command, so the flag read after the base class has kept the
  // request is the one in force before control returns to the window. The test reads the flag
  // again afterwards and expects 0.
  void Print(TMDIMatrix& window, bool preview) override {
    TResultPrinting::Print(window, preview);
    printingFlags.push_back(GetQelApp()->Printing);
  }
  std::vector<int> printingFlags;
};

// Puts its own printing in place for the length of one test, so that the window's commands leave
// requests to look at, and gives the earlier one back at the end.
class MatrixPrintTest : public MatrixWindowFixture {
 protected:
  // Members are initialised in the order they are declared, so printing is fully constructed
  // before its address is handed over here. Declaring previous_ first would install an object that
  // does not exist yet.
  MatrixPrintTest() : previous_(SetResultPrinting(&printing)) {}
  ~MatrixPrintTest() override {
    // The preference is stored outside any one TPreferences object, so a test that stops at a
    // failed assertion while it is off would otherwise pass that on to the next test.
    TPreferences().SetPrintUserVarDefs(true);
    // This body runs before the members are destroyed, so the installed pointer is taken back
    // while printing still exists.
    SetResultPrinting(previous_);
  }

  TNotedPrinting printing;

 private:
  TResultPrinting* previous_;
};

TEST_F(MatrixPrintTest, DefinitionsLeftOutForOnePrintoutGiveThePreferenceItsEarlierValueBack) {
  TMDIMatrix& window = OpenedWindow(Path("long.vim"), LongDefinitions());
  EXPECT_TRUE(Enabled(W::kPrint));
  EXPECT_TRUE(Enabled(W::kPrintPreview));
  // The loop reads the preference through this object although the window changes it on its own,
  // so the values compared are the stored ones and not a copy taken here.
  const TPreferences preferences;
  const struct {
    uint32_t command;
    int answer;
    // The preference value expected while the request is handled, as opposed to after it: No gives
    // false during the printout, yet true again once the command returns.
    bool during;
  } cases[] = {{W::kPrint, IDNO, false},
               {W::kPrintPreview, IDNO, false},
               {W::kPrint, IDYES, true},
               {W::kPrintPreview, IDYES, true}};
  for (const auto& c : cases) {
    // The box has to be announced before the command, because it comes up and is answered while
    // the command runs.
    ui.ExpectBox(kLongQuestion, "Print").Answer(c.answer);
    Command(c.command);
    ASSERT_FALSE(printing.Requests.empty());
    const TResultPrintRequest& request = printing.Requests.back();
    EXPECT_EQ(request.window, &window);
    EXPECT_EQ(request.preview, c.command == W::kPrintPreview);
    EXPECT_EQ(request.userVariableDefinitions, c.during) << c.command << " " << c.answer;
    EXPECT_TRUE(preferences.GetPrintUserVarDefs()) << "its earlier value, after print and preview alike";
  }
  // One flag for each of the four cases, all set during the printing. The check after it shows
  // that the flag does not outlast the last command.
  EXPECT_EQ(printing.printingFlags, std::vector<int>(4, 1));
  EXPECT_EQ(GetQelApp()->Printing, 0);

  // With the preference off nothing is asked, and it stays off.
  preferences.SetPrintUserVarDefs(false);
  // The definitions are as long as before and no box is announced, so the preference alone is what
  // keeps the question away.
  Command(W::kPrintPreview);
  EXPECT_FALSE(printing.Requests.back().userVariableDefinitions);
  EXPECT_FALSE(preferences.GetPrintUserVarDefs());

  preferences.SetPrintUserVarDefs(true);
  ui.ExpectBox(kLongQuestion, "Print").Answer(IDCANCEL);
  Command(W::kPrint);
  // Four requests from the table and one from the preview with the preference off make five. A
  // sixth would mean that Cancel had been taken as an answer to print.
  EXPECT_EQ(printing.Requests.size(), 5u) << "a cancelled question prints nothing";
  EXPECT_TRUE(ui.Done());
}

TEST_F(MatrixPrintTest, AMatrixFileChangedElsewhereIsNeitherPrintedNorPreviewed) {
  const std::string file = Path("shared.vim");
  OpenedWindow(file, TSession(statistic_codes::kCrudeRates));
  // The contents stay the same and the write time alone moves, by enough to show on a file system
  // with coarse time stamps. The window must already be open, so that the time it knows is the
  // earlier one.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  // Both commands meet the same alert and differ in its caption. The second case also shows that
  // the first refusal does not silence the alert for the next command.
  for (const auto& [command, caption] :
       {std::pair{W::kPrint, "Unable To Print"}, std::pair{W::kPrintPreview, "Unable To Print Preview"}}) {
    ui.ExpectBox(
          "ALERT:\n\nMatrix file has been modified by another person or process.\n\nPlease close this matrix now.",
          caption)
        .WithType(MB_OK | MB_ICONEXCLAMATION);
    Command(command);
  }
  EXPECT_TRUE(printing.Requests.empty());
  EXPECT_TRUE(ui.Done());
}

TEST_F(MatrixPrintTest, SessionInformationIsCopiedOnlyWithAUsablePrinter) {
  TMDIMatrix& window = OpenedWindow(Path("rates.vim"), TSession(statistic_codes::kCrudeRates));
  TPrinter& printer = application->GetPrinter();
  // The range 3 to 4 is a marker: it must survive the refused copy and become 1 to 1 with the
  // successful one, which shows whether the command reached the printer setup.
  printer.GetSetup().FromPage = 3;
  printer.GetSetup().ToPage = 4;
  TClipboard::SetText("before");
  printer.SetError(0x1007);  // no printer drivers
  EXPECT_FALSE(Enabled(W::kPrint));
  EXPECT_FALSE(Enabled(W::kPrintPreview));
  // Unlike the two printing commands this one stays enabled without a printer, so that choosing it
  // can explain in a box why nothing is copied.
  EXPECT_TRUE(Enabled(W::kCopySessionInfo));
  ui.ExpectBox(
        "When copying session information to the clipboard, line breaks are based on printer settings.  You can not "
        "copy without a defined printer.",
        "Copy Session Information")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  Command(W::kCopySessionInfo);
  // The marker text is still there, so the refusal comes before the clipboard is touched.
  EXPECT_EQ(TClipboard::GetText(), "before");
  EXPECT_EQ(printer.GetSetup().FromPage, 3);

  printer.SetError(0);
  Command(W::kCopySessionInfo);
  EXPECT_EQ(TClipboard::GetText(), window.GetCaption()) << "what the installed printing wrote";
  EXPECT_EQ(printer.GetSetup().FromPage, 1);
  EXPECT_EQ(printer.GetSetup().ToPage, 1);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace matrix_window_test
