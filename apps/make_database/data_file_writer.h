// Writes one data file of the database through the CBF driver: the descriptor (the driver lays the fields out; each
// field names its display format, which carries the field's name), the records, appended one after another, and
// the index files of its indexed fields. With a CSV copy, the file's name with the extension ".csv" gets a line of
// field names and a line of stored codes per record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "apps/make_database/registry_layout.h"

class CBFFile;
class QmFileRecord;
class QmFileReplacement;

namespace synthetic_registry {

class DataFileWriter {
 public:
  // A new data file folder/name.cbf with its own descriptor folder/name.qds, which lists the categories; without
  // any, no field names a category.
  DataFileWriter(const std::string& folder, const char* name, const char* title, std::span<const FieldShape> fields,
                 std::span<const char* const> categories, bool csv);
  // A new data file folder/name.cbf described by the descriptor folder/descriptor of another file of the same
  // fields.
  DataFileWriter(const std::string& folder, const char* name, const char* descriptor,
                 std::span<const FieldShape> fields, bool csv);
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;
  // A writer that was not finished leaves its data file as far as it got and no CSV copy.
  ~DataFileWriter();

  // One record: the values of the fields in field order.
  void Append(std::span<const int32_t> values);
  // Writes out and closes the data file, its index files and the CSV copy.
  void Finish();

 private:
  void Open(const std::string& folder, const char* name, const char* descriptor, bool csv);

  std::span<const FieldShape> fields_;
  std::unique_ptr<CBFFile> file_;
  std::unique_ptr<QmFileRecord> record_;
  std::unique_ptr<QmFileReplacement> csv_;
  std::string line_;
};

}  // namespace synthetic_registry
