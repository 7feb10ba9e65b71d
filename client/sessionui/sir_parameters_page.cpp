/*
 * Moves a fixed set of session items, picked by the number lists in the constructor, through one
 * store: loading takes them out of the session and saving puts the same items back.
 */
#include "client/sessionui/sir_parameters_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

TSIRParametersPage::TSIRParametersPage()
    : TVELLPage("SIRParametersBox"),
      carried_({{23, 24, 25, 33, 34}, {6, 7, 8, 38, 39, 40, 44, 45, 46}, {}, nullptr, false}) {}

bool TSIRParametersPage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIRParametersPage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIRParametersPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Parameters_Tab");
}

bool TSIRParametersPage::VerifyParameters() {
  return true;
}
