/*
 * Describes two tab pages of rate sessions as data: each control has an id, a style, a text and a
 * rectangle of left, top, width and height. The ids are the link to the page code, which finds its
 * controls by them, so an id changed here must change there too. RegisterRateTemplates is handed
 * over during static initialization and registers both pages when it is called.
 */
#include "client/sessionui/rate/rate_templates.h"

#include "client/sessionui/common/session_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

const char kRateStatisticTemplate[] = "RateStatisticBox";
// TRateSelectionPage passes the same text to its base constructor as a literal, so the two have to
// stay equal.
const char kRateSelectionTemplate[] = "RateSelectionBox";

namespace {

void RegisterRateTemplates() {
  // kGroup starts a radio group at 102, 121 and 124, and the one on check box 131 ends the last of
  // them; without these marks, choosing a button in one box could clear a button in another. Combo
  // boxes 114 and 116 are sorted, so an entry's position there need not be the order in which it
  // was added.
  RegisterDialogTemplate(
      {kRateStatisticTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{100, kGroupBox, "Statistic", {6, 2, 96, 62}},
        {102, kRadioButton | kGroup, "Rates (Crude)", {12, 14, 86, 10}},
        {103, kRadioButton, "Rates (Age-Adjusted)", {12, 26, 86, 10}},
        {104, kRadioButton, "Trends (Crude)", {12, 38, 86, 10}},
        {105, kRadioButton, "Trends (Age-Adjusted)", {12, 50, 86, 10}},
        {130,
         kStatic | kHidden,
         "Rates will be usable for Standardized Incidence Ratio (MP-SIR) analysis.",
         {6, 68, 96, 28}},
        {110, kGroupBox, "Parameters", {106, 2, 188, 76}},
        {117, kStatic, "P-Values:", {112, 16, 70, 10}},
        {118, kStatic, "", {184, 16, 60, 10}},
        {119, kPushButton, "&Edit...", {248, 13, 40, 12}},
        {111, kStatic, "Standard Population:", {112, 32, 70, 10}},
        {112, kComboBox | kDropDownList | kVScroll, "", {184, 30, 104, 80}},
        {113, kStatic, "Age Variable:", {112, 47, 70, 10}},
        {114, kComboBox | kDropDownList | kVScroll | kSort, "", {184, 45, 104, 80}},
        {115, kStatic, "Trend Variable:", {112, 62, 70, 10}},
        {116, kComboBox | kDropDownList | kVScroll | kSort, "", {184, 60, 104, 80}},
        {120, kGroupBox, "PC End Points", {6, 96, 96, 36}},
        {121, kRadioButton | kGroup, "One Year", {12, 107, 84, 10}},
        {122, kRadioButton, "Two-Year Avg.", {12, 119, 84, 10}},
        {123, kGroupBox, "APC Calculation", {106, 96, 188, 36}},
        {124, kRadioButton | kGroup, "Weighted Least Squares", {112, 107, 176, 10}},
        {125, kRadioButton, "Non-Weighted Least Squares", {112, 119, 176, 10}},
        {131, kCheckBox | kGroup, "Include Rate Ratios on Last Row Variable Groupings", {6, 138, 250, 10}},
        {126, kCheckBox, "Show Standard Errors and Confidence Intervals", {6, 150, 250, 10}},
        {128, kCheckBox, "Use Tiwari et al., 2006 modification for CIs", {18, 162, 240, 10}},
        {127, kCheckBox, "Show P-Values for APC Significance Testing", {18, 174, 240, 10}},
        {129, kCheckBox | kHidden, "Use Normal for Rate Ratio CIs", {18, 186, 240, 10}}}});
  // Ids 100 to 117 match the constants of TRateSelectionPage. The three statement blocks repeat
  // every 48 units: captions at 36, 84 and 132, the boxes 9 below them, the buttons 9 and 23
  // below. This is the starting layout, which the page's EvSize replaces.
  RegisterDialogTemplate(
      {kRateSelectionTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{113, kGroupBox, "Select Only", {6, 2, 288, 31}},
        {114, kCheckBox, "&Malignant Behavior", {14, 12, 130, 9}},
        {115, kCheckBox, "Male or Female &Sex", {150, 12, 130, 9}},
        {116, kCheckBox | kDisabled, "&Known Age", {14, 22, 130, 9}},
        {117, kCheckBox, "Cases in &Limited-Use Database", {150, 22, 130, 9}},
        {100, kStatic, "Standard Population, Population and Case Selection", {6, 36, 240, 8}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 45, 240, 36}},
        {102, kPushButton, "Edit...", {250, 45, 44, 12}},
        {103, kPushButton, "Clear", {250, 59, 44, 12}},
        {104, kStatic, "Population and Case Selection", {6, 84, 240, 8}},
        {105, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 93, 240, 36}},
        {106, kPushButton, "Edit...", {250, 93, 44, 12}},
        {107, kPushButton, "Clear", {250, 107, 44, 12}},
        {108, kStatic, "Case Only Selection", {6, 132, 240, 8}},
        {109, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 141, 240, 36}},
        {110, kPushButton, "Edit...", {250, 141, 44, 12}},
        {111, kPushButton, "Clear", {250, 155, 44, 12}},
        {112, kCheckBox, "Select Only the &First Matching Record for Each Person", {6, 186, 200, 9}}}});
}

// The call is made as a side effect of initializing this constant; nothing reads its value, hence
// the attribute.
[[maybe_unused]] const bool registered = AddSessionKindTemplates(&RegisterRateTemplates);

}  // namespace
