/*
 * Marks the masked fields as hidden in the database before the base page loads or reacts to a new
 * database, and keeps the axis buttons stacked at the right edge when the page is resized.
 */
#include "client/sessionui/frequency/freq_table_page.h"

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"

TFreqTablePage::TFreqTablePage() : TTablePage("TableBox") {}

const TResponseTable& TFreqTablePage::Table() {
  // One handler serves the whole range of command ids from kPageId to kColumnId.
  static const TResponseTableFor<TFreqTablePage> table(
      TTablePage::Table(), {CommandRange(kPageId, kColumnId, &TFreqTablePage::CmAddToAxis)});
  return table;
}

bool TFreqTablePage::LoadFromSession() {
  GetDatabase()->HideFields(kHiddenFieldMask, nullptr, true);
  TTablePage::LoadFromSession();
  return true;
}

void TFreqTablePage::DatabaseChanged() {
  VerifyAxisVariables(true);
  GetDatabase()->HideFields(kHiddenFieldMask, nullptr, true);
  TTablePage::DatabaseChanged();
}

void TFreqTablePage::ShowHelp() {
  ShowHelpTopic(this, "Frequency_Table_Tab");
}

// The axis buttons stacked at the right edge from the top of the available variables.
void TFreqTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TTablePage::EvSize(sizeType, size);
  TCategoryFldListBox& available = GetAvailableTree();
  if (!available.IsWindow()) {
    return;
  }
  // The window rectangle is in screen coordinates, so its corner is converted before its y serves
  // as a position inside the page.
  TRect tree = available.GetWindowRect();
  TPoint corner = tree.TopLeft();
  ScreenToClient(corner);
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  int top = corner.y;
  for (const int id : {kPageId, kRowId, kColumnId}) {
    if (TWindow* button = ChildWithId(id)) {
      button->SetWindowPos(nullptr, size.cx - bw - LayoutMetrics.margin, top, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Advances even when a button is absent, so the others keep their slots. With a height of 14
    // and a gap of 4 the tops lie 0, 18 and 36 below the list's top.
    top += bh + LayoutMetrics.smallGap;
  }
}
