// TSessionVar: one variable of a session's table with its groupings (formats), the dimension it forms and its
// position there, its special type, origin and record type, and for an MPSIR Event variable the selected events.
//
// Binary form (inside the session record; the user description is not in it, it travels packed among the special
// strings): BaseName, Name, Conversion (115 and later) as counted texts; Dimension (32-bit); DimensionLevel (16-bit);
// Type (32-bit); AddOther (1 byte, 116 and later); Origin (32-bit, 114 and later); RecordType (32-bit, 123 and later);
// MaxValue (32-bit); Ungrouped and NonDiscrete (16-bit); the format count (16-bit) and the formats; for Type 10 the
// event set size (16-bit) and the set's stream form.
//
// Text form (one section of the session's text form): "Name", "BaseName", "UserDescription", "Type" (coded value),
// "Conversion", "Dimension" (coded), "Dimension Level", "AddOther", "Origin" (coded), "RecordType" (coded),
// "MaxValue", "Ungrouped", "NonDiscrete"; per grouping n from 1 "Value"n, "Label"n and, for Type 14, "RawLabel"n;
// for Type 10 "Selected": the event count, " Events", then "," and each run of selected events ("1-3" or "7"), or
// when none is selected, which reads back as all selected, the text of all selected (12 Events,1-3,7; 5 Events,1-5).
// A merged variable's group label is the label, then "~" and each line of its definition; "Label"n holds the label,
// "Label"n"Line"k line k of the definition as the parsed statement rebuilds it, and "RawLabel"n"Line"k line k of
// the raw label parsed the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/session/variable_format.h"

class QmIniSection;
class QmInputStreamInterface;
class QmOutputStreamInterface;
class QmSet;

class TSessionVar {
 public:
  // Dimension codes.
  enum Dimension : int32_t {
    kRow = 0,
    kColumn = 1,
    kPage = 2,
    kNotApplicable = 3,
    kCaseListing = 4,
    kCaseListingSpecial = 5,
    kAltPage = 6,
    kAltRow = 7,
    kAltColumn = 8,
  };
  // Special type codes (Type).
  enum SpecialType : int32_t {
    kNotSpecial = 0,
    kUserAge = 1,
    kPopulation = 2,
    kTrend = 3,
    kOriginalTrend = 4,
    kSearch = 5,
    kOriginalAge = 6,
    kSort = 7,
    kNotSpecified = 8,
    kCauseOfDeath = 9,
    kMpSirEvent = 10,
    kCohort = 11,
    kMpSirEventBase = 12,
    kPrevalenceDisplayTime = 13,
    kMpSirRateInclusion = 14,
  };
  // Origin codes.
  enum Origin : int32_t { kBase = 0, kUser = 1, kMerged = 2, kCalculated = 3, kCalculatedAge = 4 };
  // Record type codes.
  enum RecordType : int32_t { kAnyRecord = 0, kIndexRecord = 1, kEventRecord = 2, kFirstEventRecord = 3 };
  // The most events both forms hold (the record keeps the count in 16 bits).
  static constexpr int32_t kMaximumEvents = 32767;

  // Those four members; all others initial (Type 2 unless given).
  explicit TSessionVar(const char* baseName = nullptr, int32_t dimension = kRow, int32_t maxValue = 0,
                       int32_t type = kPopulation);
  TSessionVar(const TSessionVar& other);
  TSessionVar& operator=(const TSessionVar& other);
  ~TSessionVar();

  // Every member but the formats and the events, then copies of the formats through AddFormatCopy (NonDiscrete is
  // counted afresh), then, when the Type is 10 and the other has events, a copy of them. Events are otherwise kept.
  void Copy(const TSessionVar& other);

  // Appends a grouping; one whose Value holds "-" or "," counts as non-discrete. False when it could not be added.
  bool AddFormat(const char* label, const char* value, const char* rawLabel);
  bool AddFormatCopy(const TVariableFormat& format);
  void ClearFormats() noexcept;
  int32_t GetNumFormats() const noexcept { return static_cast<int32_t>(formats_.size()); }
  // Format i; an index outside the formats raises QmArrayBoundException.
  TVariableFormat* GetFormat(int32_t i) const;
  // The first format whose Value equals text; with numeric, the first single value ("-" and "," excluded) equal to
  // text when both are read as decimal integers (a text without digits reads as 0). Null when none.
  TVariableFormat* FindFormat(const char* text, bool numeric) const;
  // The groupings FindFormat finds with numeric, by the number: for each number the first single-value grouping.
  std::unordered_map<long long, const TVariableFormat*> GetSingleValueFormats() const;
  // Whether some value from 0 to MaxValue falls in more than one grouping (or twice in one); values above MaxValue
  // are ignored, a value below 0 raises "Grouping <label> of <name> holds values below 0".
  bool HasOverlappingGroups() const;
  // BaseName and Name differ (letter case counts).
  bool IsUserDefined() const noexcept { return baseName_ != name_; }

  const char* GetBaseName() const noexcept { return baseName_.c_str(); }
  void SetBaseName(const char* text) { baseName_ = text != nullptr ? text : ""; }
  const char* GetName() const noexcept { return name_.c_str(); }
  void SetName(const char* text) { name_ = text != nullptr ? text : ""; }
  const char* GetConversion() const noexcept { return conversion_.c_str(); }
  void SetConversion(const char* text) { conversion_ = text != nullptr ? text : ""; }
  const char* GetUserDescription() const noexcept { return userDescription_.c_str(); }
  void SetUserDescription(const char* text) { userDescription_ = text != nullptr ? text : ""; }
  int32_t GetDimension() const noexcept { return dimension_; }
  // On a row, column or page of the table.
  bool IsOnTableAxis() const noexcept { return dimension_ == kRow || dimension_ == kColumn || dimension_ == kPage; }
  void SetDimension(int32_t dimension) noexcept { dimension_ = dimension; }
  int16_t GetDimensionLevel() const noexcept { return dimensionLevel_; }
  void SetDimensionLevel(int16_t level) noexcept { dimensionLevel_ = level; }
  int32_t GetType() const noexcept { return type_; }
  void SetType(int32_t type) noexcept { type_ = type; }
  int32_t GetOrigin() const noexcept { return origin_; }
  void SetOrigin(int32_t origin) noexcept { origin_ = origin; }
  int32_t GetRecordType() const noexcept { return recordType_; }
  void SetRecordType(int32_t recordType) noexcept { recordType_ = recordType; }
  int32_t GetMaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(int32_t maxValue) noexcept { maxValue_ = maxValue; }
  int16_t GetNonDiscrete() const noexcept { return nonDiscrete_; }
  void SetNonDiscrete(int16_t nonDiscrete) noexcept { nonDiscrete_ = nonDiscrete; }
  int16_t GetUngrouped() const noexcept { return ungrouped_; }
  void SetUngrouped(int16_t ungrouped) noexcept { ungrouped_ = ungrouped; }
  bool GetAddOther() const noexcept { return addOther_; }
  void SetAddOther(bool addOther) noexcept { addOther_ = addOther; }
  // The selected event numbers (records 1 to N of a set of size N), or null.
  QmSet* GetEvents() const noexcept { return events_.get(); }
  // Replaces the events by a copy of set (none for null).
  void SetEvents(const QmSet* set);

  // Raises when the variable does not fit its binary form (more than 32767 formats or events).
  void CheckWritable() const;
  // Reads a variable of a record of the given version; fields the version lacks keep their values.
  void Read(QmInputStreamInterface& stream, int16_t version);
  void Write(QmOutputStreamInterface& stream) const;
  // Replaces the variable by the section, wholly or not at all; NonDiscrete is read, not counted, and the events
  // are read for Type 10 only (a count of 0 gives none). An event count above 32767 raises.
  void ReadText(QmIniSection& section);
  // Refuses what reading would not give back: a grouping without a value, a merged group's definition that is no
  // selection statement, more than 32767 events.
  void WriteText(QmIniSection& section) const;

 private:
  std::string EventsText() const;
  std::string baseName_;
  std::string name_;
  std::string conversion_;
  std::string userDescription_;
  int32_t dimension_ = kRow;
  int16_t dimensionLevel_ = 0;
  int32_t type_ = kPopulation;
  int32_t origin_ = kBase;
  int32_t recordType_ = kAnyRecord;
  int32_t maxValue_ = 0;
  int16_t nonDiscrete_ = 0;
  int16_t ungrouped_ = 0;
  std::vector<std::unique_ptr<TVariableFormat>> formats_;
  bool addOther_ = false;
  std::unique_ptr<QmSet> events_;
};
