/*
 * Describes the Output and Statistic dialogs of frequency sessions as data: the id, style, text
 * and rectangle of each control. A static initializer hands the registering function to the shared
 * session templates, and the page classes then ask for a dialog by its name constant. The ids form
 * the link between the two sides, since the pages bind their members and commands to the same
 * numbers.
 */
#include "client/sessionui/frequency/freq_templates.h"

#include "client/sessionui/common/session_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

// The page constructors pass these constants to their bases, so the name registered and the name
// requested cannot drift apart.
const char kFreqOutputTemplate[] = "FreqOutputBox";
const char kFreqStatisticTemplate[] = "FreqStatisticBox";

namespace {

// Ids need to be unique only within one template: 104 is the year-count box on the Output page and
// the Trends button on the Statistic page. Rectangles give x, y, width and height; the edit at x
// 140 is 30 wide and ends at 170, 4 units before "Cases" at 174. A combo box's height includes its
// dropped list. kGroup starts a new group of radio buttons, so the order of the entries matters,
// and on the confidence-interval box it ends the group of the two calculation methods.
void RegisterFrequencyTemplates() {
  // The Output page: the controls of the Output page base and the frequency page's own.
  RegisterDialogTemplate({kFreqOutputTemplate,
                          "",
                          {300, 200},
                          kDialogFont,
                          {{100, kStatic, "&Title (Up to 5 lines)", {6, 6, 200, 10}},
                           {101, kEdit | kMultiLine | kBorder | kVScroll, "", {6, 18, 288, 48}},
                           {106, kStatic, "Number of Decimal Places for Trends:", {6, 74, 170, 10}},
                           {105, kComboBox | kDropDownList | kVScroll, "", {180, 72, 70, 100}},
                           {113, kPushButton, "Set &Default", {254, 72, 40, 14}},
                           {107, kCheckBox, "Hide Statistics When Fewer Than", {6, 92, 130, 10}},
                           {108, kEdit | kBorder, "", {140, 90, 30, 12}},
                           {109, kStatic, "Cases", {174, 92, 30, 10}},
                           {104, kCheckBox, "Include Individual Year Counts", {6, 110, 130, 10}}}});
  // The frequency session's Statistic page; the page places its controls itself.
  RegisterDialogTemplate({kFreqStatisticTemplate,
                          "",
                          {300, 200},
                          kDialogFont,
                          {{100, kGroupBox, "Statistic", {6, 2, 96, 40}},
                           {101, kRadioButton | kGroup, "Frequencies", {12, 14, 86, 10}},
                           {104, kRadioButton, "Trends", {12, 26, 86, 10}},
                           {106, kGroupBox, "Percentages", {6, 46, 96, 52}},
                           {107, kRadioButton | kGroup, "None", {12, 58, 86, 10}},
                           {108, kRadioButton, "Row", {12, 70, 86, 10}},
                           {109, kRadioButton, "Column", {12, 82, 86, 10}},
                           {110, kGroupBox, "Parameters", {106, 2, 188, 124}},
                           {117, kStatic, "P-Values:", {112, 16, 70, 10}},
                           {118, kStatic, "", {184, 16, 60, 10}},
                           {119, kPushButton, "&Edit...", {248, 13, 40, 12}},
                           {115, kStatic, "Trend Variable:", {112, 32, 70, 10}},
                           {116, kComboBox | kDropDownList | kVScroll | kSort, "", {184, 30, 104, 80}},
                           {120, kGroupBox, "PC End Points", {112, 48, 62, 40}},
                           {121, kRadioButton | kGroup, "One Year", {116, 60, 56, 10}},
                           {122, kRadioButton, "Two-Year Avg.", {116, 72, 56, 10}},
                           {123, kGroupBox, "APC Calculation", {176, 48, 114, 40}},
                           {124, kRadioButton | kGroup, "Weighted Least Squares", {180, 60, 108, 10}},
                           {125, kRadioButton, "Non-Weighted Least Squares", {180, 72, 108, 10}},
                           {126, kCheckBox | kGroup, "Show Confidence Intervals", {112, 96, 170, 10}},
                           {112, kComboBox | kDropDownList | kVScroll | kHidden | kDisabled, "", {112, 108, 40, 80}},
                           {114, kComboBox | kDropDownList | kVScroll | kHidden | kDisabled, "", {160, 108, 40, 80}},
                           // The p-value display that the rate page offers; never shown here.
                           {127, kCheckBox | kHidden | kDisabled, "", {208, 108, 40, 10}}}});
}

// Initialized for the call's side effect during static initialization and not read afterwards,
// hence the attribute. This file must be linked in for the two templates to be known.
[[maybe_unused]] const bool registered = AddSessionKindTemplates(&RegisterFrequencyTemplates);

}  // namespace
