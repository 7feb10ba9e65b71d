// Small CBF tables for the tests of indexes, keys and whole-table operations: a table of named fields created in a
// folder, filled with rows of values given as texts (written straight to the data file, without index upkeep).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"

namespace cbf_test {

struct FieldShape {
  const char* name;
  char type;  // A, Y, N (with divisor), S or U (16 bits unless given)
  int16_t length = 0;
  int16_t indexCount = 0;
  int32_t divisor = 0;
  int16_t bits = 0;
};

// Creates name.qds and an empty name.cbf with the fields (and the primary key of the first primaryKeys fields).
inline void CreateTable(const std::string& name, const std::vector<FieldShape>& shapes, int16_t primaryKeys = 0,
                        bool buildIndexes = false) {
  QmFieldList fields;
  for (const FieldShape& shape : shapes) {
    auto field = std::make_unique<CBFField>();
    field->SetName(shape.name, nullptr, nullptr, -1);
    field->SetType(shape.type);
    field->SetLength(shape.length);
    field->SetDivisor(shape.divisor);
    field->SetIndexCount(shape.indexCount);
    if (shape.type == 'S' || shape.type == 'U') {
      field->SetNumberOfBits(shape.bits != 0 ? shape.bits : 16);
    }
    fields.push_back(field.release());
  }
  CBFFile creator;
  creator.PackFields(fields);
  creator.Create(name.c_str(), fields, primaryKeys, buildIndexes);
}

// A record of the file holding the texts, one per field, stored as plain values.
inline std::unique_ptr<QmFileRecord> MakeRecord(QmFile& file, const std::vector<std::string>& texts) {
  std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  record->Clear();
  for (size_t i = 0; i < texts.size(); ++i) {
    // An empty text would make the field blank, which a CBF alpha field cannot be: it holds the empty text.
    if (texts[i].empty()) {
      record->PutAlpha(static_cast<uint16_t>(i), "");
    } else {
      record->PutField(static_cast<uint16_t>(i), texts[i].c_str(), QmFileRecord::kPlain);
    }
  }
  return record;
}

// Appends the rows to the data file of name without touching its indexes.
inline void AppendRows(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
  CBFFile file((name + ".cbf").c_str(), QM_IO_READ | QM_IO_WRITE);
  for (const std::vector<std::string>& row : rows) {
    file.DataAppend(*MakeRecord(file, row));
  }
}

}  // namespace cbf_test
