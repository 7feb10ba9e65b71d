// The MP-SIR Table page's stores: the axes' variables, the calculated time and event variables with their
// groupings, and the case listing's columns and sort variables.
#include <memory>
#include <string>

#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calculated_variables.h"
#include "engine/sir/sir_time_intervals.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"

namespace {

constexpr const char* kClass = "TSIRTablePage";

}  // namespace

// Stores the variables of one axis under the dimension code and tells whether all of them went in.
// Each saving call stands to the left of "&& stored", so a refusal turns the result false while
// the names after it are still stored. A QmException gets this method's name added to its call
// path and travels on to the caller.
bool TSIRTablePage::SaveAxis(int32_t code, TTableAxisListBox& tree, const char* axis) try {
  TObDatabase& database = *GetDatabase();
  // The frequency axes are recognised by address, so the caller must pass the page's own tree.
  // Their names go through ConvertVarPrefix for the field lookup only; the name as the tree gave
  // it is what gets stored.
  const bool prefixed = &tree == &GetFrequencyAxes();
  bool stored = true;
  for (int n = 0; n < tree.GetCount(axis); ++n) {
    const std::string name = tree.GetVariable(axis, n);
    QmString bare(name.c_str());
    int32_t recordType = 0;
    if (prefixed) {
      ConvertVarPrefix(bare, recordType, true);
    }
    const QmField* field = database.GetFieldByName(bare.GetCString(), false, false);
    // A hidden field marks a calculated variable: it is stored under the name the axis shows, with
    // the field's own name as its base. Visible fields, and names the database does not know, go
    // through AddDimensionVariable.
    if (field != nullptr && (field->GetFlags(false) & kFieldHidden) != 0) {
      const std::string base = field->GetName().GetCString();
      if (name == "Selected Events") {
        stored = SaveSelectedEventsVariable(code, base.c_str()) && stored;
      } else if (name == "Event Number" || name == "Reason for Exit" || name == "Total Number of Events") {
        stored = SaveEventListVariable(code, name.c_str(), base.c_str()) && stored;
      } else {
        stored = SaveTimeVariable(code, name.c_str(), base.c_str()) && stored;
      }
    } else {
      stored =
          AddDimensionVariable(name.c_str(), code, prefixed ? TSessionVar::kNotSpecified : TSessionVar::kNotSpecial,
                               true, true, prefixed) &&
          stored;
    }
  }
  return stored;
} catch (QmException& exception) {
  exception.AddCallpath("SaveAxis()", kClass);
  throw;
}

// Builds the variable on the base field but shows it under the axis name. The groupings come from
// the database format of that same name, and the maximum is the upper end of its interval range.
// Without such a format, or with one that has no lines, the variable is stored with neither.
bool TSIRTablePage::SaveTimeVariable(int32_t code, const char* name, const char* base) {
  TSessionVar variable(base, code, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  const std::shared_ptr<QmFormat> format = GetDatabase()->GetFormat(name);
  if (format != nullptr && format->GetNumLines() > 0) {
    variable.SetMaxValue(static_cast<int32_t>(sir_intervals::IntervalRange(*GetSession(), *GetDatabase(), name).hi));
    for (int32_t i = 0; i < format->GetNumLines(); ++i) {
      variable.AddFormat(format->GetLine(i).GetLabel(), format->GetLine(i).GetValue(), nullptr);
    }
  }
  GetSession()->AddVariable(variable);
  return true;
}

bool TSIRTablePage::SaveEventListVariable(int32_t code, const char* name, const char* base) {
  GetSession()->AddVariable(
      MakeEventListVariable(*GetSession(), name, base, code, GetDatabase()->IsEventDateSeparate()));
  return true;
}

// The variable is added before the check, so false reports an event variable the rates cannot
// match, not a variable left out of the session. A null rate base must be tested first, because
// the last term dereferences it.
bool TSIRTablePage::SaveSelectedEventsVariable(int32_t code, const char* base) {
  TSession& session = *GetSession();
  session.AddVariable(MakeSelectedEventsVariable(session, base, code));
  // An event variable the referent-rate base has no format of makes the store refuse.
  TObRatebase* ratebase = GetDatabase()->GetRatebase();
  QmString eventName;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, eventName);
  return ratebase == nullptr || eventName.IsEmpty() || session.GetVariableOfType(TSessionVar::kMpSirEvent) == nullptr ||
         ratebase->GetFormat(WithoutEventSuffix(eventName.GetCString()).c_str()) != nullptr;
}

// Stops at the first refused name, where SaveAxis carries on, and leaves the names before it in
// the session. Sort variables go in ahead of the columns; only the last argument, true for sorting
// and false for columns, sets the two calls apart.
bool TSIRTablePage::SaveCaseListVariables() try {
  TListBox& sort = GetSortList();
  for (int n = 0; n < sort.GetCount(); ++n) {
    if (!AddDimensionVariable(sort.GetString(n).c_str(), TSessionVar::kCaseListingSpecial, TSessionVar::kNotSpecial,
                              true, true, true)) {
      return false;
    }
  }
  TListBox& columns = GetColumnList();
  for (int n = 0; n < columns.GetCount(); ++n) {
    if (!AddDimensionVariable(columns.GetString(n).c_str(), TSessionVar::kCaseListingSpecial, TSessionVar::kNotSpecial,
                              true, true, false)) {
      return false;
    }
  }
  return true;
} catch (QmException& exception) {
  exception.AddCallpath("SaveCaseListVariables()", kClass);
  throw;
}
