#include "client/shell/file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

extern char** environ;

const std::array<TFileTypeEntry, 12> kFileTypes = {{
    {".vi", "RateSession", "Vell Rate Session", 1},
    {".vim", "RateMatrix", "Vell Rate Matrix", 3},
    {".vs", "SurvivalSession", "Vell Survival Session", 2},
    {".vsm", "SurvivalMatrix", "Vell Survival Matrix", 4},
    {".vl", "CaseListSession", "Vell Case Listing Session", 5},
    {".vlm", "CaseListMatrix", "Vell Case Listing Matrix", 6},
    {".vf", "FrequencySession", "Vell Frequency Session", 7},
    {".vfm", "FrequencyMatrix", "Vell Frequency Matrix", 8},
    {".vm", "SIRSession", "Vell MP-SIR Session", 9},
    {".vmm", "SIRMatrix", "Vell MP-SIR Matrix", 10},
    {".vp", "PrevSession", "Vell Prevalence Session", 11},
    {".vpm", "PrevMatrix", "Vell Prevalence Matrix", 12},
}};

namespace {

constexpr const char* kPackage = "mime/packages/orbalux.xml";
constexpr const char* kEntry = "applications/orbalux.desktop";

// The program's path as one quoted argument of an Exec key: inside the quotes '"', '`', '$' and '\' take a
// back-slash; then, as every string of a desktop entry, each back-slash is written twice and each '%' of the path
// twice, so that no field code is read into it.
std::string QuotedExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (const char c : quoted) {
    escaped += c;
    if (c == '\\' || c == '%') {
      escaped += c;
    }
  }
  return escaped;
}

// The file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with text unless it holds text already; true when it was written.
bool WriteWhenDifferent(const std::string& path, const std::string& text) {
  if (ReadText(path) == text) {
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  QmFileReplacement replacement(path.c_str());
  replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
  replacement.Commit();
  return true;
}

// Runs program with its arguments, without a shell, and waits for it; nothing when it is not installed.
void Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void RunCacheTools(const std::string& dataFolder) {
  Run({"update-mime-database", dataFolder + "/mime"});
  Run({"update-desktop-database", dataFolder + "/applications"});
}

TDesktopCacheRefresher& InstalledRefresher() {
  static TDesktopCacheRefresher refresher;
  return refresher;
}

}  // namespace

std::string MimeTypeName(const TFileTypeEntry& type) {
  std::string name = type.progId;
  for (char& c : name) {
    c = AsciiLower(c);
  }
  return "application/x-orbalux-" + name;
}

std::string MimePackageText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const TFileTypeEntry& type : kFileTypes) {
    text += "  <mime-type type=\"" + MimeTypeName(type) + "\">\n";
    text += "    <comment>" + std::string(type.description) + "</comment>\n";
    text += "    <icon name=\"orbalux-file-" + std::to_string(type.icon) + "\"/>\n";
    text += "    <glob pattern=\"*" + std::string(type.extension) + "\"/>\n";
    text += "  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

std::string DesktopEntryText(const std::string& programPath) {
  for (const char c : programPath) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return {};
    }
  }
  std::string types;
  for (const TFileTypeEntry& type : kFileTypes) {
    types += MimeTypeName(type) + ";";
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orbalux\n"
         "Comment=Statistics of population-based cancer registries\n"
         "Exec=" +
         QuotedExecArgument(programPath) +
         " %f\n"
         "Icon=orbalux\n"
         "Terminal=false\n"
         "Categories=Science;MedicalSoftware;\n"
         "MimeType=" +
         types + "\n";
}

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') {
    return data;
  }
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? std::string(home) + "/.local/share" : std::string();
}

bool WriteFileTypes(const std::string& programPath, const std::string& dataFolder) {
  const std::string entry = DesktopEntryText(programPath);
  if (dataFolder.empty() || entry.empty()) {
    return false;
  }
  try {
    const bool package = WriteWhenDifferent(dataFolder + "/" + kPackage, MimePackageText());
    const bool desktop = WriteWhenDifferent(dataFolder + "/" + kEntry, entry);
    return package || desktop;
  } catch (const QmException&) {
    return false;
  }
}

TDesktopCacheRefresher SetDesktopCacheRefresher(TDesktopCacheRefresher refresher) {
  return std::exchange(InstalledRefresher(), std::move(refresher));
}

void RefreshDesktopCaches(const std::string& dataFolder) {
  if (InstalledRefresher()) {
    InstalledRefresher()(dataFolder);
  } else {
    RunCacheTools(dataFolder);
  }
}
