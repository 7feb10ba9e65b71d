// TOutputPage: what the Output pages of rate and frequency sessions share: the result's title lines, the number of
// decimal places (rate_parameters::kDefaultDecimalPlaces) and the minimum number of cases below which statistics are
// hidden (rate_parameters::kMinCasesForRate, 0: never), which a database may impose ("FreqRateMinCases").
#pragma once

#include <initializer_list>
#include <string>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class TOutputPage : public TVELLPage {
 public:
  static constexpr int kTitleLabelId = 100;
  static constexpr int kTitleId = 101;
  static constexpr int kDecimalPlacesId = 105;
  static constexpr int kHideFewCasesId = 107;
  static constexpr int kMinCasesId = 108;
  static constexpr int kSetDefaultId = 113;

  explicit TOutputPage(const std::string& templateName);

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;

  // The nine choices "0.1" to "0.000000001", the session's number selected (else the user's default, else 1).
  void FillDecimalPlaces();
  // The minimum of the session, raised to the database's; a database minimum cannot be switched off.
  void UpdateMinCases();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

  // The minimum-cases check box and its number, which the rate page also switches off.
  TCheckBox& HideFewCasesBox() noexcept { return hideFewCases_; }
  TNumberEdit& MinCasesEdit() noexcept { return minCases_; }
  TNoEscapeEdit& TitleEdit() noexcept { return title_; }
  // Moves the controls as one, keeping their places from the template, so that the control topId tops them just
  // below the title edit.
  void MoveRowsBelowTitle(int topId, std::initializer_list<int> ids);

 private:
  void CmHideFewCases();
  void CmSetDefaultDecimalPlaces();

  TStatic titleLabel_;
  TNoEscapeEdit title_;
  TNumberEdit minCases_;
  TComboBox decimalPlaces_;
  TCheckBox hideFewCases_;
};
