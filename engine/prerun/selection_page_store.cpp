/*
 * Rewrites a session's selection parameters to what the current database can support, with one
 * routine per group of session types. The routines share a pattern: a word of standard selections
 * is loaded, with the session's own switches passed in as bits where the kind has them, then
 * stored, and the kind's own parameters are settled from it or from the database. Survival and
 * MP-SIR are adjusted silently, while the others may send a notice through answers. The functions
 * that decide what is offered only read, so they can be asked before anything is stored.
 */
#include "engine/prerun/selection_page_store.h"

#include <cstddef>

#include "engine/catalog/ob_database.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr const char* kClass = "SelectionPageStore";

// The database key each prevalence multiple-primary option selects on; null: always offered.
constexpr const char* kOptionKeys[kMultiplePrimaryOptions] = {"FirstMaligVar", nullptr, "PersonIDVars", "SeqNumVar",
                                                              "PersonIDVars"};

// Tried front to back when a stored rule is not offered. As kFirstPrimary is offered by any
// database, the search ends at the second entry at the latest.
constexpr int32_t kIndexTumorRules[] = {kFirstPrimaryBySequence, kFirstPrimary, kFirstMalignantAssumed, kFirstMalignant,
                                        kFirstMatching};

bool Set(const TSession& session, int32_t index) {
  return session.GetParameter(index) != 0;
}

TPreRunBox Notice(const char* caption, std::string text, std::vector<TSessionPlace> places) {
  TPreRunBox box =
      pre_run::Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kSelection, std::move(text), std::move(places));
  box.caption = caption;
  return box;
}

// The standard selections stored from the word, with the kind's malignant behaviour switch on exactly when the word
// holds it and the database offers it.
void StoreWithMalignantSwitch(TSession& session, TObDatabase& database, uint32_t ownBits, int32_t malignantParameter) {
  // ownBits carries the kind's own switch into the loading, because that switch lives in a
  // parameter of its own.
  const uint32_t word = LoadStandardSelections(session, database, ownBits);
  const uint32_t offered = StoreStandardSelections(session, database, word);
  // Both sides must hold the bit: a word with it set over a database that does not offer it stores
  // 0.
  session.SetParameter(malignantParameter, (word & offered & kMalignantBit) != 0 ? 1 : 0);
}

void StoreRate(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  StoreWithMalignantSwitch(session, database, Set(session, rate_parameters::kStdSelectionMalignant) ? kMalignantBit : 0,
                           rate_parameters::kStdSelectionMalignant);
  bool firstMatch = session.IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch;
  // Asked while the stored selection type is still the old one; once first match is stored, the
  // answer would be false and the notice would be lost.
  if (DatabaseTurnsFirstMatchOn(session, database)) {
    answers.Tell(Notice("Selection", kFirstMatchTurnedOnText,
                        {pre_run::ParameterPlace(session, session_parameters::kSelectionType),
                         pre_run::DatabasePlace(database, "SelectFirstMatchingRecord")}));
    firstMatch = true;
  }
  // Drops a first match the session brought along itself when the database has no person
  // identifiers; no notice is given for that.
  firstMatch = firstMatch && DatabaseHasVariable(database, session, special_variable::kPersonId);
  // Two outcomes only: a selection type other than first match ends as all matches.
  session.SetParameter(session_parameters::kSelectionType,
                       firstMatch ? selection_type::kFirstMatch : selection_type::kAllMatches);
  // Applies equally to a first match the session chose and one the database turned on. With all
  // matches the summary file setting is left alone, not switched on.
  if (firstMatch) {
    session.SetParameter(session_parameters::kUseSummaryFiles, 0);
  }
}

void StoreFrequencyOrListing(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  const bool frequency = session.GetSessionType() == TSession::kFrequency;
  // A frequency session keeps its malignant switch in the rate parameter, a case listing in one of
  // its own.
  const int32_t malignant =
      frequency ? rate_parameters::kStdSelectionMalignant : case_listing_parameters::kMalignantOnly;
  StoreWithMalignantSwitch(session, database, Set(session, malignant) ? kMalignantBit : 0, malignant);
  if (!DatabaseHasVariable(database, session, special_variable::kPersonId)) {
    // Only a person selection brings the notice and the removal of subsets; a first matching
    // record falls back to all matches silently below.
    if (session.IntParameter(session_parameters::kSelectionType) == selection_type::kPerson) {
      answers.Tell(Notice("Error Opening Session", kNoPersonIdentifiersText,
                          {pre_run::ParameterPlace(session, session_parameters::kSelectionType),
                           pre_run::DatabasePlace(database, "PersonIDVars")}));
      // Runs from the last subset down, so a removal cannot shift one still to be visited. With
      // three subsets i takes 2, 1, 0; with none the body is skipped.
      for (int32_t i = session.GetNumSubsets(TSubset::kAny); i-- > 0;) {
        if (session.GetSubset(TSubset::kAny, i)->GetType() == TSubset::kPersonSpecific) {
          session.RemoveSubset(i);
        }
      }
    }
    session.SetParameter(session_parameters::kSelectionType, selection_type::kAllMatches);
  }
  // Tests the type as settled above: a session just put back to all matches keeps its summary file
  // setting, while a person or first match selection that survived loses it.
  if (frequency && session.IntParameter(session_parameters::kSelectionType) != selection_type::kAllMatches) {
    session.SetParameter(session_parameters::kUseSummaryFiles, 0);
  }
}

void StoreSurvival(TSession& session, TObDatabase& database) {
  namespace sp = survival_parameters;
  auto bits = static_cast<uint32_t>(session.IntParameter(sp::kSurvivalSelections));
  // The age-not-found bit is withheld from the loading only; bits itself still carries it.
  const uint32_t word = LoadStandardSelections(session, database, bits & ~survival_selection::kAgeNotFoundBit);
  // Clears the bit first, then restores it only if the loaded word has it and the database has the
  // variable. The loaded word decides, not the stored one, so a bit can also come on here.
  const auto keep = [&](uint32_t bit, int32_t kind) {
    bits &= ~bit;
    if ((word & bit) != 0 && DatabaseHasVariable(database, session, kind)) {
      bits |= bit;
    }
  };
  for (const TSurvivalDatabaseSelection& selection : kSurvivalDatabaseSelections) {
    keep(selection.bit, selection.kind);
  }
  keep(kMalignantBit, kStandardSelections[kMalignantSelection].kind);
  // The multiple primaries bits have not gone through keep; they are settled here from the stored
  // word.
  session.SetParameter(sp::kSurvivalSelections, OfferedMultiplePrimaries(bits, database));
  // Sex, limited use and known age go to a parameter of their own, built from zero so that no
  // earlier bit lingers.
  uint32_t general = 0;
  for (const size_t which : {kSexSelection, kLimitedUseSelection, kKnownAgeSelection}) {
    if (StandardSelectionChecked(session, database, which, word)) {
      general |= kStandardSelections[which].bit;
    }
  }
  session.SetParameter(session_parameters::kGeneralStandardSelections, general);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, OfferedStandardSelections(database, session));
}

void StorePrevalence(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  namespace pp = prevalence_parameters;
  StoreStandardSelections(session, database, LoadStandardSelections(session, database, 0));
  // Follows the database alone; the session's previous value is overwritten either way.
  session.SetParameter(pp::kExcludeDeathCertificates,
                       DatabaseHasVariable(database, session, special_variable::kReportingSource) ? 1 : 0);
  const int32_t option = session.IntParameter(pp::kMultiplePrimaryType);
  if (MultiplePrimaryOptionOffered(option, database)) {
    return;
  }
  // A negative option is replaced without a notice. One past the end, such as 5, does bring a
  // notice, but missing becomes -1, so the key table is not read and only the parameter's place is
  // named.
  if (option >= 0) {
    const int32_t missing = option < kMultiplePrimaryOptions ? option : -1;
    std::vector<TSessionPlace> places = {pre_run::ParameterPlace(session, pp::kMultiplePrimaryType)};
    if (missing >= 0 && kOptionKeys[missing] != nullptr) {
      places.push_back(pre_run::DatabasePlace(database, kOptionKeys[missing]));
    }
    answers.Tell(Notice("Load Multiple Primary Selection",
                        MultiplePrimaryOptionMissingText(!Set(session, session_parameters::kModified)),
                        std::move(places)));
  }
  // Stops at option 0 if the database names its variable, otherwise at option 1, which has no key
  // to satisfy.
  for (int32_t first = 0; first < kMultiplePrimaryOptions; ++first) {
    if (MultiplePrimaryOptionOffered(first, database)) {
      session.SetParameter(pp::kMultiplePrimaryType, first);
      return;
    }
  }
}

void StoreMpSir(TSession& session, TObDatabase& database) {
  namespace mp = mpsir_parameters;
  int32_t rule = session.IntParameter(mp::kIndexTumorRule);
  // For example, rule 3 over a database without the behaviour variable becomes rule 0 if there are
  // two sequence variables, else rule 1. An unknown number is replaced in the same way.
  if (!IndexTumorRuleOffered(rule, session, database)) {
    for (const int32_t offered : kIndexTumorRules) {
      if (IndexTumorRuleOffered(offered, session, database)) {
        rule = offered;
        break;
      }
    }
  }
  session.SetParameter(mp::kIndexTumorRule, rule);
  uint32_t ownBits = Set(session, mp::kMalignantOnly) ? kMalignantBit : 0;
  ownBits |= Set(session, mp::kExcludeDeathCertificates) ? kReportingSourceBit : 0;
  const uint32_t word = LoadStandardSelections(session, database, ownBits);
  StoreStandardSelections(session, database, word);
  // Uses the settled rule, not the one the session came with. A malignant rule is offered only
  // with the behaviour variable, so the rule cannot force this on where that variable is lacking.
  session.SetParameter(mp::kMalignantOnly, StandardSelectionChecked(session, database, kMalignantSelection, word) ||
                                                   IndexTumorRuleIsMalignant(rule)
                                               ? 1
                                               : 0);
  session.SetParameter(
      mp::kExcludeDeathCertificates,
      (word & kReportingSourceBit) != 0 && DatabaseHasVariable(database, session, special_variable::kReportingSource)
          ? 1
          : 0);
}

}  // namespace

bool DatabaseTurnsFirstMatchOn(const TSession& session, TObDatabase& database) {
  // A database without the key counts as not asking. Any selection type other than all matches is
  // respected as the session's own choice.
  return DatabaseHasVariable(database, session, special_variable::kPersonId) &&
         database.GetSection().GetBool("SelectFirstMatchingRecord", false) &&
         session.IntParameter(session_parameters::kSelectionType) == selection_type::kAllMatches;
}

uint32_t OfferedMultiplePrimaries(uint32_t survivalSelections, TObDatabase& database) {
  using namespace survival_selection;
  // The two bits are taken out together and at most one is put back, so the result never holds
  // both. With both chosen, three sequence variables give kMultiplePrimariesBit and two give
  // kLaterPrimariesBit; the later primaries chosen alone stay so with three.
  const uint32_t chosen = survivalSelections & (kLaterPrimariesBit | kMultiplePrimariesBit);
  uint32_t bits = survivalSelections & ~(kLaterPrimariesBit | kMultiplePrimariesBit);
  if (chosen == 0 || !database.HasSpecialVar(special_variable::kSeveralSequenceNumbers, false)) {
    return bits;
  }
  if ((chosen & kMultiplePrimariesBit) != 0 && database.HasSpecialVar(special_variable::kThreeSequenceNumbers, false)) {
    return bits | kMultiplePrimariesBit;
  }
  return bits | kLaterPrimariesBit;
}

bool MultiplePrimaryOptionOffered(int32_t option, TObDatabase& database) {
  // Must precede the table lookup, since stored options reach here unchecked.
  if (option < 0 || option >= kMultiplePrimaryOptions) {
    return false;
  }
  const char* key = kOptionKeys[option];
  return key == nullptr || !database.GetSectionValue(key).IsEmpty();
}

std::string MultiplePrimaryOptionMissingText(bool newSession) {
  return std::string("ALERT:\n\nThe ") + (newSession ? "default" : "selected") +
         " multiple primary selection option is not available for the current database.\n\nSwitching to first "
         "available selection option.";
}

bool IndexTumorRuleOffered(int32_t rule, const TSession& session, TObDatabase& database) {
  const bool behaviour = DatabaseHasVariable(database, session, kStandardSelections[kMalignantSelection].kind);
  switch (rule) {
    case kFirstPrimaryBySequence:
      return DatabaseHasVariable(database, session, special_variable::kSeveralSequenceNumbers);
    case kFirstMalignantAssumed:
      return behaviour && DatabaseHasVariable(database, session, special_variable::kFirstMalignant);
    case kFirstMalignant:
      return behaviour;
    case kFirstPrimary:
    case kFirstMatching:
      return true;
    // A number outside the enumeration counts as not offered, which is what sends StoreMpSir
    // looking for a replacement.
    default:
      return false;
  }
}

bool IndexTumorRuleIsMalignant(int32_t rule) {
  // Both rules need the behaviour variable in IndexTumorRuleOffered; a malignant rule added here
  // needs that condition there too.
  return rule == kFirstMalignantAssumed || rule == kFirstMalignant;
}

void StoreSelectionsFromDatabase(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  switch (session.GetSessionType()) {
    case TSession::kRate:
      StoreRate(session, database, answers);
      break;
    case TSession::kFrequency:
    case TSession::kCaseListing:
      StoreFrequencyOrListing(session, database, answers);
      break;
    case TSession::kSurvival:
      StoreSurvival(session, database);
      break;
    case TSession::kPrevalence:
      StorePrevalence(session, database, answers);
      break;
    case TSession::kMpSir:
      StoreMpSir(session, database);
      break;
    // Other session types have no selections stored here and pass through unchanged.
    default:
      break;
  }
}
QM_TRAIL("StoreSelectionsFromDatabase()", kClass)
