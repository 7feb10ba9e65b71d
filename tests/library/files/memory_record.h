// A small in-memory record driver for the record tests: every field keeps its value in typed storage with a blank
// flag, alpha fields are padded with blanks to their length as fixed-column records are, and blob fields keep the
// ID of a value in the record's blob file (or, without one, the value itself).
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_text_util.h"
#include "library/core/qm_timestamp.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"

namespace record_test {

// Owns the fields a record describes.
struct Layout {
  QmFieldList fields;

  // Appends a field; its number is its position and it follows the previous field in the record.
  Layout& Add(const char* name, char type, int16_t length, int16_t precision = 0) {
    auto field = std::make_unique<QmField>();
    const uint16_t number = static_cast<uint16_t>(fields.size());
    field->SetName(name, nullptr, nullptr, -1);
    field->SetAttributes(number, type, length, precision, -1);
    int16_t offset = 0;
    if (!fields.empty()) {
      offset = static_cast<int16_t>(fields.back()->GetByteOffset() + fields.back()->GetLength());
    }
    field->SetByteOffset(offset);
    fields.push_back(field.get());
    field.release();
    return *this;
  }
  QmField& operator[](int32_t position) { return *fields[position]; }
};

class MemoryRecord : public QmFileRecord {
 public:
  explicit MemoryRecord(QmFieldList* fields, QmBlobFile* blobFile = nullptr) : QmFileRecord(fields, blobFile) {}

  std::unique_ptr<QmRecord> Clone() const override { return std::make_unique<MemoryRecord>(*this); }
  void Clear() override { values_.assign(GetFieldCount(), Value()); }

  char* GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const override {
    std::string text = At(index).text;
    text.resize(std::max<size_t>(text.size(), static_cast<size_t>(std::max<int16_t>(GetFieldLength(index), 0))), ' ');
    if (text.size() + 1 > size) {
      QmException::Throw("Buffer too small", "MemoryRecord");
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (deblank) {
      QmDeblank(buffer, true, true);
    }
    return buffer;
  }
  void GetBinary(uint16_t index, void* buffer) const override {
    std::memcpy(buffer, At(index).text.data(), At(index).text.size());
  }
  bool GetBoolean(uint16_t index) const override { return At(index).integer != 0; }
  void GetDate(uint16_t index, QmDate& date) const override { date = QmDate(At(index).timestamp); }
  bool GetIsBlank(uint16_t index) const override { return At(index).blank; }
  int32_t GetLong(uint16_t index) const override { return static_cast<int32_t>(At(index).integer); }
  double GetNumber(uint16_t index) const override { return At(index).number; }
  int16_t GetShort(uint16_t index) const override { return static_cast<int16_t>(At(index).integer); }
  void GetTime(uint16_t index, QmTime& time) const override { time = QmTime(At(index).timestamp); }
  void GetTimestamp(uint16_t index, QmTimestamp& timestamp) const override { timestamp = At(index).timestamp; }
  uint32_t GetUnsignedLong(uint16_t index) const override { return static_cast<uint32_t>(At(index).integer); }
  uint16_t GetUnsignedShort(uint16_t index) const override { return static_cast<uint16_t>(At(index).integer); }

  // Alpha values longer than the field are cut to it, as fixed-length records do.
  void PutAlpha(uint16_t index, const char* text) override {
    std::string value(text);
    value.resize(std::min(value.size(), static_cast<size_t>(std::max<int16_t>(GetFieldLength(index), 0))));
    Set(index).text = value;
  }
  void PutBinary(uint16_t index, const void* bytes) override {
    Set(index).text.assign(static_cast<const char*>(bytes), static_cast<size_t>(GetFieldLength(index)));
  }
  void PutBlank(uint16_t index) override {
    At(index);
    values_[index] = Value();
  }
  void PutBoolean(uint16_t index, bool value) override { Set(index).integer = value ? 1 : 0; }
  void PutDate(uint16_t index, const QmDate& date) override { Set(index).timestamp = date.GetTimestamp(); }
  void PutLong(uint16_t index, int32_t value) override { Set(index).integer = value; }
  void PutNumber(uint16_t index, double value) override { Set(index).number = value; }
  void PutShort(uint16_t index, int16_t value) override { Set(index).integer = value; }
  void PutTime(uint16_t index, const QmTime& time) override { Set(index).timestamp = time.GetTimestamp(); }
  void PutTimestamp(uint16_t index, const QmTimestamp& timestamp) override { Set(index).timestamp = timestamp; }
  void PutUnsignedLong(uint16_t index, uint32_t value) override { Set(index).integer = value; }
  void PutUnsignedShort(uint16_t index, uint16_t value) override { Set(index).integer = value; }

  void GetBLOB(uint16_t index, QmBlob& blob) const override {
    const Value& value = At(index);
    if (GetBlobFile() != nullptr && value.blobId > 0) {
      GetBlobFile()->GetBlob(value.blobId, blob);
    } else {
      blob.SetBlob(value.text.data(), static_cast<int32_t>(value.text.size()));
    }
  }
  void PutBLOB(uint16_t index, const QmBlob& blob) override {
    Value& value = Set(index);
    if (GetBlobFile() != nullptr) {
      value.blobId = GetBlobFile()->AddBlob(std::make_unique<QmBlob>(blob));
    } else {
      value.text.assign(blob.GetData(), static_cast<size_t>(blob.GetLength()));
    }
  }
  int32_t GetBLOBIndex(uint16_t index) const override { return At(index).blobId; }
  // Stores a blob field as a reference to an ID the blob file already holds.
  void PutBlobId(uint16_t index, int32_t id) { Set(index).blobId = id; }

  // The raw image is an opaque block of eight bytes.
  uint16_t GetRecordBufferLength() const override { return 8; }
  void SetRecordBuffer(const void* bytes) override { image_.assign(static_cast<const char*>(bytes), 8); }
  void GetRecordBuffer(void* bytes) const override { std::memcpy(bytes, image_.data(), 8); }

 private:
  struct Value {
    bool blank = true;
    double number = 0.0;
    int64_t integer = 0;
    std::string text;
    QmTimestamp timestamp;
    int32_t blobId = 0;
  };

  // The values follow the field list, which may grow after the record was made.
  const Value& At(uint16_t index) const {
    if (values_.size() < GetFieldCount()) {
      values_.resize(GetFieldCount());
    }
    if (index >= values_.size()) {
      QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", index, 0,
                                  static_cast<int32_t>(values_.size()) - 1);
    }
    return values_[index];
  }
  Value& Set(uint16_t index) {
    At(index);
    values_[index].blank = false;
    return values_[index];
  }

  mutable std::vector<Value> values_;
  std::string image_ = std::string(8, '\0');
};

}  // namespace record_test
