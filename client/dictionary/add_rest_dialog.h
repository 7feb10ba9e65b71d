// "Add All" / "Add Rest" ("DictionaryAddRestBox"): asks the variable editor how a set of codes becomes groupings,
// all of the base variable's codes (Add All) or those that no grouping uses yet (Add Rest).
#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/win_values.h"

class TAddRestDialog : public TDialog {
 public:
  static constexpr int kOneGroupingId = 100;
  static constexpr int kGroupingPerValueId = 101;
  static constexpr int kNamesByCodesId = 102;
  static constexpr int kTextId = 103;
  static constexpr int kHelpId = IDHELP;

  // rest: the dialog serves Add Rest, else Add All. Execute answers IDCANCEL, or kOneGroupingId (one grouping
  // holding every code), kGroupingPerValueId (one grouping per code named by its label) or kNamesByCodesId (one
  // grouping per code named by the code).
  TAddRestDialog(TWindow* parent, bool rest, const std::string& templateName = "DictionaryAddRestBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  // The check box is cleared with one grouping and usable only with a grouping per code.
  void UpdateCheckBox();
  void CmHelp();

  TRadioButton oneGrouping_;
  TRadioButton groupingPerValue_;
  TCheckBox namesByCodes_;
  bool rest_;
};
