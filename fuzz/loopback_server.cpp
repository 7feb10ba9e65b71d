/*
 * Plays the server for one client socket inside the same process. The calling thread connects,
 * accepts and runs the client's part, while a second thread sends the bytes and gathers the
 * replies. The two share the reply string, which the caller reads only after joining the thread.
 */
#include "fuzz/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "client/server/pc_sock.h"
#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

namespace {

// A listening socket on the loopback interface, made once: every input is one connection to it.
class Listener {
 public:
  Listener() {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address asks for port 0, so the system picks a free port and getsockname reads
    // back which one.
    if (socket_ == -1 || bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket_, 4) != 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      Fail("no listening socket");
    }
    port_ = ntohs(address.sin_port);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close(socket_); }

  uint16_t Port() const noexcept { return port_; }
  // The connection a client made; it has connected already, so this does not wait.
  int Accept() const { return accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC); }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
};

}  // namespace

std::string ExchangeWithServer(const std::string& bytes, const std::function<void(PCSock& client)>& client) {
  static const Listener listener;
  PCSock socket;
  socket.Connect("127.0.0.1", listener.Port());
  socket.SetTimeout(1000);
  const int server = listener.Accept();
  if (server == -1) {
    Fail("the client's connection was not accepted");
  }
  std::string answered;
  std::thread serving([server, &bytes, &answered] {
    for (size_t sent = 0; sent < bytes.size();) {
      // MSG_NOSIGNAL makes a client that closed early a failed send, not a SIGPIPE that ends the
      // process.
      const ssize_t piece = send(server, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (piece <= 0) {
        break;
      }
      sent += static_cast<size_t>(piece);
    }
    // Gives the client an end of stream while its replies can still arrive.
    shutdown(server, SHUT_WR);
    char buffer[256];
    for (ssize_t got; (got = recv(server, buffer, sizeof buffer, 0)) > 0;) {
      answered.append(buffer, static_cast<size_t>(got));
    }
    close(server);
  });
  try {
    client(socket);
  } catch (...) {
    // Close before joining, since the thread's recv loop runs until the client's side closes;
    // rethrowing with the thread unjoined would call std::terminate.
    socket.CloseSocket();
    serving.join();
    throw;
  }
  socket.CloseSocket();
  serving.join();
  return answered;
}

}  // namespace orbalux_fuzz
