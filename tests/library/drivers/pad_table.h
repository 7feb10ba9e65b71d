// Small PAD clustered tables for the tests: a table of named fields created in a folder, records made from texts,
// and the bytes of its data and index files read as the format describes them (little-endian words, leaves of
// 8192 bytes, index pages of 4096 bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_string.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/qm_primary_index.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"
#include "tests/support/io_test_support.h"

namespace pad_test {

constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;
constexpr int32_t kLeafLength = 8192;
constexpr int32_t kPage = 4096;

struct FieldShape {
  const char* name;
  char type;
  int16_t length = 0;
  int16_t indexCount = 0;
};

inline QmFieldList MakeFields(const std::vector<FieldShape>& shapes) {
  QmFieldList fields;
  for (size_t i = 0; i < shapes.size(); ++i) {
    auto field = std::make_unique<QmField>();
    field->SetName(shapes[i].name, nullptr, nullptr, -1);
    field->SetAttributes(static_cast<uint16_t>(i), shapes[i].type, shapes[i].length, 0, -1);
    field->SetIndexCount(shapes[i].indexCount);
    fields.push_back(field.release());
  }
  return fields;
}

// Creates name.qds, name.qdf and name.qdx with the fields and a primary key of the first keys fields.
inline void CreateTable(const std::string& name, const std::vector<FieldShape>& shapes, int16_t keys) {
  QmFieldList fields = MakeFields(shapes);
  PADFileClustered creator;
  creator.PackFields(fields);
  creator.Create(name.c_str(), fields, keys, false);
}

inline std::unique_ptr<PADFileClustered> OpenTable(const std::string& name, int32_t flags = kReadWrite) {
  auto file = std::make_unique<PADFileClustered>();
  file->Open((name + ".qdf").c_str(), flags, nullptr, nullptr, nullptr);
  return file;
}

// A record of the file holding the texts, one per field, stored as plain values.
inline std::unique_ptr<QmFileRecord> MakeRecord(QmFile& file, const std::vector<std::string>& texts) {
  std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  record->Clear();
  for (size_t i = 0; i < texts.size(); ++i) {
    record->PutField(static_cast<uint16_t>(i), texts[i].c_str(), QmFileRecord::kPlain);
  }
  return record;
}

// The text of a field of a record (plain).
inline std::string Text(const QmFileRecord& record, uint16_t field = 0) {
  char buffer[2048];
  record.GetField(field, buffer, sizeof buffer, false);
  return buffer;
}

// The field's text of every record, in record-number order.
inline std::vector<std::string> Column(QmFile& file, uint16_t field = 0) {
  std::vector<std::string> texts;
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    file.GotoRecord(n, record.get());
    texts.push_back(Text(*record, field));
  }
  return texts;
}

inline std::string Dump(PADFileBase& file) {
  QmString text;
  file.GetPrimaryIndex()->Dump(text);
  return text.GetCString();
}

inline int32_t Word(const std::string& bytes, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

inline void PutWord(std::string& bytes, size_t offset, int32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Overwrites bytes of a file in place (without cutting it short, so that a mapping of it stays whole).
inline void Patch(const std::string& path, size_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string WordBytes(int32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Leaf n of a data file's bytes: its tag and the word after it.
struct LeafHeader {
  std::string tag;
  int32_t count;
  bool operator==(const LeafHeader&) const = default;
};

inline LeafHeader Leaf(const std::string& data, int32_t leaf) {
  const size_t offset = static_cast<size_t>(leaf) * kLeafLength;
  return LeafHeader{data.substr(offset, 4), Word(data, offset + 4)};
}

inline std::vector<LeafHeader> Leaves(const std::string& data) {
  std::vector<LeafHeader> leaves;
  for (int32_t leaf = 0; static_cast<size_t>(leaf) * kLeafLength < data.size(); ++leaf) {
    leaves.push_back(Leaf(data, leaf));
  }
  return leaves;
}

}  // namespace pad_test
