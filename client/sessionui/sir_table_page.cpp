/*
 * Carries no numbered items, only variables: the filter accepts those placed in some dimension,
 * which loading takes from the session and saving puts back. Variables marked kNotApplicable are
 * left to other pages.
 */
#include "client/sessionui/sir_table_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

TSIRTablePage::TSIRTablePage()
    : TVELLPage("SIRTableBox"),
      carried_({{},
                {},
                {},
                [](const TSessionVar& variable) { return variable.GetDimension() != TSessionVar::kNotApplicable; },
                false}) {}

bool TSIRTablePage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIRTablePage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIRTablePage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Table_Tab");
}

void TSIRTablePage::ReloadVariables() {}
