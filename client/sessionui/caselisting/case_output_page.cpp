/*
 * Moves the title lines between the session and one edit control through the base page's
 * LoadTitles and SaveTitles, and lays out the label and edit when the page is resized.
 */
#include "client/sessionui/caselisting/case_output_page.h"

#include "client/sessionui/caselisting/case_templates.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"

TCaseOutputPage::TCaseOutputPage()
    : TVELLPage(kCaseOutputTemplate), titleLabel_(this, kTitleLabelId), title_(this, kTitleId) {}

const TResponseTable& TCaseOutputPage::Table() {
  static const TResponseTableFor<TCaseOutputPage> table(TVELLPage::Table(),
                                                        {Notify(kTitleId, EN_CHANGE, &TCaseOutputPage::EnTextChanged)});
  return table;
}

bool TCaseOutputPage::LoadFromSession() {
  LoadTitles(title_);
  // Cleared after the filling, so that loading the titles does not leave the page marked as
  // edited.
  ClearModified();
  return true;
}

bool TCaseOutputPage::SaveToSession() {
  return SaveTitles(title_);
}

void TCaseOutputPage::ShowHelp() {
  ShowHelpTopic(this, "Output_Tab");
}

void TCaseOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows.
  if (!title_.IsWindow()) {
    return;
  }
  const int margin = LayoutMetrics.margin;
  const int labelHeight = titleLabel_.GetWindowRect().Height();
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  titleLabel_.SetWindowPos(nullptr, margin, margin, titleLabel_.GetWindowRect().Width(), labelHeight, flags);
  // The width follows the page but the height only the screen scale: at a ScreenScale of 1.5 it is
  // 132 pixels.
  title_.SetWindowPos(nullptr, margin, margin + labelHeight, size.cx - 2 * margin, static_cast<int>(88 * ScreenScale),
                      flags);
}
