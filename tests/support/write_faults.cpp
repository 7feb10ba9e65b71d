/*
 * Makes chosen file-changing calls of the process fail, and checks with them that a writer leaves
 * its files whole wherever its writing breaks off. The interposed functions ask Fails, which reads
 * process-wide atomics set by the WriteFaults constructor, and then either return -1 or hand the
 * call to the next definition of the same name. ExpectWholeAfterEveryFailure runs the writer once
 * undisturbed to record the result, then repeatedly with the failing call moved one further,
 * resetting the folder before each run. Set-up and comparison happen while nothing is armed, so
 * their own calls are not counted.
 */
#include "tests/support/write_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace write_faults {

namespace {

// These four belong to the process, not to a WriteFaults object, so only one may live at a time: a
// second would overwrite the count of the first, and whichever ends first disarms both.
std::atomic<bool> armed{false};
std::atomic<bool> lasting{true};
std::atomic<int> remaining{0};
std::atomic<bool> failed{false};

// Whether the call is to fail (and then errno is EIO).
bool Fails() {
  // Checked before the count is touched, so calls made while disarmed use up nothing.
  if (!armed.load(std::memory_order_relaxed)) {
    return false;
  }
  // fetch_sub yields the value before the subtraction. With 2 succeeding calls the values seen are
  // 2 and 1, which pass, then 0, which fails, then -1 and below, where lasting decides.
  const int left = remaining.fetch_sub(1);
  if (left > 0 || (left < 0 && !lasting)) {
    return false;
  }
  failed = true;
  errno = EIO;
  return true;
}

// The C library's (or the next interposer's) function of that name.
template <class Function>
Function Next(const char* name) {
  // RTLD_NEXT skips the definition in this program; a plain lookup could find the interposed
  // function itself and recurse without end.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

WriteFaults::WriteFaults(int succeeding, Failure failure) {
  remaining = succeeding;
  lasting = failure == kFromThenOn;
  // Cleared here and not in the destructor, so each instance starts with no failure on record.
  failed = false;
  armed = true;
}

WriteFaults::~WriteFaults() {
  armed = false;
}

bool WriteFaults::Failed() const {
  return failed;
}

}  // namespace write_faults

// The interposed calls, declared as the C library declares them.
extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto next = write_faults::Next<ssize_t (*)(int, const void*, size_t)>("write");
  // A failing call is not forwarded, so it leaves no partial effect; errno was already set by
  // Fails.
  return write_faults::Fails() ? -1 : next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto next = write_faults::Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return write_faults::Fails() ? -1 : next(fd, buffer, count, offset);
}

// Code built for 64-bit file offsets calls this name instead of pwrite, and would slip past the
// count without its own definition.
ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  static const auto next = write_faults::Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return write_faults::Fails() ? -1 : next(fd, buffer, count, offset);
}

int ftruncate(int fd, off_t length) noexcept {
  static const auto next = write_faults::Next<int (*)(int, off_t)>("ftruncate");
  return write_faults::Fails() ? -1 : next(fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept {
  static const auto next = write_faults::Next<int (*)(int, off64_t)>("ftruncate64");
  return write_faults::Fails() ? -1 : next(fd, length);
}

int fsync(int fd) {
  static const auto next = write_faults::Next<int (*)(int)>("fsync");
  return write_faults::Fails() ? -1 : next(fd);
}

int fdatasync(int fd) {
  static const auto next = write_faults::Next<int (*)(int)>("fdatasync");
  return write_faults::Fails() ? -1 : next(fd);
}

int rename(const char* from, const char* to) noexcept {
  static const auto next = write_faults::Next<int (*)(const char*, const char*)>("rename");
  return write_faults::Fails() ? -1 : next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static const auto next = write_faults::Next<int (*)(int, const char*, int, const char*)>("renameat");
  return write_faults::Fails() ? -1 : next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  static const auto next = write_faults::Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return write_faults::Fails() ? -1 : next(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"

namespace write_faults {

namespace {

// A run cannot take more calls than this and still be a test of this size.
constexpr int kMostCalls = 2000;

// A missing file gives nullopt and an empty one an empty string, so the comparisons can tell them
// apart.
std::optional<std::string> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under the folder: a file's bytes, a folder's mark.
std::map<std::string, std::string> Entries(const std::string& folder) {
  // Keys start with folder as the caller spelled it, so target paths must be spelled the same way
  // to match them.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    entries[path] = entry.is_directory() ? std::string("<folder>") : Contents(path).value_or("<unreadable>");
  }
  return entries;
}

// Removes what an earlier run added under the folder.
void RemoveAdded(const std::string& folder, const std::map<std::string, std::string>& before) {
  // Entries returns a finished snapshot, so removing does not disturb the walk. A folder sorts
  // before its contents, which are then already gone when their turn comes.
  for (const auto& [path, bytes] : Entries(folder)) {
    if (before.count(path) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
}

// The targets with their bytes before.
void SetUp(const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    std::error_code ignored;
    // Whatever an earlier run left at the path goes first. The stream below creates no folders, so
    // the folder of an existing target must already be there.
    std::filesystem::remove_all(target.path, ignored);
    if (target.exists) {
      std::ofstream out(target.path, std::ios::binary | std::ios::trunc);
      out.write(target.before.data(), static_cast<std::streamsize>(target.before.size()));
    }
  }
}

// Runs the writer; true when it reported success. What it raised is described in failure.
bool Run(const Writer& writer, std::string& failure) {
  try {
    return writer();
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "an exception";
  }
  return false;
}

// Whether path is a target or a folder that holds one that exists.
bool BelongsToTargets(const std::string& path, const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    // The added slash keeps "/t/a" from counting as a folder of "/t/ab/file". A folder whose
    // target is missing does not belong, so a new one left empty by a failed run is reported.
    if (path == target.path || (target.path.rfind(path + "/", 0) == 0 && std::filesystem::exists(target.path))) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ExpectWholeAfterEveryFailure(const std::string& name, const std::string& folder,
                                  const std::vector<Target>& targets, const Writer& writer) {
  SetUp(targets);
  const std::map<std::string, std::string> before = Entries(folder);
  std::string failure;
  ASSERT_TRUE(Run(writer, failure)) << name << ": the writer fails without a write failure: " << failure;
  std::vector<std::optional<std::string>> written;
  for (const Target& target : targets) {
    written.push_back(Contents(target.path));
  }
  // What the writer leaves beside its targets when it succeeds (a lock file), whatever it holds.
  std::set<std::string> companions;
  for (const auto& [path, bytes] : Entries(folder)) {
    if (before.count(path) == 0 && !BelongsToTargets(path, targets)) {
      companions.insert(path);
    }
  }
  // calls is the number let through, so 0 fails the first. A writer making 3 such calls fails at
  // 0, 1 and 2 and ends the loop at 3.
  for (int calls = 0;; ++calls) {
    ASSERT_LT(calls, kMostCalls) << name;
    bool metFailure = false;
    for (const WriteFaults::Failure model : {WriteFaults::kThatCallOnly, WriteFaults::kFromThenOn}) {
      RemoveAdded(folder, before);
      SetUp(targets);
      bool reported = false;
      failure.clear();
      {
        // The inner scope disarms before the files are read back and before the next set-up writes
        // its targets.
        const WriteFaults faults(calls, model);
        reported = Run(writer, failure);
        metFailure = faults.Failed();
      }
      const bool once = model == WriteFaults::kThatCallOnly;
      const std::string at = name + ", " + (once ? "failing call " : "failing from call ") + std::to_string(calls + 1) +
                             " (" + failure + ")";
      size_t renewed = 0;
      size_t kept = 0;
      for (size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        const std::optional<std::string> now = Contents(target.path);
        // Both flags hold when the writer produces the bytes that were there before; the target
        // then counts as renewed and as kept.
        const bool isNew = now == written[i];
        const bool isOld = now == (target.exists ? std::optional<std::string>(target.before) : std::nullopt);
        EXPECT_TRUE(isNew || (!reported && isOld))
            << at << ": " << target.path << (reported ? " is not the new file after a success" : " is not whole");
        renewed += isNew ? 1 : 0;
        kept += isOld ? 1 : 0;
      }
      // Under a lasting fault a writer can neither finish its remaining renames nor undo those
      // done, so only the check of each single target applies.
      if (!once) {
        continue;
      }
      // With 3 targets and one replaced, renewed is 1 and kept 2, and neither reaches 3.
      EXPECT_TRUE(renewed == targets.size() || kept == targets.size())
          << at << ": " << renewed << " of " << targets.size() << " files new, " << kept << " as before";
      for (const auto& [path, bytes] : Entries(folder)) {
        if (!BelongsToTargets(path, targets) && companions.count(path) == 0) {
          const auto was = before.find(path);
          EXPECT_TRUE(was != before.end() && was->second == bytes) << at << ": " << path << " is left or changed";
        }
      }
      // The loop above sees only what still exists; this one finds entries that vanished.
      for (const auto& [path, bytes] : before) {
        EXPECT_TRUE(BelongsToTargets(path, targets) || std::filesystem::exists(path))
            << at << ": " << path << " is gone";
      }
      // Reached only for the passing fault, which runs first, so the search ends without a
      // needless lasting run.
      if (!metFailure) {
        EXPECT_TRUE(reported) << at << ": a run that met no failure reports one";
        return;
      }
    }
  }
}

}  // namespace write_faults
