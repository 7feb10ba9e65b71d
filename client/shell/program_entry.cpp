#include "client/shell/program_entry.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "client/server/server_settings.h"
#include "client/shell/zibb_app.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/registry_store.h"
#include "library/core/qm_exception.h"
#include "platform/sys/instance_forwarder.h"
#include "platform/sys/instance_listener.h"
#include "platform/sys/instance_lock.h"
#include "platform/ui/modal_host.h"

namespace {

// How long a start waits for a closing instance to end. The running instance's answers have no time limit: it
// answers each file once it has opened it, after any box that opening shows has been answered.
constexpr std::chrono::seconds kTakeOverWait(5);

constexpr const char* kShutDown = "\n\nPress OK to shut down Orbalux.";

bool SettingsWritable() {
  try {
    return TRegistryStore().CanWrite();
  } catch (const QmException&) {
    return false;
  }
}

void ReportNotForwarded(const std::vector<std::string>& files) {
  std::string text = "ALERT:\n\nThe running Orbalux did not answer, so these files were not opened:\n";
  for (const std::string& file : files) {
    text += "\n" + file;
  }
  MessageBox(nullptr, text, "Orbalux", MB_ICONEXCLAMATION | MB_OK);
}

// The files as full paths, as a desktop shell names them: the running instance that a second start hands them to,
// and the recent files a later start reads, work in other folders.
std::vector<std::string> FullPaths(char** first, char** last) {
  std::vector<std::string> files;
  for (char** argument = first; argument < last; ++argument) {
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(*argument, failed);
    files.push_back(failed || **argument == '\0' ? std::string(*argument) : full.lexically_normal().string());
  }
  return files;
}

}  // namespace

int OwlMain(int argc, char* argv[]) {
  std::vector<std::string> files = FullPaths(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::unique_ptr<TInstanceLock> lock;
  bool first = true;
  try {
    lock = std::make_unique<TInstanceLock>(kInstanceName);
    first = lock->TryAcquire();
  } catch (const QmException&) {
    // Without a folder of the user's own the program runs alone, neither handing over nor taking files.
  }
  try {
    if (!SettingsWritable()) {
      MessageBox(nullptr, "You do not have sufficient registry access to run Orbalux.\n\nSee system administrator.",
                 "Insufficient access", MB_ICONSTOP | MB_OK);
      return 0;
    }
    if (!first) {
      // Files the running instance took are its own; a start that takes over opens only the others.
      const TSecondStart start = ForwardOrTakeOver(*lock, files, kTakeOverWait);
      if (start != TSecondStart::kTookOver) {
        if (start == TSecondStart::kNotForwarded && !files.empty()) {
          ReportNotForwarded(files);
        }
        return 0;
      }
    }
    std::unique_ptr<TInstanceListener> listener;
    if (lock != nullptr) {
      try {
        listener = std::make_unique<TInstanceListener>(lock->GetSocketPath());
      } catch (const QmException&) {
        // A second start then finds nobody listening and waits for this instance to end.
      }
    }
    InstallServerClient(GetObData());
    TZibbApp application(TPreferences::kKey, files, listener.get());
    return application.Run();
  } catch (const QmException& exception) {
    MessageBox(nullptr,
               std::string("AN UNEXPECTED QM EXCEPTION OCCURRED:\n\n") + exception.GetErrorMessage() + "\n\n" +
                   exception.GetCallpath() + kShutDown,
               "Unexpected Exception", MB_ICONSTOP | MB_OK);
  } catch (...) {
    MessageBox(nullptr, std::string("AN UNEXPECTED NON-QM EXCEPTION OCCURRED.") + kShutDown, "Unexpected exception",
               MB_ICONSTOP | MB_OK);
  }
  return 0;
}
