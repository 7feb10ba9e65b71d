// QmInputStreamBufferer: an input stream over another one that keeps the most recent bytes in a ring, so that a
// reader can step back (Unread) and have those bytes delivered again before the source is read further.
#pragma once

#include <cstdint>

#include "library/core/qm_memory.h"
#include "library/core/qm_stream.h"

class QmInputStreamBufferer : public QmInputStreamInterface {
 public:
  // Keeps a reference to source (not owned) and a history of 1024 bytes.
  explicit QmInputStreamBufferer(QmInputStreamInterface& source);
  ~QmInputStreamBufferer() override = default;

  // The source's name.
  void GetStreamName(QmString& name) override;
  // Delivers the stepped-back bytes first, then reads the rest from the source and keeps the newest bytes.
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override;
  // The stepped-back bytes plus what the source has left; -1 when the source cannot tell.
  int64_t GetRemainingByteCount() override;

  // The buffer position behind the held bytes.
  virtual int32_t GetBufferEndPos() const;
  // Appends count bytes to the history.
  virtual void LoadBytesToBuffer(const void* bytes, int32_t count);
  // Delivers count stepped-back bytes, oldest first, and lowers the reserve count.
  virtual void ReadBytesFromBuffer(void* buffer, int32_t count);
  virtual int32_t GetBufferCapacity() const;
  // Keeps the newest bytes that fit and lays the history out from the start of the new buffer.
  virtual void SetBufferCapacity(int32_t capacity);
  virtual int32_t GetBufferSize() const;
  virtual int32_t GetReserveCount() const;
  // Steps back count bytes of the history that are not already stepped back over.
  virtual void Unread(int32_t count);
  // Drops the oldest count bytes of the history.
  virtual void JettisonBytesFromBuffer(int32_t count);

 private:
  int32_t PosFromOffset(int32_t offset) const;
  void CheckHistoryCount(int32_t count) const;

  QmInputStreamInterface* source_;
  QmResizableChunk history_;
  int32_t ringStart_ = 0;
  int32_t size_ = 0;
  int32_t reserve_ = 0;
};
