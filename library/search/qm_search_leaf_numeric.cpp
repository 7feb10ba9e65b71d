/*
 * Tests numeric fields against constants, ranges and other fields of the same record, for five
 * value types. The base constructor converts the texts once, puts each range in ascending order
 * and checks the comparison fields. The equals leaf keeps the values as lists, while the bound
 * leaf reduces them to one limit. Where the field has an index, ExecuteRapidSearch() looks the
 * constants up there and hands on whether comparison fields are still to be tested; TestRecord()
 * tests constants and comparison fields together on one record.
 */
#include "library/search/qm_search_leaf_numeric.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_text_util.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_index.h"
#include "library/files/qm_record.h"

namespace {

// The class names of the call paths; "<NUMTYPE>" stands for every value type.
constexpr const char* kNumeric = "QmSearchLeafNumeric<NUMTYPE>";
constexpr const char* kEquals = "QmSearchLeafNumericEquals<NUMTYPE>";
constexpr const char* kLTEquals = "QmSearchLeafNumericLTEquals<NUMTYPE>";
constexpr const char* kGTEquals = "QmSearchLeafNumericGTEquals<NUMTYPE>";

// What each value type reads and converts with: the field type letters it serves, the own field's typed getter, the
// comparison fields' conversion, and the blank value of its fields.
template <class T>
struct NumericType;

// The general template has no body, so a value type without a specialization here does not
// compile.
template <>
struct NumericType<int32_t> {
  static constexpr const char* kLetters = "I";
  static constexpr int32_t kBlank = kMissingLong;
  static int32_t Read(const QmRecord& record, uint16_t field) { return record.GetLong(field); }
  static int32_t Convert(const QmRecord& record, uint16_t field) { return record.GetFieldAsLong(field); }
};

template <>
struct NumericType<uint32_t> {
  // The blank value is an ordinary 0 here, as for uint16_t: a blank field is tested as 0 and meets
  // a search for 0.
  static constexpr const char* kLetters = "W";
  static constexpr uint32_t kBlank = 0;
  static uint32_t Read(const QmRecord& record, uint16_t field) { return record.GetUnsignedLong(field); }
  static uint32_t Convert(const QmRecord& record, uint16_t field) { return record.GetFieldAsUnsignedLong(field); }
};

template <>
struct NumericType<int16_t> {
  static constexpr const char* kLetters = "S";
  static constexpr int16_t kBlank = kMissingShort;
  static int16_t Read(const QmRecord& record, uint16_t field) { return record.GetShort(field); }
  static int16_t Convert(const QmRecord& record, uint16_t field) { return record.GetFieldAsShort(field); }
};

template <>
struct NumericType<uint16_t> {
  static constexpr const char* kLetters = "U";
  static constexpr uint16_t kBlank = 0;
  static uint16_t Read(const QmRecord& record, uint16_t field) { return record.GetUnsignedShort(field); }
  static uint16_t Convert(const QmRecord& record, uint16_t field) { return record.GetFieldAsUnsignedShort(field); }
};

template <>
struct NumericType<double> {
  static constexpr const char* kLetters = "N$";
  static constexpr double kBlank = kMissingValue;
  static double Read(const QmRecord& record, uint16_t field) { return record.GetNumber(field); }
  static double Convert(const QmRecord& record, uint16_t field) { return record.GetFieldAsNumber(field); }
};

// The ends of the value type, used as the open side of an index search. It must be lowest() and
// not min(), which for double is the smallest positive normal number. For int16_t the ends are
// -32768 and 32767.
template <class T>
constexpr T kLowest = std::numeric_limits<T>::lowest();
template <class T>
constexpr T kHighest = std::numeric_limits<T>::max();

}  // namespace

template <class T>
QmSearchLeafNumeric<T>::QmSearchLeafNumeric(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode,
                                            const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                            const QmFieldNumbers& comparisonFields) try
    : QmSearchLeaf(node, fieldNumber, operatorCode) {
  // Ranges arrive as a flat list of low and high texts, and the loops below step through it in
  // twos, so an odd count would leave a value without a partner.
  if (ranges.size() % 2 != 0) {
    QmException::Throw("Odd number of elements in range list.", kNumeric);
  }
  RequireFieldType(NumericType<T>::kLetters, kNumeric);
  LoadArrays(singles, ranges);
  // Must be set before CheckFieldValueTypes(), which reads the member and not the argument.
  comparisonFields_ = comparisonFields;
  CheckFieldValueTypes();
}
QM_TRAIL("QmSearchLeafNumeric<NUMTYPE>()", kNumeric)

template <class T>
void QmSearchLeafNumeric<T>::LoadArrays(const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges) try {
  const auto convert = [](const char* text) {
    T value{};
    QmConvertValue(value, text, true);
    return value;
  };
  singles_.reserve(singles.size());
  for (const char* text : singles) {
    singles_.push_back(convert(text));
  }
  ranges_.reserve(ranges.size());
  for (const char* text : ranges) {
    ranges_.push_back(convert(text));
  }
  // Runs after the conversion because the ends must be compared as numbers: as texts, "9" would
  // sort after "10".
  FixupRangeValues();
}
QM_TRAIL_STD("LoadArrays()", kNumeric)

template <class T>
void QmSearchLeafNumeric<T>::FixupRangeValues() try {
  // The ends may be given in either order: 20 and 5 become 5 and 20. Unswapped, the test low <=
  // own and own <= high could never hold for such a pair.
  for (size_t i = 0; i + 1 < ranges_.size(); i += 2) {
    // Never true for a pair holding a NaN, which stays as it is.
    if (ranges_[i] > ranges_[i + 1]) {
      std::swap(ranges_[i], ranges_[i + 1]);
    }
  }
}
QM_TRAIL("FixupRangeValues()", "QmSearchLeafNumeric")

template <class T>
void QmSearchLeafNumeric<T>::CheckFieldValueTypes() const try {
  // Fields of other types pass, and their values are converted to T when a record is tested. The
  // check runs once, at construction, so AnyComparison() does not repeat it per record.
  for (const uint16_t field : comparisonFields_) {
    const char type = GetFile().FieldGetInfo(field).GetType();
    if (type == 'L' || type == 'B' || type == 'D') {
      QmException::Throw("All fields in statement must be comparable to a numeric field.", kEquals);
    }
  }
}
QM_TRAIL("CheckFieldValueTypes()", kNumeric)

template <class T>
bool QmSearchLeafNumeric<T>::ComparesWithOwnField() const noexcept {
  // Lets the leaves recognize a field compared with itself, which holds for =, <= and >= whatever
  // the record contains.
  return std::find(comparisonFields_.begin(), comparisonFields_.end(), GetFieldNumber()) != comparisonFields_.end();
}

// A blank field is not skipped: it enters the tests as the blank value of its type, like any other
// number.
template <class T>
T QmSearchLeafNumeric<T>::ReadOwnValue(const QmRecord& record) const {
  const uint16_t field = GetFieldNumber();
  return record.GetIsBlank(field) ? NumericType<T>::kBlank : NumericType<T>::Read(record, field);
}

template <class T>
template <class Test>
bool QmSearchLeafNumeric<T>::AnyComparison(const QmRecord& record, T own, Test test) const {
  // The own value is the first argument of the test and the converted field the second; the bound
  // leaf depends on this order. Stops at the first field that passes, and gives false without
  // comparison fields.
  for (const uint16_t field : comparisonFields_) {
    if (test(own, NumericType<T>::Convert(record, field))) {
      return true;
    }
  }
  return false;
}

template <class T>
void QmSearchLeafNumeric<T>::GetRangeValues(QmSearchRangeTexts& ranges) try {
  // Clearing before the resize gives fresh elements, so no earlier text remains where the values
  // are written. The flat list 5, 20, 30, 40 yields the pairs 5 to 20 and 30 to 40.
  ranges.clear();
  ranges.resize(ranges_.size() / 2);
  for (size_t i = 0; i < ranges.size(); ++i) {
    ranges.at(i).first << ranges_[2 * i];
    ranges.at(i).second << ranges_[2 * i + 1];
  }
}
QM_TRAIL_STD("GetRangeValues()", "QmSearchLeafNUmeric")

template <class T>
void QmSearchLeafNumeric<T>::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  values.resize(singles_.size());
  for (size_t i = 0; i < singles_.size(); ++i) {
    values.at(i) << singles_[i];
  }
}
QM_TRAIL_STD("GetSingleValues()", "QmSearchLeafNumeric")

template <class T>
QmSearchLeafNumericEquals<T>::QmSearchLeafNumericEquals(QmRelateNode& node, uint16_t fieldNumber,
                                                        const QmSearchValueTexts& singles,
                                                        const QmSearchValueTexts& ranges,
                                                        const QmFieldNumbers& comparisonFields)
    : QmSearchLeafNumeric<T>(node, fieldNumber, 0, singles, ranges, comparisonFields) {}

template <class T>
uint8_t QmSearchLeafNumericEquals<T>::CheckLeafForGenerality() try {
  return this->ComparesWithOwnField() ? QmSearchLeaf::kAlwaysTrue : QmSearchLeaf::kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", "QmSearchLeafEquals<NUMTYPE>")

template <class T>
bool QmSearchLeafNumericEquals<T>::ExecuteRapidSearch() try {
  // With comparison fields alone there is no constant to look up, so the index cannot help and the
  // records have to be read.
  if (this->GetIndexCount() == 0 || !this->HasValues()) {
    return false;
  }
  QmIndex& index = this->GetFile().GetIndex(this->GetFieldNumber());
  // A single value goes in with a null upper end, a range with both ends. The lookups share one
  // result, since a record needs to meet just one of the values or ranges.
  for (const T& value : this->singles_) {
    index.MaskedSearch(&value, nullptr, this->Result(), this->GetPendingSet(), false);
  }
  for (size_t i = 0; i + 1 < this->ranges_.size(); i += 2) {
    index.MaskedSearch(&this->ranges_[i], &this->ranges_[i + 1], this->Result(), this->GetPendingSet(), false);
  }
  // The lookups cover only the constants. The flag tells whether comparison fields remain, which
  // can be tested only on the records themselves.
  this->FinishRapidSearch(this->HasComparisons());
  return true;
}
QM_TRAIL("ExecuteRapidSearch()", kEquals)

// The values are tested on every record, indexed field or not (as the bounds are, below).
template <class T>
bool QmSearchLeafNumericEquals<T>::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  const T own = this->ReadOwnValue(record);
  // The cheap tests come first, and later ones run only while the outcome is false. With the
  // single 7 and the range 10 to 20, an own value of 10 fails the first test and passes the
  // second, as both ends are included.
  bool outcome = std::find(this->singles_.begin(), this->singles_.end(), own) != this->singles_.end();
  for (size_t i = 0; !outcome && i + 1 < this->ranges_.size(); i += 2) {
    outcome = this->ranges_[i] <= own && own <= this->ranges_[i + 1];
  }
  outcome = outcome || this->AnyComparison(record, own, [](T value, T other) { return value == other; });
  return outcome;
}
QM_TRAIL("TestRecord()", kEquals)

template <class T>
bool QmSearchLeafNumericEquals<T>::GetValueRanges(std::vector<std::pair<double, double>>& ranges) const {
  // The values of another field change from record to record, so no fixed ranges describe the
  // leaf. The caller's list is left untouched in this case.
  if (this->HasComparisons()) {
    return false;
  }
  ranges.clear();
  // A single value becomes a range with equal ends, 7 to 7. Integers of up to 32 bits convert to
  // double exactly, so the ends do not shift.
  for (const T value : this->singles_) {
    ranges.emplace_back(value, value);
  }
  for (size_t i = 0; i + 1 < this->ranges_.size(); i += 2) {
    ranges.emplace_back(this->ranges_[i], this->ranges_[i + 1]);
  }
  return true;
}

// The call paths name the kind.
template <bool AtMost>
constexpr const char* kBoundClass = AtMost ? kLTEquals : kGTEquals;

template <class T, bool AtMost>
QmSearchLeafNumericBound<T, AtMost>::QmSearchLeafNumericBound(QmRelateNode& node, uint16_t fieldNumber,
                                                              const QmSearchValueTexts& singles,
                                                              const QmSearchValueTexts& ranges,
                                                              const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafNumeric
  <T>(node, fieldNumber, AtMost ? 2 : 3, singles, ranges, comparisonFields) {
    // Needs the base constructor to have filled and ordered the arrays. From here on singles_
    // holds the one limit or nothing, and ranges_ is empty; the other methods rely on this.
    ReduceArraysToSingleValue();
  }
QM_TRAIL(AtMost ? "QmSearchLeafNumericLTEquals<NUMTYPE>()" : "QmSearchLeafNumericGTEquals<NUMTYPE>()",
         kBoundClass<AtMost>)

template <class T, bool AtMost>
void QmSearchLeafNumericBound<T, AtMost>::ReduceArraysToSingleValue() try {
  if (!this->HasValues()) {
    return;
  }
  // Meeting any one of several limits is the same as meeting the loosest. Starting from the
  // opposite end of the type lets every better value replace it: the single 5 and the range 10 to
  // 20 give at most 20, or at least 5.
  T bound = AtMost ? kLowest<T> : kHighest<T>;
  for (const std::vector<T>* values : {&this->singles_, &this->ranges_}) {
    for (const T value : *values) {
      if (AtMost ? value > bound : value < bound) {
        bound = value;
      }
    }
  }
  this->singles_.assign(1, bound);
  this->ranges_.clear();
}
QM_TRAIL_STD("ReduceArraysToSingleValue()", AtMost ? "QmSearchLeafNumericLTEquals" : "QmSearchLeafNumericGTEquals")

template <class T, bool AtMost>
uint8_t QmSearchLeafNumericBound<T, AtMost>::CheckLeafForGenerality() try {
  // A limit at the end of the type excludes nothing: for uint16_t, at most 65535 and at least 0
  // hold for every value.
  const bool boundAlwaysHolds =
      !this->singles_.empty() && this->singles_.front() == (AtMost ? kHighest<T> : kLowest<T>);
  return boundAlwaysHolds || this->ComparesWithOwnField() ? QmSearchLeaf::kAlwaysTrue : QmSearchLeaf::kDependsOnRecords;
}
QM_TRAIL("CheckLeafForGenerality()", AtMost ? "QmSearchLeafLTEquals<NUMTYPE>" : "QmSearchLeafGTEquals<NUMTYPE>")

template <class T, bool AtMost>
bool QmSearchLeafNumericBound<T, AtMost>::ExecuteRapidSearch() try {
  if (this->GetIndexCount() == 0 || this->singles_.empty()) {
    return false;
  }
  // The limit becomes a closed range with the end of the type on its open side: at most 20 on an
  // int16_t field searches -32768 to 20. Both ends are named variables because the search takes
  // their addresses.
  const T low = AtMost ? kLowest<T> : this->singles_.front();
  const T high = AtMost ? this->singles_.front() : kHighest<T>;
  this->GetFile()
      .GetIndex(this->GetFieldNumber())
      .MaskedSearch(&low, &high, this->Result(), this->GetPendingSet(), false);
  this->FinishRapidSearch(this->HasComparisons());
  return true;
}
QM_TRAIL("ExecuteRapidSearch()", kBoundClass<AtMost>)

// The bound is tested on every record, indexed field or not: the index has answered the records of the pass
// already, and a record the file adds or changes later is tested here alone.
template <class T, bool AtMost>
bool QmSearchLeafNumericBound<T, AtMost>::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  const T own = this->ReadOwnValue(record);
  // The check for an empty list must come first, as front() on an empty vector is undefined. A
  // leaf with comparison fields alone reaches that case.
  const bool outcome =
      (!this->singles_.empty() && Holds(own, this->singles_.front())) || this->AnyComparison(record, own, Holds);
  return outcome;
}
QM_TRAIL("TestRecord()", kBoundClass<AtMost>)

template <class T, bool AtMost>
bool QmSearchLeafNumericBound<T, AtMost>::GetValueRanges(std::vector<std::pair<double, double>>& ranges) const {
  if (this->HasComparisons()) {
    return false;
  }
  ranges.clear();
  // Infinity marks the open side here, so at most 20 gives minus infinity to 20. Without a limit
  // the list stays empty, and true then says that no value matches.
  if (!this->singles_.empty()) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const auto bound = static_cast<double>(this->singles_.front());
    ranges.emplace_back(AtMost ? -kInfinity : bound, AtMost ? bound : kInfinity);
  }
  return true;
}

// The template bodies are in this file, so other files can use only the types listed here. A
// further value type needs its NumericType specialization and a line for the base, the equals leaf
// and both bound leaves.
template class QmSearchLeafNumeric<int32_t>;
template class QmSearchLeafNumeric<uint32_t>;
template class QmSearchLeafNumeric<int16_t>;
template class QmSearchLeafNumeric<uint16_t>;
template class QmSearchLeafNumeric<double>;
template class QmSearchLeafNumericEquals<int32_t>;
template class QmSearchLeafNumericEquals<uint32_t>;
template class QmSearchLeafNumericEquals<int16_t>;
template class QmSearchLeafNumericEquals<uint16_t>;
template class QmSearchLeafNumericEquals<double>;
template class QmSearchLeafNumericBound<int32_t, true>;
template class QmSearchLeafNumericBound<uint32_t, true>;
template class QmSearchLeafNumericBound<int16_t, true>;
template class QmSearchLeafNumericBound<uint16_t, true>;
template class QmSearchLeafNumericBound<double, true>;
template class QmSearchLeafNumericBound<int32_t, false>;
template class QmSearchLeafNumericBound<uint32_t, false>;
template class QmSearchLeafNumericBound<int16_t, false>;
template class QmSearchLeafNumericBound<uint16_t, false>;
template class QmSearchLeafNumericBound<double, false>;
