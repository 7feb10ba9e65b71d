/*
 * Tests a date field against dates brought into one form, eight digits compared byte by byte. The
 * constructors turn the statement's texts into that form through Unfilter, and ReadDate does the
 * same for record fields, so both sides meet in CompareDates. Equals keeps its single dates and
 * range pairs, while the bound kinds keep the one date that decides. ExecuteRapidSearch and
 * TestRecord must agree on the constant dates, which is why a blank field counts as kEarliest in
 * both and why a value that is no calendar date makes the rapid search decline.
 */
#include "library/search/qm_search_leaf_date.h"

#include <algorithm>
#include <cstring>

#include "library/core/qm_exception.h"
#include "library/core/qm_malformed_data_exception.h"
#include "library/core/qm_timestamp.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_flag_type.h"
#include "library/files/qm_index.h"
#include "library/files/qm_record.h"
#include "library/formats/qm_timestamp_filter.h"

namespace {

constexpr const char* kEquals = "QmSearchLeafDateEquals";
constexpr const char* kLTEquals = "QmSearchLeafDateLTEquals";
constexpr const char* kGTEquals = "QmSearchLeafDateGTEquals";
constexpr QmDateDigits kEarliest = {'0', '0', '0', '1', '0', '1', '0', '1', '\0'};
constexpr QmDateDigits kLatest = {'9', '9', '9', '9', '1', '2', '3', '1', '\0'};

template <bool AtMost>
constexpr const char* kBoundClass = AtMost ? kLTEquals : kGTEquals;

// Negative, zero or positive as date a lies before, on or after date b.
int CompareDates(const QmDateDigits& a, const QmDateDigits& b) noexcept {
  // The digits are zero-padded and run from year to day, so 20231231 sorts before 20240101 at the
  // fourth digit. The closing NUL is left out of the comparison.
  return std::memcmp(a.data(), b.data(), QmTimestamp::kDateLength);
}

QmDateDigits DateOf(const QmTimestamp& timestamp) noexcept {
  // The zero fill supplies the closing NUL, as the copy writes the eight digits only.
  QmDateDigits date{};
  std::memcpy(date.data(), timestamp.GetText() + QmTimestamp::kDateOffset, QmTimestamp::kDateLength);
  return date;
}

// The date a statement's text stands for: the filter reads it over the earliest date, so that the parts the
// format does not name (all of them for an empty text) keep that date's.
QmDateDigits Unfilter(const QmTimestampFilter& filter, const char* text) {
  QmTimestamp timestamp;
  filter.UnfilterTimestamp(timestamp, text);
  return DateOf(timestamp);
}

// The record's date in the field; a blank field compares as the earliest date.
QmDateDigits ReadDate(const QmRecord& record, uint16_t field) {
  if (record.GetIsBlank(field)) {
    return kEarliest;
  }
  QmDate date;
  record.GetDate(field, date);
  return DateOf(date.GetTimestamp());
}

// Whether a zero month and a zero day are dates on the field.
bool AcceptsPartialDates(const QmFile& file, uint16_t field) {
  return (file.FieldGetInfo(field).GetFlags(false) & QmFlagType::kNonNativeDataSource.GetMask()) != 0;
}

bool IsCalendarDate(const QmDateDigits& date) {
  // Both permissions are refused here whatever the field's flags, so 20240300, which LoadArrays
  // accepts on a field with partial dates, is no calendar date.
  return QmIsValidDateString(date.data(), false, false);
}

// The index's value for a low end. A blank field holds the index's blank key, below every date; it compares as the
// earliest date, so a low end at or before that date starts at the blank key.
const char* IndexLow(const QmDateDigits& low) noexcept {
  return CompareDates(low, kEarliest) <= 0 ? "" : low.data();
}

void CheckDateFields(const QmFile& file, const QmFieldNumbers& fields, const char* className, bool equals) {
  for (const uint16_t field : fields) {
    const QmField& info = file.FieldGetInfo(field);
    if (info.GetType() == 'D') {
      continue;
    }
    if (equals) {
      QmException::Throw("DATEs can only be compared with other DATEs", className);
    }
    QmException::ThrowFormatted("Only DATE fields are allowed; \"%s\" is not a date field", className,
                                info.GetName().GetCString());
  }
}

// Whether test(own date, comparison field's date) holds for a comparison field, tried in order.
template <class Test>
bool AnyComparison(const QmRecord& record, const QmFieldNumbers& fields, const QmDateDigits& own, Test test) {
  // The test gets the order of the own date relative to the other field's, so one helper serves
  // equality and both bounds. Without comparison fields the result is false.
  return std::any_of(fields.begin(), fields.end(),
                     [&](uint16_t field) { return test(CompareDates(own, ReadDate(record, field))); });
}

}  // namespace

// Equals

QmSearchLeafDateEquals::QmSearchLeafDateEquals(QmRelateNode& node, uint16_t fieldNumber,
                                               const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                               const QmFieldNumbers& comparisonFields,
                                               const QmTimestampFilter& filter) try
    : QmSearchLeaf(node, fieldNumber, 0), comparisonFields_(comparisonFields) {
  // Checked first, since the loops over ranges_ step by two and would silently pass over a lone
  // last end.
  if (ranges.size() % 2 != 0) {
    QmException::Throw("Odd number of elements in range list.", kEquals);
  }
  RequireFieldType("D", kEquals);
  LoadArrays(singles, ranges, filter);
  try {
    CheckDateFields(GetFile(), comparisonFields_, kEquals, true);
  }
  QM_TRAIL("CheckFieldValues()", kEquals)
}
QM_TRAIL_STD("QmSearchLeafDateEquals()", kEquals)

void QmSearchLeafDateEquals::LoadArrays(const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                        const QmTimestampFilter& filter) try {
  const bool partial = AcceptsPartialDates(GetFile(), GetFieldNumber());
  for (const char* text : singles) {
    const QmDateDigits date = Unfilter(filter, text);
    if (!QmIsValidDateString(date.data(), partial, partial)) {
      QmMalformedDataException::ThrowFormatted("\"%s\", unfiltered from \"%s\", is not a valid date!", 'D', date.data(),
                                               kEquals, date.data(), text);
    }
    singles_.push_back(date);
  }
  for (const char* text : ranges) {
    // Range ends are stored as they come. One such as 20240230 would still work as a limit in
    // TestRecord's byte comparison, but it keeps ExecuteRapidSearch from using the index.
    ranges_.push_back(Unfilter(filter, text));
  }
}
QM_TRAIL_STD("LoadArrays()", kEquals)

uint8_t QmSearchLeafDateEquals::CheckLeafForGenerality() try {
  // A date equals itself, blank or not, so finding the leaf's own field among the comparison
  // fields settles the outcome for every record.
  const bool self =
      std::find(comparisonFields_.begin(), comparisonFields_.end(), GetFieldNumber()) != comparisonFields_.end();
  return self ? kAlwaysTrue : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kEquals)

bool QmSearchLeafDateEquals::ExecuteRapidSearch() try {
  // The index is used for all the constant dates or for none: a single value that is no calendar
  // date makes the search decline, rather than being left out of the answer. With comparison
  // fields alone there is nothing to look up.
  if (GetIndexCount() == 0 || (singles_.empty() && ranges_.empty()) ||
      !std::all_of(singles_.begin(), singles_.end(), IsCalendarDate) ||
      !std::all_of(ranges_.begin(), ranges_.end(), IsCalendarDate)) {
    return false;
  }
  QmIndex& index = GetFile().GetIndex(GetFieldNumber());
  for (const QmDateDigits& date : singles_) {
    index.MaskedSearch(date.data(), nullptr, Result(), GetPendingSet(), false);
    // A blank field compares as 00010101 but sits under its own key, so this date needs a second
    // search for the blank key. Without it the index would miss blank records that TestRecord
    // accepts.
    if (CompareDates(date, kEarliest) == 0) {
      index.MaskedSearch("", nullptr, Result(), GetPendingSet(), false);
    }
  }
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    // For the pair 00010101 and 20231231 the search starts at the blank key; for 20240101 and
    // 20241231 it starts at the low date itself.
    index.MaskedSearch(IndexLow(ranges_[i]), ranges_[i + 1].data(), Result(), GetPendingSet(), false);
  }
  FinishRapidSearch(!comparisonFields_.empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kEquals)

void QmSearchLeafDateEquals::GetRangeValues(QmSearchRangeTexts& ranges) try {
  ranges.clear();
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    ranges.emplace_back(ranges_[i].data(), ranges_[i + 1].data());
  }
}
QM_TRAIL_STD("GetRangeValues()", kEquals)

void QmSearchLeafDateEquals::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  for (const QmDateDigits& date : singles_) {
    values.emplace_back(date.data());
  }
}
QM_TRAIL_STD("GetSingleValues()", kEquals)

// The dates are tested on every record, indexed field or not: the index has answered the records of the pass
// already, and a record the file adds or changes later is tested here alone.
bool QmSearchLeafDateEquals::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  const QmDateDigits date = ReadDate(record, GetFieldNumber());
  bool outcome = std::any_of(singles_.begin(), singles_.end(),
                             [&date](const QmDateDigits& value) { return CompareDates(date, value) == 0; });
  for (size_t i = 0; !outcome && i + 1 < ranges_.size(); i += 2) {
    // Both ends belong to the range: 20240131 lies in 20240101 to 20240131. With the ends reversed
    // no date can pass both tests.
    outcome = CompareDates(ranges_[i], date) <= 0 && CompareDates(date, ranges_[i + 1]) <= 0;
  }
  outcome = outcome || AnyComparison(record, comparisonFields_, date, [](int order) { return order == 0; });
  return outcome;
}
QM_TRAIL("TestRecord()", kEquals)

// The bound kinds

template <bool AtMost>
QmSearchLeafDateBound<AtMost>::QmSearchLeafDateBound(QmRelateNode& node, uint16_t fieldNumber,
                                                     const QmSearchValueTexts& singles,
                                                     const QmSearchValueTexts& ranges,
                                                     const QmFieldNumbers& comparisonFields,
                                                     const QmTimestampFilter& filter) try
    : QmSearchLeaf(node, fieldNumber, AtMost ? 2 : 3) {
  RequireFieldType("D", kBoundClass<AtMost>);
  ReduceArraysToSingleValue(singles, ranges, filter);
  try {
    comparisonFields_ = comparisonFields;
  }
  QM_TRAIL_STD("CopyFields()", kBoundClass<AtMost>)
  try {
    CheckDateFields(GetFile(), comparisonFields_, kBoundClass<AtMost>, false);
  }
  QM_TRAIL("CheckFieldValues()", kBoundClass<AtMost>)
}
QM_TRAIL(AtMost ? "QmSearchLeafDateLTEquals()" : "QmSearchLeafDateGTEquals()", kBoundClass<AtMost>)

template <bool AtMost>
void QmSearchLeafDateBound<AtMost>::ReduceArraysToSingleValue(const QmSearchValueTexts& singles,
                                                              const QmSearchValueTexts& ranges,
                                                              const QmTimestampFilter& filter) try {
  // Here bound_ keeps its initial NULs, which the other methods read as no bound.
  if (singles.empty() && ranges.empty()) {
    return;
  }
  // Starts from the date that restricts nothing, so that a stricter one replaces it: for at most,
  // 20240105 and 20231231 take the bound from 99991231 to 20240105 and then to 20231231. Range
  // ends are treated as further single values.
  bound_ = AtMost ? kLatest : kEarliest;
  for (const QmSearchValueTexts* texts : {&singles, &ranges}) {
    for (const char* text : *texts) {
      const QmDateDigits date = Unfilter(filter, text);
      if (AtMost ? CompareDates(date, bound_) < 0 : CompareDates(date, bound_) > 0) {
        bound_ = date;
      }
    }
  }
  const bool partial = AcceptsPartialDates(GetFile(), GetFieldNumber());
  // Only the date that won is checked, under the field's own rule on zero months and days; the
  // dates it displaced raise nothing.
  if (!QmIsValidDateString(bound_.data(), partial, partial)) {
    QmMalformedDataException::ThrowFormatted("\"%s\" is not a valid date!", 'D', bound_.data(), kBoundClass<AtMost>,
                                             bound_.data());
  }
}
QM_TRAIL_STD("ReduceArraysToSingleValue()", kBoundClass<AtMost>)

template <bool AtMost>
uint8_t QmSearchLeafDateBound<AtMost>::CheckLeafForGenerality() try {
  // A leaf without a bound must be caught first, because NULs compare below every digit and would
  // look like a lower limit before the earliest date, turning the leaf into one that is always
  // true.
  if (bound_[0] == '\0') {
    return kDependsOnRecords;
  }
  // A bound at the extreme excludes no date: at least 00010101 takes blank fields too, as they
  // compare as that very date.
  const int order = CompareDates(bound_, AtMost ? kLatest : kEarliest);
  return (AtMost ? order >= 0 : order <= 0) ? kAlwaysTrue : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kBoundClass<AtMost>)

// At most: from the earliest date (and the blank key) to the bound. At least: from the bound to the latest date.
template <bool AtMost>
bool QmSearchLeafDateBound<AtMost>::ExecuteRapidSearch() try {
  if (GetIndexCount() == 0 || bound_[0] == '\0' || !IsCalendarDate(bound_)) {
    return false;
  }
  QmIndex& index = GetFile().GetIndex(GetFieldNumber());
  // An at-most search begins at the blank key whatever the bound, because a blank field counts as
  // the earliest date.
  const char* low = AtMost ? "" : IndexLow(bound_);
  const char* high = AtMost ? bound_.data() : kLatest.data();
  index.MaskedSearch(low, high, Result(), GetPendingSet(), false);
  FinishRapidSearch(!comparisonFields_.empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kBoundClass<AtMost>)

template <bool AtMost>
void QmSearchLeafDateBound<AtMost>::GetRangeValues(QmSearchRangeTexts& ranges) try {
  ranges.clear();
}
QM_TRAIL("GetRangeValues()", kBoundClass<AtMost>)

template <bool AtMost>
void QmSearchLeafDateBound<AtMost>::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  values.emplace_back(bound_.data());
}
QM_TRAIL_STD("GetSingleValues()", kBoundClass<AtMost>)

template <bool AtMost>
bool QmSearchLeafDateBound<AtMost>::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  const QmDateDigits date = ReadDate(record, GetFieldNumber());
  const auto holds = [](int order) { return AtMost ? order <= 0 : order >= 0; };
  // The check for a bound matters most for at least: against eight NULs any date would compare as
  // later, and every record would pass.
  const bool outcome =
      (bound_[0] != '\0' && holds(CompareDates(date, bound_))) || AnyComparison(record, comparisonFields_, date, holds);
  return outcome;
}
QM_TRAIL("TestRecord()", kBoundClass<AtMost>)

template class QmSearchLeafDateBound<true>;
// The header declares both instances extern, so code that includes it relies on the ones made
// here.
template class QmSearchLeafDateBound<false>;
