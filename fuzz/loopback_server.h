// A server on the loopback interface for the targets of the server client: the client connects, the server sends
// the input's bytes and stops sending, and keeps what the client sends back until the client closes.
#pragma once

#include <functional>
#include <string>

class PCSock;

namespace orbalux_fuzz {

// Connects a client socket (a receive time-out of a second) to the server, runs the client's part on it, closes it,
// and returns what the client sent.
std::string ExchangeWithServer(const std::string& bytes, const std::function<void(PCSock& client)>& client);

}  // namespace orbalux_fuzz
