// The file transfers of an open request, both ways, and the expansion of a received gzip file. Files travel in
// pieces of at most 8192 bytes through one buffer; progress is counted per piece.
#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "client/server/pc_sock.h"
#include "client/server/server_comm.h"
#include "engine/calc/number_text.h"
#include "engine/fileutil/block_stream.h"
#include "engine/fileutil/temporary_files.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/drivers/gzip_file.h"
#include "library/io/qm_io_unbuffered.h"

namespace {

constexpr const char* kClass = "ServerComm";
constexpr int32_t kPiece = 8192;
// zlib's own input buffer while a result is expanded.
constexpr unsigned kGzipBuffer = 128 * 1024;

// The text of an operation with its size: "<text> (1,234 bytes)".
QmString SizedText(const char* text, int64_t bytes) {
  QmString number;
  number << std::to_string(bytes).c_str();
  QmString sized(text);
  sized << " (" << InsertThousandSep(number) << " bytes)";
  return sized;
}

void DeleteQuietly(const char* fileName) {
  std::error_code ignored;
  std::filesystem::remove(fileName, ignored);
}

std::string FolderOf(const char* fileName) {
  return std::filesystem::path(fileName).parent_path().string();
}

}  // namespace

// A function in the channel settings takes the place of the system's query when one is set. False
// means that the free space is unknown; both callers then go on without the check.
bool ServerComm::GetFreeDiskSpace(const char* folder, uint64_t& freeBytes) {
  const std::shared_ptr<const ServerChannelSettings> settings = GetChannelSettings();
  if (settings->freeDiskSpace) {
    return settings->freeDiskSpace(folder, freeBytes);
  }
  struct statvfs system {};
  if (::statvfs(folder, &system) != 0) {
    return false;
  }
  // Counts the blocks open to ordinary users, in units of f_frsize: 1,000 blocks of 4,096 bytes
  // give 4,096,000. The cast comes before the product so that it is computed in 64 bits.
  freeBytes = static_cast<uint64_t>(system.f_bavail) * system.f_frsize;
  return true;
}

// The order mirrors ReceiveFile: two integers out, one answer in, then the bytes. Any answer but 0
// is a refusal, and no content is sent.
void ServerComm::SendFile(PCSock& socket, const char* fileName, ServCommProgressInterface& progress) {
  QmIOUnbuffered file;
  int64_t size = 0;
  try {
    file.Open(fileName, QM_IO_READ);
    size = file.GetFileSize64();
  } catch (const QmException&) {
    QmOrbaluxException::Throw("Error writing file", kClass, -7);
  }
  // The size travels as a 32-bit integer, so 2,147,483,647 bytes is the largest file. The check
  // precedes the first write, so a larger file sends nothing.
  if (size > std::numeric_limits<int32_t>::max()) {
    QmOrbaluxException::Throw("Error writing file", kClass, -7);
  }
  socket.WriteInt(static_cast<int32_t>(size));
  progress.SetStatusText(SizedText(progress.GetText(), size), static_cast<int32_t>(size));
  socket.WriteInt(-1);
  if (socket.ReadInt() != 0) {
    QmOrbaluxException::Throw("Error writing file", kClass, -7);
  }
  std::vector<char> buffer(kPiece);
  for (int64_t remaining = size; remaining > 0;) {
    const auto count = static_cast<int32_t>(file.Read(buffer.data(), std::min<int64_t>(remaining, kPiece), false));
    // The file can have become shorter since its size was announced. The loop would otherwise
    // never reach zero.
    if (count <= 0) {
      QmOrbaluxException::Throw("Error writing file: incomplete input", kClass, -7);
    }
    // One write may take less than it was offered: if 5,000 of 8,192 bytes go out, the next pass
    // offers the 3,192 from offset 5,000.
    for (int32_t sent = 0; sent < count;) {
      int32_t piece = 0;
      try {
        piece = socket.Write(buffer.data() + sent, count - sent);
      } catch (const PCSockException& e) {
        QmOrbaluxException::Throw((QmString("Writing File: ") << e.GetErrorMessage()), kClass, -7);
      }
      if (piece == 0) {
        QmOrbaluxException::Throw("Error writing file", kClass, -7);
      }
      sent += piece;
      progress.AddBytes(piece);
    }
    remaining -= count;
  }
}

// The name changes only after the whole transfer, and any expansion, has succeeded. With a size of
// 0 it comes back as it was, with no answer sent, so a caller that passes an empty name can tell
// that nothing came. The returned pointer belongs to name.
const char* ServerComm::ReceiveFile(PCSock& socket, QmString& name, ServCommProgressInterface& progress,
                                    bool uncompress) {
  const int32_t size = socket.ReadInt();
  // Read before the size is judged, so both integers are off the socket even for an empty file. A
  // negative value counts as 0, which means no expansion.
  const int32_t expandedSize = std::max(socket.ReadInt(), 0);
  if (size == 0) {
    return name;
  }
  if (size < 0) {
    QmOrbaluxException::Throw("Error reading file", kClass, -6);
  }
  QmString received;
  GetTemporaryFileName(received, nullptr, "rcv");
  try {
    uint64_t freeBytes = 0;
    // The received file and its expansion exist side by side for a while, so there must be room
    // for both: 3,000,000 and 10,000,000 bytes need 13,000,000. The sum is made in 64 bits, as two
    // 32-bit sizes can overflow.
    if (GetFreeDiskSpace(FolderOf(received).c_str(), freeBytes) &&
        freeBytes < static_cast<uint64_t>(size) + static_cast<uint64_t>(expandedSize)) {
      // The server waits for this answer before it sends, so the refusal goes out ahead of the
      // exception.
      socket.WriteInt(1);
      QmOrbaluxException::Throw("Insufficient disk space to receive file", kClass, -6);
    }
    socket.WriteInt(0);
    progress.SetStatusText(SizedText(progress.GetText(), size), size);
    QmIOUnbuffered file(received, QM_IO_WRITE | QM_IO_TRUNCATE);
    std::vector<char> buffer(kPiece);
    for (int32_t remaining = size; remaining > 0;) {
      int32_t count = 0;
      try {
        // Never asks for more than is left of the file, so values that follow it stay on the
        // socket for the next read.
        count = socket.Read(buffer.data(), std::min(remaining, kPiece));
      } catch (const PCSockException& e) {
        QmOrbaluxException::Throw((QmString("Reading File: ") << e.GetErrorMessage()), kClass, -6);
      }
      if (count == 0) {
        QmOrbaluxException::Throw("Error reading file", kClass, -6);
      }
      file.Write(buffer.data(), static_cast<uint32_t>(count));
      remaining -= count;
      progress.AddBytes(count);
    }
    // Closed first, because UncompressFile opens the file again by its name.
    file.Close();
    if (expandedSize != 0 && uncompress) {
      UncompressFile(received, progress, expandedSize);
    }
  } catch (...) {
    // UncompressFile may have deleted it already; a missing file is no error here.
    DeleteQuietly(received);
    throw;
  }
  name = received;
  return name;
}

// Output may not exceed expandedLimit, the announced size, lowered to the free space when that is
// known. On success the compressed file is deleted and name moves to the expanded one; on failure
// both are deleted.
const char* ServerComm::UncompressFile(QmString& name, ServCommProgressInterface& progress, int64_t expandedLimit) {
  QmString expanded;
  try {
    progress.SetProgress("Uncompressing file", 0, 100);
    uint32_t trailerSize = 0;
    try {
      trailerSize = GZipFile::GetUncompressedSize(name);
    } catch (const QmException&) {
      QmOrbaluxException::Throw("Uncompressing file", kClass, 1);
    }
    // Used for the progress display only. A gzip trailer holds the length modulo 2^32, so 5 GiB
    // would show as 1 GiB; the loop below ends with the stream instead.
    const int64_t total = std::min<int64_t>(trailerSize, std::numeric_limits<int32_t>::max());
    progress.SetStatusText(SizedText(progress.GetText(), trailerSize), static_cast<int32_t>(total));
    GetTemporaryFileName(expanded, nullptr, "exp");
    uint64_t freeBytes = 0;
    if (GetFreeDiskSpace(FolderOf(expanded).c_str(), freeBytes)) {
      // The free space is capped before the cast, since a larger unsigned value would turn
      // negative. The compressed file is already on the disk, so only the expansion has to fit.
      expandedLimit = std::min<int64_t>(
          expandedLimit, static_cast<int64_t>(std::min<uint64_t>(freeBytes, std::numeric_limits<int64_t>::max())));
    }
    QmGzipFile gzip(gzopen(name, "rb"));
    if (gzip == nullptr) {
      QmOrbaluxException::Throw("Uncompressing file", kClass, 1);
    }
    // zlib accepts a new buffer size only before the first read.
    gzbuffer(gzip.get(), kGzipBuffer);
    QmIOUnbuffered file(expanded, QM_IO_WRITE | QM_IO_TRUNCATE);
    std::vector<char> buffer(kPiece);
    int64_t written = 0;
    for (;;) {
      const int count = gzread(gzip.get(), buffer.data(), kPiece);
      int error = Z_OK;
      if (count == 0) {
        // A stream cut short ends like a whole one, but leaves zlib's error.
        gzerror(gzip.get(), &error);
      }
      // Checked before the write: with a limit of 10,000, the first 8,192 bytes are written, and a
      // second full piece would make 16,384 and fails unwritten.
      if (count < 0 || error != Z_OK || written + count > expandedLimit) {
        QmOrbaluxException::Throw("Uncompressing file", kClass, 1);
      }
      if (count == 0) {
        break;
      }
      file.Write(buffer.data(), static_cast<uint32_t>(count));
      written += count;
      progress.AddBytes(count);
    }
    file.Close();
  } catch (...) {
    DeleteQuietly(name);
    if (!expanded.IsEmpty()) {
      DeleteQuietly(expanded);
    }
    throw;
  }
  DeleteQuietly(name);
  name = expanded;
  return name;
}
