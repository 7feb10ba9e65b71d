// Small in-memory test tables of named fields (their fields can be blank, which CBF fields never are), filled from
// rows of texts, with secondary indexes and display formats where asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_timestamp.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/library/files/vector_file.h"

namespace search_test {

// A field of a test table and the row column it takes its value from.
struct TableField {
  const char* name;
  char type;
  int16_t length;
  bool indexed;
  size_t column;
};

// Stores the text as the field's value; "~" leaves the field blank.
inline void PutText(QmFileRecord& record, uint16_t field, char type, const std::string& text) {
  if (text == "~") {
    return;
  }
  switch (type) {
    case 'A':
      record.PutAlpha(field, text.c_str());
      break;
    case 'B': {
      QmBlob blob;
      blob.SetBlob(text.data(), static_cast<int32_t>(text.size()));
      record.PutBLOB(field, blob);
      break;
    }
    case 'D': {
      QmDate date;
      date.GetTimestamp().SetDigits(QmTimestamp::kDateOffset, text.c_str(), QmTimestamp::kDateLength);
      record.PutDate(field, date);
      break;
    }
    case 'S':
      record.PutShort(field, static_cast<int16_t>(std::stoi(text)));
      break;
    case 'U':
      record.PutUnsignedShort(field, static_cast<uint16_t>(std::stoi(text)));
      break;
    default:
      record.PutLong(field, std::stoi(text));
  }
}

// Opens an in-memory table of the fields at path and appends the rows; the indexed fields' indexes are built.
template <size_t N>
void FillTable(VectorFile& file, const std::string& path, const TableField (&fields)[N],
               const std::vector<std::vector<std::string>>& rows) {
  QmIniFile descriptor;
  descriptor.AddSection("FileInfo");
  for (size_t i = 0; i < N; ++i) {
    QmIniSection& section = descriptor.AddSection(("Field" + std::to_string(i + 1)).c_str());
    section.SetString("FieldName", fields[i].name);
    section.SetString("Type", std::string(1, fields[i].type).c_str());
    section.SetString("Length", std::to_string(fields[i].length).c_str());
    section.SetInt("Index", fields[i].indexed ? 1 : 0);
  }
  file.Open(path.c_str(), 1, "", nullptr, &descriptor);
  for (const std::vector<std::string>& row : rows) {
    std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
    for (size_t i = 0; i < N; ++i) {
      PutText(*record, static_cast<uint16_t>(i), fields[i].type, row.at(fields[i].column));
    }
    file.FileMaintenanceAdd(file.DataAppend(*record), *record);
  }
  for (size_t i = 0; i < N; ++i) {
    if (fields[i].indexed) {
      file.GetIndex(static_cast<int32_t>(i));
    }
  }
}

// Labels of the formats of SITE and TEMP.
inline void SetFormat(QmFile& file, const char* name, char type,
                      const std::vector<std::pair<const char*, const char*>>& lines) {
  QmFormat format;
  format.SetName(name);
  format.SetDataType(type);
  for (const auto& [value, label] : lines) {
    format.AddLine(value, label);
  }
  file.FieldGetInfo(name).SetFormat(format);
}

}  // namespace search_test
