// QmSearchLeafBooleanEquals: a logical field (type L) tested against one truth value ("=", negated "!=") and against
// other fields of the same record. A value text reads as true when it is "1", "yes" or "true" in any case, as false
// otherwise; a list holding both truth values is true for every record. A blank field reads as false.
#pragma once

#include <cstdint>

#include "library/files/qm_record_key.h"
#include "library/search/qm_search_leaf.h"

class QmSearchLeafBooleanEquals final : public QmSearchLeaf {
 public:
  // Range values raise "Range values make no sense for a BOOLEAN field.".
  QmSearchLeafBooleanEquals(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                            const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  // Always true when both truth values were given.
  uint8_t CheckLeafForGenerality() override;
  bool ExecuteRapidSearch() override;
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  // "true" or "false" (also when no value was given).
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;

 private:
  void ConvertArrayToSingleValue(const QmSearchValueTexts& singles);

  bool value_ = false;
  // Whether the value texts came down to one truth value.
  bool singleValue_ = false;
  QmFieldNumbers comparisonFields_;
};
