// QmSearchLeafFactory: builds the leaf of one simple search from the type letter of the searched field and the
// operator code (0 "=", 1 "!=", 2 "<=", 3 ">=", 4 "<", 5 ">", 6 "&", 7 "!&", 8 "&>", 9 "=[Select First]",
// 10 "=[Select Last]", 11 "||", 12 missing, 13 not missing). The negative operators are the positive kinds negated:
// "!=" the equals leaf, "<" the at-least leaf, ">" the at-most leaf, "!&" the contains leaf, 13 the missing leaf. A
// leaf whose outcome does not depend on the records becomes a constant leaf. Codes 9 to 11 are read by the
// tokenizer but no field type takes them.
//
// The factory also carries the date filter with which date leaves read the dates of a statement: the date format
// given, by default "%04y%02m%02d" (YYYYMMDD).
#pragma once

#include <cstdint>
#include <memory>

#include "library/files/qm_record_key.h"
#include "library/formats/qm_timestamp_filter.h"
#include "library/search/qm_search_leaf.h"

class QmSearchLeafFactory {
 public:
  // A null or empty format is the default.
  explicit QmSearchLeafFactory(const char* dateFormat);

  // The leaf of the field's type for the operator; a type letter without leaves raises "Unknown field type '%c'",
  // an operator the type does not take "<Type> fields do not support given operator". Errors of a leaf's
  // constructor pass through.
  std::unique_ptr<QmSearchLeaf> Instantiate(uint8_t operatorCode, QmRelateNode& node, uint16_t fieldNumber,
                                            const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                            const QmFieldNumbers& comparisonFields);
  // The leaf, or its constant replacement when it holds for every record or for none (the leaf is then deleted).
  static std::unique_ptr<QmSearchLeaf> MakeGeneralized(std::unique_ptr<QmSearchLeaf> leaf);

  const QmDateFilter& GetDateFilter() const noexcept { return dateFilter_; }

 private:
  QmDateFilter dateFilter_;
};
