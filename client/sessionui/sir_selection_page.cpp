/*
 * Keeps the session items named in the constructor in one store, filled on loading and written
 * back on saving.
 */
#include "client/sessionui/sir_selection_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

TSIRSelectionPage::TSIRSelectionPage()
    : TVELLPage("SIRSelectionBox"),
      carried_({{16, 17, 21, 22, 36},
                {},
                {TSubset::kMpSir},
                [](const TSessionVar& variable) {
                  // Table variables have another dimension and belong to TSIRTablePage, whose
                  // filter is the opposite test; the two excluded types are left out here so that
                  // this page does not carry them.
                  return variable.GetDimension() == TSessionVar::kNotApplicable &&
                         variable.GetType() != TSessionVar::kMpSirEvent &&
                         variable.GetType() != TSessionVar::kMpSirRateInclusion;
                },
                false}) {}

bool TSIRSelectionPage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIRSelectionPage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIRSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Selection_Tab");
}
