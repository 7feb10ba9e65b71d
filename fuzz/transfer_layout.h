// What a client does with a file a server sends on an open request, read from the transfer's layout: its byte size
// and its size after expansion (32-bit little-endian; -1 or any size below 1: not compressed), then the bytes. With
// freeSpace bytes free on the disk:
//   - a size of 0 is accepted, the name stays as it was and nothing is answered;
//   - a negative size, or integers cut short, are refused without an answer;
//   - a size that with the expanded size exceeds the free space is refused with the answer 1;
//   - otherwise the answer is 0, and the transfer is accepted exactly when all its bytes are there and, compressed,
//     they begin as a gzip file does and zlib's gzip reader expands them whole to at most the announced size (and
//     the free space); the file then holds the bytes, or their expansion.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orbalux_fuzz {

// The free disk space the targets that receive a file tell the client of: 1 GiB.
inline constexpr uint64_t kTransferFreeSpace = uint64_t{1} << 30;

// Gives the client's channel its default settings but for a disk with freeSpace bytes free, whatever folder it asks
// about.
void SetClientFreeSpace(uint64_t freeSpace);

struct TransferOutcome {
  bool accepted = false;
  // What the client answers.
  std::string answer;
  // The file's bytes when one is received.
  std::optional<std::string> file;
};

// The outcome of the transfer that the bytes begin with; scratch is a folder for zlib's reading.
TransferOutcome ExpectedTransfer(std::string_view bytes, uint64_t freeSpace, const std::filesystem::path& scratch);

}  // namespace orbalux_fuzz
