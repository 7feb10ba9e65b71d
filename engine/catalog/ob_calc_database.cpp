/*
 * Turns the registered fields of CBF records into typed values in memory the caller names, joining
 * a related file by integer link keys. Registration gathers field numbers and slots; these are
 * compiled into a decoder when data is first needed, records are decoded into columns, and a row
 * of the columns is then copied to the targets. The data values go out first, because the related
 * row is looked up by the link values among them. Compiled flags and generation counters tell when
 * a newly opened file or a new registration has made decoders and columns stale.
 */
#include "engine/catalog/ob_calc_database.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "engine/catalog/encoded_header.h"
#include "engine/catalog/ob_batch_walk.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_batch_reader.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "TObCalcDatabase";
constexpr int32_t kReadOnly = 1;

// Whether the test holds for any of 0 to count - 1; runs of a fixed length compile to vector compares.
template <class Test>
bool AnyOf(int32_t count, const Test& test) {
  constexpr int32_t kRunLength = 16;
  bool any = false;
  int32_t i = 0;
  for (; i + kRunLength <= count; i += kRunLength) {
    for (int32_t j = 0; j < kRunLength; ++j) {
      any |= test(i + j);
    }
  }
  // The rest that fills no whole run is tested one by one: a count of 35 takes two runs of 16 and
  // then 3 single tests. A count of 0 runs neither loop and gives false.
  for (; i < count; ++i) {
    any |= test(i);
  }
  return any;
}

// The data file type and the header file type of a record source type.
struct FileTypes {
  int32_t data;
  int32_t header;
};

FileTypes FileTypesOf(int32_t recordSourceType) {
  switch (recordSourceType) {
    case TObCalcDatabase::kCases:
      return {TVellFile::kCase, TVellFile::kCaseHeader};
    case TObCalcDatabase::kPopulations:
      return {TVellFile::kPopulation, TVellFile::kPopHeader};
    case TObCalcDatabase::kStandardPopulation:
      return {TVellFile::kStdPop, TVellFile::kStdPopHeader};
    case TObCalcDatabase::kExpectedRates:
      return {TVellFile::kRate, TVellFile::kRateHeader};
    // Summaries come here, and so does any type number without a case of its own, so an unknown
    // type is treated as summaries and not refused.
    default:
      return {TVellFile::kSummary, TVellFile::kSummaryHeader};
  }
}

const char* OrEmpty(const char* text) {
  return text != nullptr ? text : "";
}

CBFColumnType ColumnTypeOf(const FldVal_Struct& slot) {
  switch (slot.targetType) {
    case 'I':
      return CBFColumnType::kInt32;
    case 'S':
      // An unsigned value is read whole, so that one too large for 16 bits can be refused.
      return slot.sourceType == 'U' ? CBFColumnType::kInt32 : CBFColumnType::kInt16;
    default:
      return CBFColumnType::kDouble;
  }
}

// Must stay in step with ColumnTypeOf: Deliver casts the column's memory by this letter alone. 'U'
// marks the one pairing where the column is 32 bits wide and the target 16, so 'S' there would
// read the wrong element size.
char DeliveryKindOf(const FldVal_Struct& slot) {
  switch (slot.targetType) {
    case 'I':
      return 'I';
    case 'S':
      return slot.sourceType == 'U' ? 'U' : 'S';
    default:
      return 'N';
  }
}

}  // namespace

void* TObCalcDatabase::AllocatePopulated(size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so a null test would let a bad address
  // through.
  if (block == MAP_FAILED) {
    throw QmMemoryException(("Out of memory - tried to allocate " + std::to_string(bytes) + " bytes.").c_str());
  }
  return block;
}

// The byte count must be the one the block was mapped with. ColumnAllocator gets it again from the
// same element count, and the same threshold decides between mapping and heap on both sides.
void TObCalcDatabase::FreePopulated(void* block, size_t bytes) noexcept {
  ::munmap(block, bytes);
}

TObCalcDatabase::TObCalcDatabase(const TSession* session, int32_t fileType) try
    : session_(session), fileType_(fileType) {
  // Checked before Init, which calls through the session at once.
  if (session == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClassName);
  }
  Init();
}
QM_TRAIL_STD("TObCalcDatabase()", kClassName)

TObCalcDatabase::~TObCalcDatabase() = default;

void TObCalcDatabase::Init() try {
  const int32_t count = session_->GetNumFiles(FileTypesOf(fileType_).data);
  fileCount_ = static_cast<int16_t>(std::min<int32_t>(count, INT16_MAX));
  // The flag is raised after this call, not before: OpenFile clears it on every call, and with the
  // flag up it would be looking for a file to keep. Raised here, it lets the caller's own first
  // OpenFile(0) reuse the file without opening it twice.
  OpenFile(0);
  firstKept_ = true;
  // Taken from the first file and not changed when later files open, so variable numbers handed
  // out earlier keep their meaning. It is the border between data fields and related fields
  // everywhere else.
  dataFieldCount_ = static_cast<int16_t>(std::min<int32_t>(file_->GetNumFields(), INT16_MAX));
  if (session_->GetNumFiles(TVellFile::kRelated) > 0 && fileType_ >= kCases && fileType_ <= kSummaries) {
    relatedFile_ = OpenDataFile(session_->GetFileName(TVellFile::kRelated, 0),
                                OrEmpty(session_->GetFileName(TVellFile::kRelatedHeader, 0)), relatedHeader_);
  }
}
QM_TRAIL("Init()", kClassName)

std::unique_ptr<CBFFile> TObCalcDatabase::OpenDataFile(const char* dataName, const char* headerName,
                                                       std::unique_ptr<QmIniFile>& header) {
  auto file = std::make_unique<CBFFile>();
  const size_t length = std::strlen(headerName);
  // An empty header name leaves all three header arguments null. Otherwise the ending decides:
  // ".qde", compared with case, is decoded in memory first, and any other name is passed on for
  // the file to read.
  if (length == 0) {
    file->Open(dataName, kReadOnly, nullptr, nullptr, nullptr);
  } else if (length >= 4 && std::strcmp(headerName + length - 4, ".qde") == 0) {
    auto decoded = std::make_unique<QmIniFile>();
    ReadEncodedHeader(*decoded, headerName);
    file->Open(dataName, kReadOnly, nullptr, nullptr, decoded.get());
    // Ownership passes to the caller's pointer because the file was opened with the bare address
    // of the decoded header. If Open throws, the caller's header stays as it was.
    header = std::move(decoded);
  } else {
    file->Open(dataName, kReadOnly, nullptr, headerName, nullptr);
  }
  return file;
}

int32_t TObCalcDatabase::DataFileType(int32_t type) noexcept {
  return FileTypesOf(type).data;
}

int32_t TObCalcDatabase::HeaderFileType(int32_t type) noexcept {
  return FileTypesOf(type).header;
}

void TObCalcDatabase::OpenFile(int16_t n) try {
  // The exchange lowers the flag whatever n is, so a first call for file 1 gives up the kept file,
  // and a later call for file 0 opens it again. Even when the file is kept, the walk is dropped
  // and the decoder is marked for compiling anew.
  if (std::exchange(firstKept_, false) && n == 0 && file_ != nullptr) {
    walk_.reset();
    data_.compiled = false;
    return;
  }
  // The old file is closed before the new name is looked up, so after a failure below no data file
  // is open and file_ is null, which the fetching methods check for.
  CloseFile();
  const FileTypes types = FileTypesOf(fileType_);
  const char* dataName = session_->GetFileName(types.data, n);
  if (dataName == nullptr) {
    QmException::ThrowFormatted("The session has no data file %d of type %d", kClassName, n, types.data);
  }
  file_ = OpenDataFile(dataName, OrEmpty(session_->GetFileName(types.header, 0)), header_);
  selection_ = &file_->GetSystemSet();
  // Field numbers and slots stay registered across files, but the decoder was built against the
  // layout of the previous file and has to be compiled again for this one.
  data_.compiled = false;
}
QM_TRAIL("OpenFile()", kClassName)

void TObCalcDatabase::CloseFile() try {
  // Users go before what they use: first the walk over the file, then the pointer to the file's
  // selection, then the file, and last the decoded header the file was opened with.
  walk_.reset();
  selection_ = nullptr;
  if (file_ != nullptr) {
    file_->Close();
    file_.reset();
  }
  header_.reset();
}
QM_TRAIL("CloseFile()", kClassName)

void TObCalcDatabase::CloseRelatedFile() try {
  if (relatedFile_ != nullptr) {
    relatedFile_->Close();
    relatedFile_.reset();
  }
  relatedHeader_.reset();
}
QM_TRAIL("CloseRelatedFile()", kClassName)

int16_t TObCalcDatabase::GetFieldNumber(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  try {
    // A field beyond those of the first data file has no variable number of the data file.
    if (file_ != nullptr && file_->GetFieldNumber(name) < dataFieldCount_) {
      return static_cast<int16_t>(file_->GetFieldNumber(name));
    }
  } catch (const QmException&) {
    // Not a field of the data file: the related file may have it.
  }
  try {
    if (relatedFile_ != nullptr) {
      // Related fields are numbered after the data fields: with 10 data fields, field 3 of the
      // related file becomes variable 13. GetField and RegisterField subtract the same count to
      // get back to 3. A name found in both files resolves to the data file, which is asked first.
      return static_cast<int16_t>(relatedFile_->GetFieldNumber(name) + dataFieldCount_);
    }
  } catch (const QmException&) {
    // In neither file.
  }
  return -1;
}

QmField& TObCalcDatabase::GetField(int16_t variableNumber) const try {
  if (variableNumber >= dataFieldCount_ && relatedFile_ != nullptr) {
    return relatedFile_->FieldGetInfo(variableNumber - dataFieldCount_);
  }
  if (file_ == nullptr) {
    QmException::Throw("No data file is open", kClassName);
  }
  return file_->FieldGetInfo(variableNumber);
}
QM_TRAIL("GetField()", kClassName)

int16_t TObCalcDatabase::RegisterField(const char* name, FldVal_Struct* slot, bool hasTarget) try {
  if (slot == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClassName);
  }
  if (!hasTarget) {
    // Each double is allocated on its own, so its address holds while the list of them grows.
    // Slots keep that bare address, and the list keeps the double alive as long as this object.
    allocatedTargets_.push_back(std::make_unique<double>(0.0));
    slot->target = allocatedTargets_.back().get();
    slot->targetType = 'N';
  }
  const int16_t number = GetFieldNumber(name);
  if (number < 0) {
    return -1;
  }
  if (number >= dataFieldCount_) {
    // A field of the related file is read by joining on the link variables; without them in both files it is not
    // one of these records' fields.
    if (linkCount_ == 0 && !RegisterLinkVariables()) {
      return -1;
    }
    const auto relatedNumber = static_cast<uint16_t>(number - dataFieldCount_);
    // The source type is filled in before the slot is copied into the list. The copy is what gets
    // compiled and delivered, so later changes to the caller's slot have no effect here.
    slot->sourceType = relatedFile_->FieldGetInfo(relatedNumber).GetType();
    related_.fieldNumbers.push_back(relatedNumber);
    related_.slots.push_back(*slot);
    related_.compiled = false;
    // The rows are read again with the new variable in them.
    relatedLoaded_ = false;
  } else {
    slot->sourceType = file_->FieldGetInfo(number).GetType();
    data_.fieldNumbers.push_back(static_cast<uint16_t>(number));
    data_.slots.push_back(*slot);
    data_.compiled = false;
  }
  return number;
}
QM_TRAIL("RegisterField()", kClassName)

bool TObCalcDatabase::HasLinkFields() const {
  try {
    for (const std::string& name : session_->GetSpecialStringNames(special_strings::kLinkVars)) {
      // The numbers are not used: a name the file lacks makes the lookup throw, and the catch
      // below turns that into false.
      file_->GetFieldNumber(name.c_str());
      relatedFile_->GetFieldNumber(name.c_str());
    }
  } catch (const QmException&) {
    return false;
  }
  return true;
}

bool TObCalcDatabase::CanRead(const char* name) const {
  // Follows the decision RegisterField takes, but changes no registration. Once the link variables
  // are registered, the lookup of their fields is skipped.
  const int16_t number = GetFieldNumber(name);
  return number >= 0 && (number < dataFieldCount_ || linkCount_ > 0 || HasLinkFields());
}

// Empty tokens ("A~~B", "A~B~") are dropped before anything is placed, so that every link variable has its own pair
// of link-value entries.
bool TObCalcDatabase::RegisterLinkVariables() {
  const std::vector<std::string> names = session_->GetSpecialStringNames(special_strings::kLinkVars);
  if (names.empty()) {
    QmException::Throw("The related file cannot be joined: the session names no link variables", kClassName);
  }
  // Every link field is looked up before any is registered: a missing one leaves the registrations as they were.
  if (!HasLinkFields()) {
    return false;
  }
  std::vector<uint16_t> dataNumbers;
  std::vector<uint16_t> relatedNumbers;
  for (const std::string& name : names) {
    dataNumbers.push_back(static_cast<uint16_t>(file_->GetFieldNumber(name.c_str())));
    relatedNumbers.push_back(static_cast<uint16_t>(relatedFile_->GetFieldNumber(name.c_str())));
  }
  const auto count = static_cast<int16_t>(names.size());
  // Sized in full before any slot takes the address of an element, since growing the vector later
  // would leave those addresses dangling. With two link variables, entries 0 and 1 receive the
  // data record's values and entries 2 and 3 those of the related row.
  linkValues_.assign(static_cast<size_t>(2 * count), 0);
  for (int16_t k = 0; k < count; ++k) {
    const FldVal_Struct dataSlot{file_->FieldGetInfo(dataNumbers[static_cast<size_t>(k)]).GetType(), 'I',
                                 &linkValues_[static_cast<size_t>(k)]};
    linkDataSlots_.push_back(data_.slots.size());
    data_.fieldNumbers.push_back(dataNumbers[static_cast<size_t>(k)]);
    data_.slots.push_back(dataSlot);
    const FldVal_Struct relatedSlot{relatedFile_->FieldGetInfo(relatedNumbers[static_cast<size_t>(k)]).GetType(), 'I',
                                    &linkValues_[static_cast<size_t>(count + k)]};
    // RegisterField calls this before it adds its own related variable, so related slot k is link
    // variable k. CompareRelatedRow and ScanRelatedKeys rely on the link fields being the first
    // ones in this list.
    related_.fieldNumbers.push_back(relatedNumbers[static_cast<size_t>(k)]);
    related_.slots.push_back(relatedSlot);
  }
  // A count above 0 is what switches the join on in DeliverRecord and NewWalk, so it is set once
  // the slots of both files are in place.
  linkCount_ = count;
  data_.compiled = false;
  lastRelatedRow_ = -1;
  return true;
}

FldVal_Struct* TObCalcDatabase::GetFieldSlot(const char* name) {
  const int16_t number = GetFieldNumber(name);
  if (number < 0) {
    return nullptr;
  }
  Registration& registration = number >= dataFieldCount_ ? related_ : data_;
  const auto fieldNumber = static_cast<uint16_t>(number >= dataFieldCount_ ? number - dataFieldCount_ : number);
  for (size_t i = 0; i < registration.fieldNumbers.size(); ++i) {
    if (registration.fieldNumbers[i] == fieldNumber) {
      // The pointer leads into the registration's own list, not to a copy. Columns that are
      // already prepared hold the target address they took from the slot earlier.
      return &registration.slots[i];
    }
  }
  return nullptr;
}

void TObCalcDatabase::Compile(Registration& registration, const CBFFile& file) try {
  std::vector<CBFColumn> columns;
  for (size_t i = 0; i < registration.slots.size(); ++i) {
    const FldVal_Struct& slot = registration.slots[i];
    if (slot.sourceType != 'N' && slot.sourceType != 'S' && slot.sourceType != 'U') {
      QmException::Throw("Unknown input field type", "GetFields");
    }
    columns.push_back({registration.fieldNumbers[i], ColumnTypeOf(slot)});
  }
  registration.decoder = CBFColumnDecoder(file, columns);
  registration.compiled = true;
  // PrepareColumns compares this number with the one stored in the columns, so columns laid out
  // for an earlier set of slots are rebuilt at their next use.
  ++registration.generation;
}
QM_TRAIL("GetFields()", kClassName)

void TObCalcDatabase::PrepareColumns(const Registration& registration, Columns& columns, int32_t rows) {
  // Repeated calls with the same registration and row count cost just this test, which matters for
  // FillFields, called once per record. New columns start at generation -1, which no registration
  // has, so they are built the first time.
  if (columns.generation == registration.generation && columns.rows == rows) {
    return;
  }
  const size_t count = registration.slots.size();
  // The column list gets its final length before any column is filled. The outputs and deliveries
  // below keep raw addresses into the value vectors, which hold as long as those vectors are not
  // resized.
  columns.columns.assign(count, Column{});
  columns.outputs.assign(count, nullptr);
  columns.deliveries.assign(count, Delivery{});
  const auto size = static_cast<size_t>(rows);
  for (size_t c = 0; c < count; ++c) {
    const FldVal_Struct& slot = registration.slots[c];
    Column& column = columns.columns[c];
    column.type = ColumnTypeOf(slot);
    switch (column.type) {
      case CBFColumnType::kInt32:
        column.int32Values.resize(size);
        columns.outputs[c] = column.int32Values.data();
        break;
      case CBFColumnType::kInt16:
        column.int16Values.resize(size);
        columns.outputs[c] = column.int16Values.data();
        break;
      case CBFColumnType::kDouble:
        column.doubleValues.resize(size);
        columns.outputs[c] = column.doubleValues.data();
        break;
    }
    columns.deliveries[c] = {DeliveryKindOf(slot), columns.outputs[c], slot.target};
  }
  columns.rows = rows;
  columns.generation = registration.generation;
}

void TObCalcDatabase::Decode(const Registration& registration, const uint8_t* records, int32_t count, Columns& columns,
                             int32_t firstRow) {
  if (firstRow == 0) {
    registration.decoder.Decode(records, count, columns.outputs.data());
    return;
  }
  std::vector<void*> outputs(columns.outputs.size());
  for (size_t c = 0; c < outputs.size(); ++c) {
    const int32_t size = CBFColumnDecoder::GetValueSize(columns.columns[c].type);
    // The offset is counted in bytes, so it depends on the column's value size: from row 1000 on,
    // a column of 8-byte values is written starting 8000 bytes in. LoadRelatedRows appends block
    // after block this way.
    outputs[c] = static_cast<uint8_t*>(columns.outputs[c]) + static_cast<size_t>(firstRow) * static_cast<size_t>(size);
  }
  registration.decoder.Decode(records, count, outputs.data());
}

void TObCalcDatabase::Deliver(const Columns& columns, int32_t row) try {
  for (const Delivery& delivery : columns.deliveries) {
    switch (delivery.kind) {
      case 'I':
        *static_cast<int32_t*>(delivery.target) = static_cast<const int32_t*>(delivery.source)[row];
        break;
      case 'S':
        *static_cast<int16_t*>(delivery.target) = static_cast<const int16_t*>(delivery.source)[row];
        break;
      case 'U': {
        const int32_t value = static_cast<const int32_t*>(delivery.source)[row];
        // The value was decoded into 32 bits so that its true size can be seen: a stored 40000 is
        // refused here, where a plain narrowing would have delivered -25536. Targets of slots
        // earlier in the list have already been written when this throws.
        if (value > INT16_MAX) {
          QmException::Throw("Unsigned short overflowed short buffer", "GetFields");
        }
        *static_cast<int16_t*>(delivery.target) = static_cast<int16_t>(value);
        break;
      }
      default:
        *static_cast<double*>(delivery.target) = static_cast<const double*>(delivery.source)[row];
        break;
    }
  }
}
QM_TRAIL("GetFields()", kClassName)

void TObCalcDatabase::CompileData() {
  if (file_ == nullptr) {
    QmException::Throw("No data file is open", kClassName);
  }
  if (!data_.compiled) {
    Compile(data_, *file_);
  }
}

int32_t TObCalcDatabase::CurrentRelatedRow() {
  // Loading comes before the test of the last row, because it fills the columns that test reads
  // and sets the last row back to -1.
  if (!relatedLoaded_) {
    LoadRelatedRows();
  }
  // A record with the link values of the row found last takes that row again.
  if (lastRelatedRow_ < 0 || CompareRelatedRow(lastRelatedRow_, linkValues_.data()) != 0) {
    lastRelatedRow_ = FindRelatedRow();
  }
  return lastRelatedRow_;
}

void TObCalcDatabase::DeliverRecord(const Columns& columns, int32_t row) {
  // This order is required: delivering the data row also writes the link values into the front
  // half of linkValues_, and CurrentRelatedRow searches by them. The other way round, a record
  // would get the related row of the one before it.
  Deliver(columns, row);
  if (linkCount_ != 0) {
    Deliver(relatedRows_, CurrentRelatedRow());
  }
}

void TObCalcDatabase::FillFields(QmFileRecord& record) try {
  CompileData();
  auto* cbfRecord = dynamic_cast<CBFRec*>(&record);
  // The decoder is compiled for the open file's record layout, so a record of another kind or
  // length is turned away before its bytes are read. A failed cast gives null and is refused by
  // the same test.
  if (cbfRecord == nullptr || cbfRecord->GetRecordBufferLength() != file_->GetRecordLength()) {
    QmException::Throw("The record is not a record of the open data file", kClassName);
  }
  PrepareColumns(data_, recordColumns_, 1);
  Decode(data_, cbfRecord->GetBytes().data(), 1, recordColumns_, 0);
  DeliverRecord(recordColumns_, 0);
}
QM_TRAIL("FillFields()", kClassName)

void TObCalcDatabase::BeginSelectedRecords() try {
  if (file_ == nullptr) {
    QmException::Throw("No data file is open", kClassName);
  }
  walk_.reset();
  walk_ = NewWalk(1, file_->GetNumRecords());
}
QM_TRAIL("BeginSelectedRecords()", kClassName)

std::unique_ptr<TObBatchWalk> TObCalcDatabase::NewWalk(int32_t first, int32_t last) try {
  CompileData();
  if (linkCount_ != 0) {
    // The scan must come first, as it finds out whether the keys ascend strictly. If they do not,
    // all related rows are loaded here, before the walk is made; if they do, loading is not forced
    // at this point.
    ScanRelatedKeys();
    if (!relatedStrictlyAscending_ && !relatedLoaded_) {
      LoadRelatedRows();
    }
  }
  // A compressed selection would be expanded by the first walk that reads it.
  selection_->GetNextInSet(0);
  return std::make_unique<TObBatchWalk>(*this, first, last);
}
QM_TRAIL("NewWalk()", kClassName)

int32_t TObCalcDatabase::ReadSelectedRecords() try {
  if (walk_ == nullptr) {
    QmException::Throw("The walk over the selected records has not begun", kClassName);
  }
  return walk_->Read();
}
QM_TRAIL("ReadSelectedRecords()", kClassName)

int32_t TObCalcDatabase::GetBatchRecordNumber(int32_t row) const noexcept {
  // Needs a walk begun by BeginSelectedRecords, as does DeliverBatchRecord; ReadSelectedRecords is
  // the call that checks for one.
  return walk_->GetRecordNumber(row);
}

void TObCalcDatabase::DeliverBatchRecord(int32_t row) try { walk_->Deliver(row); }
QM_TRAIL("DeliverBatchRecord()", kClassName)

int32_t TObCalcDatabase::FindSlot(const Registration& registration, const Columns& columns,
                                  const void* target) noexcept {
  // The second bound covers slots registered after the columns were made, which have no column
  // yet. A target that is not 32 bits wide is passed over even when its address matches.
  for (size_t i = 0; i < registration.slots.size() && i < columns.columns.size(); ++i) {
    const FldVal_Struct& slot = registration.slots[i];
    if (slot.target == target && slot.targetType == 'I') {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void TObCalcDatabase::CompileRelated() {
  if (relatedFile_ == nullptr) {
    QmException::Throw("The related file is not open", kClassName);
  }
  if (!related_.compiled) {
    Compile(related_, *relatedFile_);
  }
}

// One pass over the related file's link fields, a block of records at a time.
void TObCalcDatabase::ScanRelatedKeys() try {
  if (relatedScanned_) {
    return;
  }
  CompileRelated();
  std::vector<CBFColumn> links;
  // The first linkCount_ registered fields are the link fields, so a small decoder for them alone
  // is enough, and the other related fields are not decoded in this pass.
  for (int16_t k = 0; k < linkCount_; ++k) {
    links.push_back({related_.fieldNumbers[static_cast<size_t>(k)], CBFColumnType::kInt32});
  }
  const CBFColumnDecoder decoder(*relatedFile_, links);
  const int32_t rows = relatedFile_->GetNumRecords();
  relatedBlockRows_ = CBFBatchReader::DefaultCapacity(relatedFile_->GetRecordLength());
  const auto blockRows = static_cast<size_t>(relatedBlockRows_);
  std::vector<uint8_t, QmAllocator<uint8_t>> bytes(blockRows * static_cast<size_t>(relatedFile_->GetRecordLength()));
  // The block's keys, with the key of the row before the block in front.
  std::vector<std::vector<int32_t>> keys(links.size(), std::vector<int32_t>(blockRows + 1));
  std::vector<void*> outputs(links.size());
  for (size_t k = 0; k < links.size(); ++k) {
    // Decoding starts at element 1, so the key of block row r sits at r + 1 and its predecessor at
    // r. That lets row 0 be compared with the last row of the previous block without a special
    // case.
    outputs[k] = keys[k].data() + 1;
  }
  // One link variable whose first and last keys lie close enough has its keys indexed as they are read: nothing is
  // kept while they go on by ones, and from the first gap on a bit for each key of the range marks those there are.
  int32_t ends[2] = {0, 0};
  if (links.size() == 1 && rows > 0) {
    for (int32_t end = 0; end < 2; ++end) {
      relatedFile_->ReadRecords(end == 0 ? 1 : rows, 1, bytes.data());
      void* const output = &ends[end];
      decoder.Decode(bytes.data(), 1, &output);
    }
  }
  const int64_t firstKey = ends[0];
  // Widened to 64 bits before subtracting, since two 32-bit keys can lie further apart than 32
  // bits hold. Keys from 100 to 250 give a span of 151; with 50 rows the limit is 4 * 50 = 200, so
  // they are indexed, while 30 rows would allow just 120.
  const int64_t span = int64_t{ends[1]} - ends[0] + 1;
  const bool indexed = links.size() == 1 && rows > 0 && span > 0 && span <= kKeyedSpread * int64_t{rows};
  std::vector<uint64_t> bits;
  const auto mark = [&bits, firstKey, span](const int32_t* blockKeys, int32_t count) {
    for (int32_t row = 0; row < count; ++row) {
      // A key below the first gives a negative difference, which becomes a huge unsigned number,
      // so the one comparison below rejects keys on both sides of the range.
      const auto offset = static_cast<uint64_t>(blockKeys[row] - firstKey);
      if (offset < static_cast<uint64_t>(span)) {
        bits[offset / 64] |= uint64_t{1} << (offset % 64);
      }
    }
  };
  relatedFences_.clear();
  bool ascending = true;
  for (int32_t first = 1; first <= rows; first += relatedBlockRows_) {
    const int32_t count = std::min(relatedBlockRows_, rows - first + 1);
    relatedFile_->ReadRecords(first, count, bytes.data());
    decoder.Decode(bytes.data(), count, outputs.data());
    for (const std::vector<int32_t>& column : keys) {
      // Element 1 is the key of the block's first row. With two link variables the list runs first
      // key, second key, first key, second key, one pair for each block.
      relatedFences_.push_back(column[1]);
    }
    if (keys.size() == 1) {
      // One link variable: keys that go on by ones from the first ascend; other keys are each compared with the one
      // before them.
      const int32_t* column = keys[0].data();
      const auto offTheOnes = [column, firstKey, first](int32_t row) {
        // With a first key of 100 and a block that starts at record 1001, block row 0 must hold
        // 1100: 1100 - 100 equals 1001 - 1 + 0.
        return column[row + 1] - firstKey != first - 1 + row;
      };
      // The very first row has no predecessor, and element 0 still holds its initial zero, so in
      // the first block the comparison starts one row later and covers one pair fewer.
      const int32_t from = first == 1 ? 1 : 0;
      const auto descends = [column, from](int32_t row) { return column[from + row] >= column[from + row + 1]; };
      const bool byOnes = indexed && ascending && bits.empty() && !AnyOf(count, offTheOnes);
      if (!byOnes) {
        ascending = ascending && !AnyOf(count - from, descends);
      }
      if (!byOnes && indexed && ascending) {
        if (bits.empty()) {
          // The keys before the block are the first of the range.
          bits.assign(static_cast<size_t>((span + 63) / 64), 0);
          const auto before = static_cast<size_t>(first - 1);
          std::fill(bits.begin(), bits.begin() + static_cast<ptrdiff_t>(before / 64), ~uint64_t{0});
          if (before % 64 != 0) {
            bits[before / 64] = (uint64_t{1} << (before % 64)) - 1;
          }
        }
        mark(column + 1, count);
      }
    } else {
      for (int32_t row = first == 1 ? 1 : 0; row < count && ascending; ++row) {
        for (size_t k = 0; k < keys.size(); ++k) {
          const int32_t before = keys[k][static_cast<size_t>(row)];
          const int32_t after = keys[k][static_cast<size_t>(row) + 1];
          // The first link variable that differs decides the order: (1, 5) before (1, 7) ascends.
          // If none differs, the two rows have the same key and the order is not strict, which the
          // test of the last k records.
          if (before != after) {
            ascending = before < after;
            break;
          }
          if (k + 1 == keys.size()) {
            ascending = false;
          }
        }
      }
    }
    for (std::vector<int32_t>& column : keys) {
      // Carries the block's last key to the front, where the next block's first row finds it as
      // its predecessor.
      column[0] = column[static_cast<size_t>(count)];
    }
  }
  relatedStrictlyAscending_ = ascending;
  relatedKeyed_ = indexed && ascending;
  relatedKeyBits_.clear();
  relatedKeyRanks_.clear();
  relatedKeyRows_ = KeyRows{firstKey, static_cast<uint64_t>(span), nullptr, nullptr};
  if (relatedKeyed_ && !bits.empty()) {
    relatedKeyBits_ = std::move(bits);
    relatedKeyRanks_.resize(relatedKeyBits_.size());
    int32_t below = 0;
    for (size_t word = 0; word < relatedKeyBits_.size(); ++word) {
      // Each entry counts the keys in the words before it: words holding 64, 36 and 10 keys get 0,
      // 64 and 100. RowOf adds the bits below the key within its own word, so with keys 100, 101
      // and 103, key 103 has two below it and is row 2.
      relatedKeyRanks_[word] = below;
      below += std::popcount(relatedKeyBits_[word]);
    }
    // The addresses are taken after the vectors have reached their final place and size, because
    // RowOf reads through them later.
    relatedKeyRows_.bits = relatedKeyBits_.data();
    relatedKeyRows_.ranks = relatedKeyRanks_.data();
  }
  // Set last, so a scan that throws part of the way is run again from the start at the next
  // request.
  relatedScanned_ = true;
}
QM_TRAIL("ScanRelatedKeys()", kClassName)

void TObCalcDatabase::LoadRelatedRows() try {
  CompileRelated();
  const int32_t rows = relatedFile_->GetNumRecords();
  PrepareColumns(related_, relatedRows_, rows);
  const int32_t capacity = CBFBatchReader::DefaultCapacity(relatedFile_->GetRecordLength());
  std::vector<uint8_t, QmAllocator<uint8_t>> buffer(static_cast<size_t>(capacity) *
                                                    static_cast<size_t>(relatedFile_->GetRecordLength()));
  for (int32_t first = 1; first <= rows; first += capacity) {
    const int32_t count = std::min(capacity, rows - first + 1);
    relatedFile_->ReadRecords(first, count, buffer.data());
    // Records are read counting from 1 while the columns count from 0, hence the first - 1.
    Decode(related_, buffer.data(), count, relatedRows_, first - 1);
  }
  relatedRowCount_ = rows;
  ScanRelatedKeys();
  relatedLoaded_ = true;
  // The row found last may have been found before a reload, so it is forgotten and the next record
  // searches afresh.
  lastRelatedRow_ = -1;
}
QM_TRAIL("LoadRelatedRows()", kClassName)

int32_t TObCalcDatabase::CompareRelatedRow(int32_t row, const int32_t* key) const noexcept {
  // Compares link by link, the first being the most significant: row (3, 8) against key (3, 9)
  // gives -1, and the second value is not looked at when the first ones differ. The row counts
  // from 0 and must be within the loaded rows.
  for (int16_t k = 0; k < linkCount_; ++k) {
    const int32_t related = relatedRows_.columns[static_cast<size_t>(k)].int32Values[static_cast<size_t>(row)];
    const int32_t current = key[k];
    if (related != current) {
      return related > current ? 1 : -1;
    }
  }
  return 0;
}

// When the keys ascend strictly a key has at most one row, which any search finds: a key after the last one found
// is then looked for from there on, in steps that double, which costs a few comparisons when the data records follow
// the related file's order. Otherwise the halving search decides.
int32_t TObCalcDatabase::FindRelatedRow() {
  ++relatedLookups_;
  // Going forward needs a key larger than the last row's. For a smaller key, on the first lookup,
  // or with repeated or unordered keys, the search covers the whole file again.
  if (relatedStrictlyAscending_ && lastRelatedRow_ >= 0 && CompareRelatedRow(lastRelatedRow_, linkValues_.data()) < 0) {
    return FindRelatedRowAfter(lastRelatedRow_ + 1);
  }
  return SearchRelatedRow(linkValues_.data());
}

// The binary search over the rows 1 to the row count (counted from 1 here as in the file): the middle row of the
// range decides which half goes on; a range of one row matches or not.
int32_t TObCalcDatabase::SearchRelatedRow(const int32_t* key) const {
  if (relatedRowCount_ == 0) {
    ThrowRelatedNotFound(key);
  }
  int32_t low = 1;
  int32_t high = relatedRowCount_;
  for (;;) {
    if (low == high) {
      if (CompareRelatedRow(low - 1, key) != 0) {
        ThrowRelatedNotFound(key);
      }
      return low - 1;
    }
    // With rows holding 10 to 70 in tens and key 60, the middle is row 4 (40), then the range is 5
    // to 7 and its middle, row 6, matches; the result is 5, counted from 0. Among rows with equal
    // keys, the one a middle hits first is taken, which need not be the first of them.
    const int32_t middle = low + (high - low) / 2;
    const int32_t order = CompareRelatedRow(middle - 1, key);
    if (order == 0) {
      return middle - 1;
    }
    if (order > 0) {
      // In a range of two rows the middle is the lower one, so a key below it has no rows left to
      // look at.
      if (middle == low) {
        ThrowRelatedNotFound(key);
      }
      high = middle - 1;
    } else {
      if (middle == high) {
        ThrowRelatedNotFound(key);
      }
      low = middle + 1;
    }
  }
}

// Every row before first holds a smaller key: the rows from first on are passed in doubling steps until one holds a
// key not smaller than the current one, and the first such row is then found by halving.
int32_t TObCalcDatabase::FindRelatedRowAfter(int32_t first) {
  const int32_t* key = linkValues_.data();
  int32_t low = first;
  int64_t step = 1;
  // Held in 64 bits because the doubling step could carry it past the 32-bit range. Starting from
  // row 10, the rows tried are 10, 12, 16 and 24, each time with everything up to the tried row
  // ruled out.
  int64_t high = low;
  while (high < relatedRowCount_ && CompareRelatedRow(static_cast<int32_t>(high), key) < 0) {
    low = static_cast<int32_t>(high) + 1;
    step *= 2;
    high = low + step - 1;
  }
  // The last step may overshoot the end, so the range is cut to the last row. If every remaining
  // row is smaller, low ends up equal to the row count, which the test after the loop catches
  // before comparing.
  auto last = static_cast<int32_t>(std::min<int64_t>(high, relatedRowCount_ - 1));
  while (low < last) {
    const int32_t middle = low + (last - low) / 2;
    if (CompareRelatedRow(middle, key) < 0) {
      low = middle + 1;
    } else {
      last = middle;
    }
  }
  if (low >= relatedRowCount_ || CompareRelatedRow(low, key) != 0) {
    ThrowRelatedNotFound(key);
  }
  return low;
}

void TObCalcDatabase::ThrowRelatedNotFound(const int32_t* key) const {
  // Lists the values of the key that was searched for, one line per link variable and numbered
  // from 1, so two link variables give "# 1" and "# 2".
  std::string message = "Related record not found!\n";
  for (int16_t k = 0; k < linkCount_; ++k) {
    message += (k == 0 ? "" : "\n") + std::string("  Relate field # ") + std::to_string(k + 1) + ":  " +
               std::to_string(key[k]);
  }
  QmException::Throw(message.c_str(), kClassName);
}
