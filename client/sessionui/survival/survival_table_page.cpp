/*
 * Wraps the base table page's load, store and database change in the steps survival sessions need.
 * Loading first rewrites old page variables in the session itself, then keeps a copy if the period
 * rule refuses that session, and only then lets the base fill the axes. Storing moves the
 * calculated variables in the copy to their present axes and asks the same rule again, so such a
 * session reaches the base's store only once the rule accepts it. Both reloads run the base
 * through one wrapper that hides fields from it.
 */
#include "client/sessionui/survival/survival_table_page.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_session_rules.h"

namespace {

// survival_parameters::kSummaryDimension: the interval dimension is not applicable.
constexpr int32_t kNoIntervalDimension = 3;

}  // namespace

TSrvTablePage::TSrvTablePage() : TTablePage("TableBox") {}

const TResponseTable& TSrvTablePage::Table() {
  // Built on the first call, so the base's table is ready whatever the initialization order of the
  // source files. One handler serves the whole command range.
  static const TResponseTableFor<TSrvTablePage> table(TTablePage::Table(),
                                                      {CommandRange(kPageId, kColumnId, &TSrvTablePage::CmAddToAxis)});
  return table;
}

template <class Load>
void TSrvTablePage::WithDefinitionsHidden(Load load) {
  TObDatabase& database = *GetDatabase();
  database.HideFields(kFieldCauseOfDeath | kFieldCalculatedAge, nullptr, true);
  load();
  database.ShowFields(kFieldCauseOfDeath, nullptr, true);
}

void TSrvTablePage::ConvertPageVariables() {
  TSession& session = *GetSession();
  if (static_cast<int32_t>(session.GetParameter(survival_parameters::kSummaryDimension)) != kNoIntervalDimension) {
    return;
  }
  const int32_t pages = session.GetNumVariablesInDimension(TSessionVar::kPage);
  std::vector<TSessionVar*> moved;
  // Takes at most the last two page variables, walking backwards and inserting at the front to
  // keep their order. With three pages, levels 2 and 1 are moved as {1, 2} and level 0 stays a
  // page.
  for (int32_t level = pages - 1; level >= 0 && level >= pages - 2; --level) {
    moved.insert(moved.begin(), session.GetVariableAt(TSessionVar::kPage, static_cast<int16_t>(level)));
  }
  const auto shift = static_cast<int16_t>(moved.size());
  // Existing rows must shift before the former pages become rows, or those would be shifted too.
  // With two moved, rows 0 and 1 become 2 and 3, which frees levels 0 and 1.
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kRow) {
      variable->SetDimensionLevel(static_cast<int16_t>(variable->GetDimensionLevel() + shift));
    }
  }
  for (size_t k = 0; k < moved.size(); ++k) {
    if (moved[k] != nullptr) {
      moved[k]->SetDimension(TSessionVar::kRow);
      moved[k]->SetDimensionLevel(static_cast<int16_t>(k));
    }
  }
  // The text length serves as an on/off value: an empty interval list gives 0.
  session.SetParameter(survival_parameters::kCumulativeSummary,
                       static_cast<double>(std::strlen(session.GetMatrixInterval())));
}

bool TSrvTablePage::LoadFromSession() {
  if (TWindow* label = ChildWithId(kAxesLabelId)) {
    label->SetCaption("Display Variables (Dimensions Apply Only to Cumulative Summary Tables)");
  }
  ConvertPageVariables();
  loaded_.reset();
  // Copied after the conversion, so the copy has the axes the page is about to show.
  if (surv_rules::PeriodVariables(*GetSession())) {
    loaded_ = std::make_unique<TSession>(*GetSession());
  }
  WithDefinitionsHidden([this] { TTablePage::LoadFromSession(); });
  return true;
}

bool TSrvTablePage::SaveToSession() {
  if (loaded_ != nullptr) {
    // The calculated variables where the axes hold them now.
    for (const char* name : {surv_calc::kPeriodEstimateName, surv_calc::kContributingYears}) {
      if (TSessionVar* variable = loaded_->GetVariable(name); variable != nullptr) {
        const auto [dimension, level] = AxisPlaceOf(name);
        variable->SetDimension(dimension);
        variable->SetDimensionLevel(level);
      }
    }
    // Returning here skips the base's store, so the session keeps its earlier variables.
    if (const TSessionCheck refusal = surv_rules::PeriodVariables(*loaded_)) {
      MessageBox(std::string("ALERT:\n\n") + refusal->sentence, "Table", MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  return TTablePage::SaveToSession();
}

void TSrvTablePage::DatabaseChanged() {
  VerifyAxisVariables(true);
  WithDefinitionsHidden([this] { TTablePage::DatabaseChanged(); });
}

void TSrvTablePage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Table_Tab");
}

// The axes' label takes the page's width for its long caption.
void TSrvTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TTablePage::EvSize(sizeType, size);
  PlaceAxisButtonsBelowAxes(size);
  if (TWindow* label = ChildWithId(kAxesLabelId); label != nullptr && label->IsWindow()) {
    const TRect rect = label->GetWindowRect();
    // The window rectangle is in screen coordinates, while a child window is placed in its
    // parent's client coordinates.
    TPoint corner{rect.left, rect.top};
    ScreenToClient(corner);
    label->SetWindowPos(nullptr, corner.x, corner.y, size.cx - corner.x - LayoutMetrics.margin, rect.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
