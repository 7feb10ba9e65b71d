#include "fuzz/text_tables.h"

#include <memory>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/files/qm_field_value.h"

namespace orbalux_fuzz {

namespace {

struct TextField {
  const char* name;
  char type;
  int32_t offset;
  int32_t length;
  int32_t precision;
};

constexpr TextField kFields[] = {
    {"NAME", 'A', 0, 10, 0},   {"FLAG", 'L', 10, 1, 0},  {"SEEN", 'D', 11, 8, 0},  {"COUNT", 'I', 19, 6, 0},
    {"AMOUNT", 'N', 25, 9, 2}, {"SMALL", 'S', 34, 6, 0}, {"WHEN", '@', 40, 17, 0}, {"TIME", 'T', 57, 9, 0},
    {"USHORT", 'U', 66, 5, 0}, {"ULONG", 'W', 71, 9, 0},
};

std::string FieldText(const QmFileRecord& record, uint16_t field) {
  std::vector<char> text(kTextRecordLength + 1);
  record.GetAlpha(field, text.data(), static_cast<uint32_t>(text.size()), false);
  return text.data();
}

// The field's value written into a new record of the file; null when the value is refused.
std::unique_ptr<QmFileRecord> Written(QmFile& file, uint16_t field, const QmFieldValue& value) {
  std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  return Accepts([&] { record->PutFieldValue(field, value); }) ? std::move(record) : nullptr;
}

}  // namespace

std::string WriteTextTable(const std::filesystem::path& folder, const char* extension, std::string_view data) {
  std::string text = "[FileInfo]\r\nFileName=table" + std::string(extension) +
                     "\r\nRecordLength=" + std::to_string(kTextRecordLength) +
                     "\r\nNumberOfFields=" + std::to_string(std::size(kFields)) + "\r\n\r\n";
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const TextField& field = kFields[i];
    text += "[Field" + std::to_string(i + 1) + "]\r\nFieldName=" + field.name + "\r\nType=" + field.type +
            "\r\nLength=" + std::to_string(field.length) + "\r\nByteOffset=" + std::to_string(field.offset) +
            "\r\nPrecision=" + std::to_string(field.precision) + "\r\n\r\n";
  }
  WriteFile(folder / "table.qds", text);
  const std::filesystem::path path = folder / ("table" + std::string(extension));
  WriteFile(path, data);
  return path.string();
}

void CheckTextFields(const QmFileRecord& record, QmFile& file) {
  for (uint16_t field = 0; field < record.GetFieldCount(); ++field) {
    if (record.GetIsBlank(field)) {
      std::unique_ptr<QmFileRecord> blank = file.GetNewRecord();
      blank->PutBlank(field);
      Check(blank->GetIsBlank(field), "a blank field is not blank when written again");
      continue;
    }
    QmFieldValue value(record.GetFieldType(field));
    if (!Accepts([&] { record.RetrieveFieldValue(field, value); })) {
      continue;
    }
    const std::unique_ptr<QmFileRecord> once = Written(file, field, value);
    // A text that reads as the missing value (one that begins with a zero byte) writes a blank field.
    if (once == nullptr || once->GetIsBlank(field)) {
      continue;
    }
    QmFieldValue again(record.GetFieldType(field));
    once->RetrieveFieldValue(field, again);
    const std::unique_ptr<QmFileRecord> twice = Written(file, field, again);
    Check(twice != nullptr, "a value read from a text the record wrote cannot be written");
    Check(FieldText(*twice, field) == FieldText(*once, field),
          "a field's value written, read and written again gives another text");
  }
}

std::string TextColumns(const QmFileRecord& record) {
  std::string line(record.GetRecordBufferLength(), '\0');
  record.GetRecordBuffer(line.data());
  return line.substr(0, kTextRecordLength);
}

}  // namespace orbalux_fuzz
