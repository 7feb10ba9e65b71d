/*
 * Turns the variables a database has into a word of offered bits, and uses it to load, show and
 * store the session's selections. A loaded word may hold bits that are not offered; showing and
 * storing mask them out.
 */
#include "engine/prerun/standard_selections.h"

#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

bool DatabaseHasVariable(TObDatabase& database, const TSession& session, int32_t kind) {
  return database.HasSpecialVar(kind, session.GetStatistic() == statistic_codes::kFrequency);
}

bool KnownAgeFollowsDatabase(int32_t sessionType) {
  return sessionType == TSession::kRate || sessionType == TSession::kPrevalence || sessionType == TSession::kMpSir;
}

uint32_t OfferedStandardSelections(TObDatabase& database, const TSession& session) {
  uint32_t offered = 0;
  for (const TStandardSelection& selection : kStandardSelections) {
    if (DatabaseHasVariable(database, session, selection.kind)) {
      offered |= selection.bit;
    }
  }
  return offered;
}

uint32_t LoadStandardSelections(const TSession& session, TObDatabase& database, uint32_t ownBits) {
  uint32_t word = static_cast<uint32_t>(session.IntParameter(session_parameters::kGeneralStandardSelections)) | ownBits;
  const uint32_t offered = OfferedStandardSelections(database, session);
  // Known age is only ever switched on here; where the database lacks it, StandardSelectionChecked
  // and the mask at the store turn it off.
  if (KnownAgeFollowsDatabase(session.GetSessionType()) && (offered & kKnownAgeBit) != 0) {
    word |= kKnownAgeBit;
  }
  const auto enabled = static_cast<uint32_t>(session.IntParameter(session_parameters::kStandardSelectionsEnabled));
  for (const TStandardSelection& selection : kStandardSelections) {
    // Only a bit missing from both words is added: with enabled 0011 and offered 0101, that is
    // 1000. A selection offered at the last store keeps the user's choice.
    if ((enabled & selection.bit) == 0 && (offered & selection.bit) == 0) {
      word |= selection.bit;
    }
  }
  return word;
}

bool StandardSelectionChecked(const TSession& session, TObDatabase& database, size_t which, uint32_t word) {
  // An index outside the table throws std::out_of_range.
  const TStandardSelection& selection = kStandardSelections.at(which);
  const bool offered = DatabaseHasVariable(database, session, selection.kind);
  if (which == kKnownAgeSelection && KnownAgeFollowsDatabase(session.GetSessionType())) {
    return offered;
  }
  return offered && (word & selection.bit) != 0;
}

uint32_t StoreStandardSelections(TSession& session, TObDatabase& database, uint32_t word) {
  const uint32_t offered = OfferedStandardSelections(database, session);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, offered);
  // Bits dropped by the mask are set again by a later load over a database that still lacks their
  // variables.
  session.SetParameter(session_parameters::kGeneralStandardSelections, word & offered);
  return offered;
}
