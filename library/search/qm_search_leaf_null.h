// QmSearchLeafNull: selects the records whose field is blank ("= #Missing#"; negated, "!= #Missing#"), on a field
// of any type. It never uses an index: every pending record is read.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/files/qm_record_key.h"
#include "library/search/qm_search_leaf.h"

class QmSearchLeafNull final : public QmSearchLeaf {
 public:
  // The value lists are ignored.
  QmSearchLeafNull(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode, const QmSearchValueTexts& singles,
                   const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  uint8_t CheckLeafForGenerality() override { return kDependsOnRecords; }
  bool ExecuteRapidSearch() override { return false; }
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  // One empty text.
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
  // No value: a field that holds one is not blank.
  bool GetValueRanges(std::vector<std::pair<double, double>>& ranges) const override;
};
