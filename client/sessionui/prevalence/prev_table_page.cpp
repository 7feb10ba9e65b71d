/*
 * Runs the common table page with some database fields hidden from its lists. Loading applies the
 * field mask and removes the display-time variable before the base page reads the session; a store
 * that is not quiet ends with the Statistic page building that variable again. Load, database
 * change and tree refresh open a scope on the same hidden-field key, so they hide the same keyed
 * fields.
 */
#include "client/sessionui/prevalence/prev_table_page.h"

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/display_time_variable.h"
#include "engine/session/session.h"
#include "platform/ui/cursor.h"

TPrevTablePage::TPrevTablePage() : TTablePage("TableBox") {}

const TResponseTable& TPrevTablePage::Table() {
  static const TResponseTableFor<TPrevTablePage> table(
      TTablePage::Table(), {CommandRange(kPageId, kColumnId, &TPrevTablePage::CmAddToAxis)});
  return table;
}

bool TPrevTablePage::LoadFromSession() {
  TObDatabase& database = *GetDatabase();
  database.HideFields(kHiddenFieldMask, nullptr, true);
  RemoveDisplayTimeVariable(*GetSession());
  // The listed fields are hidden while the page loads, however the load ends.
  const THiddenFieldsScope hidden(database, kHiddenKey, 0);
  const bool loaded = TTablePage::LoadFromSession();
  if (TPrevStatisticPage* statistic = SiblingPageAs<TPrevStatisticPage>(*this, TPrevDialog::kStatisticTab);
      statistic != nullptr && statistic->IsWindow()) {
    // A Statistic page that is already open gets its age list refreshed once the table variables
    // are loaded; without a window there is no list to update.
    statistic->UpdateAgeVariableList();
  }
  UpdateAxisButtons();
  return loaded;
}

bool TPrevTablePage::SaveToSession() {
  const bool stored = TTablePage::SaveToSession();
  if (!stored || QuietStore) {
    // A quiet store ends here and leaves the session without a newly built display-time variable.
    return stored;
  }
  TPrevStatisticPage* statistic = SiblingPageAs<TPrevStatisticPage>(*this, TPrevDialog::kStatisticTab);
  // The store also fails when the Statistic page is missing or its cut points are not valid.
  return statistic != nullptr && statistic->BuildDisplayTimeVariable();
}

void TPrevTablePage::DatabaseChanged() {
  VerifyAxisVariables(true);
  TObDatabase& database = *GetDatabase();
  database.HideFields(kHiddenFieldMask, nullptr, true);
  const THiddenFieldsScope hidden(database, kHiddenKey, 0);
  TTablePage::DatabaseChanged();
}

void TPrevTablePage::RefreshAvailableVariables() {
  const TWaitCursor wait;
  TObDatabase& database = *GetDatabase();
  const THiddenFieldsScope hidden(database, kHiddenKey, 0);
  GetAvailableTree().LoadDatabase(database);
  GetAvailableTree().Invalidate();
}

void TPrevTablePage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Table_Tab");
}

void TPrevTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TTablePage::EvSize(sizeType, size);
  PlaceAxisButtonsBelowAxes(size);
}
