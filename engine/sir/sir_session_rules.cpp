/*
 * Checks an MP-SIR session's settings before a run and words the refusal when one does not hold.
 * Each rule returns nothing when it passes, or a refusal that names the setting, its value and
 * what is needed instead. CheckForRun asks the rules that need the session alone, one after the
 * other, and raises the first refusal. DatabaseValues stands apart because it has to look into the
 * database's sections and its catalogue of rate tables.
 */
#include "engine/sir/sir_session_rules.h"

#include <algorithm>
#include <string>

#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_section.h"

namespace sir_rules {

namespace {

using namespace sir_parameters;

// The output table type for which ConfidenceLevel bounds the level; with other types it is not
// looked at.
constexpr int32_t kStandardOutput = 0;

std::string Value(const TSession& session, int32_t index) {
  return std::to_string(session.IntParameter(index));
}

constexpr const char* kSavedDate = "Could not locate the saved date.";

// The value is compared as a double against a half-open range, so 12.5 still passes as month 12,
// while 0.5 and 13 are refused.
TSessionCheck Month(const TSession& session, int32_t index) {
  const double month = session.GetParameter(index);
  if (month >= 1 && month < 13) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index, "a month from 1 to 12", kSavedDate);
}

// Half-open like Month: a fraction within the last offered year passes, and the first value
// refused above is kLastOfferedYear + 1.
TSessionCheck Year(const TSession& session, int32_t index) {
  const double year = session.GetParameter(index);
  if (year >= kFirstOfferedYear && year < kLastOfferedYear + 1) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index,
                    "a year from " + std::to_string(kFirstOfferedYear) + " to " + std::to_string(kLastOfferedYear),
                    kSavedDate);
}

}  // namespace

// Tests just that an ID other than 0 is set; whether the catalogue holds a table with that ID is
// for DatabaseValues to find out.
TSessionCheck ReferentRates(const TSession& session) {
  if (session.GetParameter(mpsir_parameters::kRateTableId) != 0) {
    return std::nullopt;
  }
  return RefuseParameter(
      TRefusedSetting::kNone, "ALERT:\n\nNo referent rates were selected.  Referent rates are required.", session,
      mpsir_parameters::kRateTableId, "the ID of a referent-rate table, which every MP-SIR run needs");
}

TSessionCheck SelectedEvents(const TSession& session) {
  const auto& variables = session.GetVariables();
  const auto event = std::find_if(variables.begin(), variables.end(),
                                  [](const auto& variable) { return variable->GetType() == TSessionVar::kMpSirEvent; });
  // Without a variable of the event type, the refusal points at the setting to change: the special
  // string if it names no variable of the session, else the type of the variable it does name.
  if (event == variables.end()) {
    // The event variable that special string 37 names holds the events as a variable of the event type.
    QmString name;
    session.GetSpecialVariable(special_strings::kMpSirEventVar, name);
    const auto named = std::find_if(variables.begin(), variables.end(),
                                    [&name](const auto& variable) { return name == variable->GetName(); });
    if (named == variables.end()) {
      return RefuseValue(TRefusedSetting::kEvents, "ALERT:\n\nNo events have been selected in the Events Tab.",
                         "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                         session_text::SpecialStringKey(special_strings::kMpSirEventVar),
                         session.GetSpecialString(special_strings::kMpSirEventVar),
                         "the name of the session's event variable, of type " +
                             session_text::CodedValue(TSessionVar::kMpSirEvent, session_text::kSpecialTypes) +
                             ", which every MP-SIR run needs");
    }
    // The named variable exists but has another type, so its own section and type key are
    // reported; the distance from begin() is its position, which numbers the section.
    return RefuseValue(
        TRefusedSetting::kEvents, "ALERT:\n\nNo events have been selected in the Events Tab.",
        session_text::NumberedSection(session_text::SectionsOf(false).variable,
                                      static_cast<size_t>(named - variables.begin())),
        session_text::kVariableKeys.type, session_text::CodedValue((*named)->GetType(), session_text::kSpecialTypes),
        session_text::CodedValue(TSessionVar::kMpSirEvent, session_text::kSpecialTypes) +
            ": it is the session's event variable (" + session_text::SpecialStringKey(special_strings::kMpSirEventVar) +
            "), whose events every MP-SIR run needs");
  }
  QmSet* events = (*event)->GetEvents();
  // A null set and a set with nothing in it are refused alike, so the pointer is tested before the
  // set is copied and counted.
  if (events != nullptr && QmSet(*events).GetNumInSet() > 0) {
    return std::nullopt;
  }
  // The value reported is the set's number of records, with 0 standing in for a null set; the test
  // above counts what is in the set instead.
  return RefuseValue(TRefusedSetting::kEvents, "ALERT:\n\nNo events have been selected in the Events Tab.",
                     session_text::NumberedSection(session_text::SectionsOf(false).variable,
                                                   static_cast<size_t>(event - variables.begin())),
                     "Selected", std::to_string(events != nullptr ? events->GetNumRecords() : 0) + " Events",
                     "an event count with one selected event at least, which every MP-SIR run needs");
}

// Both ends are allowed: 0 and 100 pass, 100.5 is refused. The level is tested only for the
// standard output, so a session with another table type passes with any level.
TSessionCheck ConfidenceLevel(const TSession& session) {
  const double level = session.GetParameter(mpsir_parameters::kConfidenceLevel);
  if (session.IntParameter(mpsir_parameters::kOutputTableType) != kStandardOutput || (level >= 0 && level <= 100)) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kParameters,
                         "ALERT:\n\nConfidence interval level must fall in the range of 0.0-100.0 percent.", session,
                         mpsir_parameters::kConfidenceLevel,
                         "a number from 0 to 100, which the standard output (" +
                             Mode(session, mpsir_parameters::kOutputTableType) + ") needs");
}

TSessionCheck OfferedValues(const TSession& session) {
  // All four checks are evaluated when the list is built, and the loop then picks the first
  // refusal. If both the start month and the cutoff year are wrong, the start month is the one
  // reported.
  for (const TSessionCheck& check :
       {Month(session, mpsir_parameters::kStudyStartMonth), Year(session, mpsir_parameters::kStudyStartYear),
        Month(session, mpsir_parameters::kCutoffMonth), Year(session, mpsir_parameters::kCutoffYear)}) {
    if (check) {
      return check;
    }
  }
  // Has a lower bound alone; no upper limit is set on the latency months here.
  if (session.GetParameter(mpsir_parameters::kLatencyMonths) < 0) {
    return RefuseParameter(TRefusedSetting::kParameters,
                           "ALERT:\n\nThe Latency Exclusion Months are " +
                               Value(session, mpsir_parameters::kLatencyMonths) + "; they cannot be fewer than 0.",
                           session, mpsir_parameters::kLatencyMonths, "a whole number from 0 on");
  }
  return std::nullopt;
}

namespace {

// A study year of the Parameters page's list: from the first year of the start date's year variable to the last of
// the end date's.
TSessionCheck DataYear(const TSession& session, TObDatabase& database, int32_t index, const char* what) {
  // A database that names an MP-SIR begin date of its own supplies the first year through that
  // date's year variable; otherwise the exposure date's year variable does.
  const bool ownBegin = !database.GetSectionValue("MPSIRBeginDateName1").IsEmpty();
  const auto [first, last] =
      StudyYears(database, database.GetSectionValue(ownBegin ? "MPSIRBeginDateYearvar1" : "ExposureDateYearvar1"),
                 database.GetSectionValue("EndDateYearvar1"));
  const double year = session.GetParameter(index);
  // A first year of 0 is taken as no range to hold the year to, so any year passes. Otherwise,
  // with 1950 to 2000 offered, 2000 passes and 2001 is refused.
  if (first == 0 || (year >= first && year < last + 1)) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index,
                    "a year the database offers, " + std::to_string(first) + " to " + std::to_string(last),
                    "Could not locate the " + std::string(what) + ".");
}

}  // namespace

// The years are checked before the rate table, so a wrong year is reported first when both fail.
TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database) {
  for (const TSessionCheck& check : {DataYear(session, database, mpsir_parameters::kStudyStartYear, "study start year"),
                                     DataYear(session, database, mpsir_parameters::kCutoffYear, "study cutoff year")}) {
    if (check) {
      return check;
    }
  }
  const TObData& catalogue = database.GetCatalogue();
  const QmIniSection* table =
      catalogue.GetSectionByID(session.IntParameter(mpsir_parameters::kRateTableId), kReferentRateList);
  // A table that is found but has no lines is refused like one that is not found.
  if (table != nullptr && table->GetNumLines() > 0) {
    return std::nullopt;
  }
  const QmString reason =
      catalogue.GetUnusableReason(session.IntParameter(mpsir_parameters::kRateTableId), kReferentRateList);
  // The catalogue's reason, when it gives one, goes into the rule's text; without one the text
  // asks only for an ID of the catalogue.
  return RefuseFlag(TRefusedSetting::kNone, session, mpsir_parameters::kRateTableId,
                    reason.IsEmpty() ? std::string("the ID of a referent-rate table of the catalogue")
                                     : "the ID of a referent-rate table that can be used (" + std::string(reason) + ")",
                    "Could not locate the saved referent rate table.");
}

void CheckForRun(const TSession& session) {
  // Each later rule is asked only while no refusal has been found, so the order of these steps
  // decides which of several wrong settings is reported. A caller gets control back normally only
  // when all of them pass.
  TSessionCheck refusal = ReferentRates(session);
  if (!refusal) {
    refusal = SelectedEvents(session);
  }
  if (!refusal) {
    refusal = VitalStatusCodes(session, true);
  }
  if (!refusal) {
    refusal = ConfidenceLevel(session);
  }
  if (!refusal) {
    refusal = OfferedValues(session);
  }
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

}  // namespace sir_rules
