// The number of cells of a limited-duration prevalence result, worked out from its session alone: the job status
// panel, the prevalence session checks and the matrix properties show it.
#pragma once

#include <cstdint>

class TSession;

// 0, plus the product of the column, row and page sizes when the standard prevalence output
// (prevalence_parameters::kStandardPrevalenceTable) is asked for, plus the size of dimension 3 when the survival
// summary or detailed survival output (kSurvivalSummary or kDetailedSurvival) is; each part truncated toward zero. A
// count beyond the 32-bit range is held at its largest value.
int32_t ComputeCellCount(const TSession& session) noexcept;
