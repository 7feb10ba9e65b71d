#include "engine/prerun/run_copy.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calculations/run_preparation.h"
#include "engine/calculations/run_variables.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/prerun/page_completions.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/stored_sections.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "RunCopy";

// The answers given each box with the places of its variables and subsets as the session as given holds them (a
// place the copy gained is left out); a refusal raised through them already names those places.
class GivenPlaces : public TPreRunAnswers {
 public:
  GivenPlaces(TPreRunAnswers& answers, const TStoredSections& sections) : answers_(answers), sections_(sections) {}

  void Refuse(const TPreRunBox& box) override {
    refused_ = true;
    answers_.Refuse(AsGiven(box));
  }
  bool Ask(const TPreRunBox& box) override { return answers_.Ask(AsGiven(box)); }
  void Tell(const TPreRunBox& box) override { answers_.Tell(AsGiven(box)); }

  bool Refused() const noexcept { return refused_; }

 private:
  TPreRunBox AsGiven(TPreRunBox box) const {
    std::vector<TSessionPlace> places;
    for (TSessionPlace& place : box.places) {
      if (std::optional<std::string> section = sections_.Given(place.section)) {
        place.section = std::move(*section);
        places.push_back(std::move(place));
      }
    }
    box.places = std::move(places);
    return box;
  }

  TPreRunAnswers& answers_;
  const TStoredSections& sections_;
  bool refused_ = false;
};

bool MakeCopy(TSession& session, TObDatabase& database, GivenPlaces& answers, TRunPlace place, TSessionForm form) {
  if (form == TSessionForm::kSaved) {
    // The tables the store names the rate files by are among those the database offers.
    if (place == TRunPlace::kHere) {
      CheckSessionChoices(session, database);
    }
    SetSessionFromDatabase(database, session);
  }
  if (place == TRunPlace::kHere) {
    CheckSessionAgainstDatabase(session, database);
  }
  if (!CompleteAsPagesStore(session, database, answers)) {
    return false;
  }
  NarrowSummaryFilesByMergedVariables(database, session);
  AddRunVariables(session, database);
  if (!CheckSessionBeforeRun(session, database, answers)) {
    return false;
  }
  PrepareSessionForRun(session);
  return true;
}

}  // namespace

bool MakeRunCopy(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place,
                 TSessionForm form) try {
  const TStoredSections sections(session);
  GivenPlaces given(answers, sections);
  try {
    return MakeCopy(session, database, given, place, form);
  } catch (QmException& refusal) {
    if (!given.Refused()) {
      refusal.SetErrorMessage(sections.InGivenTerms(refusal.GetErrorMessage()).c_str());
    }
    throw;
  }
}
QM_TRAIL("MakeRunCopy()", kClass)

void MakeRunCopyOrRaise(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place,
                        TSessionForm form) {
  if (!MakeRunCopy(session, database, answers, place, form)) {
    QmException::Throw("The checks before the run refused the session without saying why", kClass);
  }
}
