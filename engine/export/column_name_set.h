// The column-name set of the export layout that keeps a matrix's columns ("Preserve Matrix Columns and Rename
// Fields"): every combination of the column variables' values (the statistics counting as one more column variable)
// becomes one field of the data file, named by joining the values' short names with a separator. The set is a list
// of value formats:
//   element 0, "(General Info)": line 0 value "0", its label the separator ("_" to begin with); lines 1 to 4 labelled
//     "Columns", "Column Variables (Including Stats)", "Row Variables" and "Page Variables", whose values are the
//     number of column names, of column variables, of row variables (trend variables included) and of page
//     variables, in decimal;
//   then one format per column variable, the "Statistics" format, one per row variable and trend variable, and one
//     per page variable, each named after its variable, line n holding value n and the short name of level n.
// The export column names dialog proposes the set that BuildColumnNameSet makes and lets the user rename the values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/formats/qm_format.h"

class TSession;
class VellMatrix3;

using TColumnNameSet = std::vector<QmFormat>;
// Beside a set, per format the texts its lines' short names were made from, trimmed: a merged variable's labels cut
// at "~", "[OTHER]" for its other group, "Total" for the totals; the header has none.
using TColumnNameOriginals = std::vector<std::vector<std::string>>;

// A column name longer than this is cut and numbered.
inline constexpr int32_t kMaxColumnNameLength = 60;

// The set proposed for the matrix of the session, before any rename: short names of the value labels of the column
// variables (a merged variable's cut at "~", with "OTHER" after them when it adds the other group; "Total" for the
// totals of a frequency's column percents), then, for a rate session or one with percents or trends, the
// "Statistics" entry: the statistic names of page 0's visible columns (the heading levels after the column
// variables' ones) until the first name repeats; then the row variables (with "Total" for a frequency's row
// percents), the trend variables that are not row variables, and the page variables. originals, when given, gets
// the texts the short names were made from.
TColumnNameSet BuildColumnNameSet(VellMatrix3& matrix, const TSession& session,
                                  TColumnNameOriginals* originals = nullptr);

// The short name proposed for a value label: trimmed, cut before a "(" that opens a remark, stripped of ( ) ~ . / '
// " , + and of its first % sign, with the first " and " made a blank and common words abbreviated ("Upper" Upr,
// "Lower" Lwr, "years" yrs, "Year" Yr, "Age-Adjusted" AgeAdj, "Cumulative" Cum, "Percent" Pct, "Population" Pop,
// "Confidence Interval" CI, "Standard" Std), dashes and blanks made single underscores, without a final underscore;
// "_" when nothing is left.
std::string ShortenColumnLabel(const std::string& label);

// The number of column names and of column variables that the set's header counts.
int32_t GetColumnNameCount(const TColumnNameSet& set);
int32_t GetColumnVariableCount(const TColumnNameSet& set);

// The name of column number c: c split into one value per column variable, the last varying fastest, their short
// names joined by the separator. A name longer than kMaxColumnNameLength characters becomes its first 52, "_", c in
// decimal and "..."; cut, when given, tells whether it was cut.
std::string BuildColumnName(const TColumnNameSet& set, int32_t column, bool* cut = nullptr);
