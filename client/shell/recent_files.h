// TRegRecentFiles: the list of recently opened files, kept in the user's settings under the program's key as
// "MRUCount" (the number of entries shown) and "MRU0", "MRU1" ... (the entries, newest first), and shown as
// numbered items in front of Exit in the menu that holds Exit, rebuilt each time that menu opens. Choosing an item
// sends the registered message "MRUFILEMESSAGE" with its command id to the main window, whose application opens
// the file. It is a mix-in of the application object: its response table is one of the application's bases.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/menu.h"
#include "platform/ui/response_table.h"

class TRegRecentFiles {
 public:
  // The longest text of a menu item's path.
  static constexpr size_t kMenuPathLength = 50;

  // Keeps at most 10 entries; writes "MRUCount" with the maximum and registers "MRUFILEMESSAGE".
  TRegRecentFiles(const char* keyName, int maxFiles);
  virtual ~TRegRecentFiles() = default;
  TRegRecentFiles(const TRegRecentFiles&) = delete;
  TRegRecentFiles& operator=(const TRegRecentFiles&) = delete;

  // Puts the path first; the same path (letter case aside) is not kept twice; the oldest entry moves past the
  // shown ones.
  void AddFile(const std::string& path);
  // "MRUCount", the maximum when it cannot be read.
  int GetCount() const;
  // The first entry equal to the path, letter case aside; -1 when none.
  int FindEntry(const std::string& path) const;
  // Later entries move up by one; an index outside the list does nothing.
  void RemoveEntry(int index);
  // The entry of a recent-file command; false for an id outside the list.
  bool GetEntry(uint32_t commandId, std::string& path) const;
  uint32_t GetMessage() const noexcept { return message_; }

  // The menu items: removes the old ones (and the separator), inserts the entries in front of Exit.
  void RemoveMenuItems(TMenu& menu);
  void InsertMenuItems(TMenu& menu);

  static const TResponseTable& Table();

 protected:
  void CmRecentFile(uint32_t commandId);
  void CeExit(TCommandEnabler& enabler);

 private:
  std::string Entry(int index) const;
  void SetEntry(int index, const std::string& path) const;

  bool separator_ = false;
  int max_;
  std::string key_;
  HMENU separatorMenu_ = nullptr;
  uint32_t message_;
};

// A path shortened to at most length characters for a menu: its root ("/", "C:\"), "...", and as many of its last
// folders as fit before the file name, which stays whole (and may make the text longer).
std::string SqueezePath(const std::string& path, size_t length);
