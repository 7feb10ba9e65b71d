/*
 * Keeps the display order of a case listing's columns in the user-defined text of the table's
 * fields. Storing writes each shown field's position and "-1" for the rest; reading sorts the
 * fields by position and leaves out those without one.
 */
#include "engine/calc/case_list_column_order.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "library/files/qm_field.h"
#include "library/files/qm_file.h"

namespace {

// The text's whole number (held to the 64-bit range); -1 for a negative number or any other text.
int64_t Position(const std::string& text) {
  // "007" gives 7 and "-0" gives 0, while "-3", "+5" and an empty text give -1.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  if (negative) {
    return digits.find_first_not_of('0') == std::string::npos ? 0 : -1;
  }
  int64_t value = 0;
  for (const char c : digits) {
    const int digit = c - '0';
    // Tested before multiplying, so the value cannot overflow.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<int32_t> ReadCaseListColumnOrder(const QmFile& file) {
  const int32_t fieldCount = file.GetNumFields();
  std::vector<int32_t> every(static_cast<size_t>(fieldCount));
  std::iota(every.begin(), every.end(), 0);
  // An empty text in the first field means that no order is stored, so all fields are shown in
  // file order.
  if (fieldCount == 0 || file.FieldGetInfo(0).GetUserDefined().IsEmpty()) {
    return every;
  }
  std::vector<std::pair<int64_t, int32_t>> shown;
  for (int32_t field = 0; field < fieldCount; ++field) {
    const int64_t position = Position(file.FieldGetInfo(field).GetUserDefined().GetCString());
    if (position >= 0) {
      shown.emplace_back(position, field);
    }
  }
  if (shown.empty()) {
    return every;
  }
  // Equal positions are ordered by field number.
  std::sort(shown.begin(), shown.end());
  std::vector<int32_t> order;
  order.reserve(shown.size());
  for (const auto& [position, field] : shown) {
    order.push_back(field);
  }
  return order;
}

void StoreCaseListColumnOrder(QmFile& file, const std::vector<int32_t>& order) {
  for (int32_t field = 0; field < file.GetNumFields(); ++field) {
    // Clears any earlier order first, so a field missing from the new one is hidden.
    file.FieldGetInfo(field).SetUserDefined("-1");
  }
  for (size_t position = 0; position < order.size(); ++position) {
    file.FieldGetInfo(order[position]).SetUserDefined(std::to_string(position).c_str());
  }
}
