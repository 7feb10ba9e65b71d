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

bool QmSearchLeafMemo::ReadMemo(const QmRecordVariable& record) {
  if (record.GetIsBlank(GetFieldNumber())) {
    return false;
  }
  record.GetBLOB(GetFieldNumber(), memo_);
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
void QmSearchLeafMemoBegins<Compare>::SingleRecordVerify(const QmRecord& record, int32_t recordNumber) {
  if (!IsPending(recordNumber)) {
    return;
  }
  const QmRecordVariable& memoRecord = BlobRecord(record, "Memo seraching requires blob support", kBegins);
  bool outcome = false;
  try {
    if (ReadMemo(memoRecord)) {
      const std::string_view memo(memo_.GetData(), static_cast<size_t>(memo_.GetLength()));
      outcome = std::any_of(singles_.begin(), singles_.end(),
                            [memo](const std::string& value) { return Compare::BeginsWith(memo, value); });
    }
  }
  QM_TRAIL("SingleRecordVerify()", kBegins)
  Decide(recordNumber, outcome);
}

template <class Compare>
QmSearchLeafMemoContains<Compare>::QmSearchLeafMemoContains(QmRelateNode& node, uint16_t fieldNumber,
                                                            const QmSearchValueTexts& singles,
                                                            const QmSearchValueTexts& ranges,
                                                            const QmFieldNumbers& comparisonFields) try
    : QmSearchLeafMemo(node, fieldNumber, 6, singles, ranges, comparisonFields, "Contains", kContains) {
  for (std::string& value : singles_) {
    Compare::ToUpper(value);
  }
}
QM_TRAIL("QmSerachLeafMemoContains()", kContains)

template <class Compare>
void QmSearchLeafMemoContains<Compare>::SingleRecordVerify(const QmRecord& record, int32_t recordNumber) {
  if (!IsPending(recordNumber)) {
    return;
  }
  const QmRecordVariable& memoRecord = BlobRecord(record, "Memo searching requires blob support", kContains);
  bool outcome = false;
  try {
    if (ReadMemo(memoRecord)) {
      upper_.assign(memo_.GetData(), static_cast<size_t>(memo_.GetLength()));
      Compare::ToUpper(upper_);
      outcome = std::any_of(singles_.begin(), singles_.end(),
                            [this](const std::string& value) { return Compare::Contains(upper_, value); });
    }
  }
  QM_TRAIL("SingleRecordVerify()", kContains)
  Decide(recordNumber, outcome);
}

template class QmSearchLeafMemoBegins<QmAlphaCompareNoCase>;
template class QmSearchLeafMemoContains<QmAlphaCompareNoCase>;
