/*
 * Holds one variable with the groupings and events it owns, and moves it to and from the binary
 * session record. Groupings added through AddFormat raise the non-discrete count as they arrive,
 * while Read fills the list directly and takes the count from the record. Read and Write go
 * through the fields in the same order, and the type, met early, decides whether an event set ends
 * the data. CheckWritable belongs before Write, which narrows the counts to 16 bits without
 * testing them.
 */
#include "engine/session/session_var.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/matrix/counted_text.h"
#include "engine/matrix/qm_array.h"
#include "engine/session/grouping_ranges.h"
#include "library/core/qm_set.h"
#include "library/core/qm_stream.h"

namespace {

constexpr const char* kClass = "TSessionVar";
constexpr int32_t kMaximumCount = std::numeric_limits<int16_t>::max();

// The test is textual: "1-3" and "2,5" are non-discrete, "7" is not, and a leading minus sign
// counts as a dash too.
bool IsNonDiscrete(const char* value) {
  return std::strpbrk(value, "-,") != nullptr;
}

// The decimal reading of a text as it comes: blanks, a sign and digits, up to the first other character.
long long LeadingInteger(const char* text) {
  return std::strtoll(text, nullptr, 10);
}

}  // namespace

TSessionVar::TSessionVar(const char* baseName, int32_t dimension, int32_t maxValue, int32_t type)
    : baseName_(baseName != nullptr ? baseName : ""), dimension_(dimension), type_(type), maxValue_(maxValue) {}

// Members start from their in-class defaults, so a copy of a variable whose type is not 10 has no
// events, even if the source holds some.
TSessionVar::TSessionVar(const TSessionVar& other) {
  Copy(other);
}

TSessionVar& TSessionVar::operator=(const TSessionVar& other) {
  if (&other != this) {
    Copy(other);
  }
  return *this;
}

// Defined here because the header only declares QmSet, and destroying the owned set needs its
// complete type.
TSessionVar::~TSessionVar() = default;

void TSessionVar::Copy(const TSessionVar& other) try {
  // Without this check, ClearFormats below would destroy the very groupings about to be copied.
  if (&other == this) {
    return;
  }
  baseName_ = other.baseName_;
  name_ = other.name_;
  userDescription_ = other.userDescription_;
  dimension_ = other.dimension_;
  dimensionLevel_ = other.dimensionLevel_;
  type_ = other.type_;
  origin_ = other.origin_;
  recordType_ = other.recordType_;
  maxValue_ = other.maxValue_;
  ungrouped_ = other.ungrouped_;
  addOther_ = other.addOther_;
  conversion_ = other.conversion_;
  ClearFormats();
  for (const auto& format : other.formats_) {
    AddFormatCopy(*format);
  }
  // type_ already holds the other's type here, so the test is on the type being copied.
  if (type_ == kMpSirEvent && other.events_ != nullptr) {
    SetEvents(other.events_.get());
  }
}
QM_TRAIL_STD("Copy()", kClass)

bool TSessionVar::AddFormat(const char* label, const char* value, const char* rawLabel) {
  try {
    formats_.push_back(std::make_unique<TVariableFormat>(label, value, rawLabel));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const QmException&) {
    return false;
  }
  // Counted only after the append succeeded, so a grouping that could not be added leaves both the
  // list and the count as they were.
  if (IsNonDiscrete(formats_.back()->GetValue())) {
    ++nonDiscrete_;
  }
  return true;
}

bool TSessionVar::AddFormatCopy(const TVariableFormat& format) {
  return AddFormat(format.GetLabel(), format.GetValue(), format.GetRawLabel());
}

void TSessionVar::ClearFormats() noexcept {
  formats_.clear();
  nonDiscrete_ = 0;
}

TVariableFormat* TSessionVar::GetFormat(int32_t i) const {
  if (i < 0 || i >= GetNumFormats()) {
    QmArrayBoundException::Throw(i);
  }
  return formats_[static_cast<size_t>(i)].get();
}

TVariableFormat* TSessionVar::FindFormat(const char* text, bool numeric) const {
  for (const auto& format : formats_) {
    const char* value = format->GetValue();
    // With numeric, text "7" finds a value "07" but passes over "7-9"; without it, only the exact
    // text "7" matches.
    if (numeric ? !IsNonDiscrete(value) && LeadingInteger(value) == LeadingInteger(text)
                : std::strcmp(value, text) == 0) {
      return format.get();
    }
  }
  return nullptr;
}

std::unordered_map<long long, const TVariableFormat*> TSessionVar::GetSingleValueFormats() const {
  std::unordered_map<long long, const TVariableFormat*> formats;
  for (const auto& format : formats_) {
    // emplace keeps an entry that already exists, so of "7" and a later "07" the first stays, as
    // in FindFormat. The pointers are borrowed and end with the groupings.
    if (!IsNonDiscrete(format->GetValue()))
      formats.emplace(LeadingInteger(format->GetValue()), format.get());
  }
  return formats;
}

// The ranges' values up to MaxValue are counted, not walked one by one, so that a wide range costs no more than a
// narrow one. A value below 0 is refused when no range before its own shares a value with another.
bool TSessionVar::HasOverlappingGroups() const try {
  // A MaxValue of 0 answers before any grouping is read, so values below 0 are not refused in that
  // case.
  if (maxValue_ == 0) {
    return false;
  }
  std::vector<grouping_ranges::ValueRange> ranges;
  for (const auto& format : formats_) {
    for (grouping_ranges::ValueRange held : grouping_ranges::ReadGrouping(format->GetValue()).ranges) {
      // With a MaxValue of 10, a range 5-20 becomes 5-10 and can still meet 1-5 at 5, while 15-20
      // becomes 15-10 and is skipped as empty.
      held.last = std::min<int64_t>(held.last, maxValue_);
      if (held.first > held.last) {
        continue;
      }
      if (held.first < 0) {
        if (grouping_ranges::MostRangesOfAValue(ranges) > 1) {
          return true;
        }
        QmException::ThrowFormatted("Grouping %s of %s holds values below 0", kClass, format->GetLabel(),
                                    name_.c_str());
      }
      ranges.push_back(held);
    }
  }
  return grouping_ranges::MostRangesOfAValue(ranges) > 1;
}
QM_TRAIL_STD("HasOverlappingGroups()", kClass)

void TSessionVar::SetEvents(const QmSet* set) try {
  // The copy is complete before the old set is released, so this variable's own set may be passed
  // in.
  events_ = set != nullptr ? std::make_unique<QmSet>(*set) : nullptr;
}
QM_TRAIL_STD("SetEvents()", kClass)

void TSessionVar::CheckWritable() const try {
  // Write casts this count to 16 bits: 32768 would come out as -32768, which Read refuses as
  // damaged.
  if (GetNumFormats() > kMaximumCount) {
    QmException::ThrowFormatted("Variable %s has more than 32767 groupings; the session record cannot hold them",
                                kClass, name_.c_str());
  }
  if (type_ == kMpSirEvent && events_ != nullptr && events_->GetNumRecords() > kMaximumEvents) {
    QmException::ThrowFormatted("Variable %s has more than 32767 events; the session record cannot hold them", kClass,
                                name_.c_str());
  }
}
QM_TRAIL("CheckWritable()", kClass)

void TSessionVar::Read(QmInputStreamInterface& stream, int16_t version) try {
  baseName_ = ReadCountedText(stream);
  name_ = ReadCountedText(stream);
  if (version >= 115) {
    conversion_ = ReadCountedText(stream);
  }
  dimension_ = stream.ReadLong();
  dimensionLevel_ = stream.ReadShort();
  type_ = stream.ReadLong();
  if (version >= 116) {
    addOther_ = stream.ReadBool();
  }
  if (version >= 114) {
    origin_ = stream.ReadLong();
  }
  if (version >= 123) {
    recordType_ = stream.ReadLong();
  }
  maxValue_ = stream.ReadLong();
  ungrouped_ = stream.ReadShort();
  // Held in a local until the groupings are read, because ClearFormats sets the member to 0.
  const int16_t nonDiscrete = stream.ReadShort();
  const int16_t formatCount = stream.ReadShort();
  if (formatCount < 0) {
    QmException::ThrowFormatted("Damaged session record: variable %s has %d groupings", kClass, name_.c_str(),
                                formatCount);
  }
  ClearFormats();
  for (int16_t i = 0; i < formatCount; ++i) {
    auto format = std::make_unique<TVariableFormat>();
    format->Read(stream, version);
    formats_.push_back(std::move(format));
  }
  nonDiscrete_ = nonDiscrete;
  if (type_ == kMpSirEvent) {
    const int16_t size = stream.ReadShort();
    auto events = std::make_unique<QmSet>();
    events->Read(stream);
    // The set is compared with the stored size before it replaces events_, so a mismatch leaves
    // the earlier events in place.
    if (size < 0 || events->GetNumRecords() != size) {
      QmException::ThrowFormatted("Damaged session record: variable %s has an event set of %d records, not %d", kClass,
                                  name_.c_str(), events->GetNumRecords(), size);
    }
    // An empty set stands for no events (what a variable without events writes).
    events_ = size > 0 ? std::move(events) : nullptr;
  }
}
QM_TRAIL_STD("Read(QmIO *pIO, short nVersion)", kClass)

void TSessionVar::Write(QmOutputStreamInterface& stream) const try {
  WriteCountedText(stream, baseName_);
  WriteCountedText(stream, name_);
  WriteCountedText(stream, conversion_);
  stream.WriteLong(dimension_);
  stream.WriteShort(dimensionLevel_);
  stream.WriteLong(type_);
  stream.WriteBool(addOther_);
  stream.WriteLong(origin_);
  stream.WriteLong(recordType_);
  stream.WriteLong(maxValue_);
  stream.WriteShort(ungrouped_);
  stream.WriteShort(nonDiscrete_);
  stream.WriteShort(static_cast<int16_t>(formats_.size()));
  for (const auto& format : formats_) {
    format->Write(stream);
  }
  // An event variable without events still writes a size of 0 and an empty set, since Read expects
  // both whenever the type is 10.
  if (type_ == kMpSirEvent) {
    QmSet empty;
    QmSet& events = events_ != nullptr ? *events_ : empty;
    stream.WriteShort(static_cast<int16_t>(events.GetNumRecords()));
    events.Write(stream);
  }
}
QM_TRAIL("Write(QmIO *pIO)", kClass)
