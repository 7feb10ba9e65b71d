/*
 * Builds the survival session dialog, fills an unedited session with defaults, and keeps the pages
 * in step with the case-listing flag. The pages are found by tab index, so the order in which they
 * are added is part of the contract. Switching the listing changes the flag first, then the
 * session, then the pages, which read the flag back from the dialog.
 */
#include "client/sessionui/survival/survival_dialog.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/survival/survival_data_page.h"
#include "client/sessionui/survival/survival_output_page.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/prerun/case_listing_switch.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"

TSurvivalDialog::TSurvivalDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  // The base class was given the null pointer, so the session is set here, before the pages are
  // created and the defaults are tested.
  if (session == nullptr) {
    Session = TSession(statistic_codes::kRelativeSurvival);
  }
  // During construction this virtual call reaches TSurvivalDialog::CreatePages even if a derived
  // class overrides it.
  CreatePages();
  // Only an unedited session is overwritten, including its statistic; one that has been edited
  // keeps all its settings.
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    const TPreferences preferences;
    Session.SetStatistic(statistic_codes::kRelativeSurvival);
    Session.SetParameter(survival_parameters::kGeneralStandardSelections, kAllStandardSelections);
    for (const auto& [index, value] :
         {std::pair{21, 382.0}, std::pair{22, 12.0}, std::pair{24, 12.0}, std::pair{26, 60.0}, std::pair{27, 1.0},
          std::pair{58, 1.0}, std::pair{34, 1.0}, std::pair{35, 1.0}, std::pair{36, 1.0}, std::pair{38, 1.0},
          std::pair{37, 1.0}, std::pair{51, 1.0}, std::pair{30, 1.0}, std::pair{31, 1.0}, std::pair{32, 10.0},
          std::pair{33, 25.0}, std::pair{59, 5.0}, std::pair{49, 3.0}, std::pair{57, 0.0}}) {
      Session.SetParameter(index, value);
    }
    Session.SetMatrixInterval("12,24,36,48,60");
    Session.SetParameter(survival_parameters::kShowPercentages, preferences.GetSrvDisplayAsPercents() ? 1 : 0);
    Session.SetParameter(survival_parameters::kDecimalPlaces, preferences.GetSrvDecimalPlaces());
  }
}

// The order must match the tab constants of the header, because the getters below look pages up by
// index: Parameters is added fifth and so has index 4, kParametersTab.
void TSurvivalDialog::CreatePages() {
  AddPage("Data", std::make_unique<TSrvDataPage>());
  AddPage("Statistic", std::make_unique<TSrvStatisticPage>());
  AddPage("Selection", std::make_unique<TSrvSelectionPage>());
  AddPage("Table", std::make_unique<TSrvTablePage>());
  AddPage("Parameters", std::make_unique<TSrvParamtersPage>());
  AddPage("Output", std::make_unique<TSrvOutputPage>());
}

TSrvStatisticPage* TSurvivalDialog::GetStatisticPage() const {
  return PageAs<TSrvStatisticPage>(this, kStatisticTab);
}

TSrvSelectionPage* TSurvivalDialog::GetSelectionPage() const {
  return PageAs<TSrvSelectionPage>(this, kSelectionTab);
}

TSrvTablePage* TSurvivalDialog::GetTablePage() const {
  return PageAs<TSrvTablePage>(this, kTableTab);
}

TSrvParamtersPage* TSurvivalDialog::GetParametersPage() const {
  return PageAs<TSrvParamtersPage>(this, kParametersTab);
}

TSrvOutputPage* TSurvivalDialog::GetOutputPage() const {
  return PageAs<TSrvOutputPage>(this, kOutputTab);
}

void TSurvivalDialog::ToggleCaseListing() {
  caseListing_ = !caseListing_;
  TSrvTablePage* table = GetTablePage();
  TSrvOutputPage* output = GetOutputPage();
  // A page object exists from the constructor on, but its window may not; only a page with a
  // window has controls to update.
  const auto created = [](const TVELLPage* page) { return page != nullptr && page->IsWindow(); };
  if (caseListing_) {
    ShowRepeatWarning(this, "Survival Case Listing", "Survival Case Listing",
                      "When a Case Listing is requested,\n\nno other output is generated for the session.\n", nullptr,
                      false);
  } else {
    // Switching off cleans the session before the pages; without a database that step is skipped,
    // but the pages are still brought up to date.
    if (Database != nullptr) {
      SwitchCaseListingOff(Session, *Database);
    }
    if (created(table)) {
      table->RemoveListingOnlyVariables();
    }
    if (created(output)) {
      output->SetDefaults();
    }
  }
  if (TSrvStatisticPage* statistic = GetStatisticPage(); created(statistic)) {
    statistic->UpdateControls();
  }
  if (created(table)) {
    table->UpdateAxisButtons();
  }
  if (TSrvParamtersPage* parameters = GetParametersPage(); created(parameters)) {
    parameters->UpdateControls();
  }
  if (created(output)) {
    output->UpdateControls();
  }
  SetPagesModified();
}

// Without a database the listing counts as allowed. The toggle runs only while the listing is on,
// so it can only switch it off here, never on.
void TSurvivalDialog::UpdateCaseListingAllowed() {
  caseListingAllowed_ = Database == nullptr || CaseListingAllowed(TSession::kSurvival, *Database);
  if (!caseListingAllowed_ && caseListing_) {
    ToggleCaseListing();
  }
}

void TSurvivalDialog::ApplyPreRunMend(TPreRunMend mend) {
  TSrvParamtersPage* parameters = GetParametersPage();
  // Other mends need nothing from this dialog, and a Parameters page without a window has nothing
  // to show.
  if (mend == TPreRunMend::kEstimateYears && parameters != nullptr && parameters->IsWindow()) {
    parameters->ShowEstimateYears();
  }
}

void TSurvivalDialog::DatabaseVariableUpdated() {
  RefreshSessionVariables(*this, DatabaseKey(*Database));
}

bool TSurvivalDialog::ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag) {
  // The leading :: picks the free function; without it this member would call itself without end.
  return ::ParseSummaryIntervals(text, largest, messageFlag);
}
