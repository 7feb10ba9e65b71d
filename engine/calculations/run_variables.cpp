/*
 * Adds to a session the variables that its run reads but that it does not hold yet. An MP-SIR
 * session first gets its listing columns: fields completed from the database, then event
 * variables, then calculated ones. After that, for any kind of session, the need for linked files
 * is worked out from the variables now present, and the related files and link variables are
 * added. Names the session already has are skipped.
 */
#include "engine/calculations/run_variables.h"

#include <string>
#include <vector>

#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/calculated_listing_variable.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calculated_variables.h"
#include "engine/subset/database_variable.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClass = "RunVariables";

// Each database variable of the names on the dimension, unless the session has a variable of its name.
void AddDatabaseVariables(TObDatabase& database, TSession& session, const std::vector<std::string>& names,
                          int32_t dimension) {
  for (const std::string& name : names) {
    if (session.GetVariable(name.c_str()) == nullptr) {
      AddDatabaseVariable(database, session, name.c_str(), dimension);
    }
  }
}

// The field special string index names (its first "~" part); one that names none is refused.
std::string NamedField(const TSession& session, int32_t index) {
  QmString name;
  session.GetSpecialVariable(index, name);
  if (name.IsEmpty()) {
    QmException::ThrowFormatted("The MP-SIR case listing lists the field of \"%s\", which the session leaves empty",
                                kClass, session_text::SpecialStringKey(index).c_str());
  }
  return name.GetCString();
}

void AddMpSirListingVariables(TSession& session, TObDatabase& database) {
  AddDatabaseVariables(database, session, session.GetSpecialStringNames(special_strings::kPersonIdVars),
                       TSessionVar::kCaseListing);
  // The fields are added in the order of this list, which puts the event dates, when wanted,
  // between the begin and end dates.
  std::vector<int32_t> listed = {special_strings::kRecordOrderVar, special_strings::kAgeInYearsVar,
                                 special_strings::kVitalStatusVar, special_strings::kBeginMonthVar,
                                 special_strings::kBeginYearVar};
  if (session.GetParameter(mpsir_parameters::kEventOnIndexRecord) != 0) {
    listed.insert(listed.end(), {special_strings::kMpSirEventMonthVar, special_strings::kMpSirEventYearVar});
  }
  listed.insert(listed.end(), {special_strings::kEndMonthVar, special_strings::kEndYearVar});
  for (const int32_t index : listed) {
    // A special string that names no field raises an exception here, when the fields before it are
    // already in the session.
    AddDatabaseVariables(database, session, {NamedField(session, index)}, TSessionVar::kCaseListing);
  }
  // Looks in the session as it stands at each call, so variables added further up count as
  // present.
  const auto present = [&session](const char* name) { return session.GetVariable(name) != nullptr; };
  if (!present("Selected Events")) {
    session.AddVariable(MakeSelectedEventsVariable(session, "Selected Events", TSessionVar::kNotApplicable));
  }
  for (const char* name : {"Event Number", "Reason for Exit"}) {
    if (!present(name)) {
      session.AddVariable(
          MakeEventListVariable(session, name, name, TSessionVar::kCaseListing, database.IsEventDateSeparate()));
    }
  }
  // All four are made from the age field, which the list above has already required. Only the
  // person-time column passes true; the name is compared as a std::string because comparing the
  // bare pointers would not compare the text.
  for (const char* name : {"Sequence Number (Calculated)", "Age at Event in Months (Calculated)",
                           "Months Since Index (Calculated)", "Person Time Years (Calculated)"}) {
    if (!present(name)) {
      AddCalculatedListingVariable(session, special_strings::kAgeInYearsVar, name,
                                   std::string(name) == "Person Time Years (Calculated)", nullptr);
    }
  }
}

}  // namespace

void AddRunVariables(TSession& session, TObDatabase& database) try {
  if (session.GetSessionType() == TSession::kMpSir) {
    AddMpSirListingVariables(session, database);
  }
  // This must follow the listing variables, since they too may read linked fields. A session whose
  // link type is already 3 is left as it is, and so are the files and link variables when the call
  // answers false.
  if (session.GetFileLinkType() != 3 && SetFileLinkTypeFrom(database, session, session)) {
    const TObDataLocation* location = database.GetDataLocation();
    // A database without a data location passes a null path.
    database.SetRelatedFiles(session, location != nullptr ? location->GetPath().GetCString() : nullptr);
    AddDatabaseVariables(database, session, session.GetSpecialStringNames(special_strings::kLinkVars),
                         TSessionVar::kNotApplicable);
  }
}
QM_TRAIL("AddRunVariables()", kClass)
