// The server cache of a data location: its checksum, its comparison with the server's state, the expansion of a
// server's file bundle into it, and the download of the program's update file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/cache_checksum.h"
#include "engine/catalog/cache_folder.h"
#include "engine/catalog/catalog_ui.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/fileutil/block_stream.h"
#include "engine/fileutil/folder_tree.h"
#include "engine/prefs/path_helpers.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/drivers/gzip_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"
#include "library/io/qm_io_unbuffered.h"

namespace {

constexpr const char* kClass = "TObDataLocation";

// Shows the wait cursor for its lifetime.
class WaitCursor {
 public:
  explicit WaitCursor(TCatalogUI& ui) : ui_(ui) { ui_.ShowWaitCursor(true); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  ~WaitCursor() { ui_.ShowWaitCursor(false); }

 private:
  TCatalogUI& ui_;
};

// One key pattern of the section "CacheFiles" and the pattern of its companion "CBF" key (possibly empty).
struct CachePattern {
  QmString key;
  QmString cbfKey;
};

// A section-name prefix (upper case) with its key patterns.
struct CachePrefix {
  QmString prefix;
  std::vector<CachePattern> patterns;
};

// The values of key + 1, key + 2, ... up to the first empty one.
std::vector<QmString> NumberedValues(QmIniSection& section, const QmString& key) {
  // Numbering starts at 1 and the first gap ends it: with keys X1, X2 and X4 only two values are
  // returned.
  std::vector<QmString> values;
  for (int32_t n = 1;; ++n) {
    QmString value(section.GetString(QmString(key) << n, ""));
    if (value.IsEmpty()) {
      return values;
    }
    values.push_back(value);
  }
}

// The prefixes of the list that "CacheFiles" names under key "1" (databases) or "2" (referent rates).
std::vector<CachePrefix> ReadCacheFiles(QmIniFile& document, bool rates) {
  std::vector<CachePrefix> prefixes;
  const int32_t index = document.GetSectionIndex("CacheFiles", 0, false);
  if (index < 0) {
    return prefixes;
  }
  QmIniSection& cacheFiles = *document.GetSection(index);
  // The value is itself the stem of further keys. With 1=List, List1=Sir and Sir1=Case#, sections
  // beginning with SIR are searched for the keys Case1, Case2 and so on, and Sir1CBF holds the
  // companion pattern.
  const QmString list(cacheFiles.GetString(rates ? "2" : "1", ""));
  if (list.IsEmpty()) {
    return prefixes;
  }
  for (const QmString& name : NumberedValues(cacheFiles, list)) {
    CachePrefix prefix{name, {}};
    // Only the copy used for matching section names is upper-cased; the key lookups below keep the
    // spelling of name.
    prefix.prefix.ToUpper();
    for (int32_t n = 1;; ++n) {
      const QmString key = QmString(name) << n;
      const QmString pattern(cacheFiles.GetString(key, ""));
      if (pattern.IsEmpty()) {
        break;
      }
      prefix.patterns.push_back({pattern, QmString(cacheFiles.GetString(QmString(key) << "CBF", ""))});
    }
    // A prefix without patterns is kept too. It can still match a section, which then contributes
    // no files.
    prefixes.push_back(prefix);
  }
  return prefixes;
}

// The pattern with its first "#" replaced by n.
QmString Numbered(const QmString& pattern, int32_t n) {
  // "Case#" with n = 3 gives "Case3". A pattern without "#" comes back unchanged, whatever n is.
  QmString key(pattern);
  const int32_t hash = key.FindChar('#');
  if (hash >= 0) {
    key.Replace(QmString() << n, hash, 1);
  }
  return key;
}

// Meant for exception handlers: the result of the deletion is ignored, nothing is thrown, and the
// cleared name makes a second call harmless.
void DeleteQuietly(QmString& fileName) noexcept {
  if (!fileName.IsEmpty()) {
    ::unlink(fileName);
    fileName.Clear();
  }
}

// Makes sure that writing relative (separated by "/") below folder goes to a regular file inside folder: every
// folder on the way that exists must be a real folder, not a link; a link in the file's own place is removed.
void CheckWritePath(const std::string& folder, const std::string& relative) {
  // Folder must end with a separator, since the first part of relative is appended directly. For
  // "/c/" and "a/b.txt" the loop looks at "/c/a", then at "/c/a/b.txt", where no slash is left and
  // the walk ends.
  std::string path = folder;
  size_t start = 0;
  while (true) {
    const size_t slash = relative.find('/', start);
    path += relative.substr(start, slash - start);
    struct stat status {};
    // lstat describes a link itself, where stat would report its target and hide the link from
    // both tests below.
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    if (slash == std::string::npos) {
      // With the link gone, creating the file makes a new one in this place instead of writing
      // through to the link's target.
      if (exists && S_ISLNK(status.st_mode)) {
        ::unlink(path.c_str());
      }
      return;
    }
    if (exists && !S_ISDIR(status.st_mode)) {
      QmException::ThrowFormatted("\"%s\" is not a folder of the cache.", kClass, path.c_str());
    }
    path += '/';
    start = slash + 1;
  }
}

}  // namespace

TCacheChecksumFiles TObDataLocation::GetCacheChecksumFiles(bool rates) try {
  TCacheChecksumFiles list;
  std::set<std::string> counted;
  QmIniFile& document = GetDatabaseIni();
  // For databases, database.ini comes first with section -1, as it belongs to no section. It is
  // left out when the cached document is the empty one without a file.
  if (!rates && document.GetFileName() != nullptr) {
    list.files.push_back({document.GetFileName(), -1});
  }
  // Files the server names are counted only inside the cache folder, and each name once.
  int32_t section = 0;
  // section is captured by reference, so each file is recorded with the section the loop below has
  // reached. A name is remembered only once its file is found.
  const auto count = [&](const char* value) {
    if (*value != '\0' && IsContainedRelativeName(value) && counted.count(value) == 0) {
      const QmString fileName = ExistingFile(QmString(path_) << value);
      if (!fileName.IsEmpty()) {
        counted.insert(value);
        list.files.push_back({fileName.GetCString(), section});
      }
    }
  };
  const std::vector<CachePrefix> prefixes = ReadCacheFiles(document, rates);
  list.sectionCount = document.GetNumSections();
  for (; section < list.sectionCount; ++section) {
    QmString name(document.GetSectionName(section));
    name.Compress('[');
    name.ToUpper();
    // The first matching prefix wins, so the order within "CacheFiles" decides when one prefix
    // begins another.
    const CachePrefix* match = nullptr;
    for (const CachePrefix& prefix : prefixes) {
      if (name.BeginsWith(prefix.prefix)) {
        match = &prefix;
        break;
      }
    }
    if (match == nullptr) {
      continue;
    }
    QmIniSection& entries = *document.GetSection(section);
    for (const CachePattern& pattern : match->patterns) {
      // Without "#" each pass would produce the same key, so such a pattern gets a single pass.
      // With it, the passes run until a numbered key is empty.
      const bool numbered = pattern.key.FindChar('#') >= 0;
      for (int32_t m = 1;; ++m) {
        const QmString value(entries.GetString(Numbered(pattern.key, m), ""));
        count(value);
        // The companion is looked up before the loop can end, so it is counted even in the pass
        // whose main value is empty.
        const QmString cbfKey = Numbered(pattern.cbfKey, m);
        if (!cbfKey.IsEmpty()) {
          count(QmString(entries.GetString(cbfKey, "")));
        }
        if (value.IsEmpty() || !numbered) {
          break;
        }
      }
    }
  }
  return list;
}
QM_TRAIL("GetCacheChecksumFiles()", kClass)

uint32_t TObDataLocation::BuildLocalCRC(TCatalogProgressDialog* dialog, bool rates) try {
  if (dialog != nullptr) {
    dialog->SetText(rates ? "Verifying Server MP-SIR Rates" : "Verifying Server Databases");
  }
  // The list is complete before any checksum work starts, so BuildCacheChecksum works from file
  // names and does not need the document.
  return BuildCacheChecksum(GetCacheChecksumFiles(rates), dialog);
}
QM_TRAIL("BuildLocalCRC()", kClass)

bool TObDataLocation::VerifyServerDatabases(TCatalogProgressDialog& dialog) {
  return VerifyServerFiles(dialog, false);
}

bool TObDataLocation::VerifyServerRates(TCatalogProgressDialog& dialog) {
  return VerifyServerFiles(dialog, true);
}

// Asks the server for date, groups and checksum, compares them with the cache, and downloads only
// on a difference. Errors from any step end here as a message and false, so callers need not catch
// QmException themselves.
bool TObDataLocation::VerifyServerFiles(TCatalogProgressDialog& dialog, bool rates) {
  if (IsLocal()) {
    return true;
  }
  TCatalogUI& ui = catalogue_.GetUserInterface();
  try {
    // A null client is possible here, because a server address whose client could not be created
    // is not local either.
    if (server_ == nullptr || !server_->HasLogin()) {
      QmException::Throw(rates ? "Must be logged on to server before verifying rates"
                               : "Must be logged on to server before verifying databases",
                         kClass);
    }
    const WaitCursor wait(ui);
    int32_t date = 0;
    QmString groups;
    QmString checksum;
    if (rates) {
      server_->GetRatesDate(date, groups, checksum);
    } else {
      server_->GetDatabaseDate(date, groups, checksum);
    }
    PrepareCacheFolder(path_);
    bool current = false;
    const QmString versionIni = ExistingFile(QmString(path_) << kVersionIniName);
    if (!versionIni.IsEmpty()) {
      QmIniFile document(versionIni, true, true, kCatalogIniOpenMode);
      QmIniSection& version = *document.GetSection("Version");
      // The date defaults to -1 when none is recorded. The checksum is compared last, so the
      // cached files are read only if date and groups already match; it is compared as text
      // because the server's value arrives as a string.
      current = version.GetInt(rates ? "RatesDate" : "DbDate", -1) == date &&
                groups == version.GetString(rates ? "RatesGroups" : "DbGroups", "") &&
                checksum == (QmString() << BuildLocalCRC(&dialog, rates));
    }
    if (!current) {
      DownloadCache(dialog, rates, date, groups);
    }
    // A finished download counts as current without a second comparison.
    return true;
  } catch (const QmOperationCanceled&) {
    return false;
  } catch (const QmException& e) {
    ui.ShowMessage(dialog.GetWindow(), e.GetErrorMessage(), "Server Communication", TMessageIcon::kStop);
    return false;
  }
}

void TObDataLocation::DownloadCache(TCatalogProgressDialog& dialog, bool rates, int32_t date, const char* groups) {
  TCatalogUI& ui = catalogue_.GetUserInterface();
  if (rates) {
    catalogue_.ResetLocationsFrom(catalogue_.GetLocationIndex(this), true);
  }
  // Names the downloaded file, which this method must delete on every way out, whether the
  // expansion succeeds or throws.
  QmString bundle;
  try {
    const std::unique_ptr<ServCommProgressInterface> progress = ui.CreateTransferProgress(dialog);
    progress->SetProgress(rates ? "Receiving Updated MP-SIR Referent Rates" : "Receiving Updated Databases", 0, 0);
    if (rates) {
      server_->GetRatesFile(*progress, bundle);
    } else {
      server_->GetDatabaseFile(*progress, bundle);
    }
    {
      const WaitCursor wait(ui);
      ExpandObDBFiles(*progress, bundle, groups, date, rates ? 'r' : 'd');
    }
    QmIOInterface::Delete(bundle);
    // Clearing the name keeps the handler below from deleting the file a second time if the next
    // check throws.
    bundle.Clear();
    // A bundle can expand without error and still bring no database.ini, without which the
    // location has nothing to scan. Rate bundles are not held to this.
    if (!rates && ExistingFile(QmString(path_) << kDatabaseIniName).IsEmpty()) {
      QmException::Throw("Could not locate DATABASE.INI file in cache", kClass);
    }
  } catch (...) {
    DeleteQuietly(bundle);
    throw;
  }
}

// The bundle is a gzip stream of alternating blocks, a relative file name and then that file's
// contents, and a name block of length zero ends it. Each file is written as it is read, and
// version.ini is updated only after the last one.
void TObDataLocation::ExpandObDBFiles(ServCommProgressInterface& progress, const char* bundle, const char* groups,
                                      int32_t date, char kind) try {
  QmString target(path_);
  AddTrailingBackslash(target);
  // The files under the cached database.ini change.
  CloseDatabaseIni();
  QmGzipFile file;
  try {
    PrepareCacheFolder(target);
    if (bundle == nullptr || *bundle == '\0') {
      QmException::Throw("No file was received from the server.", kClass);
    }
    const uint32_t size = GZipFile::GetUncompressedSize(bundle);
    file.reset(gzopen(bundle, "rb"));
    if (file == nullptr) {
      QmFileException::ThrowFormatted("Could not open \"%s\".", kClass, bundle, bundle);
    }
    progress.SetStatusText(kind == 'r' ? "Expanding rate files" : "Expanding databases", static_cast<int32_t>(size));
    std::set<std::string> clearedFolders;
    std::vector<char> name;
    std::vector<char> contents;
    while (const int32_t nameLength = ReadBlock(file.get(), name)) {
      std::string relative(name.data());
      // The length test catches a name with a zero byte inside: a block of 3 bytes "a", 0, "b"
      // gives a string of length 1, which does not match.
      if (relative.size() != static_cast<size_t>(nameLength) || !IsContainedRelativeName(relative.c_str())) {
        QmException::ThrowFormatted("The server's file name \"%s\" points outside the cache.", kClass,
                                    relative.c_str());
      }
      // The folder lookup here and CheckWritePath both split names at "/" only.
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const size_t separator = relative.find('/');
      // insert reports true only the first time, so a top-level folder is emptied once per bundle.
      // For "Db/a" and "Db/b" it happens before "a" is written; clearing again at "b" would delete
      // "a". Files without a folder are simply overwritten.
      if (separator != std::string::npos && clearedFolders.insert(relative.substr(0, separator)).second) {
        try {
          // A failure to clear the folder is ignored, and the files are then written over whatever
          // is left.
          RemoveDirAndContents((std::string(target) + relative.substr(0, separator)).c_str());
        } catch (const QmException&) {
        }
      }
      const std::string fileName = std::string(target) + relative;
      VerifyDirExists(fileName.c_str());
      // Must come before the open, which would otherwise follow a link in the file's place.
      CheckWritePath(std::string(target), relative);
      QmIOUnbuffered output(fileName.c_str(), QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
      // Names and contents both count towards the uncompressed size announced above.
      progress.AddBytes(nameLength);
      const int32_t contentLength = ReadBlock(file.get(), contents, true);
      output.Write(contents.data(), static_cast<uint32_t>(contentLength));
      output.Close();
      progress.AddBytes(contentLength);
    }
    progress.SetProgress("Updating system files", 0, 100);
    file.reset();
    // Recorded last, so an expansion that is cut short leaves the earlier date in place. Only the
    // keys of this kind are set; those of the other kind keep their values.
    QmIniFile versionIni(QmString(target) << kVersionIniName, true, true, kCatalogIniOpenMode);
    QmIniSection& version = *versionIni.GetSection("Version");
    version.SetInt(kind == 'r' ? "RatesDate" : "DbDate", date);
    version.SetString(kind == 'r' ? "RatesGroups" : "DbGroups", groups);
    versionIni.Write(true, kCatalogIniOpenMode);
    progress.AddBytes(100);
  } catch (const QmException&) {
    // The stream is closed before the folder is removed, and the exception then goes on to the
    // caller.
    file.reset();
    RemoveCacheFolder(target);
    throw;
  }
}
QM_TRAIL("ExpandObDBFiles", kClass)

bool TObDataLocation::AutoUpdate(TWindow* parent, QmString& fileName) {
  // Cleared at once, so a return of false does not leave an old name with the caller.
  fileName.Clear();
  if (server_ == nullptr) {
    return false;
  }
  TCatalogUI& ui = catalogue_.GetUserInterface();
  try {
    const std::unique_ptr<ServCommProgressInterface> progress = ui.CreateTransferProgress(parent, "Updating");
    progress->SetProgress("Downloading Orbalux Update", 0, 0);
    server_->GetUpdateFile(*progress, fileName);
    // The permissions are narrowed before the caller learns the name; if that fails, the handlers
    // below delete the file.
    if (!fileName.IsEmpty() && ::chmod(fileName, 0600) != 0) {
      QmException::ThrowFormattedWithSystemError("Could not protect the update file %s: ", false, kClass,
                                                 fileName.GetCString());
    }
  } catch (const QmOrbaluxException& e) {
    DeleteQuietly(fileName);
    // Codes 13 and -4 are not passed on. Since the name has just been cleared, control falls
    // through to the alert below and the result is false.
    if (e.GetCode() != 13 && e.GetCode() != -4) {
      throw;
    }
  } catch (const QmOperationCanceled&) {
    // Returns directly, so a cancelled download does not show the alert about a missing update.
    DeleteQuietly(fileName);
    return false;
  } catch (...) {
    DeleteQuietly(fileName);
    throw;
  }
  // A server without an update file sends one of no bytes, which leaves the name empty.
  if (fileName.IsEmpty()) {
    ui.ShowMessage(parent, "ALERT:\n\nThere is no auto-update file available for this version.", "Auto-Update",
                   TMessageIcon::kExclamation);
    return false;
  }
  return true;
}
