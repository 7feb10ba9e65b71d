// TObCalcDatabase: the record source of one local calculation. It opens, one after another, the session's data files
// of one file type as CBF files, lets the calculation register the variables it needs, each with a value slot
// (fld_val.h), and delivers the registered variables of each record the calculation visits into the slots' targets,
// converted from the field's storage type to the type the calculation asked for:
//
//   source \ target   'I' (32-bit)                      'S' (16-bit)                      other (double)
//   'N' double x      x rounded, halves away from zero   the same, its low 16 bits          x
//   'S' signed s      the 16 bits of s, unsigned         s                                  s with its sign
//   'U' unsigned u    u                                  u up to 32767, else refused        u
//
// Numbers round as CBFRec::GetFields rounds them, one rule for one stored value (-1.7 gives -2, 41.5 gives 42).
//
// A database may join a related data file to its data records through link variables (the session's special string
// 42, Link Vars, names separated by "~"). Registering the first related variable registers the link variables in
// both files; the related file is read once, at the first fetch, into rows of its registered values in memory, and
// each data record gets the values of the related row whose link values equal its own, found by binary search over
// the rows (the related file is sorted by its link fields, compared as signed 32-bit integers, the first most
// significant). A record with the same link values as the one delivered before it reuses that row, and in a related
// file whose keys ascend strictly a key after the last one found is looked for from there on.
//
// Variable numbers: below the data field count (the fields of the first data file) a field of the data file; at or
// above it field (number - data field count) of the related file; -1 for a name in neither.
//
// The record loop: a calculation either hands each record it has navigated to FillFields, or walks the open data
// file's selection in batches (BeginSelectedRecords, ReadSelectedRecords, DeliverBatchRecord), which reads runs of
// selected records with one read each and decodes them field by field into columns as they are asked for
// (CBFBatchReader, CBFColumnDecoder), or lets a loop read integer fields straight from the batch's records; all deliver
// the same values. That walk is one TObBatchWalk (ob_batch_walk.h) the record source holds; NewWalk makes walks over
// ranges of the selection that worker threads run at once.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/catalog/fld_val.h"
#include "library/core/qm_vector.h"
#include "library/drivers/cbf_column_decoder.h"

class CBFFile;
class QmField;
class QmFileRecord;
class QmIniFile;
class QmSet;
class TObBatchWalk;
class TSession;

class TObCalcDatabase {
 public:
  // The record source types: case records, populations, summaries, expected rates, the standard population.
  static constexpr int32_t kCases = 1;
  static constexpr int32_t kPopulations = 2;
  static constexpr int32_t kSummaries = 3;
  static constexpr int32_t kExpectedRates = 4;
  static constexpr int32_t kStandardPopulation = 9;

  // Stores the session (not owned; it must outlive the object) and the type, opens data file 0 and, for types 1 to 3
  // when the session has a Related file, the related file. A failure closes what was opened and passes on.
  TObCalcDatabase(const TSession* session, int32_t fileType);
  TObCalcDatabase(const TObCalcDatabase&) = delete;
  TObCalcDatabase& operator=(const TObCalcDatabase&) = delete;
  ~TObCalcDatabase();

  // The session's file type of the data files and of the header files of a record source type.
  static int32_t DataFileType(int32_t type) noexcept;
  static int32_t HeaderFileType(int32_t type) noexcept;

  // The record source type the object was made for.
  int32_t GetFileType() const noexcept { return fileType_; }
  // The number of data files of the type in the session.
  int16_t GetNumFiles() const noexcept { return fileCount_; }
  // Closes the open data file and opens data file n of the type, with the header of the type's header file 0. The
  // first file that the object opened itself stays open for the first call for it, which then only begins it anew.
  void OpenFile(int16_t n);
  void CloseFile();
  void CloseRelatedFile();
  // The open data file and the related file, or null.
  CBFFile* GetFile() const noexcept { return file_.get(); }
  CBFFile* GetRelatedFile() const noexcept { return relatedFile_.get(); }
  int16_t GetDataFieldCount() const noexcept { return dataFieldCount_; }
  int16_t GetLinkCount() const noexcept { return linkCount_; }

  // The variable number of a field name (case ignored), -1 when neither file has it.
  int16_t GetFieldNumber(const char* name) const;
  // The field of a variable number.
  QmField& GetField(int16_t variableNumber) const;
  // Registers a variable for fetching with a copy of the caller's slot, its source type filled in; returns its
  // variable number, or -1 when the name is in neither file, or only in the related file and a link variable is
  // missing from one of the files (no join reads it). Without a target the record source makes a double for it (also
  // for a name not found).
  int16_t RegisterField(const char* name, FldVal_Struct* slot, bool hasTarget);
  // Whether a field of the name is one RegisterField registers: one of the data file, or one of the related file
  // that the link variables of both files join.
  bool CanRead(const char* name) const;
  // The registered slot of a name: the first data slot of its field, or for a related variable the first related
  // slot; null when there is none.
  FldVal_Struct* GetFieldSlot(const char* name);

  // Delivers the registered variables of a record of the open data file (the record its navigation has just read)
  // into the slots' targets, the related values joined in.
  void FillFields(QmFileRecord& record);

  // The batch walk over the open data file's selection, from its first selected record (the walk GetWalk gives).
  void BeginSelectedRecords();
  // Reads and decodes the next selected records; returns their count, 0 once the walk is done.
  int32_t ReadSelectedRecords();
  // The record number of row i of the batch.
  int32_t GetBatchRecordNumber(int32_t row) const noexcept;
  // Delivers row i of the batch into the slots' targets, as FillFields would deliver that record.
  void DeliverBatchRecord(int32_t row);
  // The walk BeginSelectedRecords began, or null.
  TObBatchWalk* GetWalk() const noexcept { return walk_.get(); }
  // A walk of its own over the selected records first to last of the open data file. Everything the walks share is
  // prepared here, so that walks over disjoint ranges may then run on several threads at once; none may outlive the
  // open file, and the registrations and the selection must not change while they run.
  std::unique_ptr<TObBatchWalk> NewWalk(int32_t first, int32_t last);

  // How many times a related row was searched for (binary searches and tries of the next row).
  int64_t GetNumRelatedLookups() const noexcept { return relatedLookups_.load(std::memory_order_relaxed); }

 private:
  friend class TObBatchWalk;

  // Where one slot's value goes: the kind of copy ('I' 32 bits, 'S' 16 bits, 'U' an unsigned value into 16 bits,
  // checked, 'N' a double), the column it comes from and the slot's target.
  struct Delivery {
    char kind;
    const void* source;
    void* target;
  };
  // Large blocks (a related file's rows) are mapped with their pages made present in one call: touching fresh pages
  // one fault at a time costs more than decoding into them.
  static constexpr size_t kPopulatedBytes = size_t{1} << 20;
  static void* AllocatePopulated(size_t bytes);
  static void FreePopulated(void* block, size_t bytes) noexcept;
  // The checked allocator without the zeroing of new elements: a column is always written before it is read.
  template <class T>
  struct ColumnAllocator : QmUninitializedAllocator<T> {
    template <class U>
    struct rebind {
      using other = ColumnAllocator<U>;
    };
    T* allocate(size_t count) {
      if (count >= kPopulatedBytes / sizeof(T)) {
        return static_cast<T*>(AllocatePopulated(count * sizeof(T)));
      }
      return QmAllocator<T>::allocate(count);
    }
    void deallocate(T* block, size_t count) noexcept {
      if (count >= kPopulatedBytes / sizeof(T)) {
        FreePopulated(block, count * sizeof(T));
      } else {
        QmAllocator<T>::deallocate(block, count);
      }
    }
  };
  template <class T>
  using ColumnValues = std::vector<T, ColumnAllocator<T>>;
  // One column per slot, of the type its target needs (an unsigned field into 16 bits is read into 32 first).
  struct Column {
    CBFColumnType type;
    ColumnValues<int32_t> int32Values;
    ColumnValues<int16_t> int16Values;
    ColumnValues<double> doubleValues;
  };
  // The decoded values of one file's registered fields for a number of records, and how they are delivered.
  struct Columns {
    std::vector<Column> columns;
    std::vector<void*> outputs;
    std::vector<Delivery> deliveries;
    int32_t rows = 0;
    // The registration's generation the columns were made for.
    int64_t generation = -1;
  };
  // The registered fields of one file, in registration order, and their decode compiled against the file.
  struct Registration {
    QmVector<uint16_t> fieldNumbers;
    QmVector<FldVal_Struct> slots;
    CBFColumnDecoder decoder;
    bool compiled = false;
    // Counts the compilations, so that columns made before one are made again.
    int64_t generation = 0;
  };

  void Init();
  // Opens a CBF file with the header named (empty: the file's own; ending in ".qde": decoded into header).
  static std::unique_ptr<CBFFile> OpenDataFile(const char* dataName, const char* headerName,
                                               std::unique_ptr<QmIniFile>& header);
  // Whether both files hold every link variable.
  bool HasLinkFields() const;
  // Registers the link variables in both files; false, registering none, when one of the files lacks one.
  bool RegisterLinkVariables();
  // Compiles a registration against its file, checking every slot's source type.
  static void Compile(Registration& registration, const CBFFile& file);
  // Makes the columns for rows records of the registration.
  static void PrepareColumns(const Registration& registration, Columns& columns, int32_t rows);
  static void Decode(const Registration& registration, const uint8_t* records, int32_t count, Columns& columns,
                     int32_t firstRow);
  // Writes row i of the columns into the slot targets.
  static void Deliver(const Columns& columns, int32_t row);
  // The data record's values, then the values of its related row.
  void DeliverRecord(const Columns& columns, int32_t row);
  // The related row of the link values in the first half of the link values: the row found last when they are its
  // keys, else the row found by FindRelatedRow.
  int32_t CurrentRelatedRow();
  // Compiles the data registration against the open file when it is not.
  void CompileData();
  void CompileRelated();
  void LoadRelatedRows();
  // Reads the related file's link values once: whether they ascend strictly, and the first key of every block.
  void ScanRelatedKeys();
  // The related row (from 0) whose link values equal the current record's, or a raise.
  int32_t FindRelatedRow();
  int32_t FindRelatedRowAfter(int32_t first);
  // The row the halving search over the related rows finds for a key, or a raise.
  int32_t SearchRelatedRow(const int32_t* key) const;
  // The order of a row's link values against a key.
  int32_t CompareRelatedRow(int32_t row, const int32_t* key) const noexcept;
  // "Related record not found!" with the key's values.
  [[noreturn]] void ThrowRelatedNotFound(const int32_t* key) const;

  const TSession* session_;
  int32_t fileType_;
  int16_t fileCount_ = 0;
  // Whether the open data file is the first one, opened by the object itself and not yet asked for.
  bool firstKept_ = false;
  std::unique_ptr<CBFFile> file_;
  // The open data file's selection, which the walks read: taken when the file opens, so that the walks the worker
  // threads make leave the file's navigation alone.
  QmSet* selection_ = nullptr;
  std::unique_ptr<CBFFile> relatedFile_;
  std::unique_ptr<QmIniFile> header_;
  std::unique_ptr<QmIniFile> relatedHeader_;
  Registration data_;
  Registration related_;
  std::vector<std::unique_ptr<double>> allocatedTargets_;
  int16_t linkCount_ = 0;
  // 2 x link count values: the current record's link values, then those of the related row delivered last.
  std::vector<int32_t> linkValues_;
  // The data slots of the link variables.
  std::vector<size_t> linkDataSlots_;
  int16_t dataFieldCount_ = 0;

  // The related rows, one column per related slot; the link columns come first.
  Columns relatedRows_;
  int32_t relatedRowCount_ = 0;
  bool relatedLoaded_ = false;
  bool relatedStrictlyAscending_ = false;
  // The related file's key index (ScanRelatedKeys): blocks of relatedBlockRows_ rows, the link values of each
  // block's first row one after another.
  bool relatedScanned_ = false;
  int32_t relatedBlockRows_ = 0;
  std::vector<int32_t> relatedFences_;
  // The rows of one link variable's keys when they ascend strictly over a range of at most kKeyedSpread times the
  // rows: the row of a key is the number of keys of the range below it. While the keys go on by ones that is its
  // distance from the first key; otherwise a bit for each key of the range marks those there are, and the keys
  // before each 64 bits are counted. That takes 12 bytes for 64 keys of the range: at most 0.75 bytes a related row.
  static constexpr int64_t kKeyedSpread = 4;
  struct KeyRows {
    int64_t firstKey = 0;
    uint64_t span = 0;
    const uint64_t* bits = nullptr;
    const int32_t* ranks = nullptr;
    // The row of a key, or -1 when no row has it.
    int64_t RowOf(int32_t key) const noexcept {
      const auto offset = static_cast<uint64_t>(key - firstKey);
      if (offset >= span) {
        return -1;
      }
      if (bits == nullptr) {
        return static_cast<int64_t>(offset);
      }
      const uint64_t word = bits[offset / 64];
      const uint64_t bit = uint64_t{1} << (offset % 64);
      return (word & bit) != 0 ? ranks[offset / 64] + std::popcount(word & (bit - 1)) : -1;
    }
  };
  bool relatedKeyed_ = false;
  KeyRows relatedKeyRows_;
  std::vector<uint64_t> relatedKeyBits_;
  std::vector<int32_t> relatedKeyRanks_;
  // The row delivered last, -1 before the first delivery after the link variables were registered.
  int32_t lastRelatedRow_ = -1;
  std::atomic<int64_t> relatedLookups_{0};

  // The first slot of the registration with this 32-bit target and a column, or -1.
  static int32_t FindSlot(const Registration& registration, const Columns& columns, const void* target) noexcept;

  // The walk of BeginSelectedRecords and the single record of FillFields.
  std::unique_ptr<TObBatchWalk> walk_;
  Columns recordColumns_;
};
