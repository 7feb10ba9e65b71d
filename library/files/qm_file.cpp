#include "library/files/qm_file.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_descriptor_password.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_file_type.h"
#include "library/files/qm_index.h"
#include "library/files/qm_record_reader.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClassName = "QmFile";
constexpr const char* kFileInfo = "FileInfo";
constexpr int32_t kFlagWordBits = 32;

std::string Numbered(const char* prefix, int64_t number) {
  return prefix + std::to_string(number);
}

// An unsigned decimal number that fills the whole token (blanks around it aside).
bool ParseUnsigned(QmString token, uint32_t& value) {
  token.Deblank();
  const char* first = token.GetCString();
  const char* last = first + token.GetLength();
  if (first == last) {
    return false;
  }
  const std::from_chars_result result = std::from_chars(first, last, value);
  return result.ec == std::errc() && result.ptr == last;
}

// An integer key of [FileInfo] that the file holds in a 16-bit member.
int16_t ReadHeaderInt(QmIniSection& section, const char* key, int32_t lowest, const char* fileName) {
  const int32_t value = section.GetInt(key, 0);
  if (value < lowest || value > std::numeric_limits<int16_t>::max()) {
    QmThrowFileError(kClassName, fileName, "Key %s of [FileInfo] has the value %d, outside [%d, %d]", key, value,
                     lowest, static_cast<int32_t>(std::numeric_limits<int16_t>::max()));
  }
  return static_cast<int16_t>(value);
}

// A text of a UserFlag line in the form that the line's reading (split at ";", a token that begins with a quote
// taken up to the next quote, spaces before a token skipped) gives back: between quotes when it holds no quote and
// quotes are preferred or needed (a ";", or a quote or space at its start), else as it is. Every text that reading
// produces fits one of the two forms: a quoted token holds no quote, a plain one no ";".
std::string UserFlagText(const QmString& text, bool preferQuoted) {
  const std::string_view view(text.GetCString());
  const bool plainFits = view.find(';') == std::string_view::npos && !view.starts_with('"') && !view.starts_with(' ');
  const bool quotedFits = view.find('"') == std::string_view::npos;
  return quotedFits && (preferQuoted || !plainFits) ? "\"" + std::string(view) + "\"" : std::string(view);
}

}  // namespace

QmFile::QmFile() try {}
QM_TRAIL("Constructor()", kClassName)

QmFile::~QmFile() {
  try {
    listeners_.FLDestroy(*this);
    Close();
  } catch (...) {
    // A destructor cannot pass the failure on.
  }
}

int32_t QmFile::DataInsert(int32_t, QmFileRecord& record) {
  return DataAppend(record);
}

void QmFile::OpenBlobFile(const char* name, int32_t flags) try {
  blobFile_.reset();
  blobFile_ = std::make_unique<QmBlobFile>(name, flags);
}
QM_TRAIL_STD("OpenBlobFile()", kClassName)

void QmFile::QmDecrypt(const char*) {}

void QmFile::QmEncrypt(const char*) {}

void QmFile::DelayExternalUpdates() try {
  if (blobFile_ != nullptr) {
    blobFile_->SetDelayedFree();
  }
}
QM_TRAIL("DelayExternalUpdates()", kClassName)

void QmFile::PerformExternalUpdates() try {
  if (blobFile_ != nullptr) {
    blobFile_->ClearDelayedFree();
  }
}
QM_TRAIL("PerformExternalUpdates()", kClassName)

const char* QmFile::GetFileExtension() const {
  return GetFileType().GetTypeExtension();
}

const char* QmFile::GetFileTypeDescription() const {
  return GetFileType().GetTypeDescription();
}

std::unique_ptr<QmRecordReader> QmFile::NewRecordReader() {
  return nullptr;
}

std::unique_ptr<QmField> QmFile::CreateField() try { return std::make_unique<QmField>(); }
QM_TRAIL_STD("CreateField()", kClassName)

const char* QmFile::GetFileName() const {
  return name_.GetFileName().GetCString();
}

const QmString& QmFile::GetFullPath() const {
  return name_.GetFullPath();
}

void QmFile::SetTitle(const char* title) try { title_ = title; }
QM_TRAIL("SetTitle()", kClassName)

void QmFile::SetInformation(const char* information) try { information_ = information; }
QM_TRAIL("SetInformation()", kClassName)

const QmString& QmFile::GetRelateField(int32_t n) const try { return relateFields_[n]; }
QM_TRAIL("GetRelateField()", kClassName)

void QmFile::SetPassword(const char* oldPassword, const char* newPassword) try {
  if (std::strcmp(oldPassword != nullptr ? oldPassword : "", password_.GetCString()) != 0) {
    QmException::Throw("Invalid password modification attempted.", kClassName);
  }
  password_ = newPassword;
}
QM_TRAIL("SetPassword()", kClassName)

void QmFile::StorePassword(const char* password) try { password_ = password; }
QM_TRAIL("StorePassword()", kClassName)

QmField& QmFile::FieldGetInfo(int32_t fieldNumber) const try { return *fields_[fieldNumber]; }
QM_TRAIL("FieldGetInfo()", kClassName)

QmField& QmFile::FieldGetInfo(const char* name) const try { return FieldGetInfo(GetFieldNumber(name)); }
QM_TRAIL("FieldGetInfo()", kClassName)

int32_t QmFile::GetFieldNumber(const char* name) const try {
  if (name == nullptr) {
    QmException::Throw("Invalid parameter (null) in GetFieldNumber", kClassName);
  }
  const int32_t number = FindFieldNumber(name);
  if (number < 0) {
    throw QmFieldNotFoundException(name);
  }
  return number;
}
QM_TRAIL("GetFieldNumber()", "QmFileRecord")

int32_t QmFile::FindFieldNumber(const char* name) const noexcept {
  for (int32_t i = 0; name != nullptr && i < GetNumFields(); ++i) {
    if (EqualsNoCase(fields_[i]->GetName().GetCString(), name)) {
      return i;
    }
  }
  return -1;
}

void QmFile::AddCategory(const char* text) try { categories_.push_back(QmString(text)); }
QM_TRAIL_STD("AddCategory()", kClassName)

const QmString& QmFile::GetCategory(uint16_t n) const try { return categories_[n]; }
QM_TRAIL("GetCategory()", kClassName)

void QmFile::RemoveCategory(uint16_t n) try {
  static_cast<void>(categories_[n]);
  categories_.erase(categories_.begin() + n);
  if (categories_.empty()) {
    return;
  }
  for (QmField* field : fields_) {
    if (field->GetCategory() > n) {
      field->SetCategory(static_cast<int16_t>(field->GetCategory() - 1));
    } else if (field->GetCategory() == n) {
      field->SetCategory(0);
    }
  }
}
QM_TRAIL("RemoveCategory()", kClassName)

std::unique_ptr<QmIniFile> QmFile::GetIniFile(const char* name) try {
  if (name == nullptr) {
    name = "";
  }
  QmFileName descriptor(name);
  descriptor.SetExtension(".qds");
  if (!descriptor.MatchExistingCase()) {
    descriptor.SetFileName("default");
    if (!descriptor.MatchExistingCase()) {
      QmThrowFileError(kClassName, name, "Unable to open .QDS for %s", name);
    }
  }
  return std::make_unique<QmIniFile>(QmString(descriptor.GetFullPath()), true, true, QmIniFile::kOpenMode);
}
QM_TRAIL_STD("GetIniFile()", kClassName)

void QmFile::ReadStructure(QmIniFile* descriptor) try {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    own = GetIniFile(QmString(GetFullPath()));
    descriptor = own.get();
  }
  QmIniSection& fileInfo = *descriptor->GetSection(kFileInfo);
  ReadFileInfo(fileInfo);
  ReadFieldArray(*descriptor, fields_, &flagTypes_);
  if (primaryKeyFieldCount_ > GetNumFields()) {
    QmThrowFileError(kClassName, GetFullPath(), "The descriptor names %d primary key fields, but describes %d fields",
                     static_cast<int32_t>(primaryKeyFieldCount_), GetNumFields());
  }
}
QM_TRAIL("ReadStructure", kClassName)

void QmFile::ReadFileInfo(QmIniSection& fileInfo) {
  const QmString fullPath = GetFullPath();
  title_ = fileInfo.GetString("Title", fullPath);
  information_ = fileInfo.GetString("Information", "");
  inputLayout_ = fileInfo.GetString("InputLayout", "");
  inputLayoutNumber_ = ReadHeaderInt(fileInfo, "InputLayoutNumber", std::numeric_limits<int16_t>::min(), fullPath);
  primaryKeyFieldCount_ = ReadHeaderInt(fileInfo, "PrimaryKeyFields", 0, fullPath);
  relateFieldCount_ = ReadHeaderInt(fileInfo, "Number of Relate Fields", 0, fullPath);
  for (int32_t i = 0; i < relateFieldCount_; ++i) {
    relateFields_.push_back(QmString(fileInfo.GetString(Numbered("Relate Field", i).c_str(), "")));
  }
  CheckPassword(fileInfo);
  for (int32_t i = 1;; ++i) {
    const QmString category = fileInfo.GetString(Numbered("Category", i).c_str(), "");
    if (category.IsEmpty()) {
      break;
    }
    AddCategory(category);
  }
  ReadUserFlags(fileInfo, true);
}

void QmFile::CheckPassword(QmIniSection& fileInfo) {
  const int32_t characters = static_cast<int32_t>(std::strlen(fileInfo.GetString("Password", "")));
  if (characters == 0) {
    return;
  }
  if (characters / 2 + 1 > std::numeric_limits<uint16_t>::max()) {
    QmException::Throw("The stored password is not in a form this library can check", kClassName);
  }
  std::vector<unsigned char> stored(static_cast<size_t>(characters / 2 + 1));
  fileInfo.GetBinaryString("Password", stored.data(), static_cast<uint16_t>(stored.size()), 0);
  stored.pop_back();
  if (!QmCheckPasswordVerifier(stored, password_)) {
    QmFileException::Throw("Invalid password", kClassName, GetFullPath());
  }
}

void QmFile::ReadUserFlags(QmIniSection& section, bool clear) try {
  QmStringTokenizer tokenizer("", ";", "\"");
  const int32_t count = section.GetInt("UserFlagCount", 0);
  if (clear) {
    flagTypes_.clear();
  }
  int64_t bit = 0;
  for (int32_t i = 1; i <= count; ++i) {
    if (bit >= kFlagWordBits) {
      QmFileException::Throw("Too many unknown flags", kClassName, GetFullPath());
    }
    const QmString value = section.GetString(Numbered("UserFlag", i).c_str(), "");
    tokenizer.SetString(value);
    uint32_t mask = 0;
    uint32_t width = 0;
    if (tokenizer.GetNumRemainingTokens() != 4 || !ParseUnsigned(tokenizer.GetToken(2), mask) ||
        !ParseUnsigned(tokenizer.GetToken(3), width) || width < static_cast<uint32_t>(std::bit_width(mask))) {
      QmException::ThrowFormatted("Bad UserFlag string \"%s\"", kClassName, value.GetCString());
    }
    // A registry type of the same name keeps its value in the flags or user-flags word.
    if (QmFindRegisteredFlagType(tokenizer.GetToken(0)) != nullptr) {
      continue;
    }
    // The mask must fit the word whole, not lose its high bits.
    if (bit + std::bit_width(mask) > kFlagWordBits) {
      QmFileException::Throw("Too many unknown flags", kClassName, GetFullPath());
    }
    auto type = std::make_unique<QmFlagType>(tokenizer.GetToken(0), tokenizer.GetToken(1),
                                             static_cast<uint32_t>(static_cast<uint64_t>(mask) << bit), false);
    flagTypes_.push_back(type.get());
    type.release();
    bit += width;
  }
}
QM_TRAIL_STD("ReadUserFlags()", kClassName)

void QmFile::WriteUserFlags(QmIniSection& section) try {
  section.AddLine("UserFlagCount=0");
  int32_t count = 0;
  QmString line;
  const auto writeLine = [&](const QmFlagType& type) {
    ++count;
    line.printf("UserFlag%hd=%s;%s;%u;%u", static_cast<int16_t>(count), UserFlagText(type.GetName(), false).c_str(),
                UserFlagText(type.GetDescription(), true).c_str(), type.GetMask() >> type.GetShift(),
                static_cast<uint32_t>(type.GetBitCount()));
    section.AddLine(line);
  };
  for (const QmFlagType* type : QmRequireFlagTypeRegistry()) {
    if (!type->GetIsSystem()) {
      writeLine(*type);
    }
  }
  for (const QmFlagType* type : flagTypes_) {
    writeLine(*type);
  }
  section.SetInt("UserFlagCount", count);
}
QM_TRAIL_STD("WriteUserFlags()", kClassName)

void QmFile::ReadFieldArray(QmIniFile& descriptor, QmFieldList& fields, const QmFlagTypeList* flagTypes) try {
  if (flagTypes == nullptr) {
    flagTypes = &flagTypes_;
  }
  for (int32_t i = 1;; ++i) {
    const std::string sectionName = Numbered("Field", i);
    const int32_t index = descriptor.GetSectionIndex(sectionName.c_str(), 0, false);
    if (index < 0) {
      break;
    }
    if (i > QmField::kNoFieldNumber) {
      QmThrowFileError(kClassName, GetFullPath(), "The descriptor describes more than %d fields",
                       static_cast<int32_t>(QmField::kNoFieldNumber));
    }
    QmIniSection& section = *descriptor.GetSection(index);
    std::unique_ptr<QmField> created = CreateField();
    fields.push_back(created.get());
    QmField& field = *created.release();
    const uint16_t fieldNumber = static_cast<uint16_t>(i - 1);
    const QmString mappedTo = section.GetString("MappedTo", "");
    if (mappedTo.IsEmpty()) {
      field.Read(fieldNumber, section, flagTypes);
      continue;
    }
    uint16_t targetNumber = 0;
    QmIniSection* target = FindFieldByName(descriptor, mappedTo, &targetNumber);
    if (target == nullptr) {
      QmThrowFileError(kClassName, GetFullPath(), "Field %d is mapped to \"%s\", which no field section names",
                       static_cast<int32_t>(fieldNumber), mappedTo.GetCString());
    }
    // A field that is the first of the name it maps to would be its own target: its section would then carry the
    // keys of an ordinary field, which the mapped field's write does not keep.
    if (targetNumber == fieldNumber) {
      QmThrowFileError(kClassName, GetFullPath(), "Field %d is mapped to \"%s\", which is itself",
                       static_cast<int32_t>(fieldNumber), mappedTo.GetCString());
    }
    field.Read(targetNumber, *target, flagTypes);
    field.ReadMappedField(fieldNumber, section, flagTypes);
  }
}
QM_TRAIL_STD("ReadFieldArray()", kClassName)

QmIniSection* QmFile::FindFieldByName(QmIniFile& descriptor, const char* name, uint16_t* fieldNumber) try {
  for (int32_t i = 1; i <= QmField::kNoFieldNumber; ++i) {
    const int32_t index = descriptor.GetSectionIndex(Numbered("Field", i).c_str(), 0, false);
    if (index < 0) {
      break;
    }
    QmIniSection* section = descriptor.GetSection(index);
    if (std::strcmp(section->GetString("FieldName", ""), name != nullptr ? name : "") == 0) {
      if (fieldNumber != nullptr) {
        *fieldNumber = static_cast<uint16_t>(i - 1);
      }
      return section;
    }
  }
  return nullptr;
}
QM_TRAIL_STD("FindFieldByName()", kClassName)

void QmFile::WriteStructure(QmIniFile* descriptor, QmFieldList* fields) try {
  std::unique_ptr<QmIniFile> own;
  if (descriptor == nullptr) {
    own = std::make_unique<QmIniFile>();
    descriptor = own.get();
  }
  QmIniSection& fileInfo = descriptor->AddSection(std::make_unique<QmIniSection>(kFileInfo));
  fileInfo.SetString("FileName", QmString(name_.GetCompleteFileName()));
  fileInfo.SetString("Title", title_);
  fileInfo.SetString("Information", information_);
  fileInfo.SetString("InputLayout", inputLayout_);
  fileInfo.SetInt("InputLayoutNumber", inputLayoutNumber_);
  fileInfo.SetInt("PrimaryKeyFields", primaryKeyFieldCount_);
  if (!password_.IsEmpty()) {
    const std::vector<unsigned char> verifier = QmMakePasswordVerifier(password_);
    fileInfo.SetBinaryString("Password", verifier.data(), static_cast<uint16_t>(verifier.size()));
  }
  for (int32_t i = 0; i < GetNumCategories(); ++i) {
    fileInfo.SetString(Numbered("Category", i + 1).c_str(), categories_[i]);
  }
  WriteUserFlags(fileInfo);
  WriteFieldArray(fields != nullptr ? *fields : fields_, *descriptor, &flagTypes_);
  if (own != nullptr) {
    // A new document replaces the file's descriptor whole, so a failure leaves the old one in place; a descriptor
    // that did not exist yet is removed again, so that the folder's default.qds still serves the file.
    QmFileName path(name_);
    path.SetExtension(".qds");
    const bool existed = path.MatchExistingCase();
    const QmString pathText = path.GetFullPath();
    try {
      own->SetName(pathText, true, QmIniFile::kOpenMode);
      own->Write(true, QmIniFile::kOpenMode);
    } catch (const QmException&) {
      if (!existed) {
        own.reset();
        try {
          QmIOInterface::Delete(pathText);
        } catch (const QmException&) {
          // The caller needs to see why the write failed, not this.
        }
      }
      throw;
    }
  } else if (descriptor->GetFileName() != nullptr) {
    descriptor->Write(true, QmIniFile::kOpenMode);
  }
}
QM_TRAIL_STD("WriteStructure", kClassName)

void QmFile::WriteFieldArray(QmFieldList& fields, QmIniFile& descriptor, const QmFlagTypeList* flagTypes) try {
  if (flagTypes == nullptr) {
    flagTypes = &flagTypes_;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    QmIniSection& section = *descriptor.GetSection(Numbered("Field", static_cast<int64_t>(i) + 1).c_str());
    fields[static_cast<int32_t>(i)]->Write(section, flagTypes);
  }
}
QM_TRAIL_STD("WriteFieldArray()", kClassName)

void QmFile::OpenSetup(const char* name, int32_t flags, const char* alternateDescriptor, QmIniFile* descriptor) try {
  // Close forgets the password, but a driver that checks one stored it just before.
  const QmString password = password_;
  Close();
  password_ = password;
  name_.Set(name);
  if (descriptor != nullptr || alternateDescriptor == nullptr || alternateDescriptor[0] == '\0') {
    ReadStructure(descriptor);
  } else {
    QmFileName alternate(alternateDescriptor);
    if (!alternate.MatchExistingCase()) {
      QmThrowFileError(kClassName, GetFullPath(), "Alternate .QDS file \"%s\" not found", alternateDescriptor);
    }
    QmIniFile alternateFile(QmString(alternate.GetFullPath()), true, true, QmIniFile::kOpenMode);
    ReadStructure(&alternateFile);
  }
  indexes_.clear();
  indexes_.resize(fields_.size());
  if ((flags & QM_IO_TRUNCATE) != 0) {
    DeleteIndexes();
  }
  if ((flags & QM_IO_WRITE) != 0) {
    transactionLog_ = QmRequireFileTransactionSupport().NewTransactionLog(*this);
  }
}
QM_TRAIL_STD("OpenSetup()", kClassName)

void QmFile::OpenFinish() try {
  for (QmField* field : fields_) {
    if (field->GetFile() == nullptr) {
      field->SetFile(this);
    }
  }
  currentRecord_ = GetNewRecord();
  scratchRecord_ = GetNewRecord();
  const int32_t records = GetNumRecords();
  selectionSet_.Reset(records, true);
  liveSet_.Reset(records, true);
  selectionCount_ = records;
  SetPosition(0, 0);
  if (records > 0) {
    GotoFirstRecord();
  }
  listeners_.FLOpen(*this);
}
QM_TRAIL_STD("OpenFinish()", kClassName)

void QmFile::ClearStructure() noexcept {
  currentRecord_.reset();
  scratchRecord_.reset();
  fields_.clear();
  flagTypes_.clear();
  categories_.clear();
  relateFields_.clear();
  inputLayoutNumber_ = 0;
  relateFieldCount_ = 0;
  inputLayout_.Clear();
  title_.Clear();
  information_.Clear();
  password_.Clear();
  transactionLog_.reset();
  SetPosition(0, 0);
  selectionCount_ = 0;
  writeLockCount_ = 0;
  readLockCount_ = 0;
}

void QmFile::Close() try {
  if (transaction_ != nullptr) {
    EndTransaction(*transaction_);
  }
  listeners_.FLClose(*this);
  // An index that could not be stored is reported once the file is closed.
  std::unique_ptr<QmException> indexFailure;
  try {
    ClearIndexes(false);
  } catch (const QmException& failure) {
    indexFailure = std::make_unique<QmException>(failure);
  }
  indexes_.clear();
  ClearStructure();
  name_.Set("");
  // The blob file is closed last and on its own, so that a failure to store its table reaches the caller.
  if (blobFile_ != nullptr) {
    const std::unique_ptr<QmBlobFile> blobFile = std::move(blobFile_);
    blobFile->Close();
  }
  if (indexFailure != nullptr) {
    throw *indexFailure;
  }
}
QM_TRAIL("Close()", kClassName)
