/*
 * Keeps a full copy of the session in Take, while Put writes back only the parts named in items_.
 * Parameters and special strings are set by index; subsets, variables and title lines are added to
 * whatever the target already has, so a target that still held them would be given them again.
 */
#include "client/sessionui/carried_session_items.h"

#include <algorithm>

#include "engine/session/session_var.h"
#include "engine/session/subset.h"

void TCarriedSessionItems::Take(const TSession& session) {
  kept_ = session;
  taken_ = true;
}

void TCarriedSessionItems::Put(TSession& session) const {
  if (!taken_) {
    return;
  }
  for (const int32_t index : items_.parameters) {
    session.SetParameter(index, kept_.GetParameter(index));
  }
  for (const int32_t index : items_.specialStrings) {
    session.SetSpecialString(index, kept_.GetSpecialString(index));
  }
  for (int32_t n = 0; n < kept_.GetNumSubsets(TSubset::kAny); ++n) {
    const TSubset& subset = *kept_.GetSubset(TSubset::kAny, n);
    const auto& types = items_.subsetTypes;
    if (std::find(types.begin(), types.end(), subset.GetType()) != types.end()) {
      session.AddSubset(subset);
    }
  }
  // Calling an empty std::function throws, so a page that owns no variables may leave this one
  // unset.
  if (items_.variables) {
    for (const auto& variable : kept_.GetVariables()) {
      if (items_.variables(*variable)) {
        session.AddVariable(*variable);
      }
    }
  }
  if (items_.titleLines) {
    for (int32_t n = 0; n < kept_.GetNumTitleLines(); ++n) {
      session.AddTitleLine(kept_.GetTitleLine(n));
    }
  }
}
