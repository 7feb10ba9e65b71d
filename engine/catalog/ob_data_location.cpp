/*
 * Ties one data folder or server to its catalogue and keeps that catalogue's entries in step with
 * the location's database.ini. The constructor settles usability, by looking for the file in a
 * folder or by a version check with a server. From then on path_ decides which database.ini is
 * read, and a logon redirects it from the server's address to a cache folder. Rescan compares a
 * stored CRC with the file, reopens the document and lets ScanDatabaseIni enter the sections that
 * pass GetUnusableReason. Refresh only marks what the next Rescan must do, so the catalogue stays
 * as it was until Rescan runs.
 */
#include "engine/catalog/ob_data_location.h"

#include <sys/stat.h>

#include "engine/catalog/cache_folder.h"
#include "engine/catalog/catalog_ui.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/fileutil/file_crc.h"
#include "engine/prefs/path_helpers.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClass = "TObDataLocation";

}  // namespace

TObDataLocation::TObDataLocation(TObData& catalogue, const char* path, QmString& error, bool& versionRejected)
    : catalogue_(catalogue), path_(path) {
  error.Clear();
  versionRejected = false;
  if (IsServerAddress(path_)) {
    try {
      // The client is stored before the version check, so a failed check still leaves it for
      // GetDisplayName and Login. If creating it throws, server_ stays null while path_ remains a
      // server address.
      server_ = catalogue_.CreateServerComm(this);
      server_->SetAddress(path_);
      QmString version(catalogue_.GetProgramVersion());
      server_->CheckVersion(version);
    } catch (const QmException& e) {
      error << path_ << " - Server validation error:\n" << e.GetErrorMessage();
      const auto* refusal = dynamic_cast<const QmOrbaluxException*>(&e);
      // Only code 11 counts as a refused version; other failures leave versionRejected false and
      // are reported through error alone.
      if (refusal != nullptr && refusal->GetCode() == 11 && server_ != nullptr) {
        versionRejected = true;
        server_->SetVersionRejected(true);
      }
    }
  } else {
    AddTrailingBackslash(path_);
    error = FolderError();
  }
  usable_ = error.IsEmpty() && !versionRejected;
}

QmString TObDataLocation::FolderError() const {
  QmString error;
  // The copy matters: << appends to its left operand, so using path_ directly would change the
  // location's path.
  const QmString databaseIni = ExistingFile(QmString(path_) << kDatabaseIniName);
  if (databaseIni.IsEmpty()) {
    error << path_ << " - Invalid Data Path:\nCould not locate the DATABASE.INI file";
  } else if (!IsReadableFile(databaseIni)) {
    error << path_ << " - Invalid Data Path:\nYou do not have access to the DATABASE.INI file";
  }
  return error;
}

bool TObDataLocation::RecheckFolder(QmString& error) {
  error = IsLocal() ? FolderError() : QmString();
  const bool usable = error.IsEmpty();
  // Reports a change of state, not the state itself. When database.ini vanishes, the first call
  // returns true and the second false, though error is filled both times.
  if (!IsLocal() || usable == usable_) {
    return false;
  }
  usable_ = usable;
  return true;
}

TObDataLocation::~TObDataLocation() = default;

bool TObDataLocation::IsLocal() const {
  // Both tests are needed. After a logon path_ is a cache folder and only server_ marks the
  // location as remote; when the client could not be created, only the address in path_ does.
  return server_ == nullptr && !IsServerAddress(path_);
}

QmString& TObDataLocation::GetDisplayName(QmString& name) const {
  name = server_ != nullptr && *server_->GetAddress() != '\0' ? server_->GetAddress() : path_.GetCString();
  return name;
}

QmIniFile& TObDataLocation::GetDatabaseIni() {
  if (databaseIni_ == nullptr) {
    try {
      const QmString fileName = path_.IsEmpty() ? QmString() : ExistingFile(QmString(path_) << kDatabaseIniName);
      if (!fileName.IsEmpty()) {
        OpenDatabaseIni(fileName);
      }
    } catch (const QmException&) {
      databaseIni_.reset();
    }
    if (databaseIni_ == nullptr) {
      databaseIni_ = std::make_unique<QmIniFile>();
    }
  }
  return *databaseIni_;
}

void TObDataLocation::CloseDatabaseIni() {
  databaseIni_.reset();
}

void TObDataLocation::Refresh(bool rescan) {
  if (rescan) {
    rescanRequested_ = true;
  } else {
    // Zero means no checksum is known: Rescan then scans again but does not drop the existing
    // entries, unlike after a rescan request.
    checksum_ = 0;
  }
  CloseDatabaseIni();
}

void TObDataLocation::Rescan(TCatalogProgressDialog* dialog) try {
  const QmString wanted = QmString(path_) << kDatabaseIniName;
  const QmString fileName = path_.IsEmpty() ? QmString() : ExistingFile(wanted);
  // A missing file still gets a full path, so that it can be compared with the name of the open
  // document.
  const QmString current = fileName.IsEmpty() ? QmString(QmFileName(wanted).GetFullPath()) : fileName;
  // A checksum taken from a file under another name says nothing about this one, so it is
  // forgotten.
  if (databaseIni_ != nullptr && databaseIni_->GetFileName() != nullptr && current != databaseIni_->GetFileName()) {
    checksum_ = 0;
  }
  CloseDatabaseIni();
  const int16_t index = catalogue_.GetLocationIndex(this);
  if (!fileName.IsEmpty()) {
    // With no stored checksum, changed stays true and the file is scanned. With a matching CRC and
    // no request, the document is merely reopened and the entries stay.
    bool changed = true;
    if (checksum_ == 0) {
      checksum_ = BuildCRC32(0, fileName);
    } else {
      const uint32_t crc = BuildCRC32(0, fileName);
      changed = crc != checksum_ || rescanRequested_;
      if (crc != checksum_) {
        // Different content turns into a rescan request, so the old entries are removed before the
        // scan. If opening or scanning then throws, the flag is still set and the next Rescan
        // repeats the work.
        rescanRequested_ = true;
        checksum_ = crc;
      }
    }
    OpenDatabaseIni(fileName);
    if (changed) {
      if (rescanRequested_) {
        catalogue_.RemoveLocationEntries(index, false);
      }
      ScanDatabaseIni(dialog);
    }
  } else {
    databaseIni_ = std::make_unique<QmIniFile>();
    catalogue_.RemoveLocationEntries(index, false);
    ScanDatabaseIni(dialog);
  }
  rescanRequested_ = false;
}
QM_TRAIL("Rescan()", kClass)

void TObDataLocation::ScanDatabaseIni(TCatalogProgressDialog* dialog) try {
  if (dialog != nullptr) {
    dialog->SetText("Verifying Access To Databases");
  }
  const int16_t index = catalogue_.GetLocationIndex(this);
  QmIniFile& document = GetDatabaseIni();
  const int32_t count = document.GetNumSections();
  // A negative index means the catalogue does not hold this location, so nothing is entered.
  for (int32_t i = 0; i < count && index >= 0; ++i) {
    if (dialog != nullptr) {
      dialog->SetPercent(i * 100 / count);
    }
    QmIniSection& section = *document.GetSection(i);
    if (section.GetNumLines() == 0) {
      continue;
    }
    const TCatalogSection kind = ClassifySection(section, i);
    // The section's position i is stored in the entry, which ties it to the order of sections in
    // the current document.
    const DataLocStruct entry{kind.id, index, kind.number, static_cast<int16_t>(i)};
    if (kind.list == kDatabaseList || kind.list == kExpectedRateList || kind.list == kReferentRateList) {
      // An id already in its list is skipped, so the first section to enter wins. The lookup comes
      // first because the usability check opens files.
      if (catalogue_.FindEntry(kind.id, kind.list) != -1 || !IsSectionUsable(section)) {
        continue;
      }
      if (kind.list == kDatabaseList) {
        QmString population(section.GetString("PopHeader", ""));
        if (population.IsEmpty()) {
          population = section.GetString("Pop1", "");
        }
        // A database without a readable population file is still entered, with this flag false.
        catalogue_.AddDatabase(entry, !population.IsEmpty() && IsReadableFile(LocateFile(population)));
      } else if (kind.list == kExpectedRateList) {
        catalogue_.AddExpectedRateTable(entry);
      } else {
        catalogue_.AddReferentRateTable(entry);
      }
    } else if (kind.list == kStdPopulationList) {
      // A named population is matched by name, an unnamed one by its id.
      const bool taken = kind.name.IsEmpty() ? catalogue_.FindEntry(kind.id, kStdPopulationList) != -1
                                             : catalogue_.FindStdPopulationByName(kind.name) != -1;
      if (!taken && IsSectionUsable(section)) {
        catalogue_.AddStdPopulation({kind.id, index, 0, static_cast<int16_t>(i)}, kind.name);
      }
    }
  }
}
QM_TRAIL("ScanDatabaseIni()", kClass)

bool TObDataLocation::IsSectionUsable(QmIniSection& section) {
  return GetUnusableReason(section).IsEmpty();
}

QmString TObDataLocation::GetUnusableReason(QmIniSection& section) {
  const char* minimum = section.GetString("MinimumVersion", "");
  if (!MeetsMinimumVersion(minimum)) {
    return QmString("it needs version ") << minimum << " of the program";
  }
  // Names leading outside the folder are rejected before LocateFile touches the disk for the
  // section's files.
  if (const QmString climbing = GetClimbingFileLine(section); !climbing.IsEmpty()) {
    return QmString("its line ") << climbing << " names a file outside the folder of database.ini";
  }
  const QmString testFile = GetSectionTestFile(section);
  if (testFile.IsEmpty()) {
    return QmString("it names no CaseHeader, Case1, Sum1Header or Sum1_1 file");
  }
  const QmString format(section.GetString("Format", ""));
  for (const QmString& name : {testFile, format}) {
    const QmString path = name.IsEmpty() ? QmString() : LocateFile(name);
    if (!path.IsEmpty() && !IsReadableFile(path)) {
      return UnreadableReason(path);
    }
  }
  return QmString();
}

bool TObDataLocation::MeetsMinimumVersion(const char* version) const {
  // The leading :: selects the free function; without it lookup would stop at this member, which
  // takes one argument.
  return ::MeetsMinimumVersion(catalogue_.GetProgramVersion(), version);
}

bool TObDataLocation::Login(TWindow* parent) {
  if (server_ == nullptr) {
    // Without a client this is true for a folder and false for a server address whose client could
    // not be created.
    return IsLocal();
  }
  if (!catalogue_.GetUserInterface().RunLoginDialog(parent, *this)) {
    return false;
  }
  usable_ = true;
  return true;
}

void TObDataLocation::SetLogon(bool loggedOn) try {
  QmString cacheFolder;
  if (loggedOn && server_ != nullptr) {
    cacheFolder = BuildCacheFolder(server_->GetUserName(), server_->GetHost(), server_->GetPort());
  }
  usable_ = loggedOn;
  Refresh(true);
  if (server_ == nullptr) {
    return;
  }
  if (loggedOn) {
    TPreferences().SetRemoteLastUser(server_->GetUserName());
    // Logging off does not restore the address here; path_ keeps the cache folder.
    path_ = cacheFolder;
    catalogue_.ShowServerGadget(false);
  } else {
    server_->SetPassword("");
  }
}
QM_TRAIL("SetLogon()", kClass)

bool TObDataLocation::CacheVersion(QmString& text, bool write) try {
  if (server_ == nullptr) {
    return false;
  }
  QmString folder;
  try {
    // Built from the client's details rather than path_, which is still the server's address
    // before a logon.
    folder = BuildCacheFolder(server_->GetUserName(), server_->GetHost(), server_->GetPort());
  } catch (const QmException&) {
    return false;
  }
  const QmString fileName = ExistingFile(folder << kVersionIniName);
  if (fileName.IsEmpty() || !IsOwnCacheFolder(QmFileName(fileName).GetLocation())) {
    return false;
  }
  QmIniFile document(fileName, true, true, kCatalogIniOpenMode);
  QmIniSection& version = *document.GetSection("Version");
  if (write) {
    version.SetString("User", text);
    document.Write(true, kCatalogIniOpenMode);
    return true;
  }
  const QmString stored(version.GetString("User", ""));
  if (stored.IsEmpty() || stored == text) {
    return false;
  }
  text = stored;
  return true;
}
QM_TRAIL("CacheVersion()", kClass)

void TObDataLocation::OpenDatabaseIni(const char* fileName) {
  databaseIni_ = std::make_unique<QmIniFile>(fileName, true, true, kCatalogIniOpenMode);
}

QmString TObDataLocation::LocateFile(const char* relativeName) const {
  const QmString wanted = LocationFileName(path_, relativeName);
  const QmString found = ExistingFile(wanted);
  // A missing file keeps the wanted name, so a later failure to open can still name it.
  return found.IsEmpty() ? wanted : found;
}

QmString TObDataLocation::ExistingFile(const char* fileName) {
  QmFileName name(fileName);
  return name.MatchExistingCase() ? QmString(name.GetFullPath()) : QmString();
}

QmString TObDataLocation::UnreadableReason(const char* fileName) {
  try {
    QmIO file(fileName, QM_IO_READ);
  } catch (const QmException& failure) {
    return QmString(failure.GetErrorMessage());
  }
  // Reached when the open succeeds although IsReadableFile said no, as for something that is not a
  // regular file.
  return QmString("Error in opening file '") << fileName << "'.";
}

bool TObDataLocation::IsReadableFile(const char* fileName) {
  struct stat status {};
  // The type is checked before opening because a folder can open for reading and a pipe could
  // block.
  return ::stat(fileName, &status) == 0 && S_ISREG(status.st_mode) && QmIOInterface::CanOpen(fileName, QM_IO_READ);
}
