// CBF tables for the fuzz targets that need one: a descriptor and a data file written into a folder and opened
// read-only, and the record contents two opened tables are compared by.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"

namespace orbalux_fuzz {

// The open mode of the descriptors the targets write and read.
constexpr int32_t kDescriptorOpenMode = QM_IO_READ | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;

// Writes folder/name.qds and folder/name.cbf and returns the path of the data file, the name a table opens by.
std::string WriteTable(const std::filesystem::path& folder, const char* name, std::string_view descriptor,
                       std::string_view data);

// The bytes of a record as the file holds them.
std::string RecordImage(const QmFileRecord& record);

// Every record's raw values, then the display text of each of its fields (through the field's format or filter).
// A text the library refuses to make (a field of a type the driver does not store, a value a filter cannot show)
// is noted as refused, so that two tables must refuse alike.
std::string RecordContents(QmFile& file);

// What a table's descriptor says, as the file holds it: the header data (relate fields aside, which the file never
// writes back; an empty title as the file's path, which it reads back as) and every field's description, the
// driver's bit places included.
std::string Structure(QmFile& file);

// The table's descriptor as the file writes it, in the text form.
std::string DescriptorText(QmFile& file, const std::filesystem::path& path);

}  // namespace orbalux_fuzz
