/*
 * Links the entries of a location list to the program's catalogue and wraps the steps for
 * remembered passwords, so that the dialogs handle neither catalogue indexes nor failed token
 * requests themselves.
 */
#include "client/server/login_dialog_support.h"

#include "client/server/server_comm.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/modal_host.h"

bool IsPasswordToken(const std::string& password) {
  // Searching backwards from position 0 tests the start only: "****12" is a token, "12****" is
  // not.
  return password.rfind("****", 0) == 0;
}

void AddServerLocations(TComboBox& list) {
  const TObData& catalogue = GetObData();
  for (int16_t i = 0; i < catalogue.GetNumLocations(false); ++i) {
    const TObDataLocation* location = catalogue.GetLocation(i);
    // Folder locations are skipped, so entry and index can differ: with a folder at 0 and a server
    // at 1, entry 0 carries 1.
    if (GetLocationServer(location) != nullptr) {
      QmString name;
      const int entry = list.AddString(location->GetDisplayName(name).GetCString());
      list.SetItemData(entry, static_cast<uintptr_t>(i));
    }
  }
}

TObDataLocation* GetSelectedLocation(const TComboBox& list) {
  const int entry = list.GetSelIndex();
  return entry < 0 ? nullptr : GetObData().GetLocation(static_cast<int16_t>(list.GetItemData(entry)));
}

ServerComm* GetLocationServer(const TObDataLocation* location) {
  // The cast also gives null when the location has no client.
  return location != nullptr ? dynamic_cast<ServerComm*>(location->GetServerComm()) : nullptr;
}

QmString GetRememberedToken(TObDataLocation& location) {
  QmString token;
  location.CacheVersion(token, false);
  return token;
}

QmString RequestPasswordToken(TWindow* owner, ServerComm& server) {
  QmString token;
  try {
    server.GetPasswordToken(token);
    return token;
  } catch (...) {
    ShowLoginMessage(owner, "Orbalux was unable to remember your password!", "Warning");
  }
  return QmString();
}

void ShowLoginMessage(TWindow* owner, const std::string& text, const char* caption) {
  MessageBox(owner, text, caption, MB_ICONEXCLAMATION | MB_OK);
}
