/*
 * Searches alpha fields for texts that equal, begin with or contain given values or lie within a
 * bound, and compares them in the same way with other alpha fields of the record.
 * ExecuteRapidSearch answers the values from the field's index when there is one, by key ranges
 * or, for contained texts, by a walk over the keys. Comparisons with other fields are left to
 * TestRecord, which checks the whole condition on one record, values included. Values and
 * comparison fields are alternatives, so one that holds is enough. The Compare parameter supplies
 * the text rules, and QmAlphaFieldTexts reads the field texts into buffers the caller provides.
 */
#include "library/search/qm_search_leaf_alpha.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_index.h"
#include "library/files/qm_record.h"

namespace {

constexpr const char* kAlpha = "QmSearchLeafAlpha";
constexpr const char* kEquals = "QmSearchLeafAlphaEquals";
constexpr const char* kBegins = "QmSearchLeafAlphaBegins";
constexpr const char* kContains = "QmSearchLeafAlphaContains";
constexpr const char* kLTEquals = "QmSearchLeafAlphaLTEquals";
constexpr const char* kGTEquals = "QmSearchLeafAlphaGTEquals";

template <bool AtMost>
constexpr const char* kBoundClass = AtMost ? kLTEquals : kGTEquals;

// The most characters a field's text can have.
size_t TextLength(const QmFile& file, uint16_t field) {
  // A negative length becomes 0 before the cast, which would otherwise turn it into a huge
  // unsigned size.
  return static_cast<size_t>(std::max<int16_t>(file.FieldGetInfo(field).GetLength(), 0));
}

// Selects in result the pending records whose text lies between low and high in the index's caseless key order, both
// ends included, or equals low when there is no high. An index key holds at most the field's length of characters,
// and a value handed to the index is cut to that length: a single value longer than the field equals no key, and
// of a low end cut short, the keys equal to the cut form lie below the uncut end, so they are left out again. A high
// end cut short keeps its meaning.
void SearchCaseless(QmIndex& index, size_t length, const std::string& low, const std::string* high, QmSet& result,
                    QmSet& pending) {
  if (high == nullptr) {
    if (low.size() <= length) {
      index.MaskedSearch(low.c_str(), nullptr, result, pending, true);
    }
    return;
  }
  if (low.size() <= length) {
    // With a field of 3 characters, a high end "abcd" is cut to "abc". No key of 3 characters lies
    // between the two, so the same records are found.
    index.MaskedSearch(low.c_str(), high->c_str(), result, pending, true);
    return;
  }
  // With a field of 3 characters and a range from "abcd" to "b", the cut low end "abc" also finds
  // the key "abc", which sorts below "abcd". The second search collects just that key's records,
  // and they are taken out. The work is done in a set of its own because result may already hold
  // the same records for another value, such as a single "abc", and the removal must not touch
  // those.
  QmSet found(result.GetNumRecords(), false);
  index.MaskedSearch(low.c_str(), high->c_str(), found, pending, true);
  QmSet belowLow(result.GetNumRecords(), false);
  index.MaskedSearch(low.c_str(), nullptr, belowLow, pending, true);
  found.RemoveSet(belowLow);
  result.OrSet(found);
}

// The highest text of the field's length in the caseless order, at or above every text the field can hold.
std::string HighestText(size_t length) {
  return std::string(length, '\xFF');
}

}  // namespace

QmAlphaFieldTexts::QmAlphaFieldTexts(QmFile& file, const QmFieldNumbers& comparisonFields, const char* className) try
    : fields_(comparisonFields) {
  for (const uint16_t field : fields_) {
    const QmField& info = file.FieldGetInfo(field);
    // Read fetches these fields with GetAlpha, so a field of another type is refused while the
    // leaf is built, before a record is read.
    if (info.GetType() != 'A') {
      QmException::ThrowFormatted("Only ALPHA fields are allowed; \"%s\" is not an alpha field", className,
                                  info.GetName().GetCString());
    }
  }
}
QM_TRAIL_STD("CopyFieldArray()", className)

bool QmAlphaFieldTexts::Includes(uint16_t field) const noexcept {
  return std::find(fields_.begin(), fields_.end(), field) != fields_.end();
}

// The view points into texts.own, so upper-casing the buffer in place changes the text that is
// returned.
std::string_view QmAlphaFieldTexts::ReadOwnUpper(const QmRecord& record, uint16_t field, QmSearchTexts& texts) {
  const std::string_view text = Read(record, field, texts.own);
  QmAlphaCompareNoCase::ToUpper(texts.own.data(), text.size());
  return text;
}

std::string_view QmAlphaFieldTexts::Read(const QmRecord& record, uint16_t field, QmLineVector<char>& buffer) {
  // The extra byte is for the terminating zero. The buffer only grows, so a loop over many records
  // soon stops allocating. The returned view lies in this buffer and is good only until the buffer
  // is read into again.
  const size_t size = static_cast<size_t>(std::max<int16_t>(record.GetFieldLength(field), 0)) + 1;
  if (buffer.size() < size) {
    buffer.resize(size);
  }
  record.GetAlpha(field, buffer.data(), static_cast<uint32_t>(size), true);
  // Field texts are short: a plain scan costs less than a call.
  size_t length = 0;
  // The bound on length ends the scan within this read's size even if no zero is found.
  while (length < size && buffer[length] != '\0') {
    ++length;
  }
  return std::string_view(buffer.data(), length);
}

// The values are copied into strings of the leaf, so the caller's texts need not outlive the call,
// but each must be a zero-terminated text and not null. The base is built first because fields_
// asks GetFile, which goes through the base's relate node.
QmSearchLeafAlpha::QmSearchLeafAlpha(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode,
                                     const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                     const QmFieldNumbers& comparisonFields, const char* className) try
    : QmSearchLeaf(node, fieldNumber, operatorCode),
      singles_(singles.begin(), singles.end()),
      ranges_(ranges.begin(), ranges.end()),
      fields_(GetFile(), comparisonFields, className) {
  // Range ends lie flat in one list, the low end at an even position and its high end right after
  // it: four texts make two ranges. An odd count would leave a low end without a partner.
  if (ranges_.size() % 2 != 0) {
    QmException::Throw("Odd number of elements in range list.", kAlpha);
  }
  // The base has already registered the leaf with the file. A throw from this body still runs the
  // base's destructor, which takes the leaf off the file's listeners.
  RequireFieldType("A", className);
}
QM_TRAIL_STD("QmSearchLeafAlpha()", kAlpha)

void QmSearchLeafAlpha::GetRangeValues(QmSearchRangeTexts& ranges) try {
  ranges.clear();
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    ranges.emplace_back(ranges_[i].c_str(), ranges_[i + 1].c_str());
  }
}
QM_TRAIL_STD("GetRangeValues()", kAlpha)

void QmSearchLeafAlpha::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  for (const std::string& value : singles_) {
    values.emplace_back(value.c_str());
  }
}
QM_TRAIL_STD("GetSingleValues()", kAlpha)

// Equals

template <class Compare>
QmSearchLeafAlphaEquals<Compare>::QmSearchLeafAlphaEquals(QmRelateNode& node, uint16_t fieldNumber,
                                                          const QmSearchValueTexts& singles,
                                                          const QmSearchValueTexts& ranges,
                                                          const QmFieldNumbers& comparisonFields)
    : QmSearchLeafAlpha(node, fieldNumber, 0, singles, ranges, comparisonFields, kEquals) {
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    // Ends given in reverse are swapped, so "m" to "c" becomes "c" to "m". Without this TestRecord
    // would find no text in the range, as it takes the even entry for the low end. GetRangeValues
    // then hands back the swapped order.
    if (Compare::Compare(ranges_[i], ranges_[i + 1]) > 0) {
      std::swap(ranges_[i], ranges_[i + 1]);
    }
  }
}

template <class Compare>
uint8_t QmSearchLeafAlphaEquals<Compare>::CheckLeafForGenerality() try {
  // A text equals itself, so a comparison with the searched field holds on every record, whatever
  // the other values are.
  return ComparesWithOwnField() ? kAlwaysTrue : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kEquals)

template <class Compare>
bool QmSearchLeafAlphaEquals<Compare>::ExecuteRapidSearch() try {
  // Without an index or values there is nothing to look up. False leaves all records pending, and
  // the pass tests them one by one.
  if (GetIndexCount() == 0 || !HasValues()) {
    return false;
  }
  QmIndex& index = GetFile().GetIndex(GetFieldNumber());
  const size_t length = TextLength(GetFile(), GetFieldNumber());
  // All searches gather in one result set, which joins the values as alternatives. The pending set
  // is brought up to date once, after the last search.
  for (const std::string& value : singles_) {
    SearchCaseless(index, length, value, nullptr, Result(), GetPendingSet());
  }
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    SearchCaseless(index, length, ranges_[i], &ranges_[i + 1], Result(), GetPendingSet());
  }
  FinishRapidSearch(!fields_.GetFields().empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kEquals)

// The values are tested on every record, indexed field or not: the index has answered the records of the pass
// already, and a record the file adds or changes later is tested here alone.
template <class Compare>
bool QmSearchLeafAlphaEquals<Compare>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const try {
  const std::string_view text = fields_.ReadOwn(record, GetFieldNumber(), texts);
  bool outcome = std::any_of(singles_.begin(), singles_.end(),
                             [text](const std::string& value) { return Compare::Compare(text, value) == 0; });
  for (size_t i = 0; !outcome && i + 1 < ranges_.size(); i += 2) {
    // Both ends count as inside: for "b" to "d" the texts "b", "c" and "d" match, while "da" sorts
    // after "d" and does not.
    outcome = Compare::Compare(ranges_[i], text) <= 0 && Compare::Compare(ranges_[i + 1], text) >= 0;
  }
  // The other fields come last, so that they are read from the record only when no value has
  // matched.
  outcome = outcome || fields_.Any(record, text, texts, [](std::string_view own, std::string_view other) {
    return Compare::Compare(own, other) == 0;
  });
  return outcome;
}
QM_TRAIL("TestRecord()", kEquals)

// Begins

template <class Compare>
QmSearchLeafAlphaBegins<Compare>::QmSearchLeafAlphaBegins(QmRelateNode& node, uint16_t fieldNumber,
                                                          const QmSearchValueTexts& singles,
                                                          const QmSearchValueTexts& ranges,
                                                          const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafAlpha(node, fieldNumber, 8, singles, ranges, comparisonFields, kBegins) {
  if (!ranges_.empty()) {
    QmException::Throw("Cannot use range values with BeginsWith operator", kBegins);
  }
}
QM_TRAIL("QmSearchLeafAlphaBegins()", kBegins)

template <class Compare>
uint8_t QmSearchLeafAlphaBegins<Compare>::CheckLeafForGenerality() try {
  // A text begins with itself, so a comparison with the searched field holds on every record.
  return ComparesWithOwnField() ? kAlwaysTrue : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kBegins)

// The texts that begin with a value run in the caseless order from the value to the value followed by the highest
// characters up to the field's length; a value longer than the field begins no text.
template <class Compare>
bool QmSearchLeafAlphaBegins<Compare>::ExecuteRapidSearch() try {
  if (GetIndexCount() == 0 || !HasValues()) {
    return false;
  }
  QmIndex& index = GetFile().GetIndex(GetFieldNumber());
  const size_t length = TextLength(GetFile(), GetFieldNumber());
  for (const std::string& value : singles_) {
    if (value.size() <= length) {
      // For a field of 5 characters, "ab" gives the range from "ab" to "ab" followed by three of
      // the highest characters, and a value of 5 characters gives a range of one text. The size
      // test above also keeps the unsigned subtraction from wrapping around.
      const std::string high = value + HighestText(length - value.size());
      SearchCaseless(index, length, value, &high, Result(), GetPendingSet());
    }
  }
  FinishRapidSearch(!fields_.GetFields().empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kBegins)

template <class Compare>
bool QmSearchLeafAlphaBegins<Compare>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const try {
  const std::string_view text = fields_.ReadOwn(record, GetFieldNumber(), texts);
  // One rule serves values and other fields alike: the searched field's text is the one looked
  // into, and the value or the other field's text is the prefix.
  const auto begins = [](std::string_view own, std::string_view prefix) { return Compare::BeginsWith(own, prefix); };
  const bool outcome =
      std::any_of(singles_.begin(), singles_.end(), [&](const std::string& value) { return begins(text, value); }) ||
      fields_.Any(record, text, texts, begins);
  return outcome;
}
QM_TRAIL("TestRecord()", kBegins)

// Contains

template <class Compare>
QmSearchLeafAlphaContains<Compare>::QmSearchLeafAlphaContains(QmRelateNode& node, uint16_t fieldNumber,
                                                              const QmSearchValueTexts& singles,
                                                              const QmSearchValueTexts& ranges,
                                                              const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafAlpha(node, fieldNumber, 6, singles, ranges, comparisonFields, kContains) {
  if (!ranges_.empty()) {
    QmException::Throw("Cannot use range values with Contains operator", kContains);
  }
  // The values are upper-cased once here, because ExecuteRapidSearch and TestRecord upper-case the
  // text they look into and then compare exactly: "Lam" is kept as "LAM" and found in "Lambda"
  // read as "LAMBDA". GetSingleValues therefore hands back the upper-cased form.
  for (std::string& value : singles_) {
    Compare::ToUpper(value);
  }
}
QM_TRAIL("QmSerachLeafAlphaContains()", kContains)

template <class Compare>
uint8_t QmSearchLeafAlphaContains<Compare>::CheckLeafForGenerality() try {
  return ComparesWithOwnField() ? kAlwaysTrue : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kContains)

// Every key of the index, in key order, whose upper-cased text holds a value.
template <class Compare>
bool QmSearchLeafAlphaContains<Compare>::ExecuteRapidSearch() try {
  if (GetIndexCount() == 0 || !HasValues()) {
    return false;
  }
  QmIndex& index = GetFile().GetIndex(GetFieldNumber());
  // The spare byte leaves room for a terminating zero after a key of full length, and strnlen
  // below stays within the buffer in any case.
  std::vector<char> key(size_t{index.GetKeyLength()} + 1, '\0');
  const int32_t keys = index.GetNumKeys();
  // A contained text may start anywhere in a key, so key order gives no range to search and every
  // key has to be looked at. Keys are numbered from 0, unlike records.
  for (int32_t k = 0; k < keys; ++k) {
    index.GetKeyByNumber(k, key.data());
    const size_t length = strnlen(key.data(), key.size());
    Compare::ToUpper(key.data(), length);
    const std::string_view text(key.data(), length);
    if (std::any_of(singles_.begin(), singles_.end(),
                    [text](const std::string& value) { return Compare::Contains(text, value); })) {
      // The test stops at the first value found, so the records of a key are marked once even when
      // several values match it.
      index.MaskRecordsForKey(k, Result(), GetPendingSet());
    }
  }
  FinishRapidSearch(!fields_.GetFields().empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kContains)

template <class Compare>
bool QmSearchLeafAlphaContains<Compare>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const try {
  const std::string_view text = fields_.ReadOwnUpper(record, GetFieldNumber(), texts);
  const bool outcome = std::any_of(singles_.begin(), singles_.end(),
                                   [text](const std::string& value) { return Compare::Contains(text, value); }) ||
                       fields_.Any(record, text, texts, [](std::string_view own, std::string_view other) {
                         // Only the searched field's text was upper-cased; the other field's text
                         // comes as it is stored, so this comparison has to ignore case itself.
                         return Compare::ContainsNoCase(own, other);
                       });
  return outcome;
}
QM_TRAIL("TestRecord()", kContains)

// The bound kinds

template <class Compare, bool AtMost>
QmSearchLeafAlphaBound<Compare, AtMost>::QmSearchLeafAlphaBound(QmRelateNode& node, uint16_t fieldNumber,
                                                                const QmSearchValueTexts& singles,
                                                                const QmSearchValueTexts& ranges,
                                                                const QmFieldNumbers& comparisonFields) try
    : QmSearchLeaf(node, fieldNumber, AtMost ? 2 : 3), fields_(GetFile(), comparisonFields, kBoundClass<AtMost>) {
  if (!ranges.empty()) {
    QmException::Throw(AtMost ? "Range values are nonsense for less than or equals"
                              : "Range values are nonsense for greater than or equals",
                       kBoundClass<AtMost>);
  }
  RequireFieldType("A", kBoundClass<AtMost>);
  // Several values shrink to the strictest one, so the text must satisfy all of them, unlike the
  // values of the other kinds. From "m", "c" and "x", at most keeps "c" and at least keeps "x".
  // With no values the bound stays unset, which is not the same as an empty text.
  for (const char* value : singles) {
    if (!bound_.has_value() || (AtMost ? Compare::Compare(value, *bound_) < 0 : Compare::Compare(value, *bound_) > 0)) {
      bound_ = value;
    }
  }
}
QM_TRAIL_STD(AtMost ? "QmSearchLeafAlphaLTEquals()" : "QmSearchLeafAlphaGTEquals()", kBoundClass<AtMost>)

template <class Compare, bool AtMost>
uint8_t QmSearchLeafAlphaBound<Compare, AtMost>::CheckLeafForGenerality() try {
  if (fields_.Includes(GetFieldNumber())) {
    return kAlwaysTrue;
  }
  // With neither a bound nor another field to compare with, no record can satisfy the leaf. The
  // case of the searched field itself, which is always within its own bound, was answered above.
  return !bound_.has_value() && fields_.GetFields().empty() ? kAlwaysFalse : kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", kBoundClass<AtMost>)

// At most: from the empty text to the bound. At least: from the bound to the highest text the field can hold.
template <class Compare, bool AtMost>
bool QmSearchLeafAlphaBound<Compare, AtMost>::ExecuteRapidSearch() try {
  // Unlike the other kinds, a leaf without values goes on when there is an index. Nothing is found
  // then, and FinishRapidSearch leaves every record pending for the field comparisons or, if there
  // are none, decides them all as false.
  if (GetIndexCount() == 0) {
    return false;
  }
  if (bound_.has_value()) {
    QmIndex& index = GetFile().GetIndex(GetFieldNumber());
    const size_t length = TextLength(GetFile(), GetFieldNumber());
    if (AtMost) {
      SearchCaseless(index, length, std::string(), &*bound_, Result(), GetPendingSet());
    } else {
      const std::string highest = HighestText(length);
      // A bound longer than the field takes the cut low end path of SearchCaseless: with 3
      // characters and the bound "abcd", records with the key "abc" are left out.
      SearchCaseless(index, length, *bound_, &highest, Result(), GetPendingSet());
    }
  }
  FinishRapidSearch(!fields_.GetFields().empty());
  return true;
}
QM_TRAIL_STD("ExecuteRapidSearch()", kBoundClass<AtMost>)

template <class Compare, bool AtMost>
void QmSearchLeafAlphaBound<Compare, AtMost>::GetRangeValues(QmSearchRangeTexts& ranges) try {
  // The constructor refuses range values, so there are none to hand back.
  ranges.clear();
}
QM_TRAIL("GetRangeValues()", kBoundClass<AtMost>)

template <class Compare, bool AtMost>
void QmSearchLeafAlphaBound<Compare, AtMost>::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  // The caller gets exactly one value. A leaf without a bound reads back as an empty text, just as
  // one whose bound is empty does.
  values.emplace_back(bound_.has_value() ? bound_->c_str() : "");
}
QM_TRAIL_STD("GetSingleValues()", kBoundClass<AtMost>)

template <class Compare, bool AtMost>
bool QmSearchLeafAlphaBound<Compare, AtMost>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const try {
  const std::string_view text = fields_.ReadOwn(record, GetFieldNumber(), texts);
  // The bound is checked before its value is used, and the other fields are read only when the
  // bound has not already settled the outcome.
  const bool outcome = (bound_.has_value() && Holds(text, *bound_)) || fields_.Any(record, text, texts, Holds);
  return outcome;
}
QM_TRAIL("TestRecord()", kBoundClass<AtMost>)

template class QmSearchLeafAlphaEquals<QmAlphaCompareNoCase>;
// The templates' members are defined in this source, so other sources can link only the kinds
// instantiated in this list. Another Compare type needs its own lines here.
template class QmSearchLeafAlphaBegins<QmAlphaCompareNoCase>;
template class QmSearchLeafAlphaContains<QmAlphaCompareNoCase>;
template class QmSearchLeafAlphaBound<QmAlphaCompareNoCase, true>;
template class QmSearchLeafAlphaBound<QmAlphaCompareNoCase, false>;
