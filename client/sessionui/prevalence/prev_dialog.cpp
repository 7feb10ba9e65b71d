/*
 * Builds the prevalence session dialog: it settles which session is edited, adds the six pages and
 * then writes the defaults into a session not marked as modified. The page getters find a page by
 * its tab index, so the order in which pages are added and the tab constants of the class must
 * agree.
 */
#include "client/sessionui/prevalence/prev_dialog.h"

#include <memory>
#include <utility>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/prevalence/prev_cohorts_page.h"
#include "client/sessionui/prevalence/prev_data_page.h"
#include "client/sessionui/prevalence/prev_output_page.h"
#include "client/sessionui/prevalence/prev_selection_page.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

namespace {

// The defaults of a new session: parameter and value.
constexpr std::pair<int32_t, double> kDefaults[] = {
    {prevalence_parameters::kExcludeDeathCertificates, 1},
    {prevalence_parameters::kStandardPrevalenceTable, 1},
    {prevalence_parameters::kMinimumCases, 25},
    {prevalence_parameters::kMinPopulation, 50000},
    {prevalence_parameters::kMinimumFirstInterval, 25},
    {prevalence_parameters::kMinimumLastInterval, 5},
    // Malignant behaviour, no death certificate or autopsy only, known age, male or female, limited-use cases.
    {session_parameters::kGeneralStandardSelections, 0xC54}};

}  // namespace

TPrevDialog::TPrevDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  // Without a session to copy, the dialog's own Session is replaced by a crude prevalence one
  // before the pages are created.
  if (session == nullptr) {
    Session = TSession(statistic_codes::kCrudePrevalence);
  }
  // A virtual call from a constructor runs this class's version; an override in a derived class is
  // not reached here.
  CreatePages();
  // A session passed in with the modified mark at 0 is treated like a new one: its statistic and
  // the listed parameters are overwritten, so its minimum number of cases becomes 25 whatever it
  // held.
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kCrudePrevalence);
    for (const auto& [index, value] : kDefaults) {
      Session.SetParameter(index, value);
    }
  }
}

// The position of each call is the page's tab index. Inserting or moving a page means changing the
// tab constants too, since the getters and the refusal tabs rely on them.
void TPrevDialog::CreatePages() {
  AddPage("Data", std::make_unique<TPrevDataPage>());
  AddPage("Selection", std::make_unique<TPrevSelectionPage>());
  AddPage("Statistic", std::make_unique<TPrevStatisticPage>());
  AddPage("Table", std::make_unique<TPrevTablePage>());
  AddPage("Survival Cohorts", std::make_unique<TPrevCohortsPage>());
  AddPage("Output", std::make_unique<TPrevOutputPage>());
}

TPrevSelectionPage* TPrevDialog::GetSelectionPage() const {
  return PageAs<TPrevSelectionPage>(this, kSelectionTab);
}

TPrevStatisticPage* TPrevDialog::GetStatisticPage() const {
  return PageAs<TPrevStatisticPage>(this, kStatisticTab);
}

TPrevTablePage* TPrevDialog::GetTablePage() const {
  return PageAs<TPrevTablePage>(this, kTableTab);
}

TPrevCohortsPage* TPrevDialog::GetCohortsPage() const {
  return PageAs<TPrevCohortsPage>(this, kCohortsTab);
}

TPrevOutputPage* TPrevDialog::GetOutputPage() const {
  return PageAs<TPrevOutputPage>(this, kOutputTab);
}
