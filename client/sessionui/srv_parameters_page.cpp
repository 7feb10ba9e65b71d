/*
 * Takes a snapshot of the tab's session items when loading and writes it back when saving, so
 * LoadFromSession has to run before SaveToSession for there to be anything to store. Each load
 * empties the lists first, so a second load replaces the snapshot instead of adding to it. The
 * case-listing parameter is not part of the snapshot but comes from the dialog at the time of
 * saving.
 */
#include "client/sessionui/srv_parameters_page.h"

#include "client/sessionui/page_access.h"
#include "client/sessionui/survival_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/session/session.h"

namespace {

constexpr int32_t kCaseListingParameter = 44;
constexpr int32_t kTabParameters[] = {22, 23, 24, 25, 26, 27, 28, 29, 34, 35, 36, 37, 38,
                                      49, 50, 51, 53, 55, 56, 57, 58, 59, 61};
// These indexes are separate from the parameter indexes: 57 and 58 stand in both tables but are
// read through different session calls.
constexpr int32_t kTabSpecialStrings[] = {6, 7, 8, 9, 10, 11, 12, 57, 58, 62};
constexpr int32_t kPeriodSubset = 14;

}  // namespace

TSrvParamtersPage::TSrvParamtersPage() : TVELLPage("SessionBox") {}

bool TSrvParamtersPage::LoadFromSession() {
  const TSession& session = *GetSession();
  parameters_.clear();
  for (const int32_t index : kTabParameters) {
    parameters_.emplace_back(index, session.GetParameter(index));
  }
  specialStrings_.clear();
  for (const int32_t index : kTabSpecialStrings) {
    specialStrings_.emplace_back(index, session.GetSpecialString(index));
  }
  interval_ = session.GetInterval();
  matrixInterval_ = session.GetMatrixInterval();
  variables_.clear();
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetOrigin() == TSessionVar::kCalculated || variable->GetDimension() == TSessionVar::kCaseListing) {
      // A copy of its own, so the snapshot does not depend on the session's variable staying
      // alive.
      variables_.push_back(std::make_unique<TSessionVar>(*variable));
    }
  }
  subsets_.clear();
  for (int32_t index = 0; index < session.GetNumSubsets(kPeriodSubset); ++index) {
    subsets_.push_back(*session.GetSubset(kPeriodSubset, index));
  }
  return true;
}

bool TSrvParamtersPage::SaveToSession() {
  TSession& session = *GetSession();
  for (const auto& [index, value] : parameters_) {
    session.SetParameter(index, value);
  }
  for (const auto& [index, text] : specialStrings_) {
    session.SetSpecialString(index, text.c_str());
  }
  session.SetInterval(interval_.c_str());
  session.SetMatrixInterval(matrixInterval_.c_str());
  for (const auto& variable : variables_) {
    // A variable whose name the session already has is left alone, so the session's version wins
    // and no name is added twice.
    if (session.GetVariable(variable->GetName()) == nullptr) {
      session.AddVariable(*variable);
    }
  }
  for (const TSubset& subset : subsets_) {
    session.AddSubset(subset);
  }
  const TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this);
  // Becomes 0 when the page sits in a dialog of another kind.
  session.SetParameter(kCaseListingParameter, dialog != nullptr && dialog->IsCaseListing() ? 1 : 0);
  return true;
}

void TSrvParamtersPage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Parameters_Tab");
}
