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
#include "engine/session/session.h"

namespace {

constexpr int32_t kMpSirStatistic = 11;
constexpr int32_t kModifiedParameter = 12;

// The MP-SIR defaults of a new session, in the order they are set: parameter and value.
constexpr std::pair<int32_t, double> kDefaults[] = {
    {16, 3156},  // malignant behaviour, not death-certificate or autopsy only, known age, male or female, limited use
    {22, 1},     // malignant selections
    {23, 12},    // month of study cut-off
    {25, 2},     // latency exclusion months
    {33, 1},     // month of study start
    {36, 1},     // exclude autopsy-only selections
    {30, 1},     // multiple outcome analysis
};

}  // namespace

TSIRDialog::TSIRDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  if (session == nullptr) {
    Session = TSession(kMpSirStatistic);
  }
  CreatePages();
  if (Session.GetParameter(kModifiedParameter) == 0) {
    Session.SetStatistic(kMpSirStatistic);
    for (const auto& [index, value] : kDefaults) {
      Session.SetParameter(index, value);
    }
  }
}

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

void TSIRDialog::RatebaseVariablesUpdated() {
  if (TSIREventsPage* events = GetEventsPage(); events != nullptr && events->IsWindow()) {
    events->UpdateEventVariables();
  }
  if (TSIRTablePage* table = GetTablePage(); table != nullptr && table->IsWindow()) {
    table->ReloadVariables();
  }
}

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
