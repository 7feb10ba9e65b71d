/*
 * Sets up the rate dialog around its own copy of a session and keeps the MP-SIR rates mode that
 * its pages share. The constructor reads the mode, creates the pages and then fills in defaults
 * for an unedited session. The page getters look a page up by its tab index, and callers test for
 * null and for a window before they use it. A change of mode is passed from the dialog to the open
 * pages in a fixed order.
 */
#include "client/sessionui/rate/rate_dialog.h"

#include <memory>

#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/rate/rate_data_page.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_selection_page.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/sessionui/rate/rate_table_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

namespace {

constexpr double kDefaultMinPopulation = 50000;

}  // namespace

TRateDialog::TRateDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  if (session == nullptr) {
    Session = TSession(statistic_codes::kAgeAdjustedRates);
  }
  mpsirRates_ = Session.GetParameter(rate_parameters::kMpSirReferentRates) != 0;
  CreatePages();
  // This also holds for a session that was passed in: if it is not marked as modified, its
  // statistic is replaced by age-adjusted rates. An edited session keeps its own values.
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kAgeAdjustedRates);
    SetIncidenceDefaults();
    Session.SetParameter(rate_parameters::kMinPopulation, kDefaultMinPopulation);
  }
}

void TRateDialog::CreatePages() {
  // The order must match the tab constants, since the getters rely on them: Table is added fourth
  // and is therefore kTableTab, 3.
  AddPage("Data", std::make_unique<TRateDataPage>());
  AddPage("Statistic", std::make_unique<TRateStatisticPage>());
  AddPage("Selection", std::make_unique<TRateSelectionPage>());
  AddPage("Table", std::make_unique<TRateTablePage>());
  AddPage("Output", std::make_unique<TRateOutputPage>());
}

void TRateDialog::ApplyPreRunMend(TPreRunMend mend) {
  if (TRateStatisticPage* statistic = GetStatisticPage();
      mend == TPreRunMend::kRateRatiosOff && statistic != nullptr && statistic->IsWindow()) {
    statistic->TurnRateRatiosOff();
  }
}

bool TRateDialog::HasOneDatabaseSelected() const {
  const TDataPage* data = GetDataPage();
  return data != nullptr && data->HasOneDatabaseSelected();
}

TRateStatisticPage* TRateDialog::GetStatisticPage() const {
  return PageAs<TRateStatisticPage>(this, kStatisticTab);
}

TRateTablePage* TRateDialog::GetTablePage() const {
  return PageAs<TRateTablePage>(this, kTableTab);
}

TRateOutputPage* TRateDialog::GetOutputPage() const {
  return PageAs<TRateOutputPage>(this, kOutputTab);
}

void TRateDialog::ToggleMPSIRRates() {
  mpsirRates_ = !mpsirRates_;
  if (mpsirRates_) {
    ShowRepeatWarning(this, "ReferentRate", "Rate Statistic",
                      "When the MP-SIR Rates Selection is enabled, the resulting matrix\n\n"
                      "can be used to create Referent Rates for use in MP-SIR sessions.\n",
                      nullptr, false);
  }
  TRateOutputPage* output = GetOutputPage();
  TRateTablePage* table = GetTablePage();
  TRateStatisticPage* statistic = GetStatisticPage();
  if (output != nullptr && output->IsWindow()) {
    // The Output page gets the new mode before the Table and Output pages redo what depends on the
    // database.
    output->SetMPSIRMode(mpsirRates_);
  }
  if (table != nullptr && table->IsWindow()) {
    table->DatabaseChanged();
  }
  if (output != nullptr && output->IsWindow()) {
    output->DatabaseChanged();
  }
  if (statistic != nullptr && statistic->IsWindow()) {
    statistic->SetMPSIRRates(mpsirRates_);
  }
  SelectPage(kStatisticTab);
  // Turning the mode over counts as an edit.
  SetPagesModified();
}
