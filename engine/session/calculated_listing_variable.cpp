/*
 * Builds a listing column by copying the session variable a special string names and replacing its
 * groupings, dimension, name, origin and type; anything not reset here comes from the source.
 */
#include "engine/session/calculated_listing_variable.h"

#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/variable_values.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_format.h"

TSessionVar CalculatedListingVariable(const TSession& session, int32_t index, const char* name, bool giveMaximum,
                                      const QmFormat* format) try {
  QmString special;
  // The name looked up is kept in special so that the exception can quote it.
  const TSessionVar* source = session.GetVariable(session.GetSpecialVariable(index, special));
  if (source == nullptr) {
    QmException::ThrowFormatted("No session variable \"%s\" to list", "TSession", special.GetCString());
  }
  TSessionVar variable(*source);
  // Without this the source's groupings would remain, even when no format is given.
  variable.ClearFormats();
  variable.SetDimension(TSessionVar::kCaseListing);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  variable.SetType(TSessionVar::kNotSpecial);
  // A format takes precedence: giveMaximum has no effect beside one.
  if (format != nullptr) {
    for (int32_t i = 0; i < format->GetNumLines(); ++i) {
      variable.AddFormat(format->GetLine(i).GetLabel(), format->GetLine(i).GetValue(), nullptr);
    }
  } else if (giveMaximum) {
    variable.SetMaxValue(static_cast<int32_t>(variable_values::kListingNumberMaximum));
  }
  return variable;
}
QM_TRAIL("CalculatedListingVariable()", "TSession")

void AddCalculatedListingVariable(TSession& session, int32_t index, const char* name, bool giveMaximum,
                                  const QmFormat* format) {
  // The copy is made first, so a missing source raises before the session gains a column.
  session.AddVariable(CalculatedListingVariable(session, index, name, giveMaximum, format));
}
