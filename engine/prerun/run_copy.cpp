/*
 * Carries one session through a fixed series of stores, checks and additions, each changing it in
 * place for the next. The sections are recorded before the first change, and the caller's answers
 * are wrapped, so that what is said halfway through still refers to the session as given. A step
 * stops the series by returning false or by throwing. The wrapper remembers whether a refusal has
 * passed through it, which decides whether an exception's message still needs translating.
 */
#include "engine/prerun/run_copy.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calculations/run_preparation.h"
#include "engine/calculations/run_variables.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/prerun/database_key_terms.h"
#include "engine/prerun/database_page_stores.h"
#include "engine/prerun/page_completions.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/stored_sections.h"
#include "engine/session/session.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "RunCopy";

// The answers given each box with the places of its variables and subsets as the session as given holds them (a
// place the copy gained is left out), and a refusal's places of the special strings the database's store sets as
// database.ini holds them; a refusal raised through them already names those places.
class GivenPlaces : public TPreRunAnswers {
 public:
  GivenPlaces(TPreRunAnswers& answers, const TStoredSections& sections, const TSession& session, TObDatabase& database)
      : answers_(answers), sections_(sections), session_(session), database_(database) {}

  // The flag is set before the box is passed on, because the wrapped answers may throw from Refuse
  // and the catch in MakeRunCopy must then find it set.
  void Refuse(const TPreRunBox& box) override {
    refused_ = true;
    answers_.Refuse(AsGiven(box, true));
  }
  bool Ask(const TPreRunBox& box) override { return answers_.Ask(AsGiven(box, false)); }
  void Tell(const TPreRunBox& box) override { answers_.Tell(AsGiven(box, false)); }

  bool Refused() const noexcept { return refused_; }

 private:
  // Works on its own copy of the box, so the caller's stays as it was. The remaining places keep
  // their order, and a box whose places are all dropped is still passed on.
  TPreRunBox AsGiven(TPreRunBox box, bool refusal) const {
    std::vector<TSessionPlace> places;
    for (TSessionPlace& place : box.places) {
      if (std::optional<std::string> section = sections_.Given(place.section)) {
        place.section = std::move(*section);
        places.push_back(refusal ? InDatabaseTerms(place, session_, database_) : std::move(place));
      }
    }
    box.places = std::move(places);
    if (refusal) {
      box.sentence = InDatabaseTerms(box.sentence, session_, database_);
    }
    return box;
  }

  // Borrowed, so all four must outlive this object; the session is read as it stands when a box
  // arrives, not as it was at construction.
  TPreRunAnswers& answers_;
  const TStoredSections& sections_;
  const TSession& session_;
  TObDatabase& database_;
  bool refused_ = false;
};

bool MakeCopy(TSession& session, TObDatabase& database, GivenPlaces& answers, TRunPlace place, TSessionForm form) {
  if (form == TSessionForm::kSaved) {
    // The tables the store names the rate files by are among those the database offers.
    if (place == TRunPlace::kHere) {
      CheckSessionChoices(session, database);
    }
    StorePagesFromDatabase(session, database, answers);
    SetSessionFromDatabase(database, session);
  }
  // Comes after a saved session's stores, so the values checked are those refreshed from the
  // database.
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
  // Reached only when the pages and the checks have accepted the session.
  PrepareSessionForRun(session);
  return true;
}

}  // namespace

bool MakeRunCopy(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place,
                 TSessionForm form) try {
  // Must be built before MakeCopy touches the session, since later translation relies on the
  // sections as given.
  const TStoredSections sections(session);
  GivenPlaces given(answers, sections, session, database);
  try {
    return MakeCopy(session, database, given, place, form);
  } catch (QmException& refusal) {
    // A refusal that went through the wrapper is already in given terms; translating it again
    // could alter names that are now right. Otherwise sections are translated first, then the
    // database strings.
    if (!given.Refused()) {
      refusal.SetErrorMessage(
          InDatabaseTerms(sections.InGivenTerms(refusal.GetErrorMessage()), session, database).c_str());
    }
    throw;
  }
}
QM_TRAIL("MakeRunCopy()", kClass)

void MakeRunCopyOrRaise(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place,
                        TSessionForm form) {
  // Answers that throw on a refusal never get this far; this covers those that merely return.
  if (!MakeRunCopy(session, database, answers, place, form)) {
    QmException::Throw("The checks before the run refused the session without saying why", kClass);
  }
}
