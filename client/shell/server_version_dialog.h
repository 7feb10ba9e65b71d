// The box that tells the user that a server needs another version of the program ("Server Version Mismatch") and
// offers the program's update or the preferences. Its mode chooses the template:
//   0 "SvrVersionBox": the update (radio 22017, checked at first) or the preferences (22019); OK, Cancel;
//   1 "SvrVersionNetworkCancelBox": no update is possible; a link to the web site (22006); OK, Cancel;
//   2 "SvrVersionPrefsBox": the update offered as a question; Yes (1), No (2);
//   3 "SvrVersionNetworkBox": OK only.
// The message (22003) reads "The server you are attempting to reach requires Orbalux version V." (the server's
// version, also put for the first "%version%" of 22018), or "... requires a more recent version of Orbalux." when
// the server does not answer, then "  You are currently running version " and the program's version. Help (9)
// shows "Server_Version_Mismatch". The box ends with 1 (OK, Yes) or 2 (Cancel, No); after OK, IsUpdateChosen tells
// whether the user asked for the update (mode 2, or radio 22017 in mode 0).
#pragma once

#include <memory>

#include "client/shell/url_static.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/win_values.h"

class ServerCommInterface;

class TSvrVersionDlg : public TDialog {
 public:
  static constexpr int kMessageId = 22003;
  static constexpr int kLinkId = 22006;
  static constexpr int kUpdateId = 22017;
  static constexpr int kUpdateTextId = 22018;
  static constexpr int kPreferencesId = 22019;
  static constexpr int kHelpId = IDHELP;

  // server may be null: the box then says that a more recent version is needed.
  TSvrVersionDlg(TWindow* parent, ServerCommInterface* server, int mode);
  ~TSvrVersionDlg() override;

  bool IsUpdateChosen() const noexcept { return updateChosen_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;

 private:
  void CmHelp();

  std::unique_ptr<TURLStatic> link_;
  std::unique_ptr<TRadioButton> update_;
  std::unique_ptr<TRadioButton> preferences_;
  ServerCommInterface* server_;
  int mode_;
  bool updateChosen_ = false;
};

// After the update program was downloaded: "UpdatePath" becomes the program's folder and a box owned by owner tells
// where the program was saved, to be run by the user once this program has ended (nothing runs it).
void AnnounceSavedUpdate(TWindow* owner, const char* fileName);
