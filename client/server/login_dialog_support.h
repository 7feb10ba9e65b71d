// What the login and user-information dialogs share: the server locations of the program's catalogue in a
// drop-down list (each entry's item data the location's index), the server client of a location, and the
// remembered password, a server-issued token ("****" ...) kept in the location's cache.
#pragma once

#include <string>

#include "library/core/qm_string.h"

class ServerComm;
class TComboBox;
class TObDataLocation;
class TWindow;

// A password text that stands for a remembered password.
bool IsPasswordToken(const std::string& password);
// Every server location of the catalogue, by its display name.
void AddServerLocations(TComboBox& list);
// The location of the list's selected entry; null when none is selected.
TObDataLocation* GetSelectedLocation(const TComboBox& list);
// The location's server client; null for a folder location.
ServerComm* GetLocationServer(const TObDataLocation* location);
// The token the location keeps; empty when none.
QmString GetRememberedToken(TObDataLocation& location);
// A token for the client's user and password (request 22). Any failure is told in the box "Orbalux was unable to
// remember your password!" ("Warning") owned by owner, and gives the empty text, which forgets the token.
QmString RequestPasswordToken(TWindow* owner, ServerComm& server);
// A box with an exclamation icon and an OK button.
void ShowLoginMessage(TWindow* owner, const std::string& text, const char* caption);
