#include "fuzz/transfer_layout.h"

#include <algorithm>

#include "client/server/server_comm.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/gzip_bytes.h"
#include "tests/support/peer_bytes.h"

namespace orbalux_fuzz {

void SetClientFreeSpace(uint64_t freeSpace) {
  ServerChannelSettings settings;
  settings.freeDiskSpace = [freeSpace](const char*, uint64_t& freeBytes) {
    freeBytes = freeSpace;
    return true;
  };
  ServerComm::SetChannelSettings(settings);
}

TransferOutcome ExpectedTransfer(std::string_view bytes, uint64_t freeSpace, const std::filesystem::path& scratch) {
  TransferOutcome outcome;
  if (bytes.size() < 8) {
    return outcome;
  }
  const auto size = static_cast<int32_t>(LittleEndianAt(bytes, 0));
  const int64_t expanded = std::max(static_cast<int32_t>(LittleEndianAt(bytes, 4)), 0);
  if (size <= 0) {
    outcome.accepted = size == 0;
    return outcome;
  }
  if (static_cast<uint64_t>(size) + static_cast<uint64_t>(expanded) > freeSpace) {
    outcome.answer = server_peer::LittleEndian(1);
    return outcome;
  }
  outcome.answer = server_peer::LittleEndian(0);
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
  WriteFile(path, data);
  std::optional<std::string> expansion = GzipData(path);
  std::filesystem::remove(path);
  if (expansion && static_cast<int64_t>(expansion->size()) <= expanded) {
    outcome.accepted = true;
    outcome.file = std::move(expansion);
  }
  return outcome;
}

}  // namespace orbalux_fuzz
