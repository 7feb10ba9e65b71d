/*
 * Turns a field, an operator code and value texts into the search leaf that answers the
 * comparison. Instantiate splits the code into a positive kind and a negation and lets the field's
 * type choose the builder, which makes the leaf of that kind or returns null. The negation is
 * applied to the finished leaf, and MakeGeneralized then replaces a leaf whose outcome is the same
 * for every record by a constant one. That order matters, since the constant depends on the
 * negation.
 */
#include "library/search/qm_search_leaf_factory.h"

#include <utility>

#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/search/qm_alpha_compare.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_search_leaf_alpha.h"
#include "library/search/qm_search_leaf_boolean.h"
#include "library/search/qm_search_leaf_date.h"
#include "library/search/qm_search_leaf_memo.h"
#include "library/search/qm_search_leaf_null.h"
#include "library/search/qm_search_leaf_numeric.h"
#include "library/search/qm_search_leaf_tautology.h"

namespace {

constexpr const char* kClassName = "QmSearchLeafFactory";
// Year, month and day without separators, so 5 March 2024 is written 20240305.
constexpr const char* kDefaultDateFormat = "%04y%02m%02d";

// The positive kinds of leaf; an operator code is one of them, negated or not.
enum class Kind { kEquals, kAtMost, kAtLeast, kContains, kBegins, kMissing, kNone };

struct Operator {
  Kind kind;
  bool negated;
};

// Strict comparisons have no kind of their own: code 5, greater than, is at most negated, and code
// 4, less than, is at least negated. Codes not listed, such as 9, give kNone, for which the
// builders return null and Instantiate raises its error.
Operator OperatorOf(uint8_t code) noexcept {
  switch (code) {
    case 0:
      return {Kind::kEquals, false};
    case 1:
      return {Kind::kEquals, true};
    case 2:
      return {Kind::kAtMost, false};
    case 3:
      return {Kind::kAtLeast, false};
    case 4:
      return {Kind::kAtLeast, true};
    case 5:
      return {Kind::kAtMost, true};
    case 6:
      return {Kind::kContains, false};
    case 7:
      return {Kind::kContains, true};
    case 8:
      return {Kind::kBegins, false};
    case 12:
      return {Kind::kMissing, false};
    case 13:
      return {Kind::kMissing, true};
    default:
      return {Kind::kNone, false};
  }
}

// What every builder is handed.
struct LeafArguments {
  // Everything but the field number is a reference to an argument of Instantiate, so the struct
  // must not outlive that call.
  QmRelateNode& node;
  uint16_t field;
  const QmSearchValueTexts& singles;
  const QmSearchValueTexts& ranges;
  const QmFieldNumbers& fields;
};

// Relies on the leaf classes sharing one order of constructor arguments. Extra arguments follow at
// the end; the date leaves use this for their filter.
template <class Leaf, class... Extra>
std::unique_ptr<QmSearchLeaf> Make(const LeafArguments& a, Extra&&... extra) {
  return std::make_unique<Leaf>(a.node, a.field, a.singles, a.ranges, a.fields, std::forward<Extra>(extra)...);
}

// Unlike the leaves built through Make, this one takes an operator code. It gets the positive code
// 12 for code 13 as well, since Instantiate negates it afterwards.
std::unique_ptr<QmSearchLeaf> MakeMissing(const LeafArguments& a) {
  return std::make_unique<QmSearchLeafNull>(a.node, a.field, 12, a.singles, a.ranges, a.fields);
}

// Each builder makes the positive leaf of the kind, or none when the type does not take it.
std::unique_ptr<QmSearchLeaf> CreateAlpha(Kind kind, const LeafArguments& a) try {
  using Compare = QmAlphaCompareNoCase;
  switch (kind) {
    case Kind::kEquals:
      return Make<QmSearchLeafAlphaEquals<Compare>>(a);
    case Kind::kAtMost:
      return Make<QmSearchLeafAlphaLTEquals<Compare>>(a);
    case Kind::kAtLeast:
      return Make<QmSearchLeafAlphaGTEquals<Compare>>(a);
    case Kind::kContains:
      return Make<QmSearchLeafAlphaContains<Compare>>(a);
    case Kind::kBegins:
      return Make<QmSearchLeafAlphaBegins<Compare>>(a);
    case Kind::kMissing:
      return MakeMissing(a);
    default:
      return nullptr;
  }
}
QM_TRAIL_STD("CreateAlpha()", kClassName)

std::unique_ptr<QmSearchLeaf> CreateBLOB(Kind kind, const LeafArguments& a) try {
  using Compare = QmAlphaCompareNoCase;
  // Equality and the two bounds are not offered for this type, so codes 0 to 5 end in the error of
  // Instantiate.
  switch (kind) {
    case Kind::kContains:
      return Make<QmSearchLeafMemoContains<Compare>>(a);
    case Kind::kBegins:
      return Make<QmSearchLeafMemoBegins<Compare>>(a);
    case Kind::kMissing:
      return MakeMissing(a);
    default:
      return nullptr;
  }
}
QM_TRAIL_STD("CreateBLOB()", kClassName)

std::unique_ptr<QmSearchLeaf> CreateDate(Kind kind, const LeafArguments& a, const QmTimestampFilter& filter) try {
  switch (kind) {
    case Kind::kEquals:
      return Make<QmSearchLeafDateEquals>(a, filter);
    case Kind::kAtMost:
      return Make<QmSearchLeafDateLTEquals>(a, filter);
    case Kind::kAtLeast:
      return Make<QmSearchLeafDateGTEquals>(a, filter);
    case Kind::kMissing:
      return MakeMissing(a);
    default:
      return nullptr;
  }
}
QM_TRAIL_STD("CreateDate()", kClassName)

std::unique_ptr<QmSearchLeaf> CreateBoolean(Kind kind, const LeafArguments& a) try {
  // Truth values are given no order here, so less than, code 4, falls to the null result.
  switch (kind) {
    case Kind::kEquals:
      return Make<QmSearchLeafBooleanEquals>(a);
    case Kind::kMissing:
      return MakeMissing(a);
    default:
      return nullptr;
  }
}
QM_TRAIL_STD("CreateBoolean()", kClassName)

template <class T>
std::unique_ptr<QmSearchLeaf> CreateNumeric(Kind kind, const LeafArguments& a) try {
  switch (kind) {
    case Kind::kEquals:
      return Make<QmSearchLeafNumericEquals<T>>(a);
    case Kind::kAtMost:
      return Make<QmSearchLeafNumericLTEquals<T>>(a);
    case Kind::kAtLeast:
      return Make<QmSearchLeafNumericGTEquals<T>>(a);
    case Kind::kMissing:
      return MakeMissing(a);
    default:
      return nullptr;
  }
}
QM_TRAIL_STD("CreateNumeric()", kClassName)

}  // namespace

// A null or empty format selects the default. The filter is built once and lent to each date leaf,
// which reads its texts with it during construction only.
QmSearchLeafFactory::QmSearchLeafFactory(const char* dateFormat)
    : dateFilter_(dateFormat != nullptr && *dateFormat != '\0' ? dateFormat : kDefaultDateFormat) {}

std::unique_ptr<QmSearchLeaf> QmSearchLeafFactory::Instantiate(uint8_t operatorCode, QmRelateNode& node,
                                                               uint16_t fieldNumber, const QmSearchValueTexts& singles,
                                                               const QmSearchValueTexts& ranges,
                                                               const QmFieldNumbers& comparisonFields) try {
  const char type = node.GetFile().FieldGetInfo(fieldNumber).GetType();
  const Operator op = OperatorOf(operatorCode);
  const LeafArguments arguments{node, fieldNumber, singles, ranges, comparisonFields};
  std::unique_ptr<QmSearchLeaf> leaf;
  // Set in each case before the builder runs, as the error for a null leaf names the type.
  const char* typeName = nullptr;
  switch (type) {
    case 'A':
      typeName = "Alpha";
      leaf = CreateAlpha(op.kind, arguments);
      break;
    case 'B':
      typeName = "Blob";
      leaf = CreateBLOB(op.kind, arguments);
      break;
    case 'D':
      typeName = "Date";
      leaf = CreateDate(op.kind, arguments, dateFilter_);
      break;
    case 'L':
      typeName = "Boolean";
      leaf = CreateBoolean(op.kind, arguments);
      break;
    case 'I':
      typeName = "Numeric";
      leaf = CreateNumeric<int32_t>(op.kind, arguments);
      break;
    case 'N':
    case '$':
      typeName = "Numeric";
      leaf = CreateNumeric<double>(op.kind, arguments);
      break;
    case 'S':
      typeName = "Numeric";
      leaf = CreateNumeric<int16_t>(op.kind, arguments);
      break;
    case 'U':
      typeName = "Numeric";
      leaf = CreateNumeric<uint16_t>(op.kind, arguments);
      break;
    case 'W':
      typeName = "Numeric";
      leaf = CreateNumeric<uint32_t>(op.kind, arguments);
      break;
    default:
      QmException::ThrowFormatted("Unknown field type '%c'", kClassName, type);
  }
  // Must come before the negation and MakeGeneralized, which both use the leaf.
  if (leaf == nullptr) {
    QmException::ThrowFormatted("%s fields do not support given operator", kClassName, typeName);
  }
  // Code 4 on a date field with 20240101 builds the leaf for at least 20240101; once negated it
  // holds for 20231231.
  if (op.negated) {
    leaf->Negate();
  }
  return MakeGeneralized(std::move(leaf));
}
QM_TRAIL_STD("Instantiate()", kClassName)

std::unique_ptr<QmSearchLeaf> QmSearchLeafFactory::MakeGeneralized(std::unique_ptr<QmSearchLeaf> leaf) try {
  const uint8_t generality = leaf->CheckLeafForGenerality();
  if (generality == QmSearchLeaf::kDependsOnRecords) {
    return leaf;
  }
  if (generality != QmSearchLeaf::kAlwaysTrue && generality != QmSearchLeaf::kAlwaysFalse) {
    QmException::ThrowFormatted("Unknown generality type %d", kClassName, static_cast<int32_t>(generality));
  }
  // Negation swaps the constant: always true and negated gives a leaf that never holds, always
  // false and negated one that holds for every record. A date leaf for greater than 99991231,
  // which is at most negated, thus becomes the false tautology.
  const bool holds = (generality == QmSearchLeaf::kAlwaysTrue) != leaf->GetNegated();
  // What the constant leaf needs is read out here, because reset destroys the old leaf before the
  // new one is made.
  QmRelateNode& node = leaf->GetRelateNode(0);
  const uint16_t field = leaf->GetFieldNumber();
  const uint8_t code = leaf->GetOperator();
  leaf.reset();
  if (holds) {
    return std::make_unique<QmSearchLeafTautologyTrue>(node, field, code);
  }
  return std::make_unique<QmSearchLeafTautologyFalse>(node, field, code);
}
QM_TRAIL_STD("MakeGeneralized()", kClassName)
