/*
 * Asks for the title and folder of a referent rate table and closes with OK only when the folder
 * can take the table and the title is unused there. EvInitDialog offers the folders known to the
 * preferences, or one fixed folder. CmOk then runs CheckDataLocation, which creates the folder's
 * database ini file if there is none, and after it CheckTitleUnused, which reads that file. The
 * accepted values are left in title_ and dataLocation_.
 */
#include "client/shell/mpsir_rate_export_dialog.h"

#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/database_ini.h"
#include "engine/prefs/path_helpers.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kCaption = "Export MP-SIR Rates";
constexpr const char* kDirectoryCaption = "Data Directory";

}  // namespace

// Both texts may be null. A data location that is not null, even an empty one, fixes the folder
// and locks the choice.
TExportMPSIRRateDialog::TExportMPSIRRateDialog(TWindow* parent, const char* title, const char* dataLocation)
    : TDialog(parent, "ExportMPSIRRateBox"),
      titleEdit_(this, kTitleId),
      locations_(this, kLocationId),
      browse_(this, kBrowseId),
      dataLocation_(dataLocation != nullptr ? dataLocation : ""),
      initialTitle_(title != nullptr ? title : ""),
      fixedLocation_(dataLocation != nullptr) {}

const TResponseTable& TExportMPSIRRateDialog::Table() {
  using D = TExportMPSIRRateDialog;
  static const TResponseTableFor<D> table(TDialog::Table(),
                                          {Command(kHelpId, &D::CmHelp), Command(kBrowseId, &D::CmBrowse)});
  return table;
}

bool TExportMPSIRRateDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  // The same limit of 511 characters is applied again when CmOk reads the text.
  titleEdit_.LimitText(511);
  titleEdit_.SetText(initialTitle_);
  if (fixedLocation_) {
    locations_.AddString(dataLocation_.GetCString());
    locations_.SetSelIndex(0);
    locations_.EnableWindow(false);
    browse_.EnableWindow(false);
  } else {
    ListLocations();
  }
  return result;
}

void TExportMPSIRRateDialog::ListLocations() {
  const TPreferences preferences;
  QmString location;
  // The order of the passes is the order of the list, and the first entry becomes the preselected
  // one: data locations asked for with selected true, then with false, then the primary and
  // secondary folders. Data locations are numbered from 1, the other two from 0, and each loop
  // ends at the first empty answer.
  for (const bool selected : {true, false}) {
    for (int32_t n = 1; !preferences.GetDataLocation(location, n, selected).IsEmpty(); ++n) {
      AddLocation(location);
    }
  }
  for (int32_t n = 0; !preferences.GetDataPrimary(location, n).IsEmpty(); ++n) {
    AddLocation(location);
  }
  for (int32_t n = 0; !preferences.GetDataSecondary(location, n).IsEmpty(); ++n) {
    AddLocation(location);
  }
  if (locations_.GetCount() > 0) {
    locations_.SetSelIndex(0);
  }
}

void TExportMPSIRRateDialog::AddLocation(const QmString& location) {
  // Server addresses are left out because CheckDataLocation would refuse them, and a folder found
  // in several preference lists is entered once.
  if (!IsServerAddress(location.GetCString()) && locations_.FindStringExact(location.GetCString(), -1) < 0) {
    locations_.AddString(location.GetCString());
  }
}

void TExportMPSIRRateDialog::CmHelp() {
  ShowHelpTopic(this, "ExportMPSIRRates_Window");
}

void TExportMPSIRRateDialog::CmBrowse() {
  std::string path = locations_.GetText().substr(0, 259);
  // On cancel the text in the box stays as the user typed it.
  if (BrowseForFolder(this, "Select Data Directory", path)) {
    locations_.SetText(path);
  }
}

void TExportMPSIRRateDialog::CmOk() {
  const std::string typed = titleEdit_.GetText().substr(0, 511);
  title_ = typed.c_str();
  title_.Deblank();
  QmString location = locations_.GetText().substr(0, 511).c_str();
  if (title_.IsEmpty()) {
    Alert("Please enter a Title for the Referent Rate Table.", "Title Missing");
    return;
  }
  if (location.IsEmpty()) {
    Alert("The Data Location (the path for the Referent Rate Table) must be defined.", "Data Path Missing");
    return;
  }
  // The checks append the ini file's name directly to the location, so the separator has to be in
  // place before they run.
  AddTrailingBackslash(location);
  // The order matters: the title check opens the ini file that the location check has found or
  // created. If either fails, the dialog stays open and dataLocation_ is unchanged.
  if (!CheckDataLocation(location) || !CheckTitleUnused(location)) {
    return;
  }
  dataLocation_ = location;
  TDialog::CmOk();
}

// Tells the user the reason itself whenever it returns false, so the caller just stops.
bool TExportMPSIRRateDialog::CheckDataLocation(const QmString& location) {
  if (IsServerAddress(location.GetCString())) {
    Alert("Server addresses are not supported for data location.", "Invalid Data Location");
    return false;
  }
  QmString iniName = location;
  iniName << kDatabaseIniName;
  if (QmIOInterface::Exists(iniName.GetCString())) {
    if (!QmIOInterface::CanOpen(iniName.GetCString(), QM_IO_READ | QM_IO_WRITE)) {
      Alert(
          "ALERT:\n\nYou do not have write access to the Data Location.  Write access is required for exporting "
          "referent rates.",
          kDirectoryCaption);
      return false;
    }
    try {
      QmIniFile ini(iniName.GetCString(), true, false, kCatalogIniOpenMode);
      QmIniSection& first = *ini.GetSection("Database1");
      // An empty first section counts as ID 0 and passes. A positive ID is accepted only if
      // IsNamedStdMilID is true for it; otherwise the folder is taken to hold the supplied
      // databases and is refused.
      const int32_t id = first.GetNumLines() > 0 ? first.GetInt("ID", 0) : 0;
      if (id > 0 && !IsNamedStdMilID(id)) {
        Alert(
            "ALERT:\n\nYour selected Data Location contains the main\nOrbalux-supplied databases, and should not be "
            "modified.\n\nTo add a new data location, first close all open\nsessions and matricies, then modify the "
            "preferences.",
            kCaption);
        return false;
      }
    } catch (const QmException& e) {
      UnreadableIni(e);
      return false;
    }
    return true;
  }
  try {
    // Writing a small file doubles as the test for write access. This dialog does not remove it
    // again, even if the title is then refused or the user cancels.
    QmIniFile ini(iniName.GetCString(), false, true, kCatalogIniOpenMode);
    ini.GetSection("Remarks")->SetString("DataLocation", "Created for Referent Rates");
    ini.Write(true, kCatalogIniOpenMode);
  } catch (const QmException&) {
    Alert(
        "ERROR:\n\nCould not create a database specification file (database.ini) in the Data Location.  Write "
        "access is required for exporting referent rates.",
        kDirectoryCaption);
    return false;
  }
  return true;
}

bool TExportMPSIRRateDialog::CheckTitleUnused(const QmString& location) {
  QmString iniName = location;
  iniName << kDatabaseIniName;
  try {
    QmIniFile ini(iniName.GetCString(), true, true, kCatalogIniOpenMode);
    // Tables are numbered from 1 without gaps, and the search ends at the first section that is
    // missing or empty. With tables 1 and 2 present, both names are compared and n = 3 returns
    // true.
    for (int32_t n = 1;; ++n) {
      const std::string name = "ReferentRateTable" + std::to_string(n);
      const int32_t index = ini.GetSectionIndex(name.c_str(), 0, false);
      QmIniSection* section = index >= 0 ? ini.GetSection(index) : nullptr;
      if (section == nullptr || section->GetNumLines() == 0) {
        return true;
      }
      QmString existing = section->GetString("Name", "");
      // The stored name gets the same Deblank as the typed title, so the two are compared in the
      // same form.
      existing.Deblank();
      if (existing == title_) {
        Alert(std::string("ALERT:\n\nAn MP-SIR Referent Rate table with the name\n\"") + title_.GetCString() +
                  "\" already exists.",
              kCaption);
        return false;
      }
    }
  } catch (const QmException& e) {
    // An unreadable file counts as a refusal, since it cannot be shown that the title is free.
    UnreadableIni(e);
    return false;
  }
}

void TExportMPSIRRateDialog::UnreadableIni(const QmException& exception) {
  // The caller would add its section to a file that cannot be read: the dialog stays open.
  Alert(std::string("ALERT:\n\nUnable to update initialization file at data location.\n") + exception.GetErrorMessage(),
        kCaption);
}

void TExportMPSIRRateDialog::Alert(const std::string& text, const char* caption) {
  MessageBox(text, caption, MB_ICONEXCLAMATION | MB_OK);
}
