/*
 * Turns the stored channel preferences into the settings shared by the process's requests, then
 * gives the catalogue a factory that makes a new ServerComm for a location at each call.
 */
#include "client/server/server_settings.h"

#include <memory>

#include "engine/catalog/ob_data.h"
#include "engine/crypto/qel_client_negotiator.h"
#include "engine/prefs/preferences.h"

ServerChannelSettings ServerChannelSettingsFromPreferences() {
  const TPreferences preferences;
  QmString text;
  ServerChannelSettings settings;
  // With an empty modulus the negotiator keeps the default it has in a new ServerChannelSettings.
  if (!preferences.GetString("ServerModulus", text).IsEmpty()) {
    settings.negotiator = std::make_shared<QelClientNegotiator>(text.GetCString());
  }
  settings.primaryDomain = preferences.GetString("ServerPrimaryDomain", text).GetCString();
  settings.alternateDomain = preferences.GetString("ServerAlternateDomain", text).GetCString();
  return settings;
}

void InstallServerClient(TObData& catalogue) {
  ServerComm::SetChannelSettings(ServerChannelSettingsFromPreferences());
  catalogue.SetServerCommFactory(
      [](TObDataLocation* location) { return std::make_unique<ServerComm>(nullptr, location); });
}
