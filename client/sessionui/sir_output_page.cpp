/*
 * Moves the page's items from the session into carried_ on a load and hands them back on a save;
 * unlike the events page it passes no variable predicate.
 */
#include "client/sessionui/sir_output_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

TSIROutputPage::TSIROutputPage() : TVELLPage("SIROutputBox"), carried_({{35, 42}, {}, {}, nullptr, true}) {}

bool TSIROutputPage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIROutputPage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIROutputPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Output_Tab");
}
