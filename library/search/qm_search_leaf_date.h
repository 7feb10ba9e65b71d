// The date leaves: a date field (type D) tested against constant dates, ranges of dates and other date fields of the
// same record. A statement writes its dates in the date format of the leaf factory; each text is read back
// (unfiltered) once, at construction, into eight digits YYYYMMDD, whose byte order is the calendar order.
//   QmSearchLeafDateEquals    "=" (negated "!="): the date equals a value (each checked to be a date), lies in a
//                             range low <= d <= high (the ends are neither checked nor put in order: a range given
//                             latest date first holds no date), or equals a comparison field's date;
//   QmSearchLeafDateLTEquals  "<=" (negated ">"): at most the bound, the earliest of every value and range end, or
//                             at most a comparison field's date;
//   QmSearchLeafDateGTEquals  ">=" (negated "<"): at least the bound, the latest of them, or at least a comparison
//                             field's date.
// A field with the flag NonNativeDataSource also accepts a zero month and a zero day. A blank field compares as
// 00010101, the earliest date. On an indexed field the constant dates are answered through the index, with the same
// outcome as the record-by-record test; a leaf holding a value that is no calendar date (a zero month or day, an
// impossible range end) is tested record by record, since the index keeps day numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "library/files/qm_record_key.h"
#include "library/search/qm_search_leaf.h"

class QmTimestampFilter;

// Eight digits YYYYMMDD and a NUL; empty (a NUL first) for no date.
using QmDateDigits = std::array<char, 9>;

class QmSearchLeafDateEquals final : public QmSearchLeaf {
 public:
  // Reads the value texts with filter (used only here); a single value that is no valid date raises
  // QmMalformedDataException "\"%s\", unfiltered from \"%s\", is not a valid date!"; a comparison field that is no
  // date field raises "DATEs can only be compared with other DATEs".
  QmSearchLeafDateEquals(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                         const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields,
                         const QmTimestampFilter& filter);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;

 private:
  void LoadArrays(const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges, const QmTimestampFilter& filter);

  std::vector<QmDateDigits> singles_;
  // Pairs (low, high).
  std::vector<QmDateDigits> ranges_;
  QmFieldNumbers comparisonFields_;
};

// The two bound kinds: at most (LTEquals) the earliest, or at least (GTEquals) the latest, of every value and range
// end; without values the leaf has no bound.
template <bool AtMost>
class QmSearchLeafDateBound final : public QmSearchLeaf {
 public:
  // A bound that is no valid date raises QmMalformedDataException "\"%s\" is not a valid date!"; a comparison
  // field that is no date field raises "Only DATE fields are allowed; \"%s\" is not a date field".
  QmSearchLeafDateBound(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                        const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields,
                        const QmTimestampFilter& filter);

  // Always true when the bound is the latest (LTEquals) or the earliest (GTEquals) date.
  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  // Nothing.
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  // The bound, or one empty text without one.
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;

 private:
  void ReduceArraysToSingleValue(const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                 const QmTimestampFilter& filter);

  QmDateDigits bound_{};
  QmFieldNumbers comparisonFields_;
};

using QmSearchLeafDateLTEquals = QmSearchLeafDateBound<true>;
using QmSearchLeafDateGTEquals = QmSearchLeafDateBound<false>;

extern template class QmSearchLeafDateBound<true>;
extern template class QmSearchLeafDateBound<false>;
