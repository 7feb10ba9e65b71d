/*
 * Adapts the shared table page to rate sessions by running its own steps around the inherited
 * ones. On a load, an MP-SIR event variable gets its formats back first, then the unusable fields
 * are hidden, then the inherited page loads, and the statistic page is refreshed last. A database
 * change hides the fields again, once the axis variables have been verified.
 */
#include "client/sessionui/rate/rate_table_page.h"

#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_string.h"

TRateTablePage::TRateTablePage() : TTablePage("TableBox") {}

const TResponseTable& TRateTablePage::Table() {
  static const TResponseTableFor<TRateTablePage> table(
      TTablePage::Table(), {CommandRange(kPageId, kColumnId, &TRateTablePage::CmAddToAxis)});
  return table;
}

void TRateTablePage::HideRateFields() {
  // The mask 0xE00 is 0x200, 0x400 and 0x800 together, so it covers three flags.
  GetDatabase()->HideFields(kHiddenFieldMask, nullptr, true);
}

bool TRateTablePage::LoadFromSession() {
  const TSession& session = *GetSession();
  if (session.GetParameter(rate_parameters::kMpSirReferentRates) != 0 &&
      *session.GetSpecialString(special_strings::kMpSirEventVar) != '\0') {
    RestoreMPSIRVariable();
  }
  HideRateFields();
  TTablePage::LoadFromSession();
  // The statistic page may exist without a window yet, and then it has no lists to refresh.
  if (TRateStatisticPage* statistic = GetRateStatisticPage(*this); statistic != nullptr && statistic->IsWindow()) {
    statistic->UpdateAgeVariableList();
  }
  return true;
}

void TRateTablePage::DatabaseChanged() {
  VerifyAxisVariables(true);
  HideRateFields();
  TTablePage::DatabaseChanged();
}

void TRateTablePage::RestoreMPSIRVariable() {
  TSession& session = *GetSession();
  QmString name;
  TSessionVar* widened = session.GetVariable(session.GetSpecialVariable(special_strings::kMpSirEventVar, name));
  const TSessionVar* kept = session.GetVariable(session.GetSpecialString(special_strings::kMpSirEventBaseVar));
  // One object found under both names has to stop here too: ClearFormats would empty the very list
  // that the loop copies from.
  if (widened == nullptr || kept == nullptr || widened == kept) {
    return;
  }
  widened->ClearFormats();
  for (int32_t k = 0; k < kept->GetNumFormats(); ++k) {
    widened->AddFormatCopy(*kept->GetFormat(k));
  }
}

void TRateTablePage::ShowHelp() {
  ShowHelpTopic(this, "Rate_Table_Tab");
}

void TRateTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TTablePage::EvSize(sizeType, size);
  PlaceAxisButtonsBelowAxes(size);
}
