// Two small dialogs of the session pages. "Level of Significance (P-Values)" ("SigLevelBox") edits the Statistic
// page's four significance levels as the digits after "0."; it can show the user's stored default levels and store
// the typed ones as the defaults. "Define Summary Intervals" ("EstIntervalBox") builds a survival page's list of
// summary intervals from all intervals, years, half years or every so many months, or takes a list typed by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "client/shell/small_edits.h"
#include "engine/session/rate_parameters.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

// A significance level as "%g" writes it: 0.05 gives "0.05".
std::string LevelText(double level);

class TPLevelDialog : public TDialog {
 public:
  static constexpr int kRateLevelId = 100;  // then the APC, APC to 0 and APC to APC levels on 101 to 103
  static constexpr int kDefaultsId = 104;
  static constexpr int kSetDefaultId = 105;
  static constexpr int kHelpId = IDHELP;
  // Edit i holds the level stored as the default of session parameter rate_parameters::kPLevelRate + i.

  // The levels of rates and ratios, of the APC, of the test of the APC against 0 and of one APC against another;
  // written only on OK.
  TPLevelDialog(TWindow* parent, double* rateLevel, double* apcLevel, double* apcToZeroLevel, double* apcToApcLevel);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void CmDefaults();
  void CmSetDefault();
  void ShowLevel(int index, double level);
  double ReadLevel(int index) const;
  // Every failing edit shows its own "Invalid p-value" box; true when all four pass.
  bool TestLevels();

  std::array<TNumberEdit, 4> edits_;
  std::array<double*, 4> levels_;
};

class TEstIntervalDialog : public TDialog {
 public:
  static constexpr int kIntervalsId = 100;
  static constexpr int kSpecsId = 101;
  static constexpr int kAllIntervalsId = 102;
  static constexpr int kAnnualId = 103;
  static constexpr int kSemiAnnualId = 104;
  static constexpr int kEveryId = 105;
  static constexpr int kMonthsId = 106;
  static constexpr int kMonthsLabelId = 108;
  static constexpr int kHelpId = IDHELP;

  // callerEdit is read when the dialog opens and receives the new list on OK. Both numbers are at least 1.
  TEstIntervalDialog(TWindow* parent, TObIntervalEdit& callerEdit, int16_t monthsPerInterval, int16_t intervals,
                     bool includeZero, bool yearly);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void CmIntervalChoice();
  void EnIntervalsFocus();
  void EnableMonths(bool enable);

  TObIntervalEdit& callerEdit_;
  TObIntervalEdit intervals_;
  TStatic specs_;
  std::array<TRadioButton, 4> choices_;
  TComboBox months_;
  TStatic monthsLabel_;
  int16_t monthsPerInterval_;
  int16_t intervalCount_;
  bool includeZero_;
  bool yearly_;
};
