// The constant leaves that replace a leaf whose outcome does not depend on the records: QmSearchLeafTautologyTrue
// selects every record, QmSearchLeafTautologyFalse none. They answer the whole pending set at once and read no
// record; a record the file adds or changes later gets the constant outcome too.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/search/qm_search_leaf.h"

class QmSearchLeafTautology : public QmSearchLeaf {
 public:
  // Never replaced again.
  uint8_t CheckLeafForGenerality() override { return kDependsOnRecords; }
  bool ExecuteRapidSearch() override;
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  void GetSingleValues(QmVector<QmString>& values) override;
  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
  // Every value, or none.
  bool GetValueRanges(std::vector<std::pair<double, double>>& ranges) const override;

 protected:
  // The replaced leaf's relate node, field and operator; the outcome of every record; the class named in call
  // paths.
  QmSearchLeafTautology(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode, bool outcome,
                        const char* className);

 private:
  bool outcome_;
  const char* className_;
};

class QmSearchLeafTautologyTrue final : public QmSearchLeafTautology {
 public:
  QmSearchLeafTautologyTrue(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode);
};

class QmSearchLeafTautologyFalse final : public QmSearchLeafTautology {
 public:
  QmSearchLeafTautologyFalse(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode);
};
