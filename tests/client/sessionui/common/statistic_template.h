// The test template of the Statistic page base: the controls the base uses, for the tests of the page and of the
// pages that work with it.
#pragma once

#include <vector>

#include "platform/ui/dialog_template.h"

namespace session_test {

// The frequency form has no age-adjusted trends.
inline void RegisterStatisticTemplate(const char* name, bool ageAdjusted) {
  std::vector<TControlTemplate> controls = {
      {104, kCheckBox, "Trends (Crude)", {6, 6, 100, 10}},
      {116, kComboBox | kDropDownList | kVScroll, "", {80, 34, 120, 80}},
      {118, kStatic, "", {80, 52, 120, 10}},
      {119, kPushButton, "&Edit...", {206, 50, 40, 14}},
      {121, kRadioButton | kGroup, "One Year", {6, 70, 80, 10}},
      {122, kRadioButton, "Two-Year Avg.", {90, 70, 80, 10}},
      {124, kRadioButton | kGroup, "Weighted Least Squares", {6, 86, 110, 10}},
      {125, kRadioButton, "Non-Weighted Least Squares", {120, 86, 120, 10}},
      {126, kCheckBox, "Show Standard Errors and Confidence Intervals", {6, 102, 200, 10}},
      {127, kCheckBox, "Show P-Values for APC Significance Testing", {6, 116, 200, 10}}};
  if (ageAdjusted) {
    controls.push_back({105, kCheckBox, "Trends (Age-Adjusted)", {6, 18, 100, 10}});
  }
  RegisterDialogTemplate({name, "", {300, 200}, kDialogFont, controls});
}

}  // namespace session_test
