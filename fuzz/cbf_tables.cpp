/*
 * Writes tables to disk for the fuzz targets and turns opened ones into plain strings, so that two
 * tables can be compared with ==. One group of functions handles bytes, the other builds
 * line-based text from records or from field descriptions. RecordContents moves through the file
 * by GotoRecord, filling one record object it reuses, and puts a fixed marker where the library
 * refuses a value.
 */
#include "fuzz/cbf_tables.h"

#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_ini_section.h"

namespace orbalux_fuzz {

namespace {

// Long enough for any label or filtered value the targets meet; longer ones are cut alike in both tables.
constexpr uint32_t kTextLength = 4096;

}  // namespace

std::string WriteTable(const std::filesystem::path& folder, const char* name, std::string_view descriptor,
                       std::string_view data) {
  const std::filesystem::path table = folder / name;
  // replace_extension changes the path it is called on, so each call works on a copy. It also
  // replaces an extension already in the name: "a.b" would give a.qds and a.cbf.
  WriteFile(std::filesystem::path(table).replace_extension(".qds"), descriptor);
  WriteFile(std::filesystem::path(table).replace_extension(".cbf"), data);
  return std::filesystem::path(table).replace_extension(".cbf").string();
}

std::string RecordImage(const QmFileRecord& record) {
  // Sized before the copy, so zero bytes inside a record are kept and the length is the buffer's.
  std::string bytes(record.GetRecordBufferLength(), '\0');
  record.GetRecordBuffer(bytes.data());
  return bytes;
}

std::string RecordContents(QmFile& file) {
  std::string contents;
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  std::vector<char> text(kTextLength);
  // Records are numbered from 1, fields from 0.
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    file.GotoRecord(n, record.get());
    QmString values;
    // A refusal replaces the whole line, dropping whatever values had gathered before it.
    contents += Accepts([&] { values << *record; }) ? std::string(values.GetCString()) : std::string("(refused)");
    contents += '\n';
    for (uint16_t i = 0; i < record->GetFieldCount(); ++i) {
      // The buffer is shared by all fields, so after a refusal it is not read: it could still hold
      // an earlier field's text.
      const bool shown = Accepts([&] { record->GetField(i, text.data(), kTextLength, true); });
      contents += shown ? std::string(text.data()) : std::string("(refused)");
      contents += '\n';
    }
  }
  return contents;
}

std::string Structure(QmFile& file) {
  // An empty title is written as none, which reads back as the file's path.
  QmString text(file.GetTitle().IsEmpty() ? file.GetFullPath() : file.GetTitle());
  text << '|' << file.GetInformation() << '|' << file.GetInputLayout() << '|' << file.GetInputLayoutNumber() << '|'
       << file.GetPrimaryKeyFieldCount() << '\n';
  for (int32_t i = 0; i < file.GetNumCategories(); ++i) {
    text << "category " << file.GetCategory(static_cast<uint16_t>(i)) << '\n';
  }
  // A file's own flag types by the values they hold; where in the file-flags word a type's bits lie is the file's
  // own affair (a mask written as 4 in a slot of 3 bits comes back as 1 in a slot of 1).
  for (const QmFlagType* type : file.GetFlagTypes()) {
    // Shifting drops the position and keeps the width: mask 0x30 with shift 4 is written as 3.
    text << "flag " << type->GetName() << '|' << type->GetDescription() << '|' << (type->GetMask() >> type->GetShift())
         << '\n';
  }
  for (int32_t i = 0; i < file.GetNumFields(); ++i) {
    const QmField& field = file.FieldGetInfo(i);
    text << "field " << field.GetName() << '|' << field.GetMappedFieldName() << '|' << field.GetType() << '|'
         << field.GetLength() << '|' << field.GetPrecision() << '|' << field.GetByteOffset() << '|'
         << field.GetFieldNumber() << '|' << field.GetDescription() << '|' << field.GetUserDefined() << '|'
         << static_cast<uint16_t>(field.GetFormatOption()) << '|' << field.GetFormatName() << '|' << field.GetCategory()
         << '|' << field.GetIndexCount() << '|' << (field.GetUseInverseIndex() ? 1 : 0) << '|' << field.GetFlags(false)
         << '|' << field.GetFlags(true);
    for (const QmFlagType* type : file.GetFlagTypes()) {
      // The same shift applied to the field's own flags: 0x20 under mask 0x30, shift 4, gives 2.
      text << '|' << ((field.GetFileFlags() & type->GetMask()) >> type->GetShift());
    }
    if (field.GetFilter() != nullptr) {
      // The filter is compared by the key and value lines it writes, since its address would
      // differ between two tables.
      QmIniSection filter("[Filter]");
      QmFilter::WriteRegisteredFilterToIniSection(filter, *field.GetFilter(), QmDefaultProgress);
      for (int32_t l = 0; l < filter.GetNumLines(); ++l) {
        text << '|' << filter.GetLine(l).GetKey() << '=' << filter.GetLine(l).GetValue();
      }
    }
    // Only CBF fields have bit places; for another driver's field the cast gives null and nothing
    // is added.
    if (const auto* cbf = dynamic_cast<const CBFField*>(&field)) {
      text << '|' << cbf->GetStartingBit() << '|' << cbf->GetNumberOfBits() << '|' << cbf->GetDivisor();
    }
    text << '\n';
  }
  return text.GetCString();
}

std::string DescriptorText(QmFile& file, const std::filesystem::path& path) {
  QmIniFile descriptor(path.c_str(), false, true, kDescriptorOpenMode);
  file.WriteStructure(&descriptor, nullptr);
  // Reads the file while descriptor is still open, so the text has to be on disk once
  // WriteStructure returns.
  return ReadFile(path);
}

}  // namespace orbalux_fuzz
