/*
 * Gathers, for one axis at a time, the value formats that decide how many level fields a record
 * gets and in what order. They are either built from the session's variables and owned by the
 * array, or borrowed from a column-name set. TFormatArray keeps one pointer list over both kinds,
 * so its readers use GetCount and Get without knowing the source.
 */
#include "engine/export/export_formats.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "ExportFormats";

// Whether the axis of dimension d holds a "Total" level of frequencies.
bool HasTotalLevel(const TSession& session, int32_t dimension) {
  // Each session kind reads its own percentage parameter, and other kinds have no totals. For a
  // frequency with the value 2, the row axis gets the extra line and the column axis does not.
  const int32_t type = session.GetSessionType();
  if (type == TSession::kFrequency) {
    const int32_t percents = session.IntParameter(rate_parameters::kPercentagesDimension);
    return (percents == 1 && dimension == TSessionVar::kColumn) || (percents == 2 && dimension == TSessionVar::kRow);
  }
  if (type == TSession::kMpSir && session.IntParameter(mpsir_parameters::kOutputTableType) == 2) {
    const int32_t percents = session.IntParameter(mpsir_parameters::kPercentagesDimension);
    return (percents == 1 && dimension == TSessionVar::kAltColumn) ||
           (percents == 2 && dimension == TSessionVar::kAltRow);
  }
  return false;
}

// The format of a variable as the axis of dimension d shows it.
std::unique_ptr<QmFormat> AxisFormat(const TSessionVar& variable, const TSession& session, int32_t dimension) {
  std::unique_ptr<QmFormat> format = MakeVariableFormat(variable);
  // Each extra line takes the current line count as its code, so the order of the two steps fixes
  // the codes: three groupings hold 0 to 2, "[OTHER]" gets 3 and "Total" gets 4.
  if (variable.GetOrigin() == TSessionVar::kMerged && variable.GetAddOther()) {
    format->AddLine(std::to_string(format->GetNumLines()).c_str(), "[OTHER]");
  }
  if (HasTotalLevel(session, dimension)) {
    format->AddLine(std::to_string(format->GetNumLines()).c_str(), "Total");
  }
  return format;
}

}  // namespace

const QmFormat& TFormatArray::Get(int32_t i) const {
  if (i < 0 || i >= GetCount()) {
    QmException::ThrowFormatted("Index %d out of range; array is from %d to %d", "QmVector", i, 0, GetCount() - 1);
  }
  return *formats_[static_cast<size_t>(i)];
}

void TFormatArray::Append(std::unique_ptr<QmFormat> format) {
  // The raw pointer must be taken before the move empties format. It stays valid when owned_
  // grows, because the format itself does not move. Get dereferences it, so a null format must not
  // be appended.
  formats_.push_back(format.get());
  owned_.push_back(std::move(format));
}

void TFormatArray::Borrow(const QmFormat& format) {
  formats_.push_back(&format);
}

std::unique_ptr<QmFormat> MakeVariableFormat(const TSessionVar& variable) try {
  auto format = std::make_unique<QmFormat>();
  format->SetName(variable.GetName());
  format->SetDataType('I');
  for (int32_t n = 0; n < variable.GetNumFormats(); ++n) {
    format->AddLine(std::to_string(n).c_str(), variable.GetFormat(n)->GetLabel());
  }
  return format;
}
QM_TRAIL("MakeVariableFormat()", kClassName)

void BuildFormatArray(TFormatArray& array, const TSession& session, int32_t dimension) try {
  const bool prevalence = session.GetSessionType() == TSession::kPrevalence;
  // Runs over the count of all session variables, not just those of this axis; levels with no
  // variable on the axis are skipped below.
  for (int32_t level = 0; level < session.GetNumVariables(); ++level) {
    const TSessionVar* variable = session.GetVariableAt(dimension, static_cast<int16_t>(level));
    if (variable == nullptr || variable->GetDimension() != dimension) {
      continue;
    }
    if (prevalence && dimension == TSessionVar::kNotApplicable && variable->GetType() != TSessionVar::kCohort) {
      continue;
    }
    array.Append(AxisFormat(*variable, session, dimension));
  }
  if (dimension != TSessionVar::kRow) {
    return;
  }
  // A trend variable that is a row variable already stands among the row variables' formats.
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kTrend && variable->GetDimension() != TSessionVar::kRow) {
      array.Append(MakeVariableFormat(*variable));
    }
  }
}
QM_TRAIL("BuildFormatArray()", kClassName)

void BuildColumnFormatArray(TFormatArray& array, const std::vector<QmFormat>& set, int32_t dimension) try {
  if (set.empty() || set.front().GetNumLines() < 5) {
    QmException::Throw("The column-name set has no header", kClassName);
  }
  const auto count = [&](int32_t line) {
    // Text that is no number counts as 0, and a negative count is raised to 0 before the cast,
    // which would otherwise make it huge.
    return static_cast<size_t>(std::max(0L, std::strtol(set.front().GetLine(line).GetValue(), nullptr, 10)));
  };
  const size_t columns = count(2);
  const size_t rows = count(3);
  const size_t pages = count(4);
  // Checked before any format is borrowed, so the loop below stays inside the set. With 4 columns,
  // 2 rows and 1 page, 8 elements are needed: columns start at 1, rows at 5 and pages at 7.
  if (set.size() < 1 + columns + rows + pages) {
    QmException::Throw("The column-name set holds fewer formats than its header counts", kClassName);
  }
  size_t first = 1;
  size_t number = columns;
  if (dimension == TSessionVar::kRow) {
    first += columns;
    number = rows;
  } else if (dimension == TSessionVar::kPage) {
    first += columns + rows;
    number = pages;
  }
  for (size_t i = first; i < first + number; ++i) {
    // The array keeps the address of the element, so the set must neither be resized nor destroyed
    // while the array is in use.
    array.Borrow(set[i]);
  }
}
QM_TRAIL("BuildColumnFormatArray()", kClassName)
