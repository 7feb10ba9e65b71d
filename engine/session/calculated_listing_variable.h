// A calculated case-listing column: a copy of a session variable under the column's name, whose values the
// calculation gives each listed record.
#pragma once

#include <cstdint>

#include "engine/session/session_var.h"

class QmFormat;
class TSession;

// A copy of the session variable named by special string index under the name, on the Case Listing dimension,
// of the Calculated origin and the special type Not Special, its groupings those of the format when one is given
// (none otherwise); without a format, giveMaximum makes its largest value variable_values::kListingNumberMaximum.
// A session without the variable raises "No session variable "<name>" to list".
TSessionVar CalculatedListingVariable(const TSession& session, int32_t index, const char* name, bool giveMaximum,
                                      const QmFormat* format);
// That copy added to the session.
void AddCalculatedListingVariable(TSession& session, int32_t index, const char* name, bool giveMaximum,
                                  const QmFormat* format);
