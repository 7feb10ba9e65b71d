// A file a server sends on an open request: its byte size and its size after expansion (32-bit little-endian; -1
// or any size below 1: not compressed), then the bytes. The client receives it into a new temporary file and
// expands a compressed one. From the layout, with 1 GiB of free disk space:
//   - a size of 0 is accepted, the name stays as it was and nothing is answered;
//   - a negative size, or integers cut short, are refused without an answer;
//   - a size that with the expanded size exceeds the free space is refused with the answer 1;
//   - otherwise the answer is 0, and the transfer is accepted exactly when all its bytes are there and, compressed,
//     they begin as a gzip file does and zlib's gzip reader expands them whole to at most the announced size (and
//     the free space); the file then holds the bytes, or their expansion.
// A refused transfer leaves no file behind.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "client/server/pc_sock.h"
#include "client/server/server_comm.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/gzip_bytes.h"
#include "fuzz/loopback_server.h"

namespace {

using orbalux_fuzz::Check;

constexpr uint64_t kFreeSpace = uint64_t{1} << 30;

struct Outcome {
  bool accepted = false;
  // What the client answered.
  std::string answer;
  // The file's bytes when one was received.
  std::optional<std::string> file;
};

std::string Answer(int32_t value) {
  std::string bytes(4, '\0');
  for (size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
  return bytes;
}

// What the layout says the client does.
Outcome Expected(std::string_view bytes, const std::filesystem::path& scratch) {
  Outcome outcome;
  if (bytes.size() < 8) {
    return outcome;
  }
  const auto size = static_cast<int32_t>(orbalux_fuzz::LittleEndianAt(bytes, 0));
  const int64_t expanded = std::max(static_cast<int32_t>(orbalux_fuzz::LittleEndianAt(bytes, 4)), 0);
  if (size <= 0) {
    outcome.accepted = size == 0;
    return outcome;
  }
  if (static_cast<uint64_t>(size) + static_cast<uint64_t>(expanded) > kFreeSpace) {
    outcome.answer = Answer(1);
    return outcome;
  }
  outcome.answer = Answer(0);
  const std::string_view sent = bytes.substr(8);
  if (sent.size() < static_cast<size_t>(size)) {
    return outcome;
  }
  const std::string data(sent.substr(0, static_cast<size_t>(size)));
  if (expanded == 0) {
    outcome.accepted = true;
    outcome.file = data;
    return outcome;
  }
  if (data.size() < 5 || data.substr(0, 2) != "\x1F\x8B") {
    return outcome;
  }
  const std::filesystem::path path = scratch / "reference.gz";
  orbalux_fuzz::WriteFile(path, data);
  std::optional<std::string> expansion = orbalux_fuzz::GzipData(path);
  std::filesystem::remove(path);
  if (expansion && static_cast<int64_t>(expansion->size()) <= expanded) {
    outcome.accepted = true;
    outcome.file = std::move(expansion);
  }
  return outcome;
}

}  // namespace

ORBALUX_FUZZ_TARGET(transfer) {
  const orbalux_fuzz::CatalogProfile profile;
  ServerChannelSettings settings;
  settings.freeDiskSpace = [](const char*, uint64_t& freeBytes) {
    freeBytes = kFreeSpace;
    return true;
  };
  ServerComm::SetChannelSettings(settings);

  const std::string bytes(input.substr(0, 64 * 1024));
  Outcome outcome;
  QmString name("unchanged");
  outcome.answer = orbalux_fuzz::ExchangeWithServer(bytes, [&](PCSock& client) {
    ServCommNullProgress progress;
    ServerComm server;
    outcome.accepted = orbalux_fuzz::Accepts([&] { server.ReceiveFile(client, name, progress, true); });
  });
  const Outcome expected = Expected(bytes, orbalux_fuzz::ScratchFolder());
  Check(outcome.accepted == expected.accepted, "the transfer is accepted other than its layout says");
  Check(outcome.answer == expected.answer, "the client answers other than its layout says");
  if (expected.file) {
    Check(orbalux_fuzz::ReadFile(name.GetCString()) == *expected.file, "the received file holds other bytes");
    std::filesystem::remove(name.GetCString());
  } else {
    Check(name == "unchanged", "a transfer without a file changes the name");
  }
  Check(std::filesystem::is_empty(profile.Temp()), "a transfer leaves a file behind");
}
