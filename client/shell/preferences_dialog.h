// "Preferences" ("PreferencesBox"): the data locations (server addresses and local database folders, the checked
// ones in use), the user-defined variables and temporary files folders, the default matrix font, the dictionary,
// start-up and printing switches, and the restoring of the suppressed warnings. OK checks the two folders and, when
// the location list changed, builds and verifies the checked locations (their count, their servers' versions, the
// logins and the databases) before the catalogue takes them; only then does it save. A server that needs another
// program version may lead to the download of the update program: the box then tells where it was saved (nothing
// runs it) and the caller ends the program (GetUpdatePath). While some MDI child is open (locked) the locations and
// the folders cannot change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/shell/resize_dialog.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/check_list.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/win_values.h"

class TObDataLocation;

class TPreferencesDialog : public TResizeDialog {
 public:
  static constexpr int kLocationGroupId = 102;
  static constexpr int kAddServerId = 103;
  static constexpr int kAddLocalId = 104;
  static constexpr int kRemoveId = 105;
  static constexpr int kUpId = 106;
  static constexpr int kDownId = 107;
  static constexpr int kLocationsId = 108;
  static constexpr int kOtherGroupId = 109;
  static constexpr int kUserLabelId = 110;
  static constexpr int kTempLabelId = 111;
  static constexpr int kUserFolderId = 112;
  static constexpr int kUserBrowseId = 113;
  static constexpr int kTempFolderId = 114;
  static constexpr int kTempBrowseId = 115;
  static constexpr int kFontLabelId = 116;
  static constexpr int kFontId = 117;
  static constexpr int kChangeFontId = 118;
  static constexpr int kDefaultsGroupId = 119;
  static constexpr int kSaveToDictId = 120;
  static constexpr int kAtStartId = 121;
  static constexpr int kPrintingGroupId = 122;
  static constexpr int kUserVarDefsId = 123;
  static constexpr int kShadingId = 124;
  static constexpr int kSeparatePagesId = 125;
  static constexpr int kWarningsId = 126;
  static constexpr int kHelpId = IDHELP;

  static constexpr int kMaxDataLocations = 10;
  static constexpr int kMaxSelectedLocations = 6;
  // The least size, in pixels before the screen scale.
  static constexpr int kMinimumWidth = 468;
  static constexpr int kMinimumHeight = 410;

  TPreferencesDialog(TWindow* parent, bool locked);
  ~TPreferencesDialog() override;

  // After OK: the update program that was downloaded and saved, empty when none.
  const QmString& GetUpdatePath() const noexcept { return updatePath_; }

  // The folder checks, on the folder or (null) the stored "DataUser" / "DataTemp": a missing folder is made; one
  // with a "." or ".." component or that cannot be made fails with an alert owned by owner, and so does a
  // temporary folder the user cannot write in; a user folder the user cannot write in only warns. makeCurrent: a
  // sound user folder becomes the process's current folder.
  static bool VerifyUserDirectory(TWindow* owner, const char* folder, bool makeCurrent);
  static bool VerifyTempDirectory(TWindow* owner, const char* folder);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  // One data location of the list and whether it is checked.
  struct TLocation {
    std::string location;
    bool checked = false;
  };

  void CmHelp();
  void CmChangeFont();
  void CmRestoreWarnings();
  void CmUp();
  void CmDown();
  void CmRemove();
  void CmAddServer();
  void CmAddLocal();
  void CmBrowseUser();
  void CmBrowseTemp();
  void LbnSelChange();

  // The locations of the catalogue, then those of the preferences, or of an older version's settings.
  std::vector<TLocation> InitialLocations();
  void FillLocationList(const std::vector<TLocation>& locations);
  std::vector<TLocation> ListedLocations() const;
  void AddLocation(const std::string& location);
  // Whether another location can be added; tells the user when not.
  bool CanAddLocation();
  void MoveEntry(int from, int to);
  void UpdateButtons();
  void ShowFontText();
  void BrowseFolder(TComboBox& box, const char* title);
  bool VerifySelectedLocations();
  // Builds the checked locations; false (told) when one is invalid or there are too many or none. mismatch: the
  // first that a server refused for the program's version.
  bool BuildLocations(std::vector<std::unique_ptr<TObDataLocation>>& built, std::vector<bool>& valid,
                      TObDataLocation*& mismatch);
  // The servers agree on their version and the user chose and received the update.
  bool OfferUpdate(const std::vector<std::unique_ptr<TObDataLocation>>& built, TObDataLocation& mismatch);
  // Logs the valid server locations on and checks their databases.
  bool LogOnLocations(const std::vector<std::unique_ptr<TObDataLocation>>& built, const std::vector<bool>& valid);
  void SaveLocations(const std::vector<TLocation>& locations) const;
  void Alert(const std::string& text, const char* caption, uint32_t icon);

  TCheckList list_;
  std::vector<std::unique_ptr<TCheckListItem>> entries_;
  TComboBox userFolder_;
  TComboBox tempFolder_;
  TButton addServer_;
  TButton addLocal_;
  TButton remove_;
  TButton up_;
  TButton down_;
  TButton userBrowse_;
  TButton tempBrowse_;
  TEdit font_;
  TButton changeFont_;
  TCheckBox shading_;
  TCheckBox saveToDict_;
  TCheckBox atStart_;
  TCheckBox userVarDefs_;
  TCheckBox separatePages_;
  QmString fontName_;
  int32_t fontSize_;
  QmString updatePath_;
  bool locked_;
  bool changed_ = false;
};
