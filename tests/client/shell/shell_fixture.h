// What the tests of the application shell share: a private profile for each test (home, settings, data and
// runtime folders), the source tree as the program's folder (its help pages), the desktop's caches left alone, a
// scripted modal host that answers every box and dialog, and the program's application object started as the entry
// starts it, without its message loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/shell/file_types.h"
#include "client/shell/file_utilities.h"
#include "client/shell/orbalux_frame.h"
#include "client/shell/shell_templates.h"
#include "client/shell/zibb_app.h"
#include "client/shell/zibb_mdi_client.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "library/startup/qm_library.h"
#include "platform/ui/mdi.h"
#include "platform/ui/shell_open.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace shell_test {

using prefs_test::ScopedEnvironment;

// A file's bytes, written with its folders.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  io_test::WriteAll(path, bytes);
}

// Sees what the program hands to the desktop's handler, answering result (above 32: opened).
class RecordingOpener : public TShellOpener {
 public:
  RecordingOpener() : previous_(SetShellOpener(this)) {}
  ~RecordingOpener() override { SetShellOpener(previous_); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;
  int Open(const std::string& target, int) override {
    opened.push_back(target);
    return result;
  }

  std::vector<std::string> opened;
  int result = 33;

 private:
  TShellOpener* previous_;
};

class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture()
      : home_("HOME", Folder("home").c_str()),
        config_("XDG_CONFIG_HOME", dir_.Path("config").c_str()),
        data_("XDG_DATA_HOME", dir_.Path("data").c_str()) {
    QmInitializeLibrary();
    SetProgramFolder(ORBALUX_SOURCE_DIR);
    SetDesktopCacheRefresher([this](const std::string& folder) { refreshed.push_back(folder); });
    RegisterShellTemplates();
  }
  ~ShellFixture() override {
    application.reset();
    SetDesktopCacheRefresher(nullptr);
    SetProgramFolder("");
  }

  std::string Folder(const std::string& name) {
    const std::string path = dir_.Path(name);
    std::filesystem::create_directories(path);
    return path;
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // A folder data location with one database, selected as location n of the preferences.
  std::string AddValidLocation(int n) {
    const std::string folder = Folder("location" + std::to_string(n)) + "/";
    WriteFile(folder + "database.ini", "[Database 1]\nID=" + std::to_string(n) + "\nCase1=cases.qds\n");
    WriteFile(folder + "cases.qds", "[FileInfo]\n");
    TPreferences().SetDataLocation(folder.c_str(), n, true);
    return folder;
  }
  // A folder without a database.ini, selected as location n.
  std::string AddInvalidLocation(int n) {
    const std::string folder = Folder("empty" + std::to_string(n)) + "/";
    TPreferences().SetDataLocation(folder.c_str(), n, true);
    return folder;
  }

  // The application as the entry makes it, its frame made and shown and the command-line files opened.
  TZibbApp& Start(std::vector<std::string> files = {}, TInstanceListener* listener = nullptr) {
    application = std::make_unique<TZibbApp>(TPreferences::kKey, std::move(files), listener);
    application->InitInstance();
    return *application;
  }
  TZibbMDIClient& Client() const { return *application->GetMDIClient(); }
  TOrbaluxMDIFrame& Frame() const { return *application->GetFrame(); }
  // The program idles: the tool bar's buttons ask their enablers.
  void Idle() const { application->IdleAction(0); }
  // Runs the command as a menu item or tool-bar button does.
  void Command(uint32_t id) const { Frame().RouteCommand(id); }
  bool Enabled(uint32_t id) const {
    TCommandEnabler enabler(id);
    Frame().RouteCommandEnable(enabler);
    return enabler.IsEnabled();
  }
  // The open MDI children, each as its window class and caption, in the order they were made.
  std::vector<std::string> Windows() const {
    std::vector<std::string> windows;
    Client().ForEach([&windows](TWindow& child) {
      if (dynamic_cast<TMDIChild*>(&child) != nullptr && child.IsWindow()) {
        windows.push_back(std::string(child.GetClassName()) + " " + child.GetCaption());
      }
    });
    return windows;
  }
  // Closes every child and lets the closed ones go.
  void CloseWindows() const {
    Client().ForEach([](TWindow& child) {
      if (dynamic_cast<TMDIChild*>(&child) != nullptr) {
        child.Destroy();
      }
    });
    application->PumpWaitingMessages();
  }

  io_test::TempDir dir_;
  ScopedEnvironment home_;
  ScopedEnvironment config_;
  ScopedEnvironment data_;
  std::vector<std::string> refreshed;
  // Declared before the application, so that it outlives it and every box of the application reaches it.
  TScriptedModalHost ui;
  std::unique_ptr<TZibbApp> application;
};

}  // namespace shell_test
