// TCaseListTable: the output of every case listing, a case-listing table file: a CBF data file whose descriptor and
// records stay together in one file, optionally preceded by the signature, the version and the session that made it.
// All integers little-endian:
//
//   offset           size                 content
//   0                4                    "Vlm" and a zero byte         } only when written with a session
//   4                2                    version 100                   }
//   6                variable             the session record            }
//   0 or after it    variable             the descriptor: the table's CBF header document (the .qds text with
//                                         [FileInfo] Information and a section per field) in the ini stream form
//   D                record count x L     the CBF records of length L, from the data offset D right after it
//
// The [FileInfo] Information text is made of parts separated by "<|": part 0 the title lines joined by "~", part 1
// notes, and a further part where a caller reserves room; ReWriteTableInfo rewrites parts 1 and 2 in place, keeping
// their lengths, so that the records need not move.
//
// Life: fields and sort keys are defined, the file is created (CreateTableFile), records are written between
// OpenForWriting and CloseForWriting, the records are sorted into the table file (Sort, case_list_sort.h) and the
// table closed. The records are held in memory (case_list_records.h) while they and their sort fit the memory limit,
// and then sorted there and written out at once; beyond the limit they go into a temporary table, which the external
// merge sort sorts. Close deletes the side files (the header and empty data file that creating it made, the
// transaction logs, the temporary table), never the table file itself.
//
// Each field takes its value from a value slot (fld_val.h) whose first letter is the table's store type ('I' 32
// bits, 'N' a number, 'S' and 'U' 16 bits, or 0 for a field filled by PutField); a field copied from a database field
// shares the record source's slot, so both read the same target.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/catalog/fld_val.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_layout.h"
#include "library/files/qm_file.h"

class CBFFile;
class QmField;
class QmFileRecord;
class QmProgressInterface;
class TCaseListRecords;
class TSession;
class TSessionVar;

class TCaseListTable {
 public:
  // The missing value of a case-listing table, shown as ".".
  static constexpr int32_t kMissingCode = 2140000000;
  // The user flags of a field shown as a plain number through its display filter.
  static constexpr uint32_t kFilteredNumberFlags = 0x110000;
  // The records of a table may take at most this many bytes.
  static constexpr int64_t kSizeLimit = 2000000000;
  // The bytes the records held in memory and their sort may take.
  static constexpr int64_t kMemoryLimit = int64_t{768} << 20;

  // Over the table file name (its full name); nothing is created yet.
  explicit TCaseListTable(const char* tableName);
  // The table file's name, given once the fields are defined and before the file is created.
  void SetTableName(const char* tableName);
  TCaseListTable(const TCaseListTable&) = delete;
  TCaseListTable& operator=(const TCaseListTable&) = delete;
  // Close, its errors ignored.
  ~TCaseListTable();

  // A field for a session variable: a merged variable a Number of 32 bits; any other a Short of the bits that n
  // needs (n the number of formats with useFormatCount, else MaxValue; 1 bit for n up to 1), widened to 16 unless
  // exactBits, or a Number when n needs more than 16 bits; its length the digits of n. User-defined text "-1" for
  // a sort-only field, else the field number; a plain variable without formats is shown as a number.
  void AddField(const TSessionVar& variable, bool useFormatCount, bool exactBits, bool sortOnly);
  // A Number field of 32 bits; with decimals above 0 it has the divisor. Unless noFilter it shows through a number
  // filter of those decimals (thousands separators when there are none).
  void AddField(const char* name, int16_t decimals, int32_t divisor, bool noFilter);
  // A copy of a database field filled from the record source's slot: stored as 'S' up to 15 bits, 'U' for 16, 'N'
  // above. numeric: a number filter of the decimals (and the divisor 10^decimals when above 0). Otherwise a minimum
  // bit count above 0 widens the field (a Number above 16 bits) and, without decimals, shows it as a number: a
  // person's value copied from one of the person's records shows its code with thousands separators, not its labels.
  void AddField(const QmField& field, const FldVal_Struct& slot, const char* name, int16_t decimals, bool sortOnly,
                int16_t minimumBits, bool numeric);
  void AddMergedField(int16_t fieldNumber) { mergedFields_.push_back(fieldNumber); }
  int16_t GetMergedField(int32_t i) const;
  int32_t GetNumMergedFields() const noexcept { return static_cast<int32_t>(mergedFields_.size()); }
  int16_t GetNumFields() const noexcept { return fieldCount_; }
  // Whether a field of that name exists (letter case counts).
  bool HasField(const char* name) const;
  // The next sort key, the field of that name; the first call with a maximum above 0 makes room for that many
  // keys. False when the keys are full or no field has the name.
  bool AddSortField(const char* name, int16_t maximumKeys);
  int16_t GetNumSortKeys() const noexcept { return sortKeyCount_; }

  // Creates the table file with the information text; with a session it gets the signature, the version and the
  // session first. False (the file stays as created) when expected records x record length would exceed the limit.
  bool CreateTableFile(const char* information, uint32_t expectedRecords, bool alternationBit, const TSession* session);
  void OpenForWriting();
  void CloseForWriting();
  // Sorts the temporary table into the table file by the sort keys (case_list_sort.cpp); with recompute the
  // alternation bit is recomputed for the sorted order. The progress polls for a cancel.
  void Sort(QmProgressInterface* progress, bool recompute);
  void CloseForSorting();
  void Close();

  // Every slot-backed field from its target.
  void PutFields();
  // A field from a value: raw stores the value's 8 bytes into an 8-byte binary field; otherwise by the field's bits.
  void PutField(int16_t fieldNumber, double value, bool raw);
  void PutField(const char* name, double value, bool raw);
  // Appends the record: the calculated fields first, the alternation bit (explicit: set to the flag; otherwise a set
  // flag flips it), then the record buffer is cleared.
  void WriteRecord(bool alternation, bool explicitBit);

  // Records made elsewhere (the workers of an extraction), each by a record of its own (NewRecord) filled as
  // PutFields and PutField fill the table's, from values instead of the slots' targets.
  std::unique_ptr<QmFileRecord> NewRecord() const;
  // The target of slot-backed field i (filled by PutFields), or null.
  const void* GetSlotTarget(int16_t fieldNumber) const;
  // Slot-backed field i from a value of its slot's target.
  void PutSlotValue(QmFileRecord& record, int16_t fieldNumber, double value) const;
  // A whole value the same way straight into the bytes of a record of the table, when the field can be put there
  // straight (CanPutStraight): a value the field cannot hold goes through the record, which refuses it.
  bool CanPutStraight(int16_t fieldNumber) const { return Layout(fieldNumber).direct; }
  void PutSlotValue(QmFileRecord& record, std::span<uint8_t> bytes, int16_t fieldNumber, int32_t value) const {
    if (!PutStraight(bytes, layouts_[static_cast<size_t>(fieldNumber)], value)) {
      PutSlotValue(record, fieldNumber, value);
    }
  }
  void PutField(QmFileRecord& record, int16_t fieldNumber, double value) const;
  // Appends count such records (count x record length bytes) as WriteRecord appends them, the alternation bit of each
  // flipped where its flag (one byte per record) is set; the calculated fields are the table's own.
  void AppendRecords(const uint8_t* records, const uint8_t* newPersons, int32_t count);
  // Or, while the records are held in memory and count more fit: room for count records, each to be filled in
  // place (GetHeldRecord from the first one's number on) and then settled as AppendRecords settles them. False
  // when they do not fit.
  bool ReserveRecords(int32_t count, int64_t& first);
  uint8_t* GetHeldRecord(int64_t number);
  // Sets the bytes of count held records from the number first to 0.
  void ZeroHeldRecords(int64_t first, int32_t count);
  void SettleRecords(int64_t first, const uint8_t* newPersons, int32_t count);

  // Calculated fields: values kept by key and written with each record.
  void AddCalcField(const char* name, int16_t key, bool byPosition);
  void SetCalcFields(int16_t key);
  void SetCalcValue(int16_t key, double value);

  // Rewrites parts 2 and 1 of the Information text with the same lengths; refused (nothing changes) for a table
  // written with a session or when the descriptor's length would change.
  void ReWriteTableInfo(const char* part2, const char* part1);
  void ReWriteTableInfo(const char* part2) { ReWriteTableInfo(part2, ""); }
  // A report of several lines as a part of the Information text keeps it: each CR LF becomes "~".
  static std::string InformationLines(const std::string& text);

  const QmString& GetTableName() const noexcept { return tableName_; }
  int32_t GetDataOffset() const noexcept { return dataOffset_; }
  // The file being written, or null.
  CBFFile* GetWritingFile() const noexcept { return writing_; }

 private:
  struct CalcField {
    int16_t key;
    int16_t fieldNumber;
    double value;
  };
  // What PutField and PutFields need of a field of the file being written.
  struct FieldLayout {
    char type;
    int16_t bits;
    int16_t length;
    int32_t divisor;
    bool calculated;
    // Where the field lies in a record (its byte and its bit string's first bit), and whether a value can be put
    // there straight (a word of 4 bytes, or a bit string of a 16-bit word, inside the record).
    uint16_t offset;
    int16_t startingBit;
    char store;
    bool direct;
  };

  // A whole value into the bytes of the field laid out there straight, as PutSlotValue puts it through the record
  // (a whole value truncated is itself, and a Number word of it, divided by the divisor and multiplied again, is its
  // two's complement or its sign and magnitude); false for a field not put straight or a value it cannot hold.
  static bool PutStraight(std::span<uint8_t> bytes, const FieldLayout& field, int32_t value) {
    if (!field.direct) {
      return false;
    }
    uint8_t* at = bytes.data() + field.offset;
    switch (field.store) {
      case 'I':
        CBFWriteWord32(at, static_cast<uint32_t>(value));
        return true;
      case 'N':
        if (field.divisor == 0) {
          CBFWriteWord32(at, static_cast<uint32_t>(value));
          return true;
        }
        if (field.divisor > 0 && value != INT32_MIN) {
          CBFWriteWord32(at, value < 0 ? 0x80000000u | static_cast<uint32_t>(-value) : static_cast<uint32_t>(value));
          return true;
        }
        return false;
      case 'S':
      case 'U': {
        const auto bits = static_cast<uint16_t>(value);
        const bool negative = field.store == 'S' && static_cast<int16_t>(bits) < 0 && field.bits != 16;
        if (!negative && bits <= (0xFFFFu >> (16 - field.bits))) {
          CBFWriteWord16(at, CBFInsertBits(CBFReadWord16(at), field.startingBit, field.bits, bits));
          return true;
        }
        return false;
      }
      default:
        return false;
    }
  }
  // Appends a field at the field count, named, with user-defined text, and its slot.
  void InsertField(std::unique_ptr<QmField> field, const char* name, bool sortOnly, const FldVal_Struct& slot);
  // A side file: the table name with another extension.
  std::string SideFile(const char* extension) const;
  // The drive and folder of the table, where the temporary table and the sort's run files go.
  std::string RunFolder() const;
  // The value of a slot's target as a double, by its target type.
  static double TargetValue(const FldVal_Struct& slot);
  // The record's bytes into the records held, or the file being written once they no longer fit.
  void StoreRecords(const uint8_t* records, int32_t count);
  // The calculated fields and the alternation bit of records made elsewhere.
  void SettleRecord(std::span<uint8_t> bytes, bool newPerson, QmFileRecord* scratch, const CBFBitsList& bits);
  void SortInMemory(QmProgressInterface& progress, bool recompute);
  CBFFile& Writing() const;
  // The layout of a field of the file being written, checked.
  const FieldLayout& Layout(int16_t fieldNumber) const;
  void OpenFinalTable();

  std::unique_ptr<TCaseListRecords> records_;
  // Whether the records went to the file being written, the memory limit having been reached.
  bool spilled_ = false;
  std::unique_ptr<CBFFile> finalFile_;
  std::unique_ptr<CBFFile> sortFile_;
  CBFFile* writing_ = nullptr;
  QmFileRecord* record_ = nullptr;
  QmString tableName_;
  QmString tempName_;
  QmFieldList fields_;
  bool fieldsFreed_ = false;
  int16_t fieldCount_ = 0;
  QmVector<FldVal_Struct> slots_;
  std::vector<int16_t> sortList_;
  int16_t sortKeyCount_ = 0;
  bool hasAlternationBit_ = false;
  bool currentBit_ = false;
  bool withSession_ = false;
  int32_t dataOffset_ = 0;
  std::vector<CalcField> calcFields_;
  // The fields of the file being written, taken when writing opens.
  std::vector<FieldLayout> layouts_;
  std::vector<int16_t> mergedFields_;
};
