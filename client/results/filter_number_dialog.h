// "Filter Number" ("FilterNumberBox"): how the numbers of one column or row of a result matrix, or of one numeric
// field of a case listing, are shown: the rounding place with its decimal places, the thousands separator, and a
// prefix and a suffix of up to 4 characters each. The dialog edits a copy of the caller's number filter and shows a
// sample number as that copy formats it; only OK hands the copy back to the caller.
#pragma once

#include <cstdint>

#include "library/formats/qm_number_filter.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TFilterNumberDialog : public TDialog {
 public:
  static constexpr int kRoundingId = 101;
  static constexpr int kThousandsId = 102;
  static constexpr int kPrefixUsedId = 103;
  static constexpr int kPrefixId = 104;
  static constexpr int kSuffixUsedId = 105;
  static constexpr int kSuffixId = 106;
  static constexpr int kSampleId = 107;
  static constexpr int kHelpId = IDHELP;
  // The rounding list's texts, from "0.000000001" to "1,000,000".
  static constexpr uint32_t kFirstRoundingString = 11800;
  // The most characters of a prefix or a suffix.
  static constexpr int kAffixLength = 4;

  // kind: 'I' shows the sample as a 32-bit integer, 'S' as a 16-bit one, anything else ('N') as a double.
  TFilterNumberDialog(TWindow* parent, QmNumberFilter& filter, char kind);

  // The controls into the working filter (nothing before the set-up).
  void BuildFilter();
  const QmNumberFilter& GetWorkingFilter() const { return working_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void UpdateSample();
  // The position of the item "1" in the rounding list.
  int UnitPosition() const;

  TComboBox rounding_;
  TCheckBox thousands_;
  TCheckBox prefixUsed_;
  TEdit prefix_;
  TCheckBox suffixUsed_;
  TEdit suffix_;
  TStatic sample_;
  QmNumberFilter& filter_;
  QmNumberFilter working_;
  bool setupDone_ = false;
  char kind_;
};
