#include "library/search/qm_search_leaf_tautology.h"

#include <limits>

#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"

QmSearchLeafTautology::QmSearchLeafTautology(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode,
                                             bool outcome, const char* className)
    : QmSearchLeaf(node, fieldNumber, operatorCode), outcome_(outcome), className_(className) {}

bool QmSearchLeafTautology::ExecuteRapidSearch() try {
  if (outcome_) {
    Result().OrSet(GetPendingSet());
  } else {
    Result().RemoveSet(GetPendingSet());
  }
  GetPendingSet().ClearAllRecords();
  return true;
}
QM_TRAIL("ExecuteRapidSearch()", className_)

void QmSearchLeafTautology::GetRangeValues(QmSearchRangeTexts& ranges) try { ranges.clear(); }
QM_TRAIL("GetRangeValues()", className_)

void QmSearchLeafTautology::GetSingleValues(QmVector<QmString>& values) try { values.clear(); }
QM_TRAIL("GetSingleValues()", className_)

bool QmSearchLeafTautology::TestRecord(const QmRecord&, QmSearchTexts&) const try { return outcome_; }
QM_TRAIL("TestRecord()", className_)

bool QmSearchLeafTautology::GetValueRanges(std::vector<std::pair<double, double>>& ranges) const {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  ranges.clear();
  if (outcome_) {
    ranges.emplace_back(-kInfinity, kInfinity);
  }
  return true;
}

QmSearchLeafTautologyTrue::QmSearchLeafTautologyTrue(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode)
    : QmSearchLeafTautology(node, fieldNumber, operatorCode, true, "QmSearchLeafTautologyTrue") {}

QmSearchLeafTautologyFalse::QmSearchLeafTautologyFalse(QmRelateNode& node, uint16_t fieldNumber, uint8_t operatorCode)
    : QmSearchLeafTautology(node, fieldNumber, operatorCode, false, "QmSearchLeafTautologyFalse") {}
