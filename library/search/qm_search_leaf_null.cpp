/*
 * Selects records by asking each one whether the field is blank, so the leaf keeps no values and
 * reports a single empty text in their place.
 */
#include "library/search/qm_search_leaf_null.h"

#include "library/core/qm_exception.h"
#include "library/files/qm_record.h"

namespace {

constexpr const char* kClassName = "QmSearchLeafNull";

}  // namespace

QmSearchLeafNull::QmSearchLeafNull(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode,
                                   const QmSearchValueTexts&, const QmSearchValueTexts&, const QmFieldNumbers&)
    : QmSearchLeaf(node, fieldNumber, operatorCode) {}

void QmSearchLeafNull::GetRangeValues(QmSearchRangeTexts& ranges) try { ranges.clear(); }
QM_TRAIL("GetRangeValues()", kClassName)

void QmSearchLeafNull::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  values.emplace_back();
}
QM_TRAIL_STD("GetSingleValues()", kClassName)

bool QmSearchLeafNull::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  return record.GetIsBlank(GetFieldNumber());
}
QM_TRAIL("TestRecord()", kClassName)

bool QmSearchLeafNull::GetValueRanges(std::vector<std::pair<double, double>>& ranges) const {
  // The empty list with true says that no value of the field can satisfy the leaf; false would say
  // that the ranges cannot be told.
  ranges.clear();
  return true;
}
