#include "client/dictionary/add_rest_dialog.h"

#include "client/shell/help_topics.h"

TAddRestDialog::TAddRestDialog(TWindow* parent, bool rest, const std::string& templateName)
    : TDialog(parent, templateName),
      oneGrouping_(this, kOneGroupingId),
      groupingPerValue_(this, kGroupingPerValueId),
      namesByCodes_(this, kNamesByCodesId),
      rest_(rest) {}

const TResponseTable& TAddRestDialog::Table() {
  using D = TAddRestDialog;
  static const TResponseTableFor<D> table(TDialog::Table(),
                                          {Command(kHelpId, &D::CmHelp), Command(kOneGroupingId, &D::UpdateCheckBox),
                                           Command(kGroupingPerValueId, &D::UpdateCheckBox)});
  return table;
}

bool TAddRestDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  SetCaption(rest_ ? "Add Rest" : "Add All");
  SetDlgItemText(kTextId,
                 rest_ ? "Values not used in current groupings will be:" : "All values for this variable will be:");
  oneGrouping_.Check();
  groupingPerValue_.Uncheck();
  namesByCodes_.Uncheck();
  UpdateCheckBox();
  return result;
}

void TAddRestDialog::UpdateCheckBox() {
  if (oneGrouping_.GetCheck() == BF_CHECKED) {
    namesByCodes_.Uncheck();
  }
  namesByCodes_.EnableWindow(groupingPerValue_.GetCheck() == BF_CHECKED);
}

void TAddRestDialog::CmOk() {
  int answer = kOneGroupingId;
  if (oneGrouping_.GetCheck() != BF_CHECKED) {
    answer = namesByCodes_.GetCheck() == BF_CHECKED ? kNamesByCodesId : kGroupingPerValueId;
  }
  CloseWindow(answer);
}

void TAddRestDialog::CmHelp() {
  ShowHelpTopic(this, "Adding_All_Values_or_All_Unused_Values");
}
