// The session variables an MP-SIR case listing shows among its columns, beside the person-ID fields and the record
// order that it shows first: the listing's columns and sort variables and the event variable, whatever its dimension.
#pragma once

#include "engine/session/session_var.h"

inline bool IsSirListingColumn(const TSessionVar& variable) {
  return variable.GetDimension() == TSessionVar::kCaseListing ||
         variable.GetDimension() == TSessionVar::kCaseListingSpecial || variable.GetType() == TSessionVar::kMpSirEvent;
}
