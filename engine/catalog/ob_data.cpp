/*
 * Keeps the catalogue of data locations and of the databases, rate tables and standard populations
 * listed for them. Loading turns the preferences into locations; a verification then visits these
 * in index order, logging on to servers and rescanning what is usable. Lookups run from an ID or
 * name to a list position, from there to an entry, and from the entry to its location and
 * database.ini section. Entries name their location by index, so the order of locations_ must hold
 * while entries exist. The sorted IDs and the population names run parallel to their lists and
 * must change together with them.
 */
#include "engine/catalog/ob_data.h"

#include <utility>

#include "engine/catalog/database_ini.h"
#include "engine/prefs/path_helpers.h"
#include "engine/prefs/preferences.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClass = "TObData";
constexpr const char* kVerifyCaption = "Verify Data Locations";
constexpr const char* kPreferencesAdvice = "You may use the Preferences to change your data locations.";
constexpr int32_t kDisplayNameLimit = 42;
constexpr int32_t kDisplayNameTail = 40;

// The catalogue's progress dialog for the length of a verification: the main window is disabled meanwhile.
class VerificationDialog {
 public:
  // The dialog is made in the initializer list, before the main window is disabled, so a failure
  // to create it leaves the main window enabled.
  VerificationDialog(TCatalogUI& ui, TWindow* parent)
      : ui_(ui), dialog_(ui.CreateMultiProgressDialog(parent, "Verifying Selected Data Locations")) {
    ui_.EnableMainWindow(false);
  }
  VerificationDialog(const VerificationDialog&) = delete;
  VerificationDialog& operator=(const VerificationDialog&) = delete;
  ~VerificationDialog() {
    // The main window is enabled before the dialog goes, so there is no moment with the dialog
    // gone and the main window still disabled.
    ui_.EnableMainWindow(true);
    dialog_.reset();
  }
  TCatalogProgressDialog& Get() { return *dialog_; }

 private:
  TCatalogUI& ui_;
  std::unique_ptr<TCatalogProgressDialog> dialog_;
};

}  // namespace

TObData::TObData() : defaultServerHost_("localhost") {}

TObData::~TObData() {
  // Done here rather than left to the members' own destructors: locations_ is declared first and
  // would go last, whereas now the locations, which were given a reference to this catalogue, go
  // while its other members still exist.
  Clear();
}

std::unique_ptr<ServerCommInterface> TObData::CreateServerComm(TObDataLocation* location) const {
  if (!serverCommFactory_) {
    QmException::Throw("No server client is available.", kClass);
  }
  return serverCommFactory_(location);
}

void TObData::LoadLocations() try {
  Clear();
  updateLocation_ = -1;
  messageText_.Clear();
  for (const QmString& path : PreferredLocations()) {
    AddLocation(path);
  }
  // The versions are compared only when a location is unusable and a server has refused the
  // program's version; otherwise there is no update location to confirm or withdraw.
  if (GetNumLocations(true) < GetNumLocations(false) && updateLocation_ != -1) {
    CompareServerVersions();
  }
}
QM_TRAIL("LoadLocations()", kClass)

void TObData::LoadRunLocations(const char* leader) try {
  Clear();
  updateLocation_ = -1;
  messageText_.Clear();
  QmString version;
  // Set before the first AddLocation, because each new location is handed this catalogue while it
  // is being built.
  SetProgramVersion(TPreferences().GetProductVersion(version));
  // The leader gets index 0. If the preferences select the same path again, AddLocation finds it
  // and adds no second location.
  if (leader != nullptr && *leader != '\0') {
    AddLocation(leader);
  }
  for (const QmString& path : PreferredLocations()) {
    if (!IsServerAddress(path)) {
      AddLocation(path);
    }
  }
  // Skipping the server addresses can leave nothing to load, and a verification would then report
  // that there are no valid data locations.
  if (!locations_.empty()) {
    VerifyDataLocations(nullptr, false);
  }
}
QM_TRAIL("LoadRunLocations()", kClass)

std::vector<QmString> TObData::PreferredLocations() const {
  const TPreferences preferences;
  std::vector<QmString> paths;
  QmString location;
  // The first empty number ends the list: with 1, 2 and 4 set, only 1 and 2 are taken.
  for (int32_t n = 1; !preferences.GetDataLocation(location, n, true).IsEmpty(); ++n) {
    paths.push_back(location);
  }
  if (!paths.empty()) {
    return paths;
  }
  // Fallback when no numbered selection exists. The primary is the stored one, else the server
  // address with its port, else the default host with port 2038, so the returned list is never
  // empty.
  QmString primary;
  preferences.GetDataPrimary(primary);
  QmString address;
  if (primary.IsEmpty() && !preferences.GetIPAddress(address).IsEmpty()) {
    primary << "obp://" << address << ':' << preferences.GetIPPort();
  } else if (primary.IsEmpty()) {
    primary << "obp://" << defaultServerHost_ << ':' << kDefaultServerPort;
  }
  paths.push_back(primary);
  QmString secondary;
  if (!preferences.GetDataSecondary(secondary).IsEmpty()) {
    paths.push_back(secondary);
  }
  return paths;
}

// Takes the first server's answer as the reference and compares the later ones with it. The first
// difference clears updateLocation_ and adds one message; the check at the top of the loop then
// ends the work, so the message appears once.
void TObData::CompareServerVersions() {
  QmString first;
  bool answered = false;
  for (const std::unique_ptr<TObDataLocation>& location : locations_) {
    if (updateLocation_ == -1) {
      return;
    }
    if (location->IsLocal()) {
      continue;
    }
    QmString version;
    try {
      if (location->GetServerComm() == nullptr) {
        QmException::Throw("No server client", kClass);
      }
      location->GetServerComm()->GetServerVersion(version);
    } catch (const QmException&) {
      // A server that can't be asked counts as answering "Unknown". It therefore differs from a
      // server that gives a real version, but agrees with another that failed too.
      version = "Unknown";
    }
    if (!answered) {
      first = version;
      answered = true;
    } else if (version != first) {
      updateLocation_ = -1;
      messageText_ << "The server versions used are not all the same.\n\n";
    }
  }
}

int16_t TObData::AddLocation(const char* path) {
  // A path already present gives back its index, so a location is not listed twice. The comparison
  // is on the exact path text.
  const int16_t found = [&] {
    for (size_t i = 0; i < locations_.size(); ++i) {
      if (locations_[i]->GetPath() == path) {
        return static_cast<int16_t>(i);
      }
    }
    return int16_t{-1};
  }();
  if (found != -1) {
    return found;
  }
  QmString error;
  bool versionRejected = false;
  locations_.push_back(std::make_unique<TObDataLocation>(*this, path, error, versionRejected));
  const auto index = static_cast<int16_t>(locations_.size() - 1);
  if (!error.IsEmpty()) {
    messageText_ << error << "\n\n";
  }
  // Only the first refusal is kept; later ones leave updateLocation_ as it is.
  if (versionRejected && updateLocation_ == -1) {
    updateLocation_ = index;
  }
  return index;
}

void TObData::AdoptLocations(std::vector<std::unique_ptr<TObDataLocation>> locations) {
  Clear();
  locations_ = std::move(locations);
}

// The entries go together with the locations, since their indexes would otherwise point at nothing
// or at a different location. The message text, the update location and the verified flag stay,
// which is why both loaders reset the first two themselves.
void TObData::Clear() {
  sortedIDs_.clear();
  for (QmVector<DataLocStruct>& list : lists_) {
    list.clear();
  }
  stdPopulationNames_.clear();
  locations_.clear();
}

TObDataLocation* TObData::GetLocation(int16_t index) const {
  return index >= 0 && static_cast<size_t>(index) < locations_.size() ? locations_[index].get() : nullptr;
}

int16_t TObData::GetLocationIndex(const TObDataLocation* location) const {
  for (size_t i = 0; i < locations_.size(); ++i) {
    if (locations_[i].get() == location) {
      return static_cast<int16_t>(i);
    }
  }
  return -1;
}

int16_t TObData::FindLocation(const char* text) const {
  for (size_t i = 0; i < locations_.size(); ++i) {
    const TObDataLocation& location = *locations_[i];
    QmString name;
    if (location.GetPath() == text || (!location.IsLocal() && location.GetDisplayName(name) == text)) {
      return static_cast<int16_t>(i);
    }
  }
  return -1;
}

int16_t TObData::GetNumLocations(bool usableOnly) const {
  int16_t count = 0;
  for (const std::unique_ptr<TObDataLocation>& location : locations_) {
    count += !usableOnly || location->IsUsable();
  }
  return count;
}

int16_t TObData::GetNumServerLocations(bool loggedOnOnly) const {
  int16_t count = 0;
  for (const std::unique_ptr<TObDataLocation>& location : locations_) {
    const ServerCommInterface* server = location->GetServerComm();
    if (!location->IsLocal() &&
        (!loggedOnOnly || (location->IsUsable() && server != nullptr && *server->GetPassword() != '\0'))) {
      ++count;
    }
  }
  return count;
}

bool TObData::VerifyDataLocations(TWindow* parent, bool withRates) try {
  TCatalogUI& ui = GetUserInterface();
  // The folder locations that were usable and no longer are, each named with its error.
  QmString lost;
  {
    // The inner block ends the dialog and enables the main window again before a message is shown,
    // and does so too when a verification step raises.
    VerificationDialog dialog(ui, parent);
    dialog.Get().Show();
    dialog.Get().SetOverall("Init", 5);
    dialog.Get().EnableCancel(false);
    // Ascending order matters: a location that changed resets the ones after it, and these are
    // then rescanned later in this same pass.
    for (size_t i = 0; i < locations_.size(); ++i) {
      VerifyLocation(static_cast<int16_t>(i), parent, withRates, dialog.Get(), lost);
    }
    verified_ = true;
  }
  // Rate tables and standard populations alone are not enough; at least one database must be
  // listed.
  if (GetNumLocations(true) == 0 || lists_[kDatabaseList].empty()) {
    ui.ShowMessage(parent,
                   QmString(lost) << "There are no valid data locations or databases.\n\n"
                                  << kPreferencesAdvice,
                   kVerifyCaption, TMessageIcon::kExclamation);
    return false;
  }
  if (!lost.IsEmpty()) {
    ui.ShowMessage(parent, QmString("ALERT:\n\nInvalid Data Location.\n\n") << lost << kPreferencesAdvice,
                   kVerifyCaption, TMessageIcon::kExclamation);
  }
  return true;
}
QM_TRAIL("VerifyDataLocations()", kClass)

void TObData::VerifyLocation(int16_t index, TWindow* parent, bool withRates, TCatalogProgressDialog& dialog,
                             QmString& lost) {
  const auto count = static_cast<int32_t>(locations_.size());
  TObDataLocation& location = *locations_[static_cast<size_t>(index)];
  // A folder that went (or came back) since the last verification: the entries it held go, and the later locations
  // are scanned afresh, since theirs may have been left out for the same IDs.
  QmString error;
  if (location.RecheckFolder(error)) {
    if (!location.IsUsable()) {
      lost << error << "\n\n";
    }
    RemoveLocationEntries(index, false);
    ResetLocationsFrom(index, false);
  }
  QmString name;
  location.GetDisplayName(name);
  // A long name keeps its end: one of 50 characters loses its first 10 and becomes ".." plus the
  // last 40, which is 42 in all.
  if (name.GetLength() > kDisplayNameLimit) {
    name = QmString("..") << name.GetSubstring(name.GetLength() - kDisplayNameTail, kDisplayNameTail);
  }
  QmString text;
  text << "Location #" << static_cast<int32_t>(index + 1) << " of " << count << "  " << name;
  // The bar stands at the middle of this location's share while it is worked on and at the end of
  // it afterwards. For the second of four that is 300 / 8 = 37, then 200 / 4 = 50.
  dialog.SetOverall(text, (200 * index + 100) / (2 * count));
  if (!location.IsLocal()) {
    const ServerCommInterface* server = location.GetServerComm();
    // No login is tried when the client already has one or when the server refused the program's
    // version.
    if (server != nullptr && !server->HasLogin() && !server->GetVersionRejected()) {
      dialog.SetText("Establishing Server Connection");
      dialog.SetPercent(10);
      if (!location.Login(parent)) {
        location.SetLogon(false);
      }
    }
    // The rates are brought up to date only when asked for and after the databases succeeded; a
    // failure of either ends the logon.
    if (location.IsUsable() &&
        (!location.VerifyServerDatabases(dialog) || (withRates && !location.VerifyServerRates(dialog)))) {
      location.SetLogon(false);
    }
  }
  // Usability is asked again because the login and cache steps above may have changed it. An
  // unusable server resets itself and the later locations only once an earlier verification has
  // completed, as verified_ is set after the loop.
  if (location.IsUsable()) {
    location.Rescan(&dialog);
  } else if (verified_ && !location.IsLocal()) {
    ResetLocationsFrom(index, false);
  }
  dialog.SetOverall(nullptr, (100 * index + 100) / count);
}

void TObData::ResetLocationsFrom(int16_t index, bool dropRates) {
  if (index < 0) {
    return;
  }
  if (dropRates) {
    RemoveLocationEntries(index, true);
  }
  for (size_t i = static_cast<size_t>(index); i < locations_.size(); ++i) {
    // Without dropRates, index 1 of three passes true to location 1 and false to location 2,
    // leaving location 0 alone. With dropRates both get false.
    locations_[i]->Refresh(!dropRates && i == static_cast<size_t>(index));
  }
}

void TObData::ShowServerGadget(bool remove) {
  if (statusBar_ == nullptr) {
    return;
  }
  if (remove) {
    if (statusBar_->HasGadget(kServerGadget)) {
      statusBar_->RemoveGadget(kServerGadget);
      statusBar_->Layout();
    }
    return;
  }
  if (!statusBar_->HasGadget(kServerGadget)) {
    statusBar_->InsertBitmapGadget(kServerGadget, kServerGadget, 2, 1);
    statusBar_->Layout();
  }
  statusBar_->SelectGadgetImage(kServerGadget, 0);
}

void TObData::AddDatabase(DataLocStruct entry, bool hasPopulation) {
  // The list entry goes in at the position the sorted IDs report, which keeps both in step: adding
  // 20 to 10 and 30 puts it at position 1 in each. The ID must be added before the next line
  // overwrites it with the population flag.
  const int32_t position = sortedIDs_.Add(entry.ID);
  entry.ID = hasPopulation ? 1 : 0;
  lists_[kDatabaseList].insert(lists_[kDatabaseList].begin() + position, entry);
}

void TObData::AddExpectedRateTable(const DataLocStruct& entry) {
  lists_[kExpectedRateList].push_back(entry);
}

void TObData::AddReferentRateTable(const DataLocStruct& entry) {
  lists_[kReferentRateList].push_back(entry);
}

void TObData::AddStdPopulation(const DataLocStruct& entry, const char* name) {
  lists_[kStdPopulationList].push_back(entry);
  stdPopulationNames_.push_back(QmString(name));
}

void TObData::RemoveLocationEntries(int16_t location, bool ratesOnly) {
  for (int16_t type = kDatabaseList; type <= kStdPopulationList; ++type) {
    if (ratesOnly && type != kReferentRateList) {
      continue;
    }
    QmVector<DataLocStruct>& list = lists_[type];
    // Runs backwards so that an erase doesn't shift entries still to be checked. The parallel ID
    // or name is erased at the same position.
    for (size_t i = list.size(); i-- > 0;) {
      if (list.at(i).location != location) {
        continue;
      }
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      if (type == kDatabaseList) {
        sortedIDs_.erase(sortedIDs_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (type == kStdPopulationList) {
        stdPopulationNames_.erase(stdPopulationNames_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

const QmVector<DataLocStruct>* TObData::GetList(int16_t type) const {
  return type >= kDatabaseList && type <= kStdPopulationList ? &lists_[type] : nullptr;
}

int16_t TObData::FindEntry(int32_t id, int16_t type) const {
  // Database IDs are looked up in sortedIDs_, because the entries' own ID field holds the
  // population flag. The other lists are searched from the front, so of equal IDs the one added
  // first is found.
  if (type == kDatabaseList) {
    return static_cast<int16_t>(sortedIDs_.Find(id));
  }
  const QmVector<DataLocStruct>* list = GetList(type);
  if (list != nullptr) {
    for (size_t i = 0; i < list->size(); ++i) {
      if (list->at(i).ID == id) {
        return static_cast<int16_t>(i);
      }
    }
  }
  return -1;
}

int16_t TObData::FindStdPopulationByName(const char* name) const {
  for (size_t i = 0; i < stdPopulationNames_.size(); ++i) {
    // Empty names are skipped, so a search for an empty name finds nothing.
    if (!stdPopulationNames_.at(i).IsEmpty() && stdPopulationNames_.at(i) == name) {
      return static_cast<int16_t>(i);
    }
  }
  return -1;
}

int16_t TObData::GetNumEntries(int16_t type) const {
  const QmVector<DataLocStruct>* list = GetList(type);
  return list != nullptr ? static_cast<int16_t>(list->size()) : 0;
}

const DataLocStruct* TObData::GetEntry(int16_t index, int16_t type) const {
  const QmVector<DataLocStruct>* list = GetList(type);
  // The result points into the list itself, so don't keep it while entries are added or removed.
  // The -1 of a failed search gives null here, which lets callers pass a Find result straight in.
  return list != nullptr && index >= 0 && static_cast<size_t>(index) < list->size() ? &list->at(index) : nullptr;
}

int32_t TObData::GetEntryID(int16_t index, int16_t type) const {
  const DataLocStruct* entry = GetEntry(index, type);
  if (entry == nullptr) {
    return 0;
  }
  return type == kDatabaseList ? sortedIDs_.at(index) : entry->ID;
}

const char* TObData::GetStdPopulationName(int16_t index) const {
  return GetEntry(index, kStdPopulationList) != nullptr ? stdPopulationNames_.at(index).GetCString() : nullptr;
}

TObDataLocation* TObData::GetLocationByID(int32_t id, int16_t type) const {
  const DataLocStruct* entry = GetEntry(FindEntry(id, type), type);
  return entry != nullptr ? GetLocation(entry->location) : nullptr;
}

QmIniSection* TObData::GetSection(int16_t index, int16_t type) const {
  const DataLocStruct* entry = GetEntry(index, type);
  TObDataLocation* location = entry != nullptr ? GetLocation(entry->location) : nullptr;
  if (location == nullptr) {
    return nullptr;
  }
  try {
    QmIniFile& document = location->GetDatabaseIni();
    // The stored section index is checked against the present document, which may hold fewer
    // sections than when the entry was made.
    return entry->section < document.GetNumSections() ? document.GetSection(entry->section) : nullptr;
  } catch (const QmException&) {
    return nullptr;
  }
}

QmIniSection* TObData::GetSectionByID(int32_t id, int16_t type) const {
  return GetSection(FindEntry(id, type), type);
}

// Searches the database.ini documents rather than the lists, since a section that was left out has
// no entry. Sections without lines are passed over, and the first match in location order decides.
QmString TObData::GetUnusableReason(int32_t id, int16_t type, int16_t location) const {
  for (size_t index = 0; index < locations_.size(); ++index) {
    if (location != -1 && static_cast<size_t>(location) != index) {
      continue;
    }
    TObDataLocation& place = *locations_[index];
    QmIniFile& document = place.GetDatabaseIni();
    for (int32_t i = 0; i < document.GetNumSections(); ++i) {
      QmIniSection& section = *document.GetSection(i);
      const TCatalogSection kind = ClassifySection(section, i);
      if (kind.list == type && kind.id == id && section.GetNumLines() > 0) {
        return place.GetUnusableReason(section);
      }
    }
  }
  return QmString();
}

int32_t TObData::GetEntryKey(int16_t index, int16_t type) const {
  const DataLocStruct* entry = GetEntry(index, type);
  // Location 2 with number 15 gives 2015.
  return entry != nullptr ? entry->location * 1000 + entry->number : 0;
}

bool TObData::HasPopulationFile(int16_t index) const {
  const DataLocStruct* entry = GetEntry(index, kDatabaseList);
  return entry != nullptr && entry->ID != 0;
}

TObDataLocation* TObData::GetStdPopulationLocation(const char* name) const {
  const DataLocStruct* entry = GetEntry(FindStdPopulationByName(name), kStdPopulationList);
  return entry != nullptr ? GetLocation(entry->location) : nullptr;
}

QmIniSection* TObData::GetStdPopulationSection(const char* name) const {
  return GetSection(FindStdPopulationByName(name), kStdPopulationList);
}

TObData& GetObData() {
  // Built on the first call and destroyed at program exit, when its destructor deletes the
  // remaining locations.
  static TObData catalogue;
  return catalogue;
}
