#include "library/net/qm_encrypted_socket.h"

#include <algorithm>
#include <cstring>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "QmEncryptedSocket";
// A long frame's header: the command marker 0, the command code and the 4-byte payload count.
constexpr uint32_t kLongHeader = 6;
constexpr uint32_t kShortHeader = 1;
constexpr uint32_t kShortFrameBound = 255;
constexpr uint32_t kLongFrameBound = 8200;

void PutBigEndian(unsigned char* bytes, uint32_t value) noexcept {
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

uint32_t GetBigEndian(const unsigned char* bytes) noexcept {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

}  // namespace

QmEncryptedSocket::QmEncryptedSocket(const QmCryptor& cryptor, int inputSocket, bool shutdownInput, int outputSocket,
                                     bool shutdownOutput) try
    : QmSocket(inputSocket, shutdownInput, outputSocket, shutdownOutput), cryptor_(cryptor.Clone()) {
  Init();
  Setup();
}
QM_TRAIL("QmEncryptedSocket()", kClass)

QmEncryptedSocket::~QmEncryptedSocket() = default;

void QmEncryptedSocket::Init() try {
  blockSize_ = cryptor_->GetBlockSize();
  // A long frame's header must lie in its first block, which the reader deciphers on its own.
  if (blockSize_ < kLongHeader || blockSize_ > kShortFrameBound) {
    QmException::ThrowFormatted("Block size %u does not fit the frame header", kClass, blockSize_);
  }
  leftoverCount_ = 0;
  gatheredCount_ = 0;
  shortLimit_ = (kShortFrameBound / blockSize_) * blockSize_;
  longLimit_ = (kLongFrameBound / blockSize_) * blockSize_;
}
QM_TRAIL("Init", kClass)

void QmEncryptedSocket::Setup() try {
  encrypt_ = &QmCryptor::EncryptBlocks;
  decrypt_ = &QmCryptor::DecryptBlocks;
  const auto size = static_cast<int32_t>(longLimit_);
  plainIn_.ResizeChunk(size, true, '\0');
  cipherIn_.ResizeChunk(size, true, '\0');
  plainOut_.ResizeChunk(size, true, '\0');
  cipherOut_.ResizeChunk(size, true, '\0');
}
QM_TRAIL("Setup()", kClass)

bool QmEncryptedSocket::IsChecked() const noexcept {
  return encrypt_ == &QmCryptor::EncryptBlocks_Checked;
}

void QmEncryptedSocket::SetChecked(bool checked) noexcept {
  encrypt_ = checked ? &QmCryptor::EncryptBlocks_Checked : &QmCryptor::EncryptBlocks;
  decrypt_ = checked ? &QmCryptor::DecryptBlocks_Checked : &QmCryptor::DecryptBlocks;
}

void QmEncryptedSocket::Write(const void* buffer, uint32_t count) try {
  if (count == 0) {
    return;
  }
  if (buffer == nullptr) {
    QmException::ThrowFormatted("Attempt to write %d bytes from a NULL pointer", kClass, static_cast<int32_t>(count));
  }
  const auto* source = static_cast<const char*>(buffer);
  auto* plain = reinterpret_cast<unsigned char*>(plainOut_.GetData());
  const uint32_t longPayload = longLimit_ - kLongHeader;
  while (count > 0) {
    const uint32_t piece = std::min(count, longPayload);
    uint32_t header = kShortHeader;
    if (piece < shortLimit_) {
      plain[0] = static_cast<unsigned char>(piece);
    } else {
      plain[0] = 0;
      plain[1] = 0;
      PutBigEndian(plain + 2, piece);
      header = kLongHeader;
    }
    std::memcpy(plain + header, source, piece);
    source += piece;
    count -= piece;
    const uint32_t blocks = (header + piece + blockSize_ - 1) / blockSize_;
    (cryptor_.get()->*encrypt_)(plainOut_, cipherOut_, static_cast<int32_t>(blocks), 0, 0);
    QmOutputSocket::Write(cipherOut_.GetData(), blocks * blockSize_);
  }
}
QM_TRAIL("Write()", kClass)

uint32_t QmEncryptedSocket::Read(void* buffer, uint32_t count, bool mustReadAll) try {
  if (count == 0) {
    return 0;
  }
  if (buffer == nullptr) {
    QmException::Throw("Attempt to read into null buffer", kClass);
  }
  auto* destination = static_cast<char*>(buffer);
  uint32_t delivered = TakeLeftover(destination, count);
  while (delivered < count) {
    uint32_t payload = 0;
    uint32_t header = 0;
    ReceiveFrame(mustReadAll, payload, header);
    const uint32_t taken = std::min(payload, count - delivered);
    std::memcpy(destination + delivered, plainIn_.GetData() + header, taken);
    delivered += taken;
    leftoverCount_ = payload - taken;
    leftoverOffset_ = header + taken;
  }
  return count;
}
QM_TRAIL("Read()", kClass)

uint32_t QmEncryptedSocket::TakeLeftover(char* buffer, uint32_t count) noexcept {
  const uint32_t taken = std::min(count, leftoverCount_);
  std::memcpy(buffer, plainIn_.GetData() + leftoverOffset_, taken);
  leftoverOffset_ += taken;
  leftoverCount_ -= taken;
  return taken;
}

void QmEncryptedSocket::ReceiveFrame(bool mustReadAll, uint32_t& payload, uint32_t& headerLength) {
  while (gatheredCount_ < blockSize_) {
    gatheredCount_ +=
        QmInputSocket::Read(cipherIn_.GetData() + gatheredCount_, blockSize_ - gatheredCount_, mustReadAll);
  }
  (cryptor_.get()->*decrypt_)(cipherIn_, plainIn_, 1, 0, 0);
  gatheredCount_ = 0;
  const auto* plain = reinterpret_cast<const unsigned char*>(plainIn_.GetData());
  if (plain[0] != 0) {
    payload = plain[0];
    headerLength = kShortHeader;
    if (payload > shortLimit_ - kShortHeader) {
      QmException::Throw("Invalid byte count", kClass);
    }
  } else {
    if (plain[1] != 0) {
      QmException::ThrowFormatted("Command not recognized: %d", kClass, static_cast<int32_t>(plain[1]));
    }
    payload = GetBigEndian(plain + 2);
    headerLength = kLongHeader;
    if (payload > longLimit_ - kLongHeader) {
      QmException::Throw("Invalid byte count", kClass);
    }
  }
  const uint32_t rest = blockSize_ * ((headerLength + payload - 1) / blockSize_);
  if (rest > 0) {
    QmInputSocket::Read(cipherIn_.GetData() + blockSize_, rest, true);
    (cryptor_.get()->*decrypt_)(cipherIn_, plainIn_, static_cast<int32_t>(rest / blockSize_),
                                static_cast<int32_t>(blockSize_), static_cast<int32_t>(blockSize_));
  }
}
