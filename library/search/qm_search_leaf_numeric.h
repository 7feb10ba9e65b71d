// The numeric leaves: a field of type I (T = int32_t), W (uint32_t), S (int16_t), U (uint16_t), N or $ (double)
// tested against constant values and inclusive ranges, and against other fields of the same record.
//   QmSearchLeafNumericEquals<T>    "=" (negated "!="): the field equals a value, lies in a range (low <= v <= high;
//                                   a range given high end first is swapped) or equals a comparison field;
//   QmSearchLeafNumericLTEquals<T>  "<=" (negated ">"): the field is at most the bound (the largest of the values and
//                                   range ends) or at most a comparison field;
//   QmSearchLeafNumericGTEquals<T>  ">=" (negated "<"): the field is at least the bound (the smallest) or at least a
//                                   comparison field.
// Value texts are converted once, at construction, with T's conversion (leading blanks allowed). On an indexed field
// the values are answered from the index alone (ExecuteRapidSearch); comparison fields are always read record by
// record. A blank field takes part as the record model's blank value of its type (-2147483648, 0, -32768, 0,
// -1e30), as the index holds it; doubles compare exactly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/files/qm_record_key.h"
#include "library/search/qm_search_leaf.h"

template <class T>
class QmSearchLeafNumeric : public QmSearchLeaf {
 public:
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  void GetSingleValues(QmVector<QmString>& values) override;

 protected:
  // singles: value texts; ranges: value texts in pairs (low, high, ...; an odd count raises "Odd number of elements
  // in range list."); comparisonFields: fields of the same file, none of type L, B or D. The field must be of a
  // type of T.
  QmSearchLeafNumeric(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode, const QmSearchValueTexts& singles,
                      const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  bool HasValues() const noexcept { return !singles_.empty() || !ranges_.empty(); }
  bool HasComparisons() const noexcept { return !comparisonFields_.empty(); }
  bool ComparesWithOwnField() const noexcept;
  // The field's value in the record; blank reads as T's blank value.
  T ReadOwnValue(const QmRecord& record) const;
  // Whether any comparison field satisfies test(own value, field value).
  template <class Test>
  bool AnyComparison(const QmRecord& record, T own, Test test) const;

  std::vector<T> singles_;
  // Pairs (low, high) with low not above high.
  std::vector<T> ranges_;
  QmFieldNumbers comparisonFields_;

 private:
  void LoadArrays(const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges);
  void FixupRangeValues();
  void CheckFieldValueTypes() const;
};

template <class T>
class QmSearchLeafNumericEquals final : public QmSearchLeafNumeric<T> {
 public:
  QmSearchLeafNumericEquals(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                            const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
  // The values and the ranges, without comparison fields.
  bool GetValueRanges(std::vector<std::pair<double, double>>& ranges) const override;
};

// The two bound kinds: at most (LTEquals) and at least (GTEquals) the bound, the largest or the smallest of the
// values and range ends.
template <class T, bool AtMost>
class QmSearchLeafNumericBound final : public QmSearchLeafNumeric<T> {
 public:
  QmSearchLeafNumericBound(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                           const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
  // Up to or from the bound, without comparison fields.
  bool GetValueRanges(std::vector<std::pair<double, double>>& ranges) const override;

 private:
  // Folds the values into the one bound.
  void ReduceArraysToSingleValue();
  static bool Holds(T value, T bound) noexcept { return AtMost ? value <= bound : value >= bound; }
};

template <class T>
using QmSearchLeafNumericLTEquals = QmSearchLeafNumericBound<T, true>;
template <class T>
using QmSearchLeafNumericGTEquals = QmSearchLeafNumericBound<T, false>;

// The five value types, instantiated in the library.
extern template class QmSearchLeafNumeric<int32_t>;
extern template class QmSearchLeafNumeric<uint32_t>;
extern template class QmSearchLeafNumeric<int16_t>;
extern template class QmSearchLeafNumeric<uint16_t>;
extern template class QmSearchLeafNumeric<double>;
extern template class QmSearchLeafNumericEquals<int32_t>;
extern template class QmSearchLeafNumericEquals<uint32_t>;
extern template class QmSearchLeafNumericEquals<int16_t>;
extern template class QmSearchLeafNumericEquals<uint16_t>;
extern template class QmSearchLeafNumericEquals<double>;
extern template class QmSearchLeafNumericBound<int32_t, true>;
extern template class QmSearchLeafNumericBound<uint32_t, true>;
extern template class QmSearchLeafNumericBound<int16_t, true>;
extern template class QmSearchLeafNumericBound<uint16_t, true>;
extern template class QmSearchLeafNumericBound<double, true>;
extern template class QmSearchLeafNumericBound<int32_t, false>;
extern template class QmSearchLeafNumericBound<uint32_t, false>;
extern template class QmSearchLeafNumericBound<int16_t, false>;
extern template class QmSearchLeafNumericBound<uint16_t, false>;
extern template class QmSearchLeafNumericBound<double, false>;
