// TObDataLocation: one place where databases live, either a folder that holds a database.ini, or a server whose
// databases the program mirrors in a local cache folder. A location verifies itself when it is made, keeps its
// database.ini open, notices when the file changed, and enters the databases, rate tables and standard populations
// it holds into its catalogue (TObData). A server location carries the server client through which it checks the
// program's version, logs on and keeps its cache in step with the server. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/catalog/cache_checksum.h"
#include "engine/catalog/server_comm_interface.h"
#include "library/core/qm_string.h"

class QmIniFile;
class QmIniSection;
class TCatalogProgressDialog;
class TObData;
class TWindow;

class TObDataLocation {
 public:
  // Verifies the location at path for the catalogue (which it does not join; the catalogue adds it). error
  // receives why the location cannot be used, empty when it is sound; versionRejected whether a server refused
  // the program's version. Only an exception of an unknown kind from the server's version check passes on.
  TObDataLocation(TObData& catalogue, const char* path, QmString& error, bool& versionRejected);
  TObDataLocation(const TObDataLocation&) = delete;
  TObDataLocation& operator=(const TObDataLocation&) = delete;
  ~TObDataLocation();

  // A folder location: no server client and a path that is no server address.
  bool IsLocal() const;
  // The folder (with a trailing separator), a server's address before the user logs on, its cache folder after.
  const QmString& GetPath() const noexcept { return path_; }
  // A server's address while it has one, otherwise the path.
  QmString& GetDisplayName(QmString& name) const;
  bool IsUsable() const noexcept { return usable_; }
  // A folder location looks again for its database.ini, which may have gone or come back since: it is usable while
  // the file is there and readable, and error names the folder when it is not. True when that changed the location.
  bool RecheckFolder(QmString& error);
  // The server client; null for a folder location.
  ServerCommInterface* GetServerComm() const noexcept { return server_.get(); }
  TObData& GetCatalogue() const noexcept { return catalogue_; }

  // The cached database.ini, opened on first use when the file exists; a missing or unreadable file gives an empty
  // document without a file.
  QmIniFile& GetDatabaseIni();
  void CloseDatabaseIni();
  // true: the next rescan drops and re-enters the location's entries; false: the checksum is forgotten. Either way
  // database.ini is read again at the next rescan.
  void Refresh(bool rescan);
  // Reads database.ini again and brings the catalogue's entries of this location up to date. A dialog, when given,
  // shows the progress.
  void Rescan(TCatalogProgressDialog* dialog);
  // Enters the usable sections of the cached database.ini into the catalogue.
  void ScanDatabaseIni(TCatalogProgressDialog* dialog);
  // The minimum version is met, the test file opens for reading and so does the format file when one is named.
  bool IsSectionUsable(QmIniSection& section);
  // Why IsSectionUsable is false for the section (the version it needs, or the file that does not open and why);
  // empty when it is true.
  QmString GetUnusableReason(QmIniSection& section);
  // The program's version (held by the catalogue) meets the version text.
  bool MeetsMinimumVersion(const char* version) const;

  // A folder location: true. A server location: runs the login dialog; OK makes the location usable.
  bool Login(TWindow* parent);
  // Logged on: usable, "RemoteLastUser" stored, the path becomes the cache folder, the server gadget shows. Logged
  // off: not usable, the password is cleared. A user name or host that cannot name a cache folder raises before
  // anything changes.
  void SetLogon(bool loggedOn);
  // Reads (write false) or writes (write true) "Version"/"User" of version.ini in the cache folder of the client's
  // current user, host and port: the token that stands in for a remembered password (never shown or logged). A
  // write of an empty text removes the key. Reading replaces text by a stored value that is not empty and differs
  // from it. True when the file was written or text was replaced; false otherwise, and always when the cache
  // folder does not exist or is not the user's own.
  bool CacheVersion(QmString& text, bool write);

  // The CRC-32 of the cache's files of one kind, as the server computes its checksum: database.ini itself for the
  // databases, then every existing file that the patterns of the section "CacheFiles" name, each counted once.
  uint32_t BuildLocalCRC(TCatalogProgressDialog* dialog, bool rates);
  // The files BuildLocalCRC counts, in its order, taken from the cached database.ini; BuildCacheChecksum of the list
  // reads only those files, on any thread.
  TCacheChecksumFiles GetCacheChecksumFiles(bool rates);
  // Compares the cache's databases (referent rates) with the server's state and downloads and expands the
  // server's bundle when they differ. False after an error, which is shown, or a cancellation, which is not. A
  // folder location is always current.
  bool VerifyServerDatabases(TCatalogProgressDialog& dialog);
  bool VerifyServerRates(TCatalogProgressDialog& dialog);
  // Writes the files of a bundle into the cache and records the server's date and groups in version.ini ('r' rate
  // files, any other kind databases). A failure deletes the whole cache folder, so the next verification downloads
  // again.
  void ExpandObDBFiles(ServCommProgressInterface& progress, const char* bundle, const char* groups, int32_t date,
                       char kind);
  // Downloads the program's update file from this location's server into a temporary file readable by this user
  // only, and gives its name; nothing is run. False when no file arrived: the server has none (an alert says so)
  // or the user cancelled.
  bool AutoUpdate(TWindow* parent, QmString& fileName);

  // The file's name as it exists on disk (letter case aside), or empty when there is none.
  static QmString ExistingFile(const char* fileName);
  // A file that the location's sections name, relative to its folder: the existing spelling when only the letter
  // case differs.
  QmString LocateFile(const char* relativeName) const;

 private:
  // The shared body of VerifyServerDatabases and VerifyServerRates.
  bool VerifyServerFiles(TCatalogProgressDialog& dialog, bool rates);
  // Step of the verification that downloads and expands a bundle.
  void DownloadCache(TCatalogProgressDialog& dialog, bool rates, int32_t date, const char* groups);
  // Why a folder location cannot be used, naming the folder: its database.ini is missing or does not open; empty
  // when it can.
  QmString FolderError() const;
  // Opens path_ + "database.ini" as the cached document; the name in the letter case found on disk.
  void OpenDatabaseIni(const char* fileName);
  // A regular file that opens for reading.
  static bool IsReadableFile(const char* fileName);
  // Why the file does not open for reading: the message of the open that failed.
  static QmString UnreadableReason(const char* fileName);

  TObData& catalogue_;
  QmString path_;
  std::unique_ptr<ServerCommInterface> server_;
  bool usable_ = false;
  std::unique_ptr<QmIniFile> databaseIni_;
  uint32_t checksum_ = 0;
  bool rescanRequested_ = false;
};
