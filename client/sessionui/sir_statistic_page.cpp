/*
 * Holds the session items listed in the constructor between loading and saving. Switching
 * percentages off goes round that store and writes parameter 43, which is also in the list,
 * straight into the session.
 */
#include "client/sessionui/sir_statistic_page.h"

#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

namespace {

constexpr int32_t kPercentagesParameter = 43;

}  // namespace

TSIRStatisticPage::TSIRStatisticPage()
    : TVELLPage("SIRStatisticBox"), carried_({{26, 27, 28, 29, 38, 39, 40, 41, 43}, {50}, {}, nullptr, false}) {}

bool TSIRStatisticPage::LoadFromSession() {
  carried_.Take(*GetSession());
  return true;
}

bool TSIRStatisticPage::SaveToSession() {
  carried_.Put(*GetSession());
  return true;
}

void TSIRStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Statistic_Tab");
}

void TSIRStatisticPage::TurnPercentagesOff() {
  GetSession()->SetParameter(kPercentagesParameter, 0);
}

bool TSIRStatisticPage::VerifyEventsOfInterest() {
  return true;
}
