/*
 * Tests memo fields against constant texts, either at the start of the memo or anywhere in it. The
 * shared constructor copies the values and refuses ranges, comparison fields and other field
 * types. For each record, TestRecord() first gets the record as one that can hold blobs, then
 * loads the memo into the caller's buffers and stops at the first matching value. Those buffers
 * are overwritten by each test, so two tests must not use them at once.
 */
#include "library/search/qm_search_leaf_memo.h"

#include <algorithm>
#include <string_view>

#include "library/core/qm_exception.h"
#include "library/files/qm_record.h"

namespace {

constexpr const char* kMemo = "QmSearchLeafMemo";
constexpr const char* kBegins = "QmSearchLeafMemoBegins";
constexpr const char* kContains = "QmSearchLeafMemoContains";

}  // namespace

QmSearchLeafMemo::QmSearchLeafMemo(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode,
                                   const QmSearchValueTexts& singles, const QmSearchValueTexts& ranges,
                                   const QmFieldNumbers& comparisonFields, const char* kind, const char* className) try
    : QmSearchLeaf(node, fieldNumber, operatorCode), singles_(singles.begin(), singles.end()) {
  // The order of the checks decides the error: a leaf given both ranges and a field of the wrong
  // type reports the ranges.
  if (!ranges.empty()) {
    QmException::ThrowFormatted("Cannot use range values with %s operator", className, kind);
  }
  if (!comparisonFields.empty()) {
    QmException::ThrowFormatted("Cannot use field values with %s operator ona MEMO field", className, kind);
  }
  RequireFieldType("B", className);
}
QM_TRAIL_STD("QmSearchLeafMemo()", kMemo)

void QmSearchLeafMemo::GetRangeValues(QmSearchRangeTexts& ranges) try { ranges.clear(); }
QM_TRAIL("GetRangeValues()", kMemo)

void QmSearchLeafMemo::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  for (const std::string& value : singles_) {
    values.emplace_back(value.c_str());
  }
}
QM_TRAIL_STD("GetSingleValues()", kMemo)

const QmRecordVariable& QmSearchLeafMemo::BlobRecord(const QmRecord& record, const char* noBlobMessage,
                                                     const char* className) {
  const auto* variable = dynamic_cast<const QmRecordVariable*>(&record);
  if (variable == nullptr) {
    QmException::Throw(noBlobMessage, className);
  }
  return *variable;
}

bool QmSearchLeafMemo::ReadMemo(const QmRecordVariable& record, QmBlob& memo) const {
  // A blank field leaves the buffer as it was, perhaps with the text of an earlier record, so
  // callers must check the result before reading memo.
  if (record.GetIsBlank(GetFieldNumber())) {
    return false;
  }
  record.GetBLOB(GetFieldNumber(), memo);
  return true;
}

template <class Compare>
QmSearchLeafMemoBegins<Compare>::QmSearchLeafMemoBegins(QmRelateNode& node, uint16_t fieldNumber,
                                                        const QmSearchValueTexts& singles,
                                                        const QmSearchValueTexts& ranges,
                                                        const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafMemo(node, fieldNumber, 8, singles, ranges, comparisonFields, "BeginsWith", kBegins) {}
QM_TRAIL("QmSearchLeafMemoBegins()", kBegins)

template <class Compare>
bool QmSearchLeafMemoBegins<Compare>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const {
  // Stands before the inner try, so its error gets no TestRecord() entry in the call path.
  const QmRecordVariable& memoRecord = BlobRecord(record, "Memo seraching requires blob support", kBegins);
  bool outcome = false;
  try {
    if (ReadMemo(memoRecord, texts.memo)) {
      // The length comes from the blob, so the text needs no terminating zero. The view holds only
      // until the buffer changes.
      const std::string_view memo(texts.memo.GetData(), static_cast<size_t>(texts.memo.GetLength()));
      outcome = std::any_of(singles_.begin(), singles_.end(),
                            [memo](const std::string& value) { return Compare::BeginsWith(memo, value); });
    }
  }
  QM_TRAIL("TestRecord()", kBegins)
  return outcome;
}

template <class Compare>
QmSearchLeafMemoContains<Compare>::QmSearchLeafMemoContains(QmRelateNode& node, uint16_t fieldNumber,
                                                            const QmSearchValueTexts& singles,
                                                            const QmSearchValueTexts& ranges,
                                                            const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafMemo(node, fieldNumber, 6, singles, ranges, comparisonFields, "Contains", kContains) {
  // Folding the values once here leaves only the memo to fold per record. GetSingleValues()
  // therefore returns the folded texts, LEASE for lease.
  for (std::string& value : singles_) {
    Compare::ToUpper(value);
  }
}
QM_TRAIL("QmSerachLeafMemoContains()", kContains)

template <class Compare>
bool QmSearchLeafMemoContains<Compare>::TestRecord(const QmRecord& record, QmSearchTexts& texts) const {
  const QmRecordVariable& memoRecord = BlobRecord(record, "Memo searching requires blob support", kContains);
  bool outcome = false;
  try {
    if (ReadMemo(memoRecord, texts.memo)) {
      std::string& upper = texts.upper;
      // Only the copy is folded; texts.memo keeps its letters. With the value LEASE, the memo "New
      // lease" becomes "NEW LEASE" and matches. Without values the outcome stays false.
      upper.assign(texts.memo.GetData(), static_cast<size_t>(texts.memo.GetLength()));
      Compare::ToUpper(upper);
      outcome = std::any_of(singles_.begin(), singles_.end(),
                            [&upper](const std::string& value) { return Compare::Contains(upper, value); });
    }
  }
  QM_TRAIL("TestRecord()", kContains)
  return outcome;
}

template class QmSearchLeafMemoBegins<QmAlphaCompareNoCase>;
template class QmSearchLeafMemoContains<QmAlphaCompareNoCase>;
