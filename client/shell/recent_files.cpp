#include "client/shell/recent_files.h"

#include <algorithm>

#include "client/shell/shell_ids.h"
#include "engine/prefs/registry_store.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"

namespace {

constexpr const char* kCountValue = "MRUCount";

std::string ValueName(int index) {
  return "MRU" + std::to_string(index);
}

// Every access to the store: one that cannot be read gives the fallback, one that cannot be written keeps the list.
template <class Result, class Access>
Result Quietly(Result fallback, Access access) {
  try {
    return access(TRegistryStore());
  } catch (const QmException&) {
    return fallback;
  }
}

// Position of the first separator or the end of the leading root ("/", "C:\", "\\server\share\").
size_t RootLength(const std::string& path) {
  const size_t first = path.find_first_of("/\\", path.size() > 1 && path[0] == path[1] ? 2 : 0);
  return first == std::string::npos ? 0 : first + 1;
}

}  // namespace

std::string SqueezePath(const std::string& path, size_t length) {
  const size_t nameStart = path.find_last_of("/\\") + 1;
  if (path.size() <= length || nameStart == 0) {
    return path;
  }
  const std::string root = path.substr(0, std::min(RootLength(path), nameStart));
  const char separator = nameStart > 0 ? path[nameStart - 1] : '/';
  // Take whole folders from the end while root, "...", the folders and the name fit.
  size_t tailStart = nameStart;
  while (tailStart > root.size() + 1) {
    const size_t previous = path.find_last_of("/\\", tailStart - 2);
    const size_t candidate = previous == std::string::npos ? 0 : previous + 1;
    if (candidate < root.size() || root.size() + 4 + (path.size() - candidate) > length) {
      break;
    }
    tailStart = candidate;
  }
  const std::string tail = path.substr(tailStart);
  if (root.size() + 4 + tail.size() <= length) {
    return root + "..." + separator + tail;
  }
  return std::string("...") + separator + path.substr(nameStart);
}

TRegRecentFiles::TRegRecentFiles(const char* keyName, int maxFiles)
    : max_(std::min(maxFiles, kMaxRecentFiles)), key_(keyName), message_(RegisterWindowMessage(kRecentFileMessage)) {
  Quietly(false, [this](const TRegistryStore& store) {
    store.SetInteger(key_.c_str(), kCountValue, max_);
    return true;
  });
}

int TRegRecentFiles::GetCount() const {
  return Quietly(max_, [this](const TRegistryStore& store) {
    return std::clamp(store.GetInteger(key_.c_str(), kCountValue).value_or(max_), 0, kMaxRecentFiles);
  });
}

std::string TRegRecentFiles::Entry(int index) const {
  return Quietly(std::string(), [this, index](const TRegistryStore& store) {
    return store.GetText(key_.c_str(), ValueName(index).c_str()).value_or("");
  });
}

void TRegRecentFiles::SetEntry(int index, const std::string& path) const {
  Quietly(false, [this, index, &path](const TRegistryStore& store) {
    store.SetText(key_.c_str(), ValueName(index).c_str(), path.c_str());
    return true;
  });
}

int TRegRecentFiles::FindEntry(const std::string& path) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (EqualsNoCase(Entry(i), path)) {
      return i;
    }
  }
  return -1;
}

void TRegRecentFiles::RemoveEntry(int index) {
  const int count = GetCount();
  if (index < 0 || index >= count) {
    return;
  }
  for (int i = index; i < count - 1; ++i) {
    SetEntry(i, Entry(i + 1));
  }
  SetEntry(count - 1, "");
}

void TRegRecentFiles::AddFile(const std::string& path) {
  RemoveEntry(FindEntry(path));
  for (int i = GetCount() - 1; i >= 0; --i) {
    const std::string entry = Entry(i);
    if (!entry.empty()) {
      SetEntry(i + 1, entry);
    }
  }
  SetEntry(0, path);
}

bool TRegRecentFiles::GetEntry(uint32_t commandId, std::string& path) const {
  const int64_t index = static_cast<int64_t>(commandId) - CM_RECENTFILE;
  if (index < 0 || index >= GetCount()) {
    return false;
  }
  path = Entry(static_cast<int>(index));
  return true;
}

void TRegRecentFiles::RemoveMenuItems(TMenu& menu) {
  const int exit = menu.GetPosition(CM_EXIT);
  if (exit > 1 && menu.IsSeparator(exit - 1) && separator_) {
    separator_ = false;
    if (menu.GetHandle() == separatorMenu_) {
      menu.RemoveAt(exit - 1);
    }
  }
  for (int n = 0; n < kMaxRecentFiles; ++n) {
    menu.RemoveItem(CM_RECENTFILE + static_cast<uint32_t>(n));
  }
}

void TRegRecentFiles::InsertMenuItems(TMenu& menu) {
  const int exit = menu.GetPosition(CM_EXIT);
  if (exit < 0) {
    return;
  }
  const int count = GetCount();
  int inserted = 0;
  for (int n = 0; n < count; ++n) {
    const std::string entry = Entry(n);
    if (entry.empty()) {
      continue;
    }
    menu.InsertItem(exit + inserted, CM_RECENTFILE + static_cast<uint32_t>(n),
                    "&" + std::to_string(n + 1) + " " + SqueezePath(entry, kMenuPathLength));
    ++inserted;
  }
  if (inserted > 0 && !separator_) {
    separatorMenu_ = menu.GetHandle();
    separator_ = true;
    menu.InsertSeparator(exit + inserted);
  }
}

const TResponseTable& TRegRecentFiles::Table() {
  static const TResponseTableFor<TRegRecentFiles> table(
      {CommandRange(CM_RECENTFILE, CM_RECENTFILE + kMaxRecentFiles - 1, &TRegRecentFiles::CmRecentFile),
       CommandEnabler(CM_EXIT, &TRegRecentFiles::CeExit)});
  return table;
}

void TRegRecentFiles::CmRecentFile(uint32_t commandId) {
  TApplication* application = TApplication::Current();
  if (application != nullptr && application->GetMainWindow() != nullptr) {
    application->GetMainWindow()->SendMessage(message_, commandId, 0);
  }
}

void TRegRecentFiles::CeExit(TCommandEnabler& enabler) {
  enabler.Enable(true);
  if (auto* item = dynamic_cast<TMenuItemEnabler*>(&enabler)) {
    RemoveMenuItems(item->GetMenu());
    InsertMenuItems(item->GetMenu());
  }
}
