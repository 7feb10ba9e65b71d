/*
 * Collects field definitions, creates the table file from them, and then takes records one at a
 * time through the table's own record or in batches built by callers. Field number i indexes
 * fields_, slots_ and layouts_ alike, so a field's number is fixed when it is inserted. Calls go
 * in the order fields, sort keys, CreateTableFile, OpenForWriting, records, CloseForWriting, sort,
 * Close; calculated fields are added after OpenForWriting, because they are looked up in the file
 * being written. Both ways of adding records share records_, the calculated values and
 * currentBit_, so the alternation bit depends on the order in which records arrive.
 */
#include "engine/calc/case_list_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_records.h"
#include "engine/calc/number_text.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_number_filter.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "TCaseListTable";
constexpr const char* kPartSeparator = "<|";
constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;
// The records gathered for one write once they go to the file.
constexpr int64_t kSpillBytes = int64_t{1} << 20;

// The bits a value up to n needs (1 for n up to 1).
int16_t BitLength(int32_t n) {
  // Counts up until 2^bits exceeds n: 2 gives 2 bits, 255 gives 8 and 256 gives 9. The shift is
  // done in 64 bits and the count stops at 31, enough for the largest int32_t.
  int16_t bits = 1;
  while (bits < 31 && (int64_t{1} << bits) <= n) {
    ++bits;
  }
  return bits;
}

QmNumberFilter NumberFilter(int16_t decimals, int16_t roundingPlace, bool thousandSeparator) {
  QmNumberFilter filter;
  filter.SetDecimalPlaces(decimals);
  filter.SetRoundingVars(roundingPlace);
  filter.SetThousandSeparator(thousandSeparator);
  filter.SetLeadingZero(true);
  return filter;
}

void ShowAsNumber(QmField& field, const QmNumberFilter& filter) {
  field.SetFilter(filter);
  // The number flags are added to those the field already has, so flags that came with a copied
  // database field survive.
  field.SetFlags(field.GetFlags(true) | TCaseListTable::kFilteredNumberFlags, true);
}

// A value truncated toward zero into 64 bits; a value no field can hold is refused.
int64_t Truncated(double value) {
  // The negated comparison also refuses NaN, for which any ordering test is false. The bound lies
  // below 2^63 (about 9.22e18), so the cast below is defined for whatever passes.
  if (!(std::fabs(value) < 9.0e18)) {
    QmException::Throw("Number out of range", "PutField()");
  }
  return static_cast<int64_t>(value);
}

// The Information text split at "<|".
std::vector<std::string> InformationParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t found; (found = text.find(kPartSeparator, start)) != std::string::npos; start = found + 2) {
    parts.push_back(text.substr(start, found - start));
  }
  // The rest after the last separator is a part too, even when empty: "a<|b<|" gives "a", "b" and
  // "". There is thus at least one part, and ReWriteTableInfo may take the front of the list
  // unchecked.
  parts.push_back(text.substr(start));
  return parts;
}

bool EndsWithCaseless(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  if (text.size() < length) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    const char a = text[text.size() - length + i];
    // tolower needs the value of an unsigned char; a plain char above 127 may be negative, for
    // which the call is undefined.
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A null name becomes the empty one, for which Close looks for no side files.
TCaseListTable::TCaseListTable(const char* tableName) : tableName_(tableName != nullptr ? tableName : "") {}

// The names of the side files are derived from this name whenever they are needed, so a change
// after CreateTableFile would make the later steps look for files that were made under the old
// name.
void TCaseListTable::SetTableName(const char* tableName) {
  tableName_ = tableName != nullptr ? tableName : "";
}

TCaseListTable::~TCaseListTable() {
  try {
    Close();
  } catch (const QmException&) {
    // A destructor cannot pass a failure on; the side files that are left are temporary files.
  }
}

void TCaseListTable::InsertField(std::unique_ptr<QmField> field, const char* name, bool sortOnly,
                                 const FldVal_Struct& slot) {
  // CreateTableFile packs the list of fields into the file and clears it; a field added later
  // would have a slot but no place in the records.
  if (fieldsFreed_) {
    QmException::Throw("Fields cannot be added once the table file is created", kClassName);
  }
  field->SetName(name, field->GetDescription(), nullptr, -1);
  field->SetIndexCount(0);
  field->SetUserDefined(sortOnly ? "-1" : std::to_string(fieldCount_).c_str());
  field->SetFieldNumber(static_cast<uint16_t>(fieldCount_));
  // The list receives the bare pointer and the slot goes in at the same index. The count rises
  // last, so the number given to the field above is its index in both lists.
  fields_.push_back(field.release());
  slots_.push_back(slot);
  ++fieldCount_;
}

void TCaseListTable::AddField(const TSessionVar& variable, bool useFormatCount, bool exactBits, bool sortOnly) try {
  auto field = std::make_unique<CBFField>();
  if (variable.GetOrigin() == TSessionVar::kMerged) {
    field->SetType('N');
    field->SetNumberOfBits(32);
    field->SetLength(8);
  } else {
    const int32_t n = useFormatCount ? variable.GetNumFormats() : variable.GetMaxValue();
    // For n = 300 this gives 9 bits: the field keeps 9 with exactBits and gets 16 without. For n =
    // 70000 it gives 17, so the field becomes a Number of 32 bits either way.
    int16_t bits = BitLength(n);
    if (!exactBits && bits < 16) {
      bits = 16;
    }
    // A value beyond 16 bits has no bit string to hold it: the field is a Number.
    field->SetType(bits > 16 ? 'N' : 'S');
    field->SetNumberOfBits(bits > 16 ? 32 : bits);
    field->SetLength(static_cast<int16_t>(CountDigits(n)));
    if (variable.GetNumFormats() == 0) {
      field->SetFlags(kFilteredNumberFlags, true);
    }
  }
  InsertField(std::move(field), variable.GetName(), sortOnly, FldVal_Struct{});
}
QM_TRAIL("AddField(TSessionVar *pVariable)", kClassName)

void TCaseListTable::AddField(const char* name, int16_t decimals, int32_t divisor, bool noFilter) try {
  auto field = std::make_unique<CBFField>();
  field->SetType('N');
  field->SetNumberOfBits(32);
  field->SetLength(4);
  if (decimals > 0) {
    field->SetDivisor(divisor);
  }
  if (!noFilter) {
    // The rounding place is the negated number of decimals, so 2 decimals pass -2; whole numbers
    // pass place 1 and get thousands separators.
    ShowAsNumber(*field, decimals > 0 ? NumberFilter(decimals, static_cast<int16_t>(-decimals), false)
                                      : NumberFilter(0, 1, true));
  }
  InsertField(std::move(field), name, false, FldVal_Struct{});
}
QM_TRAIL("AddField(const char *sVarName, short wDecimals)", kClassName)

void TCaseListTable::AddField(const QmField& source, const FldVal_Struct& slot, const char* name, int16_t decimals,
                              bool sortOnly, int16_t minimumBits, bool numeric) try {
  const auto* cbfSource = dynamic_cast<const CBFField*>(&source);
  // A CBF source is copied as its own class, so that its CBF properties come along; any other kind
  // of field is converted by the constructor from QmField.
  auto field = cbfSource != nullptr ? std::make_unique<CBFField>(*cbfSource) : std::make_unique<CBFField>(source);
  field->SetMappedFieldName(nullptr);
  if (numeric) {
    if (decimals > 0) {
      field->SetDivisor(static_cast<int32_t>(std::pow(10, decimals)));
    }
    ShowAsNumber(*field, NumberFilter(decimals, decimals > 0 ? static_cast<int16_t>(-decimals) : int16_t{1}, true));
  } else if (minimumBits > 0) {
    // With a minimum of 12 a 5-bit field grows to 12 bits and is stored as 'S' below; with 16 it
    // is stored as 'U'; with 20 the next step makes it a 32-bit Number. A field already wider than
    // the minimum is not narrowed here.
    if (field->GetType() != 'N' && field->GetNumberOfBits() < minimumBits) {
      field->SetNumberOfBits(minimumBits);
    }
    if (minimumBits > 16) {
      field->SetType('N');
      field->SetNumberOfBits(32);
      field->SetLength(4);
    }
    if (decimals == 0) {
      ShowAsNumber(*field, NumberFilter(0, 1, true));
    }
  }
  // The copy keeps the slot's target, so the field reads the same variable as the record source.
  // The store type is chosen only now because it must follow the width left by the steps above,
  // not the width of the source field.
  FldVal_Struct stored = slot;
  stored.sourceType = field->GetType() == 'N' || field->GetNumberOfBits() > 16 ? 'N'
                      : field->GetNumberOfBits() == 16                         ? 'U'
                                                                               : 'S';
  InsertField(std::move(field), name, sortOnly, stored);
}
QM_TRAIL("AddField(CBFField *)", kClassName)

int16_t TCaseListTable::GetMergedField(int32_t i) const try {
  if (i < 0 || i >= GetNumMergedFields()) {
    QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", i, 0,
                                GetNumMergedFields() - 1);
  }
  return mergedFields_[static_cast<size_t>(i)];
}
QM_TRAIL("GetMergedField()", kClassName)

bool TCaseListTable::HasField(const char* name) const {
  // While records are written the file being written (the temporary table when there are sort keys) has the fields.
  const CBFFile* file = writing_ != nullptr ? writing_ : finalFile_.get();
  if (fieldsFreed_ && file != nullptr) {
    for (int32_t i = 0; i < file->GetNumFields(); ++i) {
      if (std::strcmp(file->FieldGetInfo(i).GetName().GetCString(), name) == 0) {
        return true;
      }
    }
    return false;
  }
  return std::any_of(fields_.begin(), fields_.end(),
                     [name](const QmField* field) { return std::strcmp(field->GetName().GetCString(), name) == 0; });
}

bool TCaseListTable::AddSortField(const char* name, int16_t maximumKeys) try {
  // The list ends with -1; its room is fixed by the first call.
  if (sortList_.empty() && maximumKeys > 0) {
    // A first maximum of 3 makes 4 entries, the last staying -1. A later call with 5 still stops
    // at 3 keys, and one with 2 refuses once 2 keys are set.
    sortList_.assign(static_cast<size_t>(maximumKeys) + 1, -1);
  }
  const auto room = static_cast<int32_t>(sortList_.size()) - 1;
  if (sortList_.empty() || sortKeyCount_ >= maximumKeys || sortKeyCount_ >= room) {
    return false;
  }
  // Looks in the list of defined fields, which CreateTableFile empties, so sort keys must be named
  // before the file is created. Of two fields with the same name the first is taken.
  for (int16_t i = 0; i < static_cast<int16_t>(fields_.size()); ++i) {
    if (std::strcmp(fields_.at(static_cast<size_t>(i))->GetName().GetCString(), name) == 0) {
      sortList_[static_cast<size_t>(sortKeyCount_++)] = i;
      return true;
    }
  }
  return false;
}
QM_TRAIL("AddSortField()", kClassName)

std::string TCaseListTable::RunFolder() const {
  const QmFileName table(tableName_);
  const std::string folder = std::string(table.GetDrive().GetCString()) + table.GetDirectory().GetCString();
  return folder.empty() ? "." : folder;
}

std::string TCaseListTable::SideFile(const char* extension) const {
  QmFileName name(tableName_);
  name.SetExtension(extension);
  return name.GetFullPath().GetCString();
}

bool TCaseListTable::CreateTableFile(const char* information, uint32_t expectedRecords, bool alternationBit,
                                     const TSession* session) try {
  const std::string table = tableName_.GetCString();
  if (EndsWithCaseless(table, ".qds") || EndsWithCaseless(table, ".qlg")) {
    QmException::ThrowFormatted("A case-listing table cannot be named \"%s\": its header or log would be the table",
                                kClassName, table.c_str());
  }
  finalFile_ = std::make_unique<CBFFile>();
  finalFile_->SetInformation(information);
  hasAlternationBit_ = alternationBit;
  if (alternationBit) {
    // One user bit field is packed along with the fields. WriteRecord and SettleRecord reach it as
    // number 0 of the user bit fields.
    CBFBitsList bits;
    bits.push_back(CBFBits());
    finalFile_->PackFields(&bits, fields_);
    finalFile_->Create(tableName_, &bits, fields_, false);
  } else {
    finalFile_->PackFields(fields_);
    finalFile_->Create(tableName_, fields_, 0, false);
  }
  fields_.clear();
  fieldsFreed_ = true;

  // Starts the table file over after Create: the optional session prefix is written first, then
  // the header document read from the .qds side file in its binary form. The position reached
  // afterwards is where the records begin.
  QmIO file(tableName_, kReadWrite | QM_IO_CREATE | QM_IO_TRUNCATE);
  withSession_ = session != nullptr;
  if (withSession_) {
    file.Write(kCaseListSignature, sizeof kCaseListSignature);
    file.WriteShort(kCaseListVersion);
    session->Write(file);
  }
  QmIniFile header(SideFile(".qds").c_str(), true, false, QmIniFile::kOpenMode);
  header.WriteBinary(file);
  dataOffset_ = QmIOInterface::GetLongRepresentationOfNativeint(file.Tell64());
  file.Close();

  // The offset is set before opening, here and in OpenFinalTable, because the bytes before it are
  // descriptor and not records. This opening serves to learn the packed record length; the file is
  // closed again until writing starts.
  finalFile_->SetOffset(dataOffset_);
  finalFile_->Open(tableName_, kReadWrite | QM_IO_CREATE, nullptr, nullptr, nullptr);
  const int64_t recordLength = finalFile_->GetRecordLength();
  finalFile_->Close();
  // The product is taken in 64 bits. With records of 100 bytes, 20000000 records just reach the
  // limit and give true; one more gives false.
  return recordLength * int64_t{expectedRecords} <= kSizeLimit;
}
QM_TRAIL("CreateTableFile()", kClassName)

void TCaseListTable::OpenFinalTable() {
  if (finalFile_ == nullptr) {
    QmException::Throw("The table file has not been created", kClassName);
  }
  finalFile_->Close();
  finalFile_->SetOffset(dataOffset_);
  finalFile_->Open(tableName_, kReadWrite, nullptr, nullptr, nullptr);
}

void TCaseListTable::OpenForWriting() try {
  if (sortKeyCount_ > 0) {
    QmIOInterface::GetTempFileName(tempName_, RunFolder().c_str(), "Mts");
    sortFile_ = std::make_unique<CBFFile>();
    // The temporary table is opened with the table's own .qds header, so both have the same fields
    // and record layout. That side file must therefore still exist, and it is deleted no earlier
    // than Close.
    sortFile_->Open(tempName_, kReadWrite | QM_IO_CREATE | QM_IO_TRUNCATE, nullptr, SideFile(".qds").c_str(), nullptr);
    writing_ = sortFile_.get();
  } else {
    OpenFinalTable();
    writing_ = finalFile_.get();
  }
  layouts_.clear();
  for (int32_t i = 0; i < writing_->GetNumFields(); ++i) {
    const auto& field = dynamic_cast<const CBFField&>(writing_->FieldGetInfo(i));
    // A Number that states no bit count is taken as 32 bits; PutField chooses by bits and would
    // otherwise store it as a 16-bit value.
    const int16_t bits = field.GetType() == 'N' && field.GetNumberOfBits() == 0 ? int16_t{32} : field.GetNumberOfBits();
    const int32_t offset = field.GetByteOffset();
    // The whole word must lie inside the record, since PutStraight writes 4 bytes without a check
    // of its own: a Number at byte 8 passes with a record length of 12 but not with 11.
    const bool word = field.GetType() == 'N' && offset + 4 <= writing_->GetRecordLength();
    const bool bitString = (field.GetType() == 'S' || field.GetType() == 'U') &&
                           offset + 2 <= writing_->GetRecordLength() &&
                           CBFBitsFitWord(field.GetStartingBit(), field.GetNumberOfBits());
    const char store = i < fieldCount_ ? slots_[static_cast<size_t>(i)].sourceType : '\0';
    // A slot's store type that the field's encoding takes straight.
    const bool fits = (word && (store == 'I' || store == 'N')) || (bitString && (store == 'S' || store == 'U'));
    layouts_.push_back({field.GetType(), bits, field.GetLength(), field.GetDivisor(), false,
                        static_cast<uint16_t>(std::max(offset, 0)), field.GetStartingBit(), store,
                        offset >= 0 && fits});
  }
  // The calculated fields outlive one opening while the layouts are rebuilt by each, so their
  // marks are set again here.
  for (const CalcField& entry : calcFields_) {
    layouts_[static_cast<size_t>(entry.fieldNumber)].calculated = true;
  }
  record_ = writing_->GetCurrentRecord();
  record_->Clear();
  records_ = std::make_unique<TCaseListRecords>(writing_->GetRecordLength());
  spilled_ = false;
  // The bit starts clear, so that the first group written gets 1.
  currentBit_ = false;
}
QM_TRAIL("OpenForWriting()", kClassName)

void TCaseListTable::CloseForWriting() try {
  CBFFile& writing = Writing();
  // Records held in memory stay there for the sort; otherwise they go to the file.
  if (spilled_ || sortKeyCount_ == 0 || sortFile_ == nullptr) {
    records_->WriteTo(writing);
  }
  // Cleared before the flush, so that if the flush throws, a later Close does not run this method
  // again. The local reference still names the file.
  writing_ = nullptr;
  record_ = nullptr;
  // What was written reaches the file, for whoever reads it next.
  writing.Flush();
  writing.Refresh();
  // With sort keys the temporary table stays open and the table file is opened beside it as the
  // target of the sort.
  if (sortFile_ != nullptr && &writing == sortFile_.get()) {
    OpenFinalTable();
  }
}
QM_TRAIL("CloseForWriting()", kClassName)

void TCaseListTable::StoreRecords(const uint8_t* records, int32_t count) {
  records_->Append(records, count);
  // The limit is tested after the append, so the batch that crosses it is held like the others.
  // The flag then stays set, even when a write has emptied memory, until OpenForWriting clears it.
  if (!spilled_ && records_->GetSortBytes(0) > kMemoryLimit) {
    spilled_ = true;
  }
  // Beyond the limit the records go to the file in large writes.
  if (spilled_ && records_->GetCount() * records_->GetRecordLength() >= kSpillBytes) {
    records_->WriteTo(Writing());
  }
}

void TCaseListTable::CloseForSorting() try {
  if (sortFile_ != nullptr) {
    sortFile_->Close();
    sortFile_.reset();
  }
  if (finalFile_ != nullptr) {
    // The file is closed but its object is kept, so OpenFinalTable can open it again; Close is
    // what releases it.
    finalFile_->Close();
  }
}
QM_TRAIL("CloseForSorting()", kClassName)

void TCaseListTable::Close() try {
  if (writing_ != nullptr) {
    CloseForWriting();
  }
  CloseForSorting();
  finalFile_.reset();
  const auto remove = [](const std::string& path) {
    if (QmIOInterface::Exists(path.c_str())) {
      QmIOInterface::Delete(path.c_str());
    }
  };
  // Deletion comes after the files are closed above. The name is emptied at the end, so a second
  // Close has no temporary table to look for.
  if (!tempName_.IsEmpty()) {
    QmFileName log(tempName_);
    log.SetExtension(".qlg");
    remove(tempName_.GetCString());
    remove(log.GetFullPath().GetCString());
    tempName_ = "";
  }
  if (!tableName_.IsEmpty()) {
    // The table file itself stays, whatever its extension.
    for (const char* extension : {".qds", ".cbf", ".qlg"}) {
      const std::string side = SideFile(extension);
      if (side != tableName_.GetCString()) {
        remove(side);
      }
    }
  }
}
QM_TRAIL("Close()", kClassName)

CBFFile& TCaseListTable::Writing() const {
  if (writing_ == nullptr) {
    QmException::Throw("The table is not open for writing", kClassName);
  }
  return *writing_;
}

const TCaseListTable::FieldLayout& TCaseListTable::Layout(int16_t fieldNumber) const {
  // Called for its check alone: the layouts of the last opening remain after CloseForWriting, and
  // without this test they would be used with no file open.
  Writing();
  if (fieldNumber < 0 || static_cast<size_t>(fieldNumber) >= layouts_.size()) {
    QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", fieldNumber, 0,
                                static_cast<int32_t>(layouts_.size()) - 1);
  }
  return layouts_[static_cast<size_t>(fieldNumber)];
}

double TCaseListTable::TargetValue(const FldVal_Struct& slot) {
  // The target must not be null; PutFields makes sure of that through GetSlotTarget. Any type
  // letter other than 'I' and 'N' is read as a 16-bit signed integer.
  switch (slot.targetType) {
    case 'I':
      return *static_cast<const int32_t*>(slot.target);
    case 'N':
      return *static_cast<const double*>(slot.target);
    default:
      return *static_cast<const int16_t*>(slot.target);
  }
}

void TCaseListTable::PutSlotValue(QmFileRecord& record, int16_t fieldNumber, double value) const {
  const auto number = static_cast<uint16_t>(fieldNumber);
  switch (slots_[static_cast<size_t>(fieldNumber)].sourceType) {
    case 'I':
      // A double is truncated toward zero, a 16-bit value sign-extended.
      record.PutLong(number, static_cast<int32_t>(Truncated(value)));
      break;
    case 'N': {
      // The slot's target holds the scaled whole number, while PutNumber takes the real value:
      // with divisor 100 a target of 1234 is put as 12.34. PutField differs in that its callers
      // pass the real value already.
      const int32_t divisor = Layout(fieldNumber).divisor;
      record.PutNumber(number, divisor != 0 ? value / divisor : value);
      break;
    }
    case 'S':
      record.PutShort(number, static_cast<int16_t>(Truncated(value)));
      break;
    case 'U':
      record.PutUnsignedShort(number, static_cast<uint16_t>(Truncated(value)));
      break;
    default:
      break;
  }
}

const void* TCaseListTable::GetSlotTarget(int16_t fieldNumber) const {
  const FldVal_Struct& slot = slots_[static_cast<size_t>(fieldNumber)];
  // A field without a store type is filled by PutField.
  const bool stored = slot.sourceType != '\0' && std::strchr("INSU", slot.sourceType) != nullptr;
  return stored && !Layout(fieldNumber).calculated ? slot.target : nullptr;
}

void TCaseListTable::PutFields() try {
  Writing();
  for (int16_t i = 0; i < fieldCount_; ++i) {
    if (GetSlotTarget(i) != nullptr) {
      PutSlotValue(*record_, i, TargetValue(slots_[static_cast<size_t>(i)]));
    }
  }
}
QM_TRAIL("PutFields()", kClassName)

void TCaseListTable::PutField(int16_t fieldNumber, double value, bool raw) try {
  const FieldLayout& field = Layout(fieldNumber);
  if (raw) {
    // A value's own bytes fit only an 8-byte binary field.
    if (field.type != 'Y' || field.length != 8) {
      QmException::ThrowFormatted("Field %d cannot hold the 8 bytes of a raw value", "PutField()", fieldNumber);
    }
    // A local copy is needed because the field receives the bytes of the double itself, after any
    // division by the divisor.
    const double stored = field.divisor != 0 ? value / field.divisor : value;
    record_->PutBinary(static_cast<uint16_t>(fieldNumber), &stored);
    return;
  }
  PutField(*record_, fieldNumber, value);
}
QM_TRAIL("PutField(short, double, bool)", kClassName)

void TCaseListTable::PutField(QmFileRecord& record, int16_t fieldNumber, double value) const {
  const FieldLayout& field = Layout(fieldNumber);
  const auto number = static_cast<uint16_t>(fieldNumber);
  const int32_t divisor = field.divisor;
  const int32_t bits = field.bits;
  // The choice goes by width, not by the slot's store type, so it also serves fields without one.
  // The cast keeps the low 16 bits after truncation: in a 16-bit field 70000 leaves 4464.
  if (bits <= 15) {
    record.PutShort(number, static_cast<int16_t>(Truncated(value)));
  } else if (bits == 16) {
    record.PutUnsignedShort(number, static_cast<uint16_t>(Truncated(value)));
  } else if (divisor != 0) {
    // The missing code stands for the stored number, not for a real value: times a divisor of 100
    // it would fail the range test below. Divided first it is 21400000, which scales back to
    // 2140000000. The division is between integers and is exact for powers of ten up to 10^7.
    if (value == kMissingCode) {
      value = kMissingCode / divisor;
    } else {
      const double scaled = value * divisor;
      // Written as a negated range so that NaN is refused too. With divisor 100 the largest value
      // accepted is 21474836.47.
      if (!(scaled >= std::numeric_limits<int32_t>::min() && scaled <= std::numeric_limits<int32_t>::max())) {
        QmException::Throw("Value out of range for CBF floating point field.", "PutField()");
      }
    }
    record.PutNumber(number, value);
  } else {
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
      QmException::Throw("Value out of range for CBF long integer.", "PutField()");
    }
    record.PutLong(number, static_cast<int32_t>(value));
  }
}

void TCaseListTable::PutField(const char* name, double value, bool raw) try {
  PutField(static_cast<int16_t>(Writing().GetFieldNumber(name)), value, raw);
}
QM_TRAIL("PutField(const char*, double, bool)", kClassName)

void TCaseListTable::WriteRecord(bool alternation, bool explicitBit) try {
  Writing();
  for (const CalcField& entry : calcFields_) {
    PutField(entry.fieldNumber, entry.value, false);
  }
  auto& record = dynamic_cast<CBFRec&>(*record_);
  if (hasAlternationBit_) {
    // From a clear bit the flags 1, 0, 1 give the bits 1, 1, 0. An explicit flag is kept in
    // currentBit_ as well, so later flips start from it.
    currentBit_ = explicitBit ? alternation : (alternation ? !currentBit_ : currentBit_);
    record.GetUserBitFields()->at(0).PutValue(currentBit_ ? 1 : 0, record.GetBytes());
  }
  StoreRecords(record.GetBytes().data(), 1);
  record_->Clear();
}
QM_TRAIL("WriteRecord()", kClassName)

bool TCaseListTable::ReserveRecords(int32_t count, int64_t& first) try {
  Writing();
  // A refusal changes nothing, neither the flag nor the records held. The caller must then take
  // the route through StoreRecords, as AppendRecords does.
  if (spilled_ || records_->GetSortBytes(count) > kMemoryLimit) {
    return false;
  }
  first = records_->Reserve(count);
  return true;
}
QM_TRAIL("ReserveRecords()", kClassName)

uint8_t* TCaseListTable::GetHeldRecord(int64_t number) {
  return records_->GetRecord(number);
}

void TCaseListTable::ZeroHeldRecords(int64_t first, int32_t count) {
  records_->Zero(first, count);
}

void TCaseListTable::SettleRecords(int64_t first, const uint8_t* newPersons, int32_t count) try {
  const auto length = static_cast<size_t>(Writing().GetRecordLength());
  // One scratch record serves the whole batch and is made only when there are calculated values to
  // put. The records must be settled in record order, since each takes its bit from the one
  // before.
  std::unique_ptr<QmFileRecord> scratch = calcFields_.empty() ? nullptr : Writing().GetNewRecord();
  CBFBitsList bits;
  Writing().GetUserBitFields(bits);
  for (int32_t i = 0; i < count; ++i) {
    SettleRecord(std::span<uint8_t>(records_->GetRecord(first + i), length), newPersons[i] != 0, scratch.get(), bits);
  }
}
QM_TRAIL("SettleRecords()", kClassName)

void TCaseListTable::SettleRecord(std::span<uint8_t> bytes, bool newPerson, QmFileRecord* scratch,
                                  const CBFBitsList& bits) {
  if (scratch != nullptr) {
    // PutField works on a record object, so the raw bytes pass through the scratch record and
    // back. The alternation bit is put straight into the bytes afterwards, so that reading the
    // scratch back cannot overwrite it.
    scratch->SetRecordBuffer(bytes.data());
    for (const CalcField& entry : calcFields_) {
      PutField(*scratch, entry.fieldNumber, entry.value);
    }
    scratch->GetRecordBuffer(bytes.data());
  }
  if (hasAlternationBit_) {
    currentBit_ = newPerson ? !currentBit_ : currentBit_;
    bits.at(0).PutValue(currentBit_ ? 1 : 0, bytes);
  }
}

std::unique_ptr<QmFileRecord> TCaseListTable::NewRecord() const {
  return Writing().GetNewRecord();
}

void TCaseListTable::AppendRecords(const uint8_t* records, const uint8_t* newPersons, int32_t count) try {
  int64_t first = 0;
  const auto length = static_cast<size_t>(Writing().GetRecordLength());
  if (ReserveRecords(count, first)) {
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(GetHeldRecord(first + i), records + static_cast<size_t>(i) * length, length);
    }
    SettleRecords(first, newPersons, count);
    return;
  }
  // The caller's bytes are read-only and settling changes them, so a copy is settled before it is
  // stored. The route above needs none, because there the records are settled where they are held.
  std::vector<uint8_t, QmAllocator<uint8_t>> copy(records, records + static_cast<size_t>(count) * length);
  std::unique_ptr<QmFileRecord> scratch = calcFields_.empty() ? nullptr : Writing().GetNewRecord();
  CBFBitsList bits;
  Writing().GetUserBitFields(bits);
  for (int32_t i = 0; i < count; ++i) {
    SettleRecord(std::span<uint8_t>(copy.data() + static_cast<size_t>(i) * length, length), newPersons[i] != 0,
                 scratch.get(), bits);
  }
  StoreRecords(copy.data(), count);
}
QM_TRAIL("AppendRecords()", kClassName)

void TCaseListTable::AddCalcField(const char* name, int16_t key, bool byPosition) try {
  const auto fieldNumber = static_cast<int16_t>(Writing().GetFieldNumber(name));
  // Called for its range check, since the layout is indexed unchecked at the end.
  Layout(fieldNumber);
  if (byPosition) {
    // Key 2 in an empty list adds three entries, all for this field. Entries 0 and 1 are
    // placeholders until their own keys are added by position; until then they are written first
    // and entry 2 overwrites them.
    while (static_cast<int32_t>(calcFields_.size()) < key + 1) {
      calcFields_.push_back({key, fieldNumber, 0.0});
    }
    calcFields_[static_cast<size_t>(key)] = {key, fieldNumber, 0.0};
  } else {
    calcFields_.push_back({key, fieldNumber, 0.0});
  }
  // From now on GetSlotTarget gives null for this field, so PutFields leaves it to the calculated
  // value.
  layouts_[static_cast<size_t>(fieldNumber)].calculated = true;
}
QM_TRAIL("AddCalcField()", kClassName)

void TCaseListTable::SetCalcFields(int16_t key) try {
  for (CalcField& entry : calcFields_) {
    if (entry.key != key) {
      continue;
    }
    const FldVal_Struct& slot = slots_[static_cast<size_t>(entry.fieldNumber)];
    double value = TargetValue(slot);
    const int32_t divisor = Layout(entry.fieldNumber).divisor;
    // The value is kept as the real one that PutField expects: a target of 1234 with divisor 100
    // is held as 12.34. It is then written with each record until it is set again.
    if (slot.sourceType == 'N' && divisor != 0) {
      value /= divisor;
    }
    entry.value = value;
  }
}
QM_TRAIL("SetCalcFields()", kClassName)

void TCaseListTable::SetCalcValue(int16_t key, double value) try {
  // Keys 0 to 5 are positions in the list, so they must have been added by position or in that
  // order. Other keys are searched for; every entry with the key is set, and a key that no entry
  // has changes nothing.
  if (key >= 0 && key <= 5) {
    if (static_cast<size_t>(key) >= calcFields_.size()) {
      QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", key, 0,
                                  static_cast<int32_t>(calcFields_.size()) - 1);
    }
    calcFields_[static_cast<size_t>(key)].value = value;
    return;
  }
  for (CalcField& entry : calcFields_) {
    if (entry.key == key) {
      entry.value = value;
    }
  }
}
QM_TRAIL("SetCalcValue()", kClassName)

std::string TCaseListTable::InformationLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    // "a", CR, LF, "b" becomes "a~b", with the extra step below passing over the LF. A CR or LF
    // standing alone is kept as it is.
    const bool lineEnd = text.compare(at, 2, "\r\n") == 0;
    lines += lineEnd ? '~' : text[at];
    at += lineEnd ? 1 : 0;
  }
  return lines;
}

void TCaseListTable::ReWriteTableInfo(const char* part2, const char* part1) try {
  // The descriptor is written back at byte 0 below; in a table with a session that place holds the
  // signature and the session.
  if (withSession_) {
    QmException::Throw("The information of a table written with its session cannot be rewritten in place", kClassName);
  }
  QmIniFile header(SideFile(".qds").c_str(), true, false, QmIniFile::kOpenMode);
  QmIniSection& fileInfo = *header.GetSection("FileInfo");
  std::vector<std::string> parts = InformationParts(fileInfo.GetString("Information", ""));
  const auto replace = [&parts](size_t index, std::string text, char pad) {
    if (index >= parts.size()) {
      return;
    }
    const std::string& old = parts[index];
    // The new text is cut or padded to the old length: "abc" over a part of 10 characters gets 7
    // padding characters. A part that does not exist is not added.
    text.resize(old.size(), pad);
    parts[index] = text;
  };
  if (part1 != nullptr && *part1 != '\0' && parts.size() > 1) {
    std::string text = part1;
    // Whatever follows the first semicolon of part 1 is kept: "3" over "12 rows;x" gives "3;x",
    // then padded with spaces to 9 characters. A long new text can push this tail out when it is
    // cut.
    const size_t semicolon = parts[1].find(';');
    if (semicolon != std::string::npos) {
      text += parts[1].substr(semicolon);
    }
    replace(1, text, ' ');
  }
  if (part2 != nullptr && *part2 != '\0') {
    replace(2, part2, '-');
  }
  std::string information = parts.front();
  for (size_t i = 1; i < parts.size(); ++i) {
    information += kPartSeparator + parts[i];
  }
  fileInfo.SetString("Information", information.c_str());
  // The new descriptor must take exactly the bytes of the old one, or the records would move.
  QmMemoryStream stream;
  header.WriteBinary(stream);
  // The test comes before either file is written, so a refusal leaves both the side file and the
  // table as they were. Without a session the data offset is exactly the descriptor's length.
  if (stream.GetSize() != dataOffset_) {
    QmException::ThrowFormatted("The rewritten information would change the descriptor's length from %d to %d bytes",
                                kClassName, dataOffset_, stream.GetSize());
  }
  QmResizableChunk bytes;
  stream.RetrieveBufferData(bytes);
  header.Write(true, QmIniFile::kOpenMode);
  // Opened without truncation, so that only the descriptor's bytes are replaced and the records
  // after them stay.
  QmIO file(tableName_, kReadWrite);
  file.WriteTo(0, bytes.GetData(), static_cast<uint32_t>(stream.GetSize()));
  file.Close();
}
QM_TRAIL("ReWriteTableInfo()", kClassName)
