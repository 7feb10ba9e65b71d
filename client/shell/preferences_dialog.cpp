#include "client/shell/preferences_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include "client/shell/control_helpers.h"
#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/server_address_dialog.h"
#include "client/shell/server_version_dialog.h"
#include "client/shell/shell_dialogs.h"
#include "client/shell/shell_windows.h"
#include "engine/catalog/ob_data.h"
#include "engine/prefs/path_helpers.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/static_control.h"
#include "platform/ui/window_handles.h"

namespace {

constexpr const char* kUserCaption = "User-Defined Variables Location";
constexpr const char* kTempCaption = "Temporary Files Location";
constexpr const char* kLocationsCaption = "Data Locations";
constexpr const char* kServerPrefix = "Client-Server:  ";
constexpr const char* kLocalPrefix = "Local:  ";
constexpr const char* kDefaultFontName = "Arial";
constexpr int32_t kDefaultFontSize = 8;
constexpr int kFolderLimit = 260;
constexpr size_t kDisplayNameLimit = 42;
constexpr size_t kDisplayNameTail = 40;
constexpr const char* kDefaultPort = "2038";

// Whether a component of the path, between separators of either kind, is "." or "..".
bool HasDotComponent(const std::string& folder) {
  for (size_t start = 0;;) {
    const size_t end = folder.find_first_of("/\\", start);
    const std::string part = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "." || part == "..") {
      return true;
    }
    if (end == std::string::npos) {
      return false;
    }
    start = end + 1;
  }
}

// A folder is made when missing; false when a component is "." or ".." or it still does not exist.
bool MakeFolder(const std::string& folder) {
  if (folder.empty() || HasDotComponent(folder)) {
    return false;
  }
  if (!QmIOInterface::Exists(folder.c_str())) {
    ::mkdir(folder.c_str(), 0777);
  }
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether a file can be made in the folder (it is removed again).
bool CanWriteIn(const std::string& folder) {
  try {
    QmString probe;
    QmIOInterface::GetTempFileName(probe, folder.c_str(), "tmp");
    QmIOInterface::Delete(probe.GetCString());
    return true;
  } catch (const QmException&) {
    return false;
  }
}

bool InvalidFolder(TWindow* owner, const char* caption) {
  MessageBox(owner, "ALERT:\n\nInvalid path - the directory could not be created.", caption,
             MB_ICONEXCLAMATION | MB_OK);
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string EntryText(const std::string& location) {
  return (IsServerAddress(location.c_str()) ? kServerPrefix : kLocalPrefix) + location;
}

// The location of an entry's text: without its prefix and the blanks around it.
std::string EntryLocation(const std::string& text) {
  std::string location = text;
  for (const char* prefix : {"Client-Server:", "Local:"}) {
    if (StartsWith(location, prefix)) {
      location.erase(0, std::char_traits<char>::length(prefix));
      break;
    }
  }
  const size_t first = location.find_first_not_of(' ');
  const size_t last = location.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : location.substr(first, last - first + 1);
}

// A server address of the older settings without its "obp://" or "obp:\\" prefix.
std::string WithoutServerPrefix(const std::string& address) {
  if (StartsWith(address, "obp://") || StartsWith(address, "obp:\\\\")) {
    return address.substr(6);
  }
  return address;
}

// An older setting's DataPrimary or DataSecondary entry as a location: a server address as "obp://host:port"
// (port 2038 when none follows the first ":"), a folder as it is.
std::string OlderLocation(const std::string& entry) {
  if (!IsServerAddress(entry.c_str())) {
    return entry;
  }
  std::string rest = entry.substr(6);
  // The older folder lists end their values in a separator.
  while (!rest.empty() && (rest.back() == '/' || rest.back() == '\\')) {
    rest.pop_back();
  }
  const size_t colon = rest.find(':');
  const std::string port = colon == std::string::npos ? "" : rest.substr(colon + 1);
  return "obp://" + rest.substr(0, colon) + ":" + (port.empty() ? kDefaultPort : port);
}

void AddUnlisted(std::vector<std::string>& locations, const std::string& location) {
  for (const std::string& listed : locations) {
    if (listed == location) {
      return;
    }
  }
  locations.push_back(location);
}

// The first "DataPrimary" or "DataSecondary" entries of an older version: an empty first one is skipped, the next
// empty one ends the list.
template <typename Get>
void AddOlderList(std::vector<std::string>& locations, Get get) {
  for (int32_t n = 0; n < 5; ++n) {
    QmString entry;
    get(entry, n);
    if (entry.IsEmpty()) {
      if (n == 0) {
        continue;
      }
      return;
    }
    AddUnlisted(locations, OlderLocation(entry.GetCString()));
  }
}

int ScreenPixelsPerInch() {
  return TScreenDC().GetDeviceCaps(LOGPIXELSY);
}

}  // namespace

TPreferencesDialog::TPreferencesDialog(TWindow* parent, bool locked)
    : TResizeDialog(parent, "PreferencesBox"),
      list_(this, kLocationsId),
      userFolder_(this, kUserFolderId),
      tempFolder_(this, kTempFolderId),
      addServer_(this, kAddServerId),
      addLocal_(this, kAddLocalId),
      remove_(this, kRemoveId),
      up_(this, kUpId),
      down_(this, kDownId),
      userBrowse_(this, kUserBrowseId),
      tempBrowse_(this, kTempBrowseId),
      font_(this, kFontId),
      changeFont_(this, kChangeFontId),
      shading_(this, kShadingId),
      saveToDict_(this, kSaveToDictId),
      atStart_(this, kAtStartId),
      userVarDefs_(this, kUserVarDefsId),
      separatePages_(this, kSeparatePagesId),
      fontName_(kDefaultFontName),
      fontSize_(kDefaultFontSize),
      locked_(locked) {}

TPreferencesDialog::~TPreferencesDialog() = default;

const TResponseTable& TPreferencesDialog::Table() {
  using D = TPreferencesDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kChangeFontId, &D::CmChangeFont),
       Command(kWarningsId, &D::CmRestoreWarnings), Command(kUpId, &D::CmUp), Command(kDownId, &D::CmDown),
       Command(kRemoveId, &D::CmRemove), Command(kAddServerId, &D::CmAddServer), Command(kAddLocalId, &D::CmAddLocal),
       Command(kUserBrowseId, &D::CmBrowseUser), Command(kTempBrowseId, &D::CmBrowseTemp),
       Notify(kLocationsId, LBN_SELCHANGE, &D::LbnSelChange)});
  return table;
}

bool TPreferencesDialog::EvInitDialog(HWND focus) {
  const bool result = TResizeDialog::EvInitDialog(focus);
  FillLocationList(InitialLocations());
  list_.EnableWindow(!locked_);
  addServer_.EnableWindow(!locked_);
  addLocal_.EnableWindow(!locked_);
  UpdateButtons();

  const TPreferences preferences;
  for (const bool user : {true, false}) {
    TComboBox& box = user ? userFolder_ : tempFolder_;
    for (int32_t n = 0; n < 5; ++n) {
      QmString folder;
      if ((user ? preferences.GetDataUser(folder, false, n) : preferences.GetDataTemp(folder, n)).IsEmpty()) {
        break;
      }
      box.AddString(folder.GetCString());
    }
    box.LimitText(kFolderLimit);
    box.SetSelIndex(0);
    box.EnableWindow(!locked_);
    (user ? userBrowse_ : tempBrowse_).EnableWindow(!locked_);
  }

  shading_.SetCheck(preferences.GetPrintShaded() ? BF_CHECKED : BF_UNCHECKED);
  saveToDict_.SetCheck(preferences.GetSaveToDict() ? BF_CHECKED : BF_UNCHECKED);
  atStart_.SetCheck(preferences.GetPreferencesAtStart() ? BF_CHECKED : BF_UNCHECKED);
  userVarDefs_.SetCheck(preferences.GetPrintUserVarDefs() ? BF_CHECKED : BF_UNCHECKED);
  separatePages_.SetCheck(preferences.GetPrintSeparateMtxPgs() ? BF_CHECKED : BF_UNCHECKED);

  QmString name;
  preferences.GetDefaultFontName(name);
  const int32_t size = preferences.GetDefaultFontSize();
  if (!name.IsEmpty() && size != 0) {
    fontName_ = name;
    fontSize_ = size;
  }
  ShowFontText();
  TQelApp* application = GetQelApp();
  changeFont_.EnableWindow(application != nullptr && application->GetPrinter().GetError() == 0);
  return result;
}

std::vector<TPreferencesDialog::TLocation> TPreferencesDialog::InitialLocations() {
  std::vector<TLocation> locations;
  const TObData& catalogue = GetObData();
  for (int16_t i = 0; i < catalogue.GetNumLocations(false); ++i) {
    const TObDataLocation* location = catalogue.GetLocation(i);
    QmString name;
    locations.push_back({location->GetDisplayName(name).GetCString(), true});
    changed_ = changed_ || !location->IsUsable();
  }
  std::vector<std::string> stored;
  const TPreferences preferences;
  for (const bool selected : {true, false}) {
    QmString location;
    for (int32_t n = 1; !preferences.GetDataLocation(location, n, selected).IsEmpty(); ++n) {
      stored.emplace_back(location.GetCString());
    }
  }
  if (stored.empty()) {
    for (int32_t n = 0; n < 5; ++n) {
      QmString address;
      if (preferences.GetIPAddress(address, n).IsEmpty()) {
        break;
      }
      const int32_t port = preferences.GetIPPort(n);
      AddUnlisted(stored, "obp://" + WithoutServerPrefix(address.GetCString()) + ":" +
                              (port == 0 ? kDefaultPort : std::to_string(port)));
    }
    AddOlderList(stored, [&](QmString& entry, int32_t n) { preferences.GetDataPrimary(entry, n); });
    AddOlderList(stored, [&](QmString& entry, int32_t n) { preferences.GetDataSecondary(entry, n); });
  }
  for (const std::string& location : stored) {
    bool listed = false;
    for (const TLocation& entry : locations) {
      listed = listed || entry.location == location;
    }
    if (!listed) {
      locations.push_back({location, false});
    }
  }
  return locations;
}

void TPreferencesDialog::FillLocationList(const std::vector<TLocation>& locations) {
  list_.ClearList();
  entries_.clear();
  for (const TLocation& location : locations) {
    entries_.push_back(
        std::make_unique<TCheckListItem>(EntryText(location.location), location.checked ? BF_CHECKED : BF_UNCHECKED));
    list_.AddItem(entries_.back().get());
  }
}

std::vector<TPreferencesDialog::TLocation> TPreferencesDialog::ListedLocations() const {
  std::vector<TLocation> locations;
  for (int i = 0; i < list_.GetCount(); ++i) {
    const TCheckListItem* item = list_.GetItem(i);
    locations.push_back({EntryLocation(item->GetText()), item->IsChecked()});
  }
  return locations;
}

void TPreferencesDialog::AddLocation(const std::string& location) {
  std::vector<TLocation> locations = ListedLocations();
  for (const TLocation& listed : locations) {
    if (listed.location == location) {
      return;
    }
  }
  locations.push_back({location, true});
  FillLocationList(locations);
  list_.SetSelIndex(list_.GetCount() - 1);
  changed_ = true;
  UpdateButtons();
}

bool TPreferencesDialog::CanAddLocation() {
  if (list_.GetCount() < kMaxDataLocations) {
    return true;
  }
  Alert("Cannot add another data location.  There are already " + std::to_string(kMaxDataLocations) +
            " locations in the list.",
        "Add Data Location", MB_ICONEXCLAMATION);
  return false;
}

void TPreferencesDialog::CmAddServer() {
  if (!CanAddLocation()) {
    return;
  }
  TServerAddressDialog dialog(this);
  if (dialog.Execute() == IDOK) {
    AddLocation(dialog.GetAddress().GetCString());
  }
}

void TPreferencesDialog::CmAddLocal() {
  if (!CanAddLocation()) {
    return;
  }
  std::string folder;
  if (BrowseForFolder(this, "Select Data Directory", folder)) {
    QmString location = folder.c_str();
    AddLocation(AddTrailingBackslash(location).GetCString());
  }
}

void TPreferencesDialog::CmBrowseUser() {
  BrowseFolder(userFolder_, "Select User Format Directory");
}

void TPreferencesDialog::CmBrowseTemp() {
  BrowseFolder(tempFolder_, "Select Temporary Directory");
}

void TPreferencesDialog::BrowseFolder(TComboBox& box, const char* title) {
  std::string folder = box.GetText().substr(0, kFolderLimit);
  if (!BrowseForFolder(this, title, folder)) {
    return;
  }
  int index = box.FindStringExact(folder, -1);
  if (index < 0) {
    index = box.AddString(folder);
  }
  box.SetSelIndex(index);
}

void TPreferencesDialog::CmRemove() {
  const int selected = list_.GetSelIndex();
  if (selected < 0) {
    return;
  }
  std::vector<TLocation> locations = ListedLocations();
  locations.erase(locations.begin() + selected);
  FillLocationList(locations);
  changed_ = true;
  UpdateButtons();
}

void TPreferencesDialog::CmUp() {
  const int selected = list_.GetSelIndex();
  if (selected > 0) {
    MoveEntry(selected, selected - 1);
  }
}

void TPreferencesDialog::CmDown() {
  const int selected = list_.GetSelIndex();
  if (selected >= 0 && selected < list_.GetCount() - 1) {
    MoveEntry(selected, selected + 1);
  }
}

void TPreferencesDialog::MoveEntry(int from, int to) {
  TCheckListItem* moved = list_.GetItem(from);
  TCheckListItem* other = list_.GetItem(to);
  const TCheckListItem kept = *moved;
  *moved = *other;
  *other = kept;
  list_.Invalidate();
  list_.SetSelIndex(to);
  changed_ = true;
  UpdateButtons();
}

void TPreferencesDialog::LbnSelChange() {
  UpdateButtons();
  changed_ = true;
}

void TPreferencesDialog::UpdateButtons() {
  const int selected = list_.GetSelIndex();
  remove_.EnableWindow(selected >= 0);
  up_.EnableWindow(selected > 0);
  down_.EnableWindow(selected >= 0 && selected < list_.GetCount() - 1);
}

void TPreferencesDialog::ShowFontText() {
  font_.SetText(std::string(fontName_.GetCString()) + ", " + std::to_string(fontSize_) + " point");
}

void TPreferencesDialog::CmHelp() {
  ShowHelpTopic(this, "Preferences");
}

void TPreferencesDialog::CmRestoreWarnings() {
  {
    const TWaitCursor wait;
    TPreferences().RestoreWarning("Warnings");
  }
  Alert("All Orbalux warning messages have been activated.", "Restore Warnings", MB_ICONEXCLAMATION);
}

void TPreferencesDialog::CmChangeFont() {
  const int pixelsPerInch = ScreenPixelsPerInch();
  TChooseFontData data;
  data.Flags =
      CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY | CF_LIMITSIZE | CF_FORCEFONTEXIST;
  SetLogFontFace(data.LogFont, fontName_.GetCString());
  data.LogFont.lfHeight = -MulDiv(fontSize_, pixelsPerInch, 72);
  data.SizeMin = 4;
  data.SizeMax = 16;
  if (TChooseFontDialog(this, data).Execute() != IDOK) {
    return;
  }
  fontName_ = LogFontFace(data.LogFont).c_str();
  fontSize_ = -MulDiv(data.LogFont.lfHeight, 72, pixelsPerInch);
  ShowFontText();
}

void TPreferencesDialog::CmOk() {
  bool result = false;
  {
    const TWaitCursor wait;
    const std::string userText = userFolder_.GetText().substr(0, kFolderLimit);
    const std::string tempText = tempFolder_.GetText().substr(0, kFolderLimit);
    result = VerifyUserDirectory(this, userText.c_str(), true) && VerifyTempDirectory(this, tempText.c_str()) &&
             (!changed_ || VerifySelectedLocations());
    if (result) {
      const TPreferences preferences;
      SaveLocations(ListedLocations());
      preferences.AddRecent(userText.c_str(), TPreferences::kListDataUser);
      preferences.AddRecent(tempText.c_str(), TPreferences::kListDataTemp);
      const bool shaded = shading_.GetCheck() == BF_CHECKED;
      preferences.SetPrintShaded(shaded);
      preferences.SetSaveToDict(saveToDict_.GetCheck() == BF_CHECKED);
      preferences.SetPreferencesAtStart(atStart_.GetCheck() == BF_CHECKED);
      preferences.SetPrintUserVarDefs(userVarDefs_.GetCheck() == BF_CHECKED);
      preferences.SetPrintSeparateMtxPgs(separatePages_.GetCheck() == BF_CHECKED);
      preferences.SetDefaultFontName(fontName_.GetCString());
      preferences.SetDefaultFontSize(fontSize_);
      GetShellWindows().SetGridDefaults(fontName_.GetCString(), fontSize_, shaded);
    }
  }
  if (!updatePath_.IsEmpty()) {
    // The downloaded program is never run here: the user runs it once the program has ended.
    AnnounceSavedUpdate(this, updatePath_.GetCString());
  }
  if (result) {
    TResizeDialog::CmOk();
  } else if (!updatePath_.IsEmpty()) {
    TResizeDialog::CmCancel();
  }
}

void TPreferencesDialog::SaveLocations(const std::vector<TLocation>& locations) const {
  const TPreferences preferences;
  for (const bool selected : {true, false}) {
    int32_t n = 0;
    for (const TLocation& location : locations) {
      if (location.checked == selected) {
        preferences.SetDataLocation(location.location.c_str(), ++n, selected);
      }
    }
    QmString stale;
    while (!preferences.GetDataLocation(stale, ++n, selected).IsEmpty()) {
      preferences.SetDataLocation("", n, selected);
    }
  }
}

bool TPreferencesDialog::VerifySelectedLocations() {
  std::vector<std::unique_ptr<TObDataLocation>> built;
  std::vector<bool> valid;
  TObDataLocation* mismatch = nullptr;
  if (!BuildLocations(built, valid, mismatch)) {
    return false;
  }
  if (mismatch != nullptr && !OfferUpdate(built, *mismatch)) {
    return false;
  }
  if (!LogOnLocations(built, valid)) {
    return false;
  }
  TObData& catalogue = GetObData();
  catalogue.AdoptLocations(std::move(built));
  for (int16_t i = 0; i < catalogue.GetNumLocations(false); ++i) {
    if (TObDataLocation* location = catalogue.GetLocation(i); location->IsUsable()) {
      location->Rescan(nullptr);
    }
  }
  return true;
}

bool TPreferencesDialog::BuildLocations(std::vector<std::unique_ptr<TObDataLocation>>& built, std::vector<bool>& valid,
                                        TObDataLocation*& mismatch) {
  for (const TLocation& entry : ListedLocations()) {
    if (!entry.checked) {
      continue;
    }
    QmString error;
    bool versionRejected = false;
    built.push_back(std::make_unique<TObDataLocation>(GetObData(), entry.location.c_str(), error, versionRejected));
    valid.push_back(error.IsEmpty());
    if (error.IsEmpty()) {
      if (built.size() > static_cast<size_t>(kMaxSelectedLocations)) {
        Alert(
            "There are too many data locations selected (checked).\nThe maximun number of selected data "
            "locations allowed\nis " +
                std::to_string(kMaxSelectedLocations) + ".",
            kLocationsCaption, MB_ICONSTOP);
        return false;
      }
    } else if (!versionRejected) {
      Alert(error.GetCString(), "Invalid Data Location", MB_ICONSTOP);
      return false;
    } else if (mismatch == nullptr) {
      mismatch = built.back().get();
    }
  }
  if (built.empty()) {
    Alert("At least one data location must be selected/checked.", kLocationsCaption, MB_ICONSTOP);
    return false;
  }
  return true;
}

bool TPreferencesDialog::OfferUpdate(const std::vector<std::unique_ptr<TObDataLocation>>& built,
                                     TObDataLocation& mismatch) {
  std::vector<std::string> versions;
  for (const std::unique_ptr<TObDataLocation>& location : built) {
    if (location->IsLocal()) {
      continue;
    }
    QmString version;
    try {
      if (location->GetServerComm() == nullptr) {
        QmException::Throw("No server client", "TPreferencesDialog");
      }
      location->GetServerComm()->GetServerVersion(version);
    } catch (const QmException&) {
      version = "Unknown";
    }
    versions.emplace_back(version.GetCString());
  }
  for (const std::string& version : versions) {
    if (version != versions.front()) {
      Alert(
          "The servers you are attempting to reach require different versions of Orbalux.\n\nAll server locations "
          "selected must work with the same version of Orbalux.\nIf the Orbalux version you are using is not the "
          "one required, you may choose\nto download the appropriate version after selecting matching servers.",
          "Invalid Server Data Locations", MB_ICONSTOP);
      return false;
    }
  }
  const bool fixedDisk = IsProgramOnFixedDisk();
  bool updateChosen = false;
  const int answer =
      GetShellDialogs().RunServerVersion(this, mismatch.GetServerComm(), fixedDisk ? 2 : 1, updateChosen);
  if (answer == IDCANCEL || !fixedDisk || !updateChosen) {
    return false;
  }
  QmString fileName;
  if (!mismatch.AutoUpdate(this, fileName)) {
    return false;
  }
  updatePath_ = fileName;
  return true;
}

bool TPreferencesDialog::LogOnLocations(const std::vector<std::unique_ptr<TObDataLocation>>& built,
                                        const std::vector<bool>& valid) {
  TObData& catalogue = GetObData();
  TCatalogUI& ui = catalogue.GetUserInterface();
  const std::unique_ptr<TCatalogProgressDialog> progress =
      ui.CreateMultiProgressDialog(this, "Verifying Selected Data Locations");
  progress->Show();
  progress->EnableCancel(false);
  const auto count = static_cast<int32_t>(built.size());
  for (int32_t j = 1; j <= count; ++j) {
    TObDataLocation& location = *built[static_cast<size_t>(j - 1)];
    QmString name;
    std::string shown = location.GetDisplayName(name).GetCString();
    if (shown.size() > kDisplayNameLimit) {
      shown = ".." + shown.substr(shown.size() - kDisplayNameTail);
    }
    const std::string text = "Location #" + std::to_string(j) + " of " + std::to_string(count) + "  " + shown;
    progress->SetOverall(text.c_str(), j * 100 / count);
    ServerCommInterface* server = location.GetServerComm();
    if (!valid[static_cast<size_t>(j - 1)] || server == nullptr) {
      continue;
    }
    const ServerCommInterface* known = nullptr;
    for (int16_t i = 0; i < catalogue.GetNumLocations(false) && known == nullptr; ++i) {
      const ServerCommInterface* candidate = catalogue.GetLocation(i)->GetServerComm();
      if (candidate != nullptr && std::string(candidate->GetAddress()) == server->GetAddress() &&
          candidate->HasLogin()) {
        known = candidate;
      }
    }
    if (known != nullptr) {
      server->SetUserName(known->GetUserName());
      server->SetPassword(known->GetPassword());
      location.SetLogon(true);
    } else if (!location.Login(this)) {
      return false;
    }
    if (location.IsUsable() && !location.VerifyServerDatabases(*progress)) {
      return false;
    }
  }
  return true;
}

void TPreferencesDialog::Alert(const std::string& text, const char* caption, uint32_t icon) {
  MessageBox(text, caption, icon | MB_OK);
}

void TPreferencesDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize.x = ScaledPixels(kMinimumWidth);
  info.ptMinTrackSize.y = ScaledPixels(kMinimumHeight);
}

bool TPreferencesDialog::VerifyUserDirectory(TWindow* owner, const char* folder, bool makeCurrent) {
  QmString stored;
  const std::string path = folder != nullptr ? folder : TPreferences().GetDataUser(stored, true).GetCString();
  if (!MakeFolder(path)) {
    return InvalidFolder(owner, kUserCaption);
  }
  if (makeCurrent && ::chdir(path.c_str()) != 0) {
    return InvalidFolder(owner, kUserCaption);
  }
  if (!CanWriteIn(path)) {
    ::MessageBox(
        owner,
        "ALERT:\n\nYou do not have write access to the user directory.\nYou must change your user directory in "
        "the preferences\nif you wish to add new user variable definitions.",
        kUserCaption, MB_ICONEXCLAMATION | MB_OK);
  }
  return true;
}

bool TPreferencesDialog::VerifyTempDirectory(TWindow* owner, const char* folder) {
  QmString stored;
  const std::string path = folder != nullptr ? folder : TPreferences().GetDataTemp(stored).GetCString();
  if (!MakeFolder(path)) {
    return InvalidFolder(owner, kTempCaption);
  }
  if (!CanWriteIn(path)) {
    ::MessageBox(owner, "ALERT:\n\nInvalid path - directory requires write access.", kTempCaption,
                 MB_ICONEXCLAMATION | MB_OK);
    return false;
  }
  return true;
}
