/*
 * Holds the page's session items in carried_ between a load and a save, so the load has to come
 * first for Put to have something to return.
 */
#include "client/sessionui/sir_events_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

// Of the session's variables, the predicate picks those of type kMpSirEvent.
TSIREventsPage::TSIREventsPage()
    : TVELLPage("SIREventsBox"),
      carried_({{30, 31, 32, 37, 45},
                {37},
                {TSubset::kSirExit},
                [](const TSessionVar& variable) { return variable.GetType() == TSessionVar::kMpSirEvent; },
                false}) {}

bool TSIREventsPage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIREventsPage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIREventsPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Events_Tab");
}

void TSIREventsPage::UpdateEventVariables() {}
