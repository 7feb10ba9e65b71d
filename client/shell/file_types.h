// The registration of the program's twelve file types with the desktop, so that opening a session or result file
// starts the program (or hands the file to the running one) with the file as its only argument: a shared-mime-info
// package ("mime/packages/orbalux.xml") and a desktop entry ("applications/orbalux.desktop") in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share), rewritten at every start when they differ from what the program
// would write. Nothing is asked and nothing is reported: a registration that cannot be written is missing.
#pragma once

#include <array>
#include <functional>
#include <string>

struct TFileTypeEntry {
  const char* extension;
  const char* progId;
  const char* description;
  // The icon's number among the program's file icons.
  int icon;
};

extern const std::array<TFileTypeEntry, 12> kFileTypes;

// "application/x-orbalux-" and the type's ProgID in lower case.
std::string MimeTypeName(const TFileTypeEntry& type);
// The package and the entry as they are written; the entry's Exec quotes the program's path as the desktop-entry
// rules ask. An empty entry for a program path that no entry can name (a line break in it).
std::string MimePackageText();
std::string DesktopEntryText(const std::string& programPath);

// $XDG_DATA_HOME when absolute, else ".local/share" in the home folder; empty without either.
std::string UserDataFolder();
// Writes what differs under dataFolder; true when something was written.
bool WriteFileTypes(const std::string& programPath, const std::string& dataFolder);

// Tells the desktop that the registration changed (its mime and application caches); by default runs
// update-mime-database and update-desktop-database on the two folders when they are installed.
using TDesktopCacheRefresher = std::function<void(const std::string& dataFolder)>;
TDesktopCacheRefresher SetDesktopCacheRefresher(TDesktopCacheRefresher refresher);
void RefreshDesktopCaches(const std::string& dataFolder);
