// The alpha leaves: a text field (type A) tested against constant texts, ranges of texts and other text fields of
// the same record, every comparison without regard to letter case (the policy, qm_alpha_compare.h):
//   QmSearchLeafAlphaEquals<C>    "=" (negated "!="): the text equals a value, lies in a range (low <= t <= high;
//                                 a range given high end first is swapped) or equals a comparison field's text;
//   QmSearchLeafAlphaLTEquals<C>  "<=" (negated ">"): the text is at most the bound, the smallest of the values, or
//                                 at most a comparison field's text;
//   QmSearchLeafAlphaGTEquals<C>  ">=" (negated "<"): at least the bound, the largest of the values, or at least a
//                                 comparison field's text;
//   QmSearchLeafAlphaContains<C>  "&" (negated "!&"): a value, or a comparison field's text, occurs in the text;
//   QmSearchLeafAlphaBegins<C>    "&>": the text begins with a value or with a comparison field's text.
// A field's text is what the record returns trimmed (its driver's trimming; a blank field reads as the empty text).
// On an indexed field the constant values are answered through the index's caseless key order, with the same
// outcome as the record-by-record test; comparisons with other fields are always made record by record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/core/qm_vector.h"
#include "library/files/qm_record_key.h"
#include "library/search/qm_alpha_compare.h"
#include "library/search/qm_search_leaf.h"

class QmFile;
class QmRecord;

// The comparison fields of an alpha leaf, and the reading of field texts from records into the caller's buffers,
// sized from the fields.
class QmAlphaFieldTexts {
 public:
  // The fields must be text fields of the file ("Only ALPHA fields are allowed; \"%s\" is not an alpha field").
  QmAlphaFieldTexts(QmFile& file, const QmFieldNumbers& comparisonFields, const char* className);

  const QmFieldNumbers& GetFields() const noexcept { return fields_; }
  bool Includes(uint16_t field) const noexcept;
  // The field's text in the record, in texts.own; valid until the next ReadOwn with the same buffers.
  static std::string_view ReadOwn(const QmRecord& record, uint16_t field, QmSearchTexts& texts) {
    return Read(record, field, texts.own);
  }
  // The same, upper-cased.
  static std::string_view ReadOwnUpper(const QmRecord& record, uint16_t field, QmSearchTexts& texts);
  // Whether test(own text, comparison field's text) holds for a comparison field, tried in order; the texts are read
  // into texts.other.
  template <class Test>
  bool Any(const QmRecord& record, std::string_view own, QmSearchTexts& texts, Test test) const {
    for (const uint16_t field : fields_) {
      if (test(own, Read(record, field, texts.other))) {
        return true;
      }
    }
    return false;
  }

 private:
  static std::string_view Read(const QmRecord& record, uint16_t field, QmLineVector<char>& buffer);

  QmFieldNumbers fields_;
};

// Holds the values of the Equals, Begins and Contains kinds.
class QmSearchLeafAlpha : public QmSearchLeaf {
 public:
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  void GetSingleValues(QmVector<QmString>& values) override;

 protected:
  // singles: value texts; ranges: value texts in pairs (low, high, ...; an odd count raises "Odd number of elements
  // in range list."); comparisonFields: text fields of the same file. The field must be a text field.
  QmSearchLeafAlpha(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode, const QmSearchValueTexts& singles,
                    const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields, const char* className);

  bool HasValues() const noexcept { return !singles_.empty() || !ranges_.empty(); }
  // Whether a comparison field is the leaf's own field.
  bool ComparesWithOwnField() const noexcept { return fields_.Includes(GetFieldNumber()); }

  std::vector<std::string> singles_;
  // Pairs (low, high).
  std::vector<std::string> ranges_;
  QmAlphaFieldTexts fields_;
};

template <class Compare>
class QmSearchLeafAlphaEquals final : public QmSearchLeafAlpha {
 public:
  QmSearchLeafAlphaEquals(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                          const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
};

template <class Compare>
class QmSearchLeafAlphaBegins final : public QmSearchLeafAlpha {
 public:
  // Range values raise "Cannot use range values with BeginsWith operator".
  QmSearchLeafAlphaBegins(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                          const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
};

// Keeps its values upper-cased.
template <class Compare>
class QmSearchLeafAlphaContains final : public QmSearchLeafAlpha {
 public:
  // Range values raise "Cannot use range values with Contains operator".
  QmSearchLeafAlphaContains(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                            const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
};

// The two bound kinds: at most (LTEquals) the smallest value or at least (GTEquals) the largest, the first of equal
// ones; without values the leaf has no bound.
template <class Compare, bool AtMost>
class QmSearchLeafAlphaBound final : public QmSearchLeaf {
 public:
  // Range values raise "Range values are nonsense for less than or equals" (or "greater than or equals").
  QmSearchLeafAlphaBound(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                         const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  // Always false without a bound and comparison fields; always true when compared with its own field.
  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  // Nothing.
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  // The bound, or one empty text without one.
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;

 private:
  static bool Holds(std::string_view text, std::string_view bound) noexcept {
    const int order = Compare::Compare(text, bound);
    return AtMost ? order <= 0 : order >= 0;
  }

  std::optional<std::string> bound_;
  QmAlphaFieldTexts fields_;
};

template <class Compare>
using QmSearchLeafAlphaLTEquals = QmSearchLeafAlphaBound<Compare, true>;
template <class Compare>
using QmSearchLeafAlphaGTEquals = QmSearchLeafAlphaBound<Compare, false>;

extern template class QmSearchLeafAlphaEquals<QmAlphaCompareNoCase>;
extern template class QmSearchLeafAlphaBegins<QmAlphaCompareNoCase>;
extern template class QmSearchLeafAlphaContains<QmAlphaCompareNoCase>;
extern template class QmSearchLeafAlphaBound<QmAlphaCompareNoCase, true>;
extern template class QmSearchLeafAlphaBound<QmAlphaCompareNoCase, false>;
