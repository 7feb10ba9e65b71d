/*
 * Builds the frequency session dialog and gives typed access to its pages. The constructor settles
 * the session first, then creates the pages, then applies the defaults if the session is unedited.
 * The other methods reach the pages by tab index, so the order in which pages are added ties
 * everything together.
 */
#include "client/sessionui/frequency/freq_dialog.h"

#include <memory>

#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/frequency/freq_data_page.h"
#include "client/sessionui/frequency/freq_output_page.h"
#include "client/sessionui/frequency/freq_selection_page.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/sessionui/frequency/freq_table_page.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

TFreqDialog::TFreqDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  if (session == nullptr) {
    // Without a session to copy, the dialog's own one is replaced before any page is created.
    Session = TSession(statistic_codes::kFrequency);
  }
  // Within the constructor this runs the version of this class, even if a derived class overrides
  // it.
  CreatePages();
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kFrequency);
    SetIncidenceDefaults();
  }
}

void TFreqDialog::CreatePages() {
  // The order must match the tab constants, since PageAs finds pages by those indexes.
  AddPage("Data", std::make_unique<TFreqDataPage>());
  AddPage("Statistic", std::make_unique<TFreqStatisticPage>());
  AddPage("Selection", std::make_unique<TFreqSelectionPage>());
  AddPage("Table", std::make_unique<TFreqTablePage>());
  AddPage("Output", std::make_unique<TFreqOutputPage>());
}

void TFreqDialog::ApplyPreRunMend(TPreRunMend mend) {
  // The page object can exist before its window does, and then there is no control to change.
  if (TFreqStatisticPage* statistic = GetStatisticPage();
      mend == TPreRunMend::kPercentagesOff && statistic != nullptr && statistic->IsWindow()) {
    statistic->TurnPercentagesOff();
  }
}

bool TFreqDialog::HasOneDatabaseSelected() const {
  const TDataPage* data = GetDataPage();
  return data != nullptr && data->HasOneDatabaseSelected();
}

TFreqStatisticPage* TFreqDialog::GetStatisticPage() const {
  return PageAs<TFreqStatisticPage>(this, kStatisticTab);
}

TFreqSelectionPage* TFreqDialog::GetSelectionPage() const {
  return PageAs<TFreqSelectionPage>(this, kSelectionTab);
}

TFreqTablePage* TFreqDialog::GetTablePage() const {
  return PageAs<TFreqTablePage>(this, kTableTab);
}

TFreqOutputPage* TFreqDialog::GetOutputPage() const {
  return PageAs<TFreqOutputPage>(this, kOutputTab);
}
