// QmEncryptedSocket: a socket stream whose bytes travel in enciphered frames. Written bytes are cut into frames
// with a small plaintext header, each frame is filled up to whole cipher blocks and enciphered block by block; the
// reader deciphers frame by frame, hands out exactly the bytes asked for and keeps the rest of a frame for the next
// read. Frames (before encipherment), for a cipher of 8-byte blocks:
//   short frame, payload n of 1..247:  n (1 byte), payload, fill up to a multiple of 8 (8..248 bytes);
//   long frame, payload n of 248..8194: 0, command 0, n (4 bytes, big-endian), payload, fill (256..8200 bytes).
// There is no end-of-stream frame and no frame without payload; fill bytes carry no meaning.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_memory.h"
#include "library/net/qm_cryptor.h"
#include "library/net/qm_socket.h"

class QmEncryptedSocket : public QmSocket {
 public:
  // The shape of QmCryptor::EncryptBlocks: input, output, block count, input offset, output offset.
  using BlockFunction = void (QmCryptor::*)(const QmResizableChunk&, QmResizableChunk&, int32_t, int32_t, int32_t);

  // Keeps a copy of cryptor. An output handle of -1 means the input handle.
  QmEncryptedSocket(const QmCryptor& cryptor, int inputSocket, bool shutdownInput, int outputSocket,
                    bool shutdownOutput);
  ~QmEncryptedSocket() override;

  // Delivers exactly count bytes, deciphering as many frames as needed (mustReadAll only governs how the first
  // block of a frame is gathered). A malformed frame, a closed connection or a failed receive raises; the stream is
  // then unusable.
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override;
  // Sends count bytes as frames of at most the long payload.
  void Write(const void* buffer, uint32_t count) override;

  QmCryptor& GetCryptor() noexcept { return *cryptor_; }
  BlockFunction GetEncryptFunction() const noexcept { return encrypt_; }
  BlockFunction GetDecryptFunction() const noexcept { return decrypt_; }
  void SetEncryptFunction(BlockFunction function) noexcept { encrypt_ = function; }
  void SetDecryptFunction(BlockFunction function) noexcept { decrypt_ = function; }
  // Whether every block is verified (the checked block functions are in use).
  bool IsChecked() const noexcept;
  void SetChecked(bool checked) noexcept;

  // Block size, limits and counters from the cryptor.
  void Init();
  // The unchecked block functions and the four frame buffers at the long limit.
  void Setup();

 private:
  // Payload bytes of the last received frame, handed out to buffer; returns how many.
  uint32_t TakeLeftover(char* buffer, uint32_t count) noexcept;
  // Receives and deciphers one frame into the plain-in buffer; returns its payload count and header length.
  void ReceiveFrame(bool mustReadAll, uint32_t& payload, uint32_t& headerLength);

  std::unique_ptr<QmCryptor> cryptor_;
  BlockFunction encrypt_ = nullptr;
  BlockFunction decrypt_ = nullptr;
  QmResizableChunk plainOut_;
  QmResizableChunk cipherOut_;
  QmResizableChunk plainIn_;
  QmResizableChunk cipherIn_;
  uint32_t leftoverOffset_ = 0;
  uint32_t leftoverCount_ = 0;
  uint32_t gatheredCount_ = 0;
  uint32_t blockSize_ = 0;
  uint32_t shortLimit_ = 0;
  uint32_t longLimit_ = 0;
};
