/*
 * Sets up the MP-SIR session dialog and passes changes on to its pages. The constructor settles
 * which session is edited, adds the pages and then fills in defaults if the session is unmodified.
 * Afterwards pages are reached by tab index through the getters, and the functions that use them
 * allow for a page that is absent.
 */
#include "client/sessionui/mpsir/sir_dialog.h"

#include <memory>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/mpsir/sir_data_page.h"
#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/sessionui/mpsir/sir_output_page.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/mpsir/sir_selection_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

namespace {

// The MP-SIR defaults of a new session, in the order they are set: parameter and value.
constexpr std::pair<int32_t, double> kDefaults[] = {
    // Malignant behaviour, not death-certificate or autopsy only, known age, male or female, limited use.
    {session_parameters::kGeneralStandardSelections, 3156},
    {mpsir_parameters::kMalignantOnly, 1},
    {mpsir_parameters::kCutoffMonth, 12},
    {mpsir_parameters::kLatencyMonths, 2},
    {mpsir_parameters::kStudyStartMonth, 1},
    {mpsir_parameters::kExcludeDeathCertificates, 1},
    {mpsir_parameters::kMultipleOutcome, 1},
};

}  // namespace

TSIRDialog::TSIRDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  // Without a session to copy, the dialog's own one is replaced by a fresh MP-SIR session before
  // any page is added.
  if (session == nullptr) {
    Session = TSession(statistic_codes::kMpSir);
  }
  // During construction a virtual call stays in this class, so an override of CreatePages in a
  // derived class would not run here.
  CreatePages();
  // The flag decides, not whether a session was passed in: an existing session marked unmodified
  // also has its statistic and the listed parameters overwritten, while a modified one keeps its
  // values.
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kMpSir);
    for (const auto& [index, value] : kDefaults) {
      Session.SetParameter(index, value);
    }
  }
}

// The order of these calls gives the pages their indexes, which must agree with the tab constants
// of the class: "Rates" comes second and is kRatesTab, 1. Moving a page means changing its
// constant too, or the getters would ask for the wrong tab.
void TSIRDialog::CreatePages() {
  AddPage("Data", std::make_unique<TSIRDataPage>());
  AddPage("Rates", std::make_unique<TSIRRatesPage>());
  AddPage("Selection", std::make_unique<TSIRSelectionPage>());
  AddPage("Parameters", std::make_unique<TSIRParametersPage>());
  AddPage("Events", std::make_unique<TSIREventsPage>());
  AddPage("Statistic", std::make_unique<TSIRStatisticPage>());
  AddPage("Table", std::make_unique<TSIRTablePage>());
  AddPage("Output", std::make_unique<TSIROutputPage>());
}

void TSIRDialog::ApplyPreRunMend(TPreRunMend mend) {
  // Other mends pass without effect here, since only the percentages have a control to update on
  // these pages.
  if (TSIRStatisticPage* statistic = GetStatisticPage(); mend == TPreRunMend::kPercentagesOff && statistic != nullptr) {
    statistic->TurnPercentagesOff();
  }
}

void TSIRDialog::RatebaseVariablesUpdated() {
  // A page can exist without its window, so both conditions are tested before it is told to
  // refresh its variables.
  if (TSIREventsPage* events = GetEventsPage(); events != nullptr && events->IsWindow()) {
    events->UpdateEventVariables();
  }
  if (TSIRTablePage* table = GetTablePage(); table != nullptr && table->IsWindow()) {
    table->ReloadVariables();
  }
}

// Like the getters below, this looks the page up by tab index at each call and keeps no pointer;
// callers should test the result for null.
TSIRRatesPage* TSIRDialog::GetRatesPage() const {
  return PageAs<TSIRRatesPage>(this, kRatesTab);
}

TSIRSelectionPage* TSIRDialog::GetSelectionPage() const {
  return PageAs<TSIRSelectionPage>(this, kSelectionTab);
}

TSIRParametersPage* TSIRDialog::GetParametersPage() const {
  return PageAs<TSIRParametersPage>(this, kParametersTab);
}

TSIREventsPage* TSIRDialog::GetEventsPage() const {
  return PageAs<TSIREventsPage>(this, kEventsTab);
}

TSIRStatisticPage* TSIRDialog::GetStatisticPage() const {
  return PageAs<TSIRStatisticPage>(this, kStatisticTab);
}

TSIRTablePage* TSIRDialog::GetTablePage() const {
  return PageAs<TSIRTablePage>(this, kTableTab);
}

TSIROutputPage* TSIRDialog::GetOutputPage() const {
  return PageAs<TSIROutputPage>(this, kOutputTab);
}
