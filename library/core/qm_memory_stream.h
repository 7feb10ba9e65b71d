// QmMemoryStream: a growable in-memory ring buffer that is both an input and an output stream. The held bytes
// start at the ring start and may wrap around the end of the buffer; the read and write offsets count from the
// first held byte. Dropping bytes from the front only moves the ring start.
#pragma once

#include <cstdint>

#include "library/core/qm_memory.h"
#include "library/core/qm_stream.h"

class QmMemoryStream : public QmStreamInterface {
 public:
  // Empty, growing on demand in steps of 1024 bytes, capacity limits [1024, 2147483647].
  QmMemoryStream();
  ~QmMemoryStream() override = default;

  // "QmMemoryStream at memory offset " and the object's address in decimal.
  void GetStreamName(QmString& name) override;
  // Delivers bytes from the read offset; with mustReadAll, more than size - read offset raises.
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override;
  // Overwrites held bytes from the write offset on and appends the rest, growing when allowed.
  void Write(const void* buffer, uint32_t count) override;
  // Size - read offset.
  int64_t GetRemainingByteCount() override;

  // The buffer position of the byte at offset (counted from the first held byte), for 0 <= offset <= capacity.
  virtual int32_t GetPosFromOffset(int32_t offset) const;
  virtual int32_t GetDataEndPos() const;
  virtual int32_t GetReadPos() const;
  virtual int32_t GetWritePos() const;
  // Appends bytes after the held data.
  virtual void LoadBytesToBuffer(const void* pBytes, int32_t lCount);
  // Sets the capacity to lByteCount rounded up to a multiple of the growth granularity (within the limits).
  virtual void Reserve(int32_t lByteCount);
  virtual int32_t GetSize() const;
  virtual void TrimFromBeginning(int32_t lByteCount);
  virtual void TrimFromEnd(int32_t lByteCount);
  virtual int32_t GetCapacity() const;
  // Clamps the value into the limits; a capacity below the size first drops bytes from the end. The held bytes
  // are laid out from the start of the new buffer.
  virtual void SetCapacity(int32_t lNewCapacity);
  virtual int32_t GetCapacityMin() const;
  virtual void SetCapacityMin(int32_t lNewCapacityMin);
  virtual int32_t GetCapacityMax() const;
  virtual void SetCapacityMax(int32_t lNewCapacityMax);
  virtual void SetCapacityLimits(int32_t lNewCapacityMin, int32_t lNewCapacityMax);
  virtual bool GetAutoGrow() const;
  virtual void SetAutoGrow(bool autoGrow);
  virtual int32_t GetReadOffset() const;
  virtual void SetReadOffset(int32_t lOffset);
  virtual int32_t GetWriteOffset() const;
  virtual void SetWriteOffset(int32_t lOffset);
  // Drops every held byte; both offsets become 0.
  virtual void Clear();
  // Copies all held bytes, in order, into chunk (resized to the size).
  virtual void RetrieveBufferData(QmResizableChunk& chunk) const;
  virtual void RetrieveBufferDataSlice(QmResizableChunk& chunk, int32_t lSliceBeg, int32_t lSliceSize) const;

 private:
  // Ring copies, split into at most two pieces at the end of the buffer.
  void CopyOut(int32_t offset, void* destination, int32_t count) const;
  void CopyIn(int32_t offset, const void* source, int32_t count);

  QmResizableChunk buffer_;
  int32_t ringStart_ = 0;
  int32_t size_ = 0;
  int32_t readOffset_ = 0;
  int32_t writeOffset_ = 0;
  int32_t capacityMax_ = 0;
  int32_t capacityMin_ = 0;
  bool autoGrow_ = true;
  int32_t granularity_ = 1024;
};
