// The table of the text-driver targets: a descriptor of 80 columns with a field of every type a text record reads,
// beside a data file of the input; and the checks of a text record's fields.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

namespace orbalux_fuzz {

// The columns of a record, line end aside.
constexpr size_t kTextRecordLength = 80;

// Writes folder/table.qds and the data as folder/table<extension>; returns the data file's path.
std::string WriteTextTable(const std::filesystem::path& folder, const char* extension, std::string_view data);

// The field of each type: a blank field writes blank again; a value read from the field's text and written into a
// new record of the file, read back and written once more, gives the same text (a value that a text cannot hold, or
// a text that holds no value, may be refused; the missing value writes a blank field).
void CheckTextFields(const QmFileRecord& record, QmFile& file);

// The columns the record holds, line end aside.
std::string TextColumns(const QmFileRecord& record);

}  // namespace orbalux_fuzz
