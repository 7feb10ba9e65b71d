/*
 * Turns rows of integer codes into records of a CBF data file and, when asked, into lines of a CSV
 * copy beside it. Both constructors end in Open, which opens the file, checks its field count and
 * makes the one record that each later append refills. The calls go constructor, any number of
 * appends, then one finish, after which no record can be appended. The field shapes are held as a
 * span, so the caller's array must outlive the writer.
 */
#include "apps/make_database/data_file_writer.h"

#include <charconv>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_index.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_io.h"

namespace synthetic_registry {

namespace {

constexpr const char* kClassName = "DataFileWriter";
constexpr int16_t kBitStringLength = 2;
constexpr uint8_t kFormatted = 1;

std::string PathOf(const std::string& folder, const char* name, const char* extension) {
  return folder + "/" + name + extension;
}

}  // namespace

DataFileWriter::DataFileWriter(const std::string& folder, const char* name, const char* title,
                               std::span<const FieldShape> fields, std::span<const char* const> categories,
                               bool csv) try
    : fields_(fields) {
  QmFieldList list;
  for (const FieldShape& shape : fields) {
    // The unique_ptr guards the field only while its setters can throw; release() then hands the
    // bare pointer to the list.
    auto field = std::make_unique<CBFField>();
    field->SetName(shape.name, shape.description, nullptr, categories.empty() ? QmField::kNoCategory : shape.category);
    field->SetType(shape.type);
    if (shape.type == 'S') {
      field->SetLength(kBitStringLength);
      field->SetNumberOfBits(shape.bits);
    }
    field->SetFormat(kFormatted, shape.name, nullptr);
    field->SetIndexCount(shape.indexed ? 1 : 0);
    list.push_back(field.release());
  }
  CBFFile creator;
  creator.SetTitle(title);
  for (const char* category : categories) {
    creator.AddCategory(category);
  }
  creator.PackFields(list);
  creator.Create(PathOf(folder, name, "").c_str(), list, 0, false);
  Open(folder, name, nullptr, csv);
}
QM_TRAIL("Constructor()", kClassName)

DataFileWriter::DataFileWriter(const std::string& folder, const char* name, const char* descriptor,
                               std::span<const FieldShape> fields, bool csv) try
    : fields_(fields) {
  Open(folder, name, descriptor, csv);
}
QM_TRAIL("Constructor(descriptor)", kClassName)

DataFileWriter::~DataFileWriter() = default;

void DataFileWriter::Open(const std::string& folder, const char* name, const char* descriptor, bool csv) {
  const std::string descriptorPath = descriptor != nullptr ? folder + "/" + descriptor : std::string();
  file_ = std::make_unique<CBFFile>();
  file_->Open(PathOf(folder, name, ".cbf").c_str(), QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE, nullptr,
              descriptor != nullptr ? descriptorPath.c_str() : nullptr, nullptr);
  // Append uses one index for both the shapes and the file's fields, so the two must agree in
  // number before a record is made. Names and types are not compared: the caller passes the shapes
  // in the descriptor's own order.
  if (file_->GetNumFields() != static_cast<int32_t>(fields_.size())) {
    QmFileException::ThrowFormatted("The descriptor describes %d fields, not %d", kClassName,
                                    file_->GetFullPath().GetCString(), file_->GetNumFields(),
                                    static_cast<int32_t>(fields_.size()));
  }
  record_ = file_->GetNewRecord();
  if (csv) {
    csv_ = std::make_unique<QmFileReplacement>(PathOf(folder, name, ".csv").c_str());
    line_.clear();
    for (const FieldShape& shape : fields_) {
      line_ += line_.empty() ? "" : ",";
      line_ += shape.name;
    }
    line_ += '\n';
    csv_->GetStream().Write(line_.data(), static_cast<uint32_t>(line_.size()));
  }
}

// The span needs a value for each field, since the loops run over the shapes and not over the
// values.
void DataFileWriter::Append(std::span<const int32_t> values) try {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const auto index = static_cast<uint16_t>(i);
    if (fields_[i].type == 'N') {
      record_->PutNumber(index, values[i]);
    } else {
      // Other types are stored in 16 bits, so their values must lie between -32768 and 32767.
      record_->PutShort(index, static_cast<int16_t>(values[i]));
    }
  }
  file_->DataAppend(*record_);
  if (csv_ != nullptr) {
    line_.clear();
    // The longest 32-bit number, -2147483648, takes 11 characters, so to_chars cannot run out of
    // room and its error code needs no test.
    char number[16];
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (i > 0) {
        line_ += ',';
      }
      const auto written = std::to_chars(number, number + sizeof number, values[i]);
      line_.append(number, written.ptr);
    }
    line_ += '\n';
    csv_->GetStream().Write(line_.data(), static_cast<uint32_t>(line_.size()));
  }
}
QM_TRAIL("Append()", kClassName)

void DataFileWriter::Finish() try {
  // The record came from the file, so it goes before the file closes.
  record_.reset();
  // The index files of the indexed fields, built from the records written.
  file_->VerifyIndexExists(false, QmDefaultProgress, QmIndex::kVersion);
  // Closing comes after the index check, which works on the open file.
  file_->Close();
  if (csv_ != nullptr) {
    csv_->Commit();
    csv_.reset();
  }
}
QM_TRAIL("Finish()", kClassName)

}  // namespace synthetic_registry
