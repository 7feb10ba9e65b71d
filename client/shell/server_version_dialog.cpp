/*
 * Builds the box shown when a server needs another program version. The constructor picks the
 * template and wraps the controls that this mode has; EvInitDialog then asks the server for its
 * version and writes the texts; CmOk keeps the user's choice for IsUpdateChosen once the box has
 * closed. Later steps test the wrapper pointers, so a null one means that the mode lacks the
 * control.
 */
#include "client/shell/server_version_dialog.h"

#include <string>

#include "client/shell/file_utilities.h"
#include "client/shell/help_topics.h"
#include "client/shell/project_version.h"
#include "engine/catalog/server_comm_interface.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/program_texts.h"
#include "library/core/qm_exception.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/window_handles.h"

namespace {

// A free function, since the base class needs the name before mode_ is set.
const char* TemplateOf(int mode) {
  switch (mode) {
    case 1:
      return "SvrVersionNetworkCancelBox";
    case 2:
      return "SvrVersionPrefsBox";
    case 3:
      return "SvrVersionNetworkBox";
    default:
      return "SvrVersionBox";
  }
}

}  // namespace

TSvrVersionDlg::TSvrVersionDlg(TWindow* parent, ServerCommInterface* server, int mode)
    : TDialog(parent, TemplateOf(mode)), server_(server), mode_(mode) {
  if (mode == 1) {
    link_ = std::make_unique<TURLStatic>(this, kLinkId);
  }
  if (mode == 0) {
    update_ = std::make_unique<TRadioButton>(this, kUpdateId);
    preferences_ = std::make_unique<TRadioButton>(this, kPreferencesId);
  }
}

TSvrVersionDlg::~TSvrVersionDlg() = default;

const TResponseTable& TSvrVersionDlg::Table() {
  static const TResponseTableFor<TSvrVersionDlg> table(TDialog::Table(), {Command(kHelpId, &TSvrVersionDlg::CmHelp)});
  return table;
}

bool TSvrVersionDlg::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const char* running = "";
  ProjectRCVersion().GetProductVersion(running);
  std::string message = "The server you are attempting to reach requires";
  bool answered = false;
  QmString version;
  if (server_ != nullptr) {
    // A server that throws QmException is treated like a null one: the box still opens, with the
    // wording that names no version.
    try {
      server_->GetServerVersion(version);
      answered = true;
    } catch (const QmException&) {
      answered = false;
    }
  }
  if (answered) {
    if (GetDlgItem(GetHandle(), kUpdateTextId) != nullptr) {
      std::string text = GetDlgItemText(kUpdateTextId).substr(0, 256);
      const size_t marker = text.find("%version%");
      if (marker != std::string::npos) {
        // 9 is the length of "%version%"; with version 8.4.0, "the version %version% installation"
        // becomes "the version 8.4.0 installation".
        text.replace(marker, 9, version.GetCString());
      }
      SetDlgItemText(kUpdateTextId, text);
    }
    message += std::string(" Orbalux version ") + version.GetCString() + ".";
  } else {
    message += " a more recent version of Orbalux.";
  }
  message += std::string("  You are currently running version ") + running + ".";
  SetDlgItemText(kMessageId, message);
  if (link_ != nullptr) {
    link_->SetText(ProgramWebSite());
  }
  if (update_ != nullptr) {
    // Both radio buttons are made together, so the null test of update_ covers preferences_ too.
    update_->Check();
    preferences_->Uncheck();
  }
  return result;
}

// The radio button is read before Destroy, while its window still exists. In mode 2 OK itself
// means yes; modes 1 and 3 have no update_ and give false.
void TSvrVersionDlg::CmOk() {
  const bool chosen = mode_ == 2 || (update_ != nullptr && update_->GetCheck() == BF_CHECKED);
  Destroy(IDOK);
  updateChosen_ = chosen;
}

void TSvrVersionDlg::CmHelp() {
  ShowHelpTopic(this, "Server_Version_Mismatch");
}

void TSvrVersionDlg::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (link_ != nullptr && controlId == kLinkId && controlType == CTLCOLOR_STATIC) {
    ColorLinkLabel(color);
  } else {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
}

// The path is stored before the box opens, so it is set whatever the user does there. fileName is
// appended to a std::string and must not be null.
void AnnounceSavedUpdate(TWindow* owner, const char* fileName) {
  TPreferences().SetUpdatePath(ProgramFolder().c_str());
  MessageBox(owner,
             std::string("ALERT:\n\nThe update program was saved as\n\n") + fileName +
                 "\n\nOrbalux will now close; run the update program to install the new version.",
             "Orbalux Update", MB_ICONEXCLAMATION | MB_OK);
}
