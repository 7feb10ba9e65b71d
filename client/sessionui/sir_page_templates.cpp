// The dialog templates of the MP-SIR session's pages; the pages place most of their controls themselves.
#include "client/sessionui/session_templates.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

// Registers the dialog templates by name; TSIRSelectionPage passes "SIRSelectionBox" to its base
// constructor, so the two spellings must stay equal. In each control entry the id and style flags
// come first, then the caption and the rectangle as x, y, width and height.
void RegisterSIRPageTemplates() {
  // The controls end at the same right edge: the group box at 6 + 288 = 294 and the buttons at 250
  // + 44 = 294, within the width of 300. Combo box 104 has a height of 80 because that height
  // includes its opened list; 180 + 80 = 260 passes the page's 200, but the closed box fits. Check
  // box 109 starts disabled and cannot be ticked until code enables it.
  RegisterDialogTemplate({"SIRSelectionBox",
                          "",
                          {300, 200},
                          kDialogFont,
                          {{105, kGroupBox, "Standard Index Record Selections", {6, 2, 288, 54}},
                           {106, kCheckBox, "Select Only &Malignant Behavior", {14, 12, 134, 9}},
                           {108, kCheckBox, "Select Only Male or &Female Sex", {152, 12, 138, 9}},
                           {109, kCheckBox | kDisabled, "Select Only &Known Age", {14, 23, 134, 9}},
                           {110, kCheckBox, "Select Only Cases in &Limited-Use Database", {152, 23, 138, 9}},
                           {107, kCheckBox, "Exclude &Death Certificate Only and Autopsy Only Cases", {14, 34, 270, 9}},
                           {100, kStatic, "Additional Index Record Selections", {6, 60, 240, 8}},
                           {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 70, 240, 100}},
                           {102, kPushButton, "&Edit...", {250, 70, 44, 12}},
                           {103, kPushButton, "&Clear", {250, 84, 44, 12}},
                           {111, kStatic, "Multiple Primary Selection:", {6, 182, 90, 8}},
                           {104, kComboBox | kDropDownList | kVScroll, "", {98, 180, 196, 80}}}});
  // The order of these entries matters as well as their ids: a run of radio buttons starts at the
  // control with kGroup and ends before the next one that has it. So 102 and 103 exclude each
  // other, 106 and 105 do likewise, and kGroup on check box 107 closes the second run. Static 109
  // finishes the caption of check box 108 on a second line, so the two have to move together.
  RegisterDialogTemplate({"SIREventsBox",
                          "",
                          {300, 200},
                          kDialogFont,
                          {{122, kStatic, "Analysis Type:", {6, 4, 80, 8}},
                           {101, kGroupBox, "", {6, 12, 142, 28}},
                           {102, kRadioButton | kGroup, "Multiple Outcome Analysis", {12, 14, 130, 10}},
                           {103, kRadioButton, "Single Outcome Analysis", {12, 26, 130, 10}},
                           {104, kGroupBox, "Exit Point", {6, 42, 142, 154}},
                           {106, kRadioButton | kGroup, "Exit at Events for Display", {12, 54, 130, 10}},
                           {105, kRadioButton, "Exit at Any Event in Rate File", {12, 66, 130, 10}},
                           {107, kCheckBox | kGroup, "Early Exit at Next Malignant Tumor", {12, 82, 134, 10}},
                           {108, kCheckBox, "Early Exit at Next Record Matching the", {12, 96, 134, 10}},
                           {109, kStatic, "Following Criteria:", {22, 107, 110, 8}},
                           {110, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {12, 117, 130, 58}},
                           {111, kPushButton, "&Edit..", {12, 178, 44, 12}},
                           {112, kPushButton, "Clea&r", {60, 178, 44, 12}},
                           {117, kStatic, "Event Variable:", {154, 4, 140, 8}},
                           {118, kComboBox | kDropDownList | kVScroll, "", {154, 14, 140, 80}},
                           {119, kPushButton, "&Create..", {154, 30, 44, 12}},
                           {120, kPushButton, "&Modify..", {202, 30, 44, 12}},
                           {121, kPushButton, "&Delete", {250, 30, 44, 12}},
                           {113, kStatic, "Events:", {154, 46, 140, 8}},
                           {114, kCheckList | kBorder | kVScroll, "", {154, 56, 140, 118}},
                           {115, kPushButton, "&All", {202, 178, 44, 12}},
                           {116, kPushButton, "C&lear", {250, 178, 44, 12}}}});
}
