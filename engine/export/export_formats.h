// The format arrays of an export: for each axis of a result (page, row, column) one value format per variable on
// that axis, in dimension-level order. An array's length is the number of level fields the axis gives each record;
// each format is named after its variable (its Name) and lists the level codes and labels the dictionary describes.
// An axis without variables gives no fields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/formats/qm_format.h"

class TSession;
class TSessionVar;

// The formats of one axis: made from session variables (and owned) or taken from a column-name set (borrowed).
class TFormatArray {
 public:
  int32_t GetCount() const noexcept { return static_cast<int32_t>(formats_.size()); }
  bool IsEmpty() const noexcept { return formats_.empty(); }
  // Format i; outside the array "Index %d out of range; array is from %d to %d".
  const QmFormat& Get(int32_t i) const;
  void Append(std::unique_ptr<QmFormat> format);
  // The format stays its owner's and must outlive the array.
  void Borrow(const QmFormat& format);

 private:
  std::vector<const QmFormat*> formats_;
  std::vector<std::unique_ptr<QmFormat>> owned_;
};

// A format named with the variable's Name, data type 'I', and one line per grouping n of the variable: value n in
// decimal, the grouping's label.
std::unique_ptr<QmFormat> MakeVariableFormat(const TSessionVar& variable);

// Appends to the array the formats of the variables of dimension d in level order (a prevalence session takes a
// variable of dimension 3 only when it is a cohort variable). A merged variable with AddOther gets one more line
// "[OTHER]"; the axis that holds a frequency's totals (rate_parameters::kPercentagesDimension: 1 columns, 2 rows) and
// the MP-SIR frequency axes that do (mpsir_parameters::kOutputTableType = 2, kPercentagesDimension: 1 alternative
// columns, 2 alternative rows) get one more line
// "Total". For rows, the trend variables that are not row variables themselves follow, in session order.
void BuildFormatArray(TFormatArray& array, const TSession& session, int32_t dimension);

// A column-name set (column_name_set.h): element 0 its header, then the formats of the column variables (the
// statistics included), of the row variables and of the page variables. Appends (borrowing) those of dimension d:
// 1 columns, 0 rows, 2 pages. A set that does not hold the formats its header counts raises.
void BuildColumnFormatArray(TFormatArray& array, const std::vector<QmFormat>& set, int32_t dimension);
