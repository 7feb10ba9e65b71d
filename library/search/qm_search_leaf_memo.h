// The memo leaves: a memo field (a blob field, type B, holding a long text) tested against constant texts, without
// regard to letter case (the policy, qm_alpha_compare.h):
//   QmSearchLeafMemoContains<C>  "&" (negated "!&"): a value occurs in the memo;
//   QmSearchLeafMemoBegins<C>    "&>": the memo begins with a value.
// They take single values only, never use an index (every pending record is read), and a blank memo matches no
// value. The records must be able to hold blobs (QmRecordVariable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/files/qm_blob.h"
#include "library/files/qm_record_key.h"
#include "library/search/qm_alpha_compare.h"
#include "library/search/qm_search_leaf.h"

class QmRecordVariable;

class QmSearchLeafMemo : public QmSearchLeaf {
 public:
  // Never replaced by a constant leaf.
  uint8_t CheckLeafForGenerality() override { return kDependsOnRecords; }
  // Nothing to answer through an index.
  bool ExecuteRapidSearch() override { return false; }
  // Nothing: ranges are refused.
  void GetRangeValues(QmSearchRangeTexts& ranges) override;
  void GetSingleValues(QmVector<QmString>& values) override;

 protected:
  // Range values raise "Cannot use range values with <kind> operator" and comparison fields "Cannot use field values
  // with <kind> operator ona MEMO field", kind BeginsWith or Contains. The field must be a memo field.
  QmSearchLeafMemo(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode, const QmSearchValueTexts& singles,
                   const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields, const char* kind,
                   const char* className);

  // The record as one that can hold blobs; any other raises noBlobMessage (with no call path of its own).
  static const QmRecordVariable& BlobRecord(const QmRecord& record, const char* noBlobMessage, const char* className);
  // The record's memo into the buffer; false when the field is blank.
  bool ReadMemo(const QmRecordVariable& record, QmBlob& memo) const;

  std::vector<std::string> singles_;
};

template <class Compare>
class QmSearchLeafMemoBegins final : public QmSearchLeafMemo {
 public:
  QmSearchLeafMemoBegins(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                         const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
};

// Keeps its values upper-cased.
template <class Compare>
class QmSearchLeafMemoContains final : public QmSearchLeafMemo {
 public:
  QmSearchLeafMemoContains(QmRelateNode& node, uint16_t fieldNumber, const QmSearchValueTexts& singles,
                           const QmSearchValueTexts& ranges, const QmFieldNumbers& comparisonFields);

  bool TestRecord(const QmRecord& record, QmSearchTexts& texts) const override;
};

extern template class QmSearchLeafMemoBegins<QmAlphaCompareNoCase>;
extern template class QmSearchLeafMemoContains<QmAlphaCompareNoCase>;
