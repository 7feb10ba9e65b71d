// The clipboard, the printer's defaults, opening web and mail addresses, cursors, string tables and images.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/cursor.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/help_window.h"
#include "platform/ui/printer.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/string_table.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

TEST(Clipboard, TextWithCrLfRoundTripsAndAvailabilityFollowsTheContent) {
  TClipboard::SetText("Rate\tCount\r\n1.5\t12\r\n");
  EXPECT_TRUE(TClipboard::HasText());
  EXPECT_EQ(TClipboard::GetText(), "Rate\tCount\r\n1.5\t12\r\n");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Rate\tCount\n1.5\t12\n") << "other programs read LF lines";
  TClipboard::Empty();
  EXPECT_FALSE(TClipboard::HasText());
  EXPECT_EQ(TClipboard::GetText(), "");
  TClipboard::SetText("");
  EXPECT_FALSE(TClipboard::HasText());
}

TEST(Printer, ReportsNoErrorAndPrintsToPdfWithoutPrintQueues) {
  TPrinter printer;
  EXPECT_EQ(printer.GetError(), 0);
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
    GTEST_SKIP() << "this machine has print queues";
  }
  EXPECT_TRUE(printer.IsPdfOutput());
  EXPECT_EQ(printer.GetDeviceName(), kPdfDevice);
  EXPECT_EQ(printer.GetPageSetupData().Flags, PSD_INTHOUSANDTHSOFINCHES);
}

class TCapturingOpener : public TShellOpener {
 public:
  TCapturingOpener() : previous_(SetShellOpener(this)) {}
  ~TCapturingOpener() override { SetShellOpener(previous_); }
  TCapturingOpener(const TCapturingOpener&) = delete;
  TCapturingOpener& operator=(const TCapturingOpener&) = delete;

  int Open(const std::string& target, int) override {
    opened.push_back(target);
    return 42;
  }
  std::vector<std::string> opened;

 private:
  TShellOpener* previous_;
};

TEST(ShellOpen, OpensWebAndMailAddressesOnly) {
  TCapturingOpener opener;
  EXPECT_EQ(ShellOpen("https://example.org/orbalux", SW_SHOW), 42);
  EXPECT_EQ(ShellOpen("HTTP://example.org", SW_SHOW), 42);
  EXPECT_EQ(ShellOpen("mailto:support@example.org", SW_SHOW), 42);
  for (const char* refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "", "C:\\prog.exe"}) {
    EXPECT_EQ(ShellOpen(refused, SW_SHOW), SE_ERR_ACCESSDENIED) << refused;
  }
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/orbalux", "HTTP://example.org",
                                                     "mailto:support@example.org"}));
}

TEST(Cursors, TheWaitCursorShowsForAScopeAndTheProgramsCursorLoads) {
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    TWaitCursor outer;
    {
      TWaitCursor inner;
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(TCursor::FromResource(130).GetShape(), TCursor::TShape::kResource);
  EXPECT_EQ(qm_test::RaisedMessage([] { TCursor::FromResource(999); }), "Cursor resource 999 was not found.");
}

TEST(StringTables, TextsAreFoundByNumber) {
  RegisterStrings({{6000, "Frequencies"}, {6001, "Crude Rates"}});
  RegisterStrings({{6001, "Crude Rates"}});
  EXPECT_EQ(LoadString(6000), "Frequencies");
  EXPECT_EQ(LoadString(6001), "Crude Rates");
  EXPECT_EQ(LoadString(6999), "");
}

// Help asked for while a modal box is open shows over the box and takes input; asked for from a window without a
// box, it stays over that window's top-level window.
TEST(HelpWindow, OpensOverTheModalBoxThatAskedAndTakesInput) {
  const std::filesystem::path page = std::filesystem::temp_directory_path() / "orbalux-help-test.htm";
  std::ofstream(page) << "<html><body>Help</body></html>";
  TFrameWindow frame(nullptr, "Orbalux");
  frame.Create();
  frame.ShowWindow(SW_SHOW);
  TFrameWindow box(nullptr, "Dictionary");
  box.Create();
  box.GetWidget()->setWindowModality(Qt::ApplicationModal);
  box.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ui_test::ActivateWindow(box));
  {
    THelpWindow help;
    ASSERT_TRUE(help.ShowPage(page.string(), &box));
    EXPECT_EQ(help.GetWidget()->windowHandle()->transientParent(), box.GetWidget()->windowHandle());
    EXPECT_TRUE(ui_test::ActivateWindow(help)) << "the box does not block its help";
  }
  box.Destroy();
  THelpWindow help;
  ASSERT_TRUE(help.ShowPage(page.string(), &frame));
  EXPECT_EQ(help.GetWidget()->windowHandle()->transientParent(), frame.GetWidget()->windowHandle());
  std::filesystem::remove(page);
}

TEST(Images, AnIconOfAnUnknownIdIsAClearError) {
  TFrameWindow frame(nullptr, "Orbalux");
  frame.SetIcon(1001);
  frame.Create();
  EXPECT_FALSE(frame.GetWidget()->windowIcon().isNull());
  EXPECT_EQ(qm_test::RaisedMessage([&] { frame.SetIcon(4242); }), "Image resource \"4242\" was not found.");
}

}  // namespace
