/*
 * Answers whether a logical field holds a wanted truth value or agrees with another field of its
 * record. The constructor boils the value texts down to two flags, value_ and singleValue_, and
 * the other methods read their meaning from the pair: one wanted value, none at all, or both.
 * CheckLeafForGenerality recognises the case of both, ExecuteRapidSearch can use the index for one
 * wanted value only, and TestRecord decides for a single record, comparison fields included.
 */
#include "library/search/qm_search_leaf_boolean.h"

#include <cstring>

#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"
#include "library/files/qm_index.h"
#include "library/files/qm_record.h"

namespace {

constexpr const char* kClassName = "QmSearchLeafBooleanEquals";

// The word must be given in lower case, since only text is folded, and only its letters A to Z.
bool EqualsIgnoringCase(const char* text, const char* word) noexcept {
  for (; *text != '\0' && *word != '\0'; ++text, ++word) {
    const char ch = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (ch != *word) {
      return false;
    }
  }
  // Both texts must have ended here: "yesterday" against "yes" leaves the loop at the 't' and is
  // no match.
  return *text == *word;
}

bool ReadsTrue(const char* text) noexcept {
  return std::strcmp(text, "1") == 0 || EqualsIgnoringCase(text, "yes") || EqualsIgnoringCase(text, "true");
}

// A logical field's truth value (blank: false); the record model's conversion for a field of another type. The
// conversion refuses logical fields, which are what a logical field is most often compared with.
bool TruthOf(const QmRecord& record, uint16_t field) {
  if (record.GetFieldType(field) == 'L') {
    return !record.GetIsBlank(field) && record.GetBoolean(field);
  }
  return record.GetFieldAsBoolean(field);
}

}  // namespace

QmSearchLeafBooleanEquals::QmSearchLeafBooleanEquals(QmRelateNode& node, uint16_t fieldNumber,
                                                     const QmSearchValueTexts& singles,
                                                     const QmSearchValueTexts& ranges,
                                                     const QmFieldNumbers& comparisonFields) try
    : QmSearchLeaf(node, fieldNumber, 0) {
  if (!ranges.empty()) {
    QmException::Throw("Range values make no sense for a BOOLEAN field.", kClassName);
  }
  RequireFieldType("L", kClassName);
  ConvertArrayToSingleValue(singles);
  try {
    comparisonFields_ = comparisonFields;
  }
  QM_TRAIL_STD("CopyFieldArray()", kClassName)
}
QM_TRAIL("QmSearchLeafBooleanEquals()", kClassName)

void QmSearchLeafBooleanEquals::ConvertArrayToSingleValue(const QmSearchValueTexts& singles) try {
  value_ = false;
  singleValue_ = false;
  if (singles.empty()) {
    return;
  }
  value_ = ReadsTrue(singles.front());
  singleValue_ = true;
  // Stops at the first text that disagrees with the first one: for "yes", "1", "no" the third
  // reads false against value_ true, and singleValue_ drops to false.
  for (size_t i = 1; singleValue_ && i < singles.size(); ++i) {
    singleValue_ = ReadsTrue(singles.at(i)) == value_;
  }
  if (!singleValue_) {
    // With singleValue_ false, value_ tells the two remaining cases apart: true for a list with
    // both truth values, false for an empty list, which can match through comparison fields only.
    value_ = true;
  }
}
QM_TRAIL("ConvertArrayToSingleValue()", kClassName)

uint8_t QmSearchLeafBooleanEquals::CheckLeafForGenerality() {
  return value_ && !singleValue_ ? kAlwaysTrue : kDependsOnRecords;
}

bool QmSearchLeafBooleanEquals::ExecuteRapidSearch() try {
  if (GetIndexCount() == 0 || !singleValue_) {
    return false;
  }
  // The index is searched with a one-byte key, 1 for true and 0 for false.
  const unsigned char value = value_ ? 1 : 0;
  GetFile().GetIndex(GetFieldNumber()).MaskedSearch(&value, nullptr, Result(), GetPendingSet(), false);
  FinishRapidSearch(!comparisonFields_.empty());
  return true;
}
QM_TRAIL("ExecuteRapidSearch()", kClassName)

void QmSearchLeafBooleanEquals::GetRangeValues(QmSearchRangeTexts& ranges) try { ranges.clear(); }
QM_TRAIL("GetRangeValues()", kClassName)

void QmSearchLeafBooleanEquals::GetSingleValues(QmVector<QmString>& values) try {
  values.clear();
  values.push_back(QmString(value_ ? "true" : "false"));
}
QM_TRAIL_STD("GetSingleValues()", kClassName)

// The value is tested on every record, indexed field or not: the index has answered the records of the pass
// already, and a record the file adds or changes later is tested here alone.
bool QmSearchLeafBooleanEquals::TestRecord(const QmRecord& record, QmSearchTexts&) const try {
  const bool own = TruthOf(record, GetFieldNumber());
  bool outcome = singleValue_ && own == value_;
  for (size_t i = 0; !outcome && i < comparisonFields_.size(); ++i) {
    outcome = own == TruthOf(record, comparisonFields_.at(i));
  }
  return outcome;
}
QM_TRAIL("TestRecord()", kClassName)
