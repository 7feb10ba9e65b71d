#include "tests/support/test_server_peer.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/support/peer_bytes.h"

namespace server_peer {

namespace {

// The longest string or key text the peer takes from a client.
constexpr uint32_t kMaxText = 1024 * 1024;
// The largest piece of a file on the connection.
constexpr size_t kFilePiece = 8192;

uint32_t FromLittleEndian(std::string_view bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return value;
}

uint32_t FromBigEndian(std::string_view bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

[[noreturn]] void SystemFailure(const char* what) {
  throw std::runtime_error(std::string(what) + std::strerror(errno));
}

// The server's request table: which codes are negotiated, and which carry the login.
bool Enciphered(int32_t code) {
  return (code >= 11 && code <= 17) || (code >= 22 && code <= 24);
}
bool CarriesLogin(int32_t code) {
  return Enciphered(code) || code == 20;
}

}  // namespace

PeerConnection::PeerConnection(TestServerPeer& peer, int socket, PeerRecord& record)
    : peer_(peer), socket_(socket), record_(record) {}

std::string PeerConnection::ReadWire(size_t count) {
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t received = recv(socket_, bytes.data() + done, count - done, 0);
    if (received == 0) {
      throw std::runtime_error("connection closed by the client");
    }
    if (received < 0) {
      if (errno == EINTR) {
        continue;
      }
      SystemFailure("receive failed: ");
    }
    record_.raw.append(bytes.data() + done, static_cast<size_t>(received));
    done += static_cast<size_t>(received);
  }
  return bytes;
}

void PeerConnection::WriteWire(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) {
        continue;
      }
      SystemFailure("send failed: ");
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

void PeerConnection::ReadFrame() {
  std::string frame = cipher_->Decipher(ReadWire(kBlock));
  uint32_t count = 0;
  size_t header = 1;
  if (frame[0] != 0) {
    count = static_cast<unsigned char>(frame[0]);
    if (count > kShortPayloadMax) {
      throw std::runtime_error("short frame of " + std::to_string(count) + " bytes");
    }
  } else {
    if (frame[1] != 0) {
      throw std::runtime_error("unknown frame command " + std::to_string(static_cast<unsigned char>(frame[1])));
    }
    count = FromBigEndian(std::string_view(frame).substr(2, 4));
    header = 6;
    if (count > kLongPayloadMax) {
      throw std::runtime_error("long frame of " + std::to_string(count) + " bytes");
    }
  }
  const size_t length = (header + count + kBlock - 1) / kBlock * kBlock;
  if (length > kBlock) {
    frame += cipher_->Decipher(ReadWire(length - kBlock));
  }
  pending_.append(frame, header, count);
}

std::string PeerConnection::ReadBytes(size_t count) {
  if (!cipher_) {
    return ReadWire(count);
  }
  while (pending_.size() < count) {
    ReadFrame();
  }
  std::string bytes = pending_.substr(0, count);
  pending_.erase(0, count);
  return bytes;
}

int32_t PeerConnection::ReadInt() {
  const auto value = static_cast<int32_t>(FromLittleEndian(ReadBytes(4)));
  Note("int " + std::to_string(value));
  return value;
}

std::string PeerConnection::ReadString() {
  const auto length = static_cast<int32_t>(FromLittleEndian(ReadBytes(4)));
  if (length > static_cast<int32_t>(kMaxText)) {
    throw std::runtime_error("string of " + std::to_string(length) + " bytes");
  }
  std::string text = length > 0 ? ReadBytes(static_cast<size_t>(length)) : std::string();
  Note("string " + text);
  return text;
}

void PeerConnection::WriteBytes(std::string_view bytes) {
  WriteWire(cipher_ ? cipher_->Encipher(EncodeFrames(bytes)) : std::string(bytes));
}

void PeerConnection::WriteFrames(std::string_view frames) {
  if (!cipher_) {
    throw std::runtime_error("frames need the enciphered channel");
  }
  WriteWire(cipher_->Encipher(frames));
}

void PeerConnection::WriteInt(int32_t value) {
  WriteBytes(LittleEndian(static_cast<uint32_t>(value)));
}

void PeerConnection::WriteString(std::string_view text) {
  WriteBytes(LittleEndian(static_cast<uint32_t>(text.size())) + std::string(text));
}

void PeerConnection::WriteStatus(int32_t status, std::string_view text) {
  if (status == 0) {
    WriteInt(0);
  } else {
    WriteBytes(LittleEndian(static_cast<uint32_t>(status)) + LittleEndian(static_cast<uint32_t>(text.size())) +
               std::string(text));
  }
}

std::string PeerConnection::ReadKeyText() {
  const uint32_t length = FromLittleEndian(ReadWire(4));
  if (length > kMaxText) {
    throw std::runtime_error("key text of " + std::to_string(length) + " bytes");
  }
  std::string text = ReadWire(length);
  text.resize(std::strlen(text.c_str()));
  return text;
}

void PeerConnection::WriteKeyText(std::string_view text) {
  WriteWire(LittleEndian(static_cast<uint32_t>(text.size() + 1)) + std::string(text) + std::string(1, '\0'));
}

bool PeerConnection::Negotiate(const NegotiationScript& script) {
  const auto offered = static_cast<int32_t>(FromLittleEndian(ReadWire(4)));
  if (offered != 0) {
    const uint32_t dayNumber = FromLittleEndian(ReadWire(4));
    const uint32_t milliseconds = FromLittleEndian(ReadWire(4));
    Note("ticket " + std::to_string(offered) + " " + std::to_string(dayNumber) + " " + std::to_string(milliseconds));
    const std::optional<std::string> key =
        script.refuseTicket ? std::nullopt : peer_.FindTicket(offered, dayNumber, milliseconds);
    WriteWire(LittleEndian(key ? 0 : 1));
    if (key) {
      cipher_.emplace(*key);
      record_.key = *key;
      return true;
    }
  } else {
    Note("long 0");
  }
  const PeerOptions& options = peer_.Options();
  const std::string exponent =
      options.exponentHex.empty() ? RandomExponentHex(options.modulusHex) : options.exponentHex;
  const int32_t ticket = peer_.NewTicket();
  WriteWire(LittleEndian(static_cast<uint32_t>(ticket)) + LittleEndian(script.dayNumber) +
            LittleEndian(script.milliseconds));
  WriteKeyText(script.serverKeyText.value_or(PublicKeyText(options.modulusHex, exponent)));
  const std::string clientKey = ReadKeyText();
  Note("key " + clientKey);
  const std::string key = AgreedKey(options.modulusHex, exponent, clientKey);
  peer_.StoreTicket(ticket, {key, script.dayNumber, script.milliseconds});
  cipher_.emplace(key);
  record_.key = key;
  return false;
}

int32_t PeerConnection::AcceptRequest(int32_t status, std::string_view text, const NegotiationScript& script) {
  const int32_t code = ReadInt();
  WriteStatus(status, text);
  if (status == 0) {
    if (Enciphered(code)) {
      Negotiate(script);
    }
    if (CarriesLogin(code)) {
      ReadString();
      ReadString();
    }
  }
  return code;
}

void PeerConnection::Close() {
  shutdown(socket_, SHUT_RDWR);
}

std::string PeerConnection::ReceiveFile(int32_t answer) {
  const int32_t size = ReadInt();
  ReadInt();
  WriteInt(answer);
  if (answer != 0) {
    return {};
  }
  if (size < 0) {
    throw std::runtime_error("file of " + std::to_string(size) + " bytes");
  }
  std::string bytes = ReadBytes(static_cast<size_t>(size));
  Note("file " + std::to_string(size) + " bytes");
  return bytes;
}

int32_t PeerConnection::SendFile(std::string_view bytes, int32_t expandedSize) {
  WriteInt(static_cast<int32_t>(bytes.size()));
  WriteInt(expandedSize);
  if (bytes.empty()) {
    return 0;
  }
  const int32_t answer = ReadInt();
  if (answer == 0) {
    for (size_t sent = 0; sent < bytes.size(); sent += kFilePiece) {
      WriteBytes(bytes.substr(sent, kFilePiece));
    }
  }
  return answer;
}

void PeerConnection::WriteProgress(int32_t current, int32_t overall, std::string_view text) {
  WriteInt(current * 1000000 + overall * 100 + 1);
  WriteString(text);
}

int32_t PeerConnection::ServeJobControl(int32_t status) {
  const auto job = FromLittleEndian(ReadBytes(4));
  const auto action = static_cast<int32_t>(FromLittleEndian(ReadBytes(4)));
  Note("control " + std::to_string(static_cast<int32_t>(job)) + " " + std::to_string(action));
  WriteStatus(status, status != 0 ? "job control refused" : "");
  return action;
}

TestServerPeer::TestServerPeer(PeerOptions options) : options_(std::move(options)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ == -1 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    SystemFailure("test server peer cannot listen: ");
  }
  port_ = ntohs(address.sin_port);
  listenerThread_ = std::thread(&TestServerPeer::Listen, this);
}

TestServerPeer::~TestServerPeer() {
  Stop();
}

void TestServerPeer::Expect(Script script) {
  const std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(script));
}

void TestServerPeer::Listen() {
  for (;;) {
    pollfd waiting{listener_, POLLIN, 0};
    const int ready = poll(&waiting, 1, 20);
    std::unique_lock lock(mutex_);
    if (stopping_) {
      return;
    }
    if (ready <= 0) {
      continue;
    }
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection == -1) {
      continue;
    }
    const timeval limit{options_.receiveTimeoutMs / 1000, (options_.receiveTimeoutMs % 1000) * 1000};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int noDelay = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    Script script = nextScript_ < scripts_.size() ? scripts_[nextScript_++] : Script();
    records_.push_back(std::make_unique<PeerRecord>());
    done_.push_back(false);
    open_.push_back(connection);
    connections_.emplace_back(&TestServerPeer::Serve, this, connection, records_.size() - 1, std::move(script));
  }
}

void TestServerPeer::Serve(int socket, size_t index, Script script) {
  PeerRecord* record = nullptr;
  {
    const std::lock_guard lock(mutex_);
    record = records_[index].get();
  }
  try {
    if (!script) {
      throw std::runtime_error("no script for this connection");
    }
    PeerConnection connection(*this, socket, *record);
    script(connection);
  } catch (const std::exception& e) {
    record->error = e.what();
  }
  const std::lock_guard lock(mutex_);
  close(open_[index]);
  open_[index] = -1;
  done_[index] = true;
  finished_.notify_all();
}

std::vector<PeerRecord> TestServerPeer::WaitForRecords(size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  const auto ready = [&] {
    size_t finished = 0;
    while (finished < done_.size() && done_[finished]) {
      ++finished;
    }
    return finished;
  };
  finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ready() >= count; });
  std::vector<PeerRecord> records;
  for (size_t i = 0; i < ready() && i < count; ++i) {
    records.push_back(*records_[i]);
  }
  return records;
}

void TestServerPeer::Stop() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    stopping_ = true;
  }
  listenerThread_.join();
  {
    const std::lock_guard lock(mutex_);
    for (const int connection : open_) {
      if (connection != -1) {
        shutdown(connection, SHUT_RDWR);
      }
    }
  }
  for (std::thread& connection : connections_) {
    connection.join();
  }
  close(listener_);
}

int32_t TestServerPeer::NewTicket() {
  const std::lock_guard lock(mutex_);
  return ++lastTicket_;
}

void TestServerPeer::StoreTicket(int32_t ticket, Ticket held) {
  const std::lock_guard lock(mutex_);
  tickets_[ticket] = std::move(held);
}

std::optional<std::string> TestServerPeer::FindTicket(int32_t ticket, uint32_t dayNumber, uint32_t milliseconds) {
  const std::lock_guard lock(mutex_);
  const auto found = tickets_.find(ticket);
  if (found == tickets_.end() || found->second.dayNumber != dayNumber || found->second.milliseconds != milliseconds) {
    return std::nullopt;
  }
  return found->second.key;
}

}  // namespace server_peer
