#include "engine/prerun/run_copy.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/calculations/run_preparation.h"
#include "engine/calculations/run_variables.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/prerun/page_completions.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "RunCopy";

// The answers given each box with the places of its variables as the session as stored holds them: the copy that
// runs gains variables (what the pages complete, what a run adds), some of them among the stored ones, so that a
// variable's section in the copy is not always its section in the stored session. Each stored variable is known by
// the object that holds it, which an insertion does not move; a variable the stored session does not hold names no
// place.
class StoredPlaces : public TPreRunAnswers {
 public:
  StoredPlaces(TPreRunAnswers& answers, const TSession& copy) : answers_(answers), copy_(copy) {
    for (const auto& variable : copy.GetVariables()) {
      stored_.push_back(variable.get());
    }
  }

  void Refuse(const TPreRunBox& box) override { answers_.Refuse(AsStored(box)); }
  bool Ask(const TPreRunBox& box) override { return answers_.Ask(AsStored(box)); }
  void Tell(const TPreRunBox& box) override { answers_.Tell(AsStored(box)); }

 private:
  TPreRunBox AsStored(TPreRunBox box) const {
    std::vector<TSessionPlace> places;
    for (TSessionPlace& place : box.places) {
      if (std::optional<TSessionPlace> stored = StoredPlace(std::move(place))) {
        places.push_back(std::move(*stored));
      }
    }
    box.places = std::move(places);
    return box;
  }

  std::optional<TSessionPlace> StoredPlace(TSessionPlace place) const {
    const char* prefix = session_text::SectionsOf(false).variable;
    const auto& variables = copy_.GetVariables();
    for (size_t i = 0; i < variables.size(); ++i) {
      if (place.section == session_text::NumberedSection(prefix, i)) {
        const auto stored = std::find(stored_.begin(), stored_.end(), variables[i].get());
        if (stored == stored_.end()) {
          return std::nullopt;
        }
        place.section = session_text::NumberedSection(prefix, static_cast<size_t>(stored - stored_.begin()));
        return place;
      }
    }
    return place;
  }

  TPreRunAnswers& answers_;
  const TSession& copy_;
  std::vector<const TSessionVar*> stored_;
};

}  // namespace

bool MakeRunCopy(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place) try {
  StoredPlaces stored(answers, session);
  if (place == TRunPlace::kHere) {
    CheckSessionAgainstDatabase(session, database);
  }
  if (!CompleteAsPagesStore(session, database, stored)) {
    return false;
  }
  NarrowSummaryFilesByMergedVariables(database, session);
  AddRunVariables(session, database);
  if (!CheckSessionBeforeRun(session, database, stored)) {
    return false;
  }
  PrepareSessionForRun(session);
  return true;
}
QM_TRAIL("MakeRunCopy()", kClass)

void MakeRunCopyOrRaise(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place) {
  if (!MakeRunCopy(session, database, answers, place)) {
    QmException::Throw("The checks before the run refused the session without saying why", kClass);
  }
}
