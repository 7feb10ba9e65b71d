/*
 * Describes the controls of four dialog pages as rows of id, style, text and rectangle (left, top,
 * width, height), together with the texts of the multiple-primary choices. Nothing is registered
 * directly while the program starts: the initialiser at the end only hands over the function that
 * does it. Code finds the controls by the ids in these rows, so an id changed here must change in
 * the page classes too. Row order matters as well, because a radio button group runs from one
 * kGroup control to the next.
 */
#include "client/sessionui/prevalence/prev_templates.h"

#include "client/sessionui/common/session_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/string_table.h"
#include "platform/ui/win_values.h"

// A const array at namespace scope is private to its source file unless it was declared extern
// before. The included header does that, so these four names can be linked from the pages; without
// the include here they could not.
const char kPrevSelectionTemplate[] = "PrevSelectionBox";
const char kPrevStatisticTemplate[] = "PrevStatisticBox";
const char kPrevCohortTemplate[] = "PrevCohortBox";
const char kPrevOutputTemplate[] = "PrevOutputBox";

namespace {

// Makes one registration for each page and one for the strings. Rectangles are in dialog units
// relative to the page. In the first template the group box starts at 2 and is 41 high, so it ends
// at 43 and encloses its last check box, which runs from 32 to 41.
void RegisterPrevalenceTemplates() {
  // The prevalence session's pages; the Selection and Survival Cohorts pages place most of their controls
  // themselves. The multiple-primary options of the Selection page are strings 7000 onwards.
  RegisterDialogTemplate(
      {kPrevSelectionTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{115, kGroupBox, "Standard Selections", {6, 2, 288, 41}},
        {116, kCheckBox, "Select Only &Malignant Behavior", {14, 12, 120, 9}},
        {118, kCheckBox, "Select Only Male or &Female Sex", {138, 12, 152, 9}},
        {119, kCheckBox | kDisabled, "Select Only &Known Age", {14, 22, 120, 9}},
        {120, kCheckBox, "Select Only Cases in &Limited-Use Database", {138, 22, 152, 9}},
        {117, kCheckBox | kDisabled, "Exclude &Death Certificate Only and Autopsy Only Cases", {14, 32, 270, 9}},
        {100, kStatic, "", {6, 46, 240, 8}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 55, 240, 30}},
        {102, kPushButton, "Edit...", {250, 55, 44, 12}},
        {103, kPushButton, "Clear", {250, 69, 44, 12}},
        {104, kStatic, "", {6, 88, 240, 8}},
        {105, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 97, 240, 30}},
        {106, kPushButton, "Edit...", {250, 97, 44, 12}},
        {107, kPushButton, "Clear", {250, 111, 44, 12}},
        {108, kStatic, "Other (Case Files)", {6, 130, 240, 8}},
        {109, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 139, 240, 30}},
        {110, kPushButton, "Edit...", {250, 139, 44, 12}},
        {111, kPushButton, "Clear", {250, 153, 44, 12}},
        {112, kStatic, "Multiple Primary Selection:", {6, 184, 92, 8}},
        {113, kComboBox | kDropDownList | kVScroll, "", {100, 182, 150, 80}},
        {114, kStatic | kNoPrefix, "Get Details", {254, 184, 40, 8}}}});
  // The ids 300 to 328 equal the constants in TPrevStatisticPage; rows with id -1 are fixed texts
  // that code does not address. Buttons 306 to 308 form one choice that ends at the kGroup of 313,
  // and 323 with 324 form another that ends at the kGroup of 327. That is why 327 must stay before
  // 326: it carries the kGroup of the third choice. The up-down 304 touches its edit, which starts
  // at 108 and is 22 wide, so both meet at 130.
  RegisterDialogTemplate(
      {kPrevStatisticTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{300, kStatic, "Prevalence Date:", {6, 6, 60, 8}},
        {301, kComboBox | kDropDownList | kVScroll, "", {68, 4, 56, 60}},
        {302, kComboBox | kDropDownList | kVScroll, "", {128, 4, 44, 120}},
        {-1, kStatic, "Limit Prevalence Duration to", {6, 22, 100, 8}},
        {303, kEdit | kBorder, "", {108, 20, 22, 12}},
        {304, kUpDown, "", {130, 20, 8, 12}},
        {-1, kStatic, "Years", {142, 22, 30, 8}},
        {305, kGroupBox, "Statistic", {6, 38, 100, 50}},
        {306, kRadioButton | kGroup, "Crude Percent", {12, 50, 90, 10}},
        {307, kRadioButton, "Age-Adjusted Percent", {12, 62, 90, 10}},
        {308, kRadioButton, "Counts Only", {12, 74, 90, 10}},
        {309, kStatic, "Standard Population:", {112, 42, 72, 8}},
        {310, kComboBox | kDropDownList | kVScroll, "", {186, 40, 108, 80}},
        {311, kStatic, "Age Variable:", {112, 58, 72, 8}},
        {312, kComboBox | kDropDownList | kVScroll | kSort, "", {186, 56, 108, 80}},
        {313, kCheckBox | kGroup, "Show Standard Errors and Confidence Intervals", {6, 94, 180, 10}},
        {314, kStatic, "Confidence Limits:", {18, 108, 64, 8}},
        {315, kEdit | kBorder, "", {84, 106, 30, 12}},
        {316, kStatic, "%", {116, 108, 10, 8}},
        {317, kGroupBox, "", {6, 122, 288, 74}},
        {318, kCheckBox | kGroup, "Display By Time Prior to Prevalence Date", {12, 130, 150, 10}},
        {328, kStatic | kNoPrefix, "For Detailed Description, Click Here", {166, 131, 124, 8}},
        {319, kStatic, "Cut-Points (Number of", {18, 146, 76, 8}},
        {320, kComboBox | kDropDownList | kVScroll, "", {96, 144, 44, 40}},
        {321, kStatic, "Prior):", {144, 146, 26, 8}},
        {322, kEdit | kBorder | kAutoHScroll, "", {172, 144, 116, 12}},
        {323, kRadioButton | kGroup, "Cumulative Intervals", {18, 160, 110, 10}},
        {324, kRadioButton, "Discrete (Non-Overlapping) Intervals", {130, 160, 150, 10}},
        {325, kGroupBox | kHidden, "", {12, 170, 276, 24}},
        {327, kRadioButton | kGroup, "First Cancer Per Interval (Intervals May Not Sum to Total)", {30, 172, 250, 10}},
        {326, kRadioButton, "First Cancer Over All Intervals (Intervals Sum to Total)", {30, 183, 250, 10}}}});
  // The Profile button 403, its label 404 and the rate list 405 start disabled, so only the
  // Observed method can be chosen until code enables them. The rows for moving, 409 and 410, come
  // before Remove, 408, in the order of the buttons on the screen, which is also the order the Tab
  // key follows.
  RegisterDialogTemplate(
      {kPrevCohortTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{400, kStatic, "Method for Computing Survival used for Lost Cases", {6, 4, 180, 8}},
        {401, kStatic | kNoPrefix, "For Details, Click Here", {190, 4, 100, 8}},
        {402, kRadioButton | kGroup, "Observed Survival Method", {12, 16, 130, 10}},
        {403, kRadioButton | kDisabled, "Profile Method (Relative Survival)", {146, 16, 140, 10}},
        {404, kStatic | kDisabled, "Expected Rates:", {12, 32, 56, 8}},
        {405, kComboBox | kDropDownList | kVScroll | kDisabled, "", {70, 30, 224, 80}},
        {406, kStatic, "Cohort Variables", {6, 48, 100, 8}},
        {407, kListBox | kExtendedSel | kWantKeyboardInput | kVScroll | kBorder, "", {6, 58, 240, 50}},
        {409, kPushButton, "Move &Up", {250, 58, 44, 12}},
        {410, kPushButton, "Move &Down", {250, 72, 44, 12}},
        {408, kPushButton, "&Remove", {250, 86, 44, 12}},
        {411, kStatic, "Available Variables", {6, 112, 100, 8}},
        {412, kTreeView | kBorder | kShowSelAlways, "", {6, 122, 240, 72}},
        {413, kPushButton, "&Add", {250, 122, 44, 12}},
        {414, kPushButton, "&Find...", {250, 182, 44, 12}}}});
  // This page is 240 high where the other three are 200. Its last text starts at 226 and is 8
  // high, so it ends at 234 and would be cut off at the usual height. The ids have gaps, for
  // example between 502 and 504, so an id cannot be worked out from a row's position.
  RegisterDialogTemplate(
      {kPrevOutputTemplate,
       "",
       {300, 240},
       kDialogFont,
       {{500, kStatic, "Title (Up to 5 lines)", {6, 6, 200, 8}},
        {501, kEdit | kMultiLine | kBorder | kVScroll, "", {6, 16, 288, 88}},
        {502, kGroupBox, "Additional Display Tables", {6, 108, 288, 30}},
        {504, kCheckBox, "Survival Summary Used for Lost Cases", {12, 120, 136, 10}},
        {505, kCheckBox, "Detailed Survival Used for Lost Cases", {152, 120, 136, 10}},
        {507, kStatic, "Decimal Places for Prevalence Percents:", {6, 146, 140, 8}},
        {510, kComboBox | kDropDownList | kVScroll, "", {148, 144, 70, 100}},
        {511, kPushButton, "Set Default", {222, 143, 48, 14}},
        {512, kCheckBox, "Hide Statistics When Fewer Than ", {6, 162, 124, 10}},
        {513, kEdit | kBorder, "", {132, 161, 36, 12}},
        {514, kStatic, "Prevalent Cases", {172, 163, 80, 8}},
        {515, kCheckBox, "Hide Statistics Based on a Population Count of Less Than", {6, 176, 210, 10}},
        {516, kEdit | kBorder, "", {218, 175, 40, 12}},
        {518, kCheckBox, "Flag Statistics Based on Survival Cohort with Fewer Than", {6, 190, 206, 10}},
        {519, kEdit | kBorder, "", {214, 189, 30, 12}},
        {520, kStatic, "Cases Alive at Start of First Interval", {12, 202, 200, 8}},
        {521, kCheckBox, "Flag Statistics Based on Survival Cohort with Fewer Than", {6, 214, 206, 10}},
        {522, kEdit | kBorder, "", {214, 213, 30, 12}},
        {523, kStatic, "Cases Alive at Start of Last Used Interval", {12, 226, 200, 8}}}});
  // The five ids follow each other without a gap. A text inserted in the middle would renumber
  // those after it, so that 7002, for example, would name another choice; a new text belongs at
  // the end.
  RegisterStrings({{7000, "First Malignant Primary Only (Non-reported Assumed Malignant)"},
                   {7001, "All Tumors Matching Selection Criteria"},
                   {7002, "First Primary Matching Selection Criteria"},
                   {7003, "First Primary Only (Sequence number = 0 or 1)"},
                   {7004, "First Primary in Database Only"}});
}

// Runs while the static objects of this source file are initialised. The order across source files
// is not fixed, so the call passes just a function pointer and uses no object from elsewhere. The
// variable exists to make the call happen and its value is not read, hence the attribute. It is
// private to this file, so a linker does not pull the file out of a library because of it; a use
// of the template names does.
[[maybe_unused]] const bool registered = AddSessionKindTemplates(&RegisterPrevalenceTemplates);

}  // namespace
