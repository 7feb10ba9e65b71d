// main() of every GUI test program: Qt's offscreen platform at 96 dpi without scaling, the DejaVu fonts loaded
// from their files and DejaVu Sans 8 pt as the application font (height 13, dialog base units 7 x 13), and the
// Fusion style with its own palette (the system colours and metrics), so that text, layout and colours are the
// same on every machine. ORBALUX_UI_TEST_PLATFORM names another platform: the offscreen one with options (a screen
// of another size) or, for pictures of the windows, a display's. ORBALUX_UI_TEST_DISPLAY=virtual gives the program
// a display of its own with a window manager (virtual_display.h); when that cannot start, the program runs
// offscreen and the tests that need the display skip (ui_test::DisplayUnavailable).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/ui_environment.h"
#include "tests/support/ui/platform_notices.h"
#include "tests/support/ui/ui_test_support.h"
#include "tests/support/ui/virtual_display.h"

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFonts[] = {"DejaVuSans.ttf",          "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                  "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf"};

// A private runtime folder, which Qt wants and a build machine may not provide.
class TRuntimeFolder {
 public:
  TRuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbalux-ui-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
  }
  TRuntimeFolder(const TRuntimeFolder&) = delete;
  const std::string& Path() const { return path_; }
  TRuntimeFolder& operator=(const TRuntimeFolder&) = delete;
  ~TRuntimeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

// What the offscreen platform says it cannot do is left out.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  if (!ui_test::IsPlatformNotice(text.toStdString())) {
    std::fprintf(stderr, "Qt (%d): %s\n", static_cast<int>(type), text.constData());
  }
}

}  // namespace

// On a display the toolkit loads the system's message bus library, which keeps an allocation of its own to the end.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  const char* platform = std::getenv("ORBALUX_UI_TEST_PLATFORM");
  setenv("QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen", 1);
  for (const char* scaling :
       {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"}) {
    unsetenv(scaling);
  }
  TRuntimeFolder runtime;
  std::unique_ptr<TVirtualDisplay> display;
  if (const char* wanted = std::getenv("ORBALUX_UI_TEST_DISPLAY");
      wanted != nullptr && std::string(wanted) == "virtual") {
    display = std::make_unique<TVirtualDisplay>(runtime.Path());
    if (display->Failure().empty()) {
      setenv("DISPLAY", display->Name().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ui_test::SetDisplayUnavailable(display->Failure());
    }
  }
  qInstallMessageHandler(QuietMessages);
  testing::InitGoogleTest(&argc, argv);
  TUiEnvironment environment(argc, argv);
  for (const char* font : kFonts) {
    if (QFontDatabase::addApplicationFont(QString(kFontFolder) + font) < 0) {
      std::fprintf(stderr, "The test font %s%s could not be loaded (fonts-dejavu-core).\n", kFontFolder, font);
      return 1;
    }
  }
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(QApplication::style()->standardPalette());
  return RUN_ALL_TESTS();
}
