// TObData: the catalogue. It owns the data locations the user selected in the preferences and lists what they
// hold in four lists: databases (0), expected-rate tables (1), referent-rate tables (2) and standard populations
// (3). Each entry points back to its location and to its section of that location's database.ini. The program has
// one catalogue (GetObData), used on the GUI thread only; tests make their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/catalog/catalog_ui.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/headless_catalog_ui.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/server_comm_interface.h"
#include "library/core/qm_sorted_vector.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"

class QmIniSection;
class TWindow;

// One catalogue entry. In the database list ID holds the population flag (0 or 1) instead; the database IDs are the
// catalogue's sorted IDs, at the same positions.
struct DataLocStruct {
  int32_t ID = 0;
  int16_t location = 0;
  // The section's number less one; 0 for standard populations.
  int16_t number = 0;
  // The section's index in the location's database.ini.
  int16_t section = 0;
};

class TObData {
 public:
  static constexpr int32_t kServerGadget = 1818;
  static constexpr uint16_t kDefaultServerPort = 2038;

  TObData();
  TObData(const TObData&) = delete;
  TObData& operator=(const TObData&) = delete;
  ~TObData();

  // Set by the shell: the program's version text, the main window's status bar (not owned), the user interface
  // (not owned; null: the catalogue's own headless recorder), the maker of server clients, and the host of the
  // default server location used when no location is set.
  void SetProgramVersion(const char* version) { programVersion_ = version; }
  const QmString& GetProgramVersion() const noexcept { return programVersion_; }
  void SetStatusBar(TStatusBarGadgets* statusBar) noexcept { statusBar_ = statusBar; }
  void SetUserInterface(TCatalogUI* ui) noexcept { ui_ = ui; }
  TCatalogUI& GetUserInterface() noexcept { return ui_ != nullptr ? *ui_ : headless_; }
  void SetServerCommFactory(ServerCommFactory factory) { serverCommFactory_ = std::move(factory); }
  // A new client for a server location; without a factory this raises "No server client is available.".
  std::unique_ptr<ServerCommInterface> CreateServerComm(TObDataLocation* location) const;
  void SetDefaultServerHost(const char* host) { defaultServerHost_ = host; }
  const QmString& GetDefaultServerHost() const noexcept { return defaultServerHost_; }

  // The error texts of the locations that failed, each followed by "\n\n".
  const QmString& GetMessageText() const noexcept { return messageText_; }
  void ClearMessageText() { messageText_.Clear(); }
  // The first server location that refused the program's version, -1 when none.
  int16_t GetUpdateLocation() const noexcept { return updateLocation_; }
  bool IsVerified() const noexcept { return verified_; }

  // Rebuilds the locations from those the preferences select (PreferredLocations).
  void LoadLocations();
  // The catalogue of a run outside the program's windows, loaded as the program loads its own: the program's version,
  // the folder location that leads when one is given (its databases and tables come before the others' of the same
  // IDs), then the folder locations the preferences select, in their order (a server location needs the login that
  // only a run on that server gives), verified without a window.
  void LoadRunLocations(const char* leader);
  // The index of the location with exactly this path; otherwise a new location on it, appended even when it
  // failed (its error then joins the message text).
  int16_t AddLocation(const char* path);
  // Clear, then takes over locations made for this catalogue, in their order.
  void AdoptLocations(std::vector<std::unique_ptr<TObDataLocation>> locations);
  // Empties the lists and deletes every location.
  void Clear();
  // Null for an index out of range.
  TObDataLocation* GetLocation(int16_t index) const;
  int16_t GetLocationIndex(const TObDataLocation* location) const;
  // The first location whose path, or a server location's display name, equals the text; -1 when none.
  int16_t FindLocation(const char* text) const;
  int16_t GetNumLocations(bool usableOnly) const;
  // All server locations, or those that are usable and whose client holds a password.
  int16_t GetNumServerLocations(bool loggedOnOnly) const;
  // Verifies every location in a progress dialog: logs on to servers, brings their caches up to date (with the
  // referent rates when withRates) and rescans. A folder location whose database.ini went since the last
  // verification is named to the user, and what it held is looked for in the later locations. False, after telling
  // the user (and naming such folders), when no usable location or no database remains.
  bool VerifyDataLocations(TWindow* parent, bool withRates);
  // dropRates: removes the location's referent-rate entries, then every location from it on forgets its checksum;
  // otherwise the location rescans from scratch and the later ones forget their checksums.
  void ResetLocationsFrom(int16_t index, bool dropRates);
  // Shows (creating it when missing) or removes the server gadget of the status bar.
  void ShowServerGadget(bool remove);

  void AddDatabase(DataLocStruct entry, bool hasPopulation);
  void AddExpectedRateTable(const DataLocStruct& entry);
  void AddReferentRateTable(const DataLocStruct& entry);
  void AddStdPopulation(const DataLocStruct& entry, const char* name);
  // Removes the location's entries from the referent-rate list, and unless ratesOnly from the other lists too.
  // Other entries keep their location indexes.
  void RemoveLocationEntries(int16_t location, bool ratesOnly);

  // Lookups never raise: an unknown ID, index, type or name gives -1, 0, false or null.
  int16_t FindEntry(int32_t id, int16_t type) const;
  int16_t FindStdPopulationByName(const char* name) const;
  int16_t GetNumEntries(int16_t type) const;
  const DataLocStruct* GetEntry(int16_t index, int16_t type) const;
  // The entry's ID (a database's from the sorted IDs); 0 when there is no such entry.
  int32_t GetEntryID(int16_t index, int16_t type) const;
  const char* GetStdPopulationName(int16_t index) const;
  TObDataLocation* GetLocationByID(int32_t id, int16_t type) const;
  QmIniSection* GetSection(int16_t index, int16_t type) const;
  QmIniSection* GetSectionByID(int32_t id, int16_t type) const;
  // Why the section of that ID and type in a location's database.ini (of the location of that index, unless it is
  // -1) did not enter the catalogue (a file it names outside the folder or unreadable, the version it needs); empty
  // when no such location holds such a section.
  QmString GetUnusableReason(int32_t id, int16_t type, int16_t location = -1) const;
  // Location index x 1000 + number.
  int32_t GetEntryKey(int16_t index, int16_t type) const;
  bool HasPopulationFile(int16_t index) const;
  TObDataLocation* GetStdPopulationLocation(const char* name) const;
  QmIniSection* GetStdPopulationSection(const char* name) const;

 private:
  using SortedIDs = QmSortedVector<int32_t, QmVector<int32_t>, QmPredicateLess<int32_t>, QmPredicateEqual<int32_t>>;

  const QmVector<DataLocStruct>* GetList(int16_t type) const;
  // The locations the preferences select: "DataLocationSel" 1, 2, ... up to the first empty one; without any,
  // "DataPrimary" (or the server "IPAddress":"IPPort", or the default server) and "DataSecondary".
  std::vector<QmString> PreferredLocations() const;
  // Asks every server location for its version while an update location is set; differing answers clear it.
  void CompareServerVersions();
  void VerifyLocation(int16_t index, TWindow* parent, bool withRates, TCatalogProgressDialog& dialog, QmString& lost);

  std::vector<std::unique_ptr<TObDataLocation>> locations_;
  TStatusBarGadgets* statusBar_ = nullptr;
  QmString programVersion_;
  QmString messageText_;
  int16_t updateLocation_ = -1;
  bool verified_ = false;
  SortedIDs sortedIDs_;
  QmVector<DataLocStruct> lists_[4];
  QmVector<QmString> stdPopulationNames_;

  TCatalogUI* ui_ = nullptr;
  THeadlessCatalogUI headless_;
  ServerCommFactory serverCommFactory_;
  QmString defaultServerHost_;
};

// The program's one catalogue.
TObData& GetObData();
