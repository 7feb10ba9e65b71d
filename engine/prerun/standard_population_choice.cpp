/*
 * Builds the list of standard populations from two database sections, picks one entry for the
 * session and writes that entry's number and label back. CompleteStandardPopulation runs the steps
 * in order: a parameter of 0 is replaced by the default first, so that the list is chosen with
 * that number, and the chosen entry is stored last. The session's number and label are the state
 * the steps share.
 */
#include "engine/prerun/standard_population_choice.h"

#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr size_t kDatabaseLabelLimit = 63;
// The suffix has 7 characters, so 56 + 7 gives a user's label the same limit of 63.
constexpr size_t kUserLabelLimit = 56;
constexpr const char* kUserSuffix = " - User";

}  // namespace

int32_t StandardPopulationParameter(const TSession& session) {
  return session.GetSessionType() == TSession::kPrevalence ? prevalence_parameters::kStandardPopulationYear
                                                           : rate_parameters::kStandardPopulationYear;
}

TStandardPopulationList ListStandardPopulations(const TSession& session, TObDatabase& database) {
  TStandardPopulationList list;
  // The casts bring the parameter back to the unsigned form of entry.number:
  // StoreStandardPopulation writes 40000 as the int16_t -25536, and this turns it into 40000
  // again.
  const auto current =
      static_cast<uint16_t>(static_cast<int16_t>(session.GetParameter(StandardPopulationParameter(session))));
  const std::string label = session.GetStandardYear();
  const bool user = label.ends_with(kUserSuffix);
  const auto choose = [&list](bool chosen) {
    // The first match wins. The lambda runs just after an entry is appended, so size() - 1 is that
    // entry's position.
    if (list.chosen < 0 && chosen) {
      list.chosen = static_cast<int32_t>(list.entries.size()) - 1;
    }
  };
  for (const TPopulationEntry& entry : PopulationEntries(database.GetStdMilSection(false))) {
    list.entries.push_back({entry.label.substr(0, kDatabaseLabelLimit), entry.number, false});
    choose(!user && entry.number == current);
  }
  for (const TPopulationEntry& entry : PopulationEntries(database.GetStdMilSection(true))) {
    list.entries.push_back({entry.label.substr(0, kUserLabelLimit) + kUserSuffix, entry.number, true});
    // A session label must match in full, cut and suffix included, and its number then no longer
    // counts.
    choose(label.empty() ? entry.number == current : list.entries.back().label == label);
  }
  if (list.chosen >= 0 || list.entries.empty()) {
    return list;
  }
  const auto fallback =
      static_cast<uint16_t>(ReadLeadingNumber(database.GetDatabaseKey("StdMilDefaultVal", false).GetCString()));
  for (size_t n = 0; n < list.entries.size(); ++n) {
    if (list.entries[n].number == fallback) {
      list.chosen = static_cast<int32_t>(n);
      return list;
    }
  }
  list.chosen = 0;
  return list;
}

void SetDefaultStandardPopulation(TSession& session, TObDatabase& database) {
  session.SetParameter(StandardPopulationParameter(session), database.GetSection().GetInt("StdMilDefaultVal", 0));
  session.SetStandardYear("");
}

void StoreStandardPopulation(TSession& session, const TStandardPopulationChoice& choice) {
  session.SetParameter(StandardPopulationParameter(session), static_cast<int16_t>(choice.number));
  session.SetStandardYear(choice.label.c_str());
}

void CompleteStandardPopulation(TSession& session, TObDatabase& database) try {
  const int32_t kind = session.GetSessionType();
  if (kind != TSession::kRate && kind != TSession::kPrevalence) {
    return;
  }
  if (session.GetParameter(StandardPopulationParameter(session)) == 0) {
    SetDefaultStandardPopulation(session, database);
  }
  const TStandardPopulationList list = ListStandardPopulations(session, database);
  // A negative position means an empty list, and the session then keeps its number and label.
  if (list.chosen >= 0) {
    StoreStandardPopulation(session, list.entries[static_cast<size_t>(list.chosen)]);
  }
}
QM_TRAIL("CompleteStandardPopulation()", "StandardPopulationChoice")
