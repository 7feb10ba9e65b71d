// The server client's set-up at the program's start. The deployment values of the channel live in the
// preferences: "ServerModulus" (the key agreement's prime as hexadecimal; empty: the server's default),
// "ServerPrimaryDomain" and "ServerAlternateDomain" (the connection retry; an empty primary domain: none).
#pragma once

#include "client/server/server_comm.h"

class TObData;

ServerChannelSettings ServerChannelSettingsFromPreferences();
// Every request of the process then uses the preferences' settings, and the catalogue's server locations are served
// by ServerComm.
void InstallServerClient(TObData& catalogue);
