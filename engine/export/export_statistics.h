// The statistic columns of a result page as the exporters see them. Every column heading carries in its flag word
// the statistic bit of its column (0x40 rate or trend, 0x80 standard error, 0x100 confidence limits, 0x200 count,
// 0x400 population, 0x800 percent, 0x4000 cumulative percent, 0x8000 rate ratio, 0x10000 ratio confidence limits,
// 0x20000 ratio p-value; higher bits in survival, prevalence and MP-SIR results) and 0x2 when the column is hidden; a
// row heading carries 0x2 when the row is hidden. A column heading's type code is not 0 when its cells can carry
// footnote flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/matrix/qm_matrix_label.h"

class TSession;
class VellMatrix2;
class VellMatrix3;

// The hidden bit of a row or column heading.
inline constexpr uint32_t kHiddenHeading = 0x2;

inline bool IsHiddenHeading(const QmMatrixLabel& label) {
  return (label.GetFlags() & kHiddenHeading) != 0;
}

// What CheckStat finds.
enum TStatPresence : int32_t {
  kStatAbsent = 0,
  kStatHidden = 1,
  kStatVisible = 2,
};

// Whether a column of the page carries the mask: kStatAbsent, kStatHidden when only hidden columns do, kStatVisible
// when a visible one does; type (when given) receives the type code of the first visible such column, else 0.
int32_t CheckStat(VellMatrix3& matrix, uint32_t mask, uint16_t* type, int32_t page);

// The statistic columns of one column group of a rate or frequency matrix: for each mask carried by some column of
// page 0 (hidden or not), 1 for 0x40, 0x80, 0x200, 0x400, 0x800, 0x4000, 0x8000 and 0x20000, and 2 for 0x100 and
// 0x10000.
int32_t GetStatGroupSize(VellMatrix3& matrix);
// The statistic columns of one column group of a survival page, from the session's statistic code; 0 for a negative
// page number.
int32_t GetSurvStatGroupSize(VellMatrix3& matrix, int32_t page, const TSession& session);
// The columns of one group found from the innermost column level: the first column c >= 1 whose heading's index at
// that level is 0, else the column count; -1 when column 0 has no texts.
int32_t GetColGroupSize(const VellMatrix2& page);
// A group size that steps through the columns: a size below 1 raises a clear exception.
int32_t CheckedGroupSize(int32_t size);

// A statistic of rate and frequency exports: its mask, its name in the header record and its name in the
// dictionary (they differ for a count named by special string 3).
struct TStatName {
  uint32_t mask;
  std::string header;
  std::string dictionary;
};
// The statistics of a rate or frequency session, in the order the header record and the dictionary list them.
std::vector<TStatName> GetRateStatNames(const TSession& session);
