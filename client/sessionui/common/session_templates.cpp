/*
 * Registers by name the dialog templates that the session dialogs share, then lets each session
 * kind add its own. Kinds enter a callback through AddSessionKindTemplates, and
 * RegisterSessionTemplates runs the callbacks after the shared templates. Control ids are a
 * contract with the page classes: 110 to 132 in SelectionBox are the constants of TSelectionPage.
 * That page's layout walks ids 113 to 124 and uses the window of each, so none of them may be
 * missing from the template.
 */
#include "client/sessionui/common/session_templates.h"

#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

namespace {

// The list lives inside a function so that it is constructed on first use. A registration made
// while another source file's static objects are being initialised therefore finds a valid vector.
std::vector<SessionTemplatesRegistration>& KindRegistrations() {
  static std::vector<SessionTemplatesRegistration> registrations;
  return registrations;
}

}  // namespace

// Nothing is registered with the dialogs yet; the callback is only kept. The constant true lets a
// call serve as the initialiser of a namespace-scope variable. Duplicates are not filtered, so a
// callback added twice runs twice.
bool AddSessionKindTemplates(SessionTemplatesRegistration registration) {
  KindRegistrations().push_back(registration);
  return true;
}

// Must run before a dialog is created from one of these templates. Callbacks added after it has
// run take effect only at the next call, which also registers all the shared templates again.
void RegisterSessionTemplates() {
  // The dictionary's stand-in, OK and Cancel, for programs without the dictionary layer (which registers its own
  // template after this one).
  RegisterDialogTemplate(
      {"DictionaryMainBox",
       "Dictionary",
       {220, 60},
       kDialogFont,
       {{IDOK, kDefPushButton, "OK", {164, 8, 50, 14}}, {IDCANCEL, kPushButton, "Cancel", {164, 26, 50, 14}}}});
  // Rectangles read x, y, width, height. The list runs from 42 to 42 + 112 = 154 and the buttons
  // start at 160, so a taller list means moving the buttons and raising the box height of 180. The
  // two statics have ids of their own, 101 and 103, which lets code address them, unlike labels
  // with -1.
  RegisterDialogTemplate({"MissingDatabaseBox",
                          "Select Database",
                          {250, 180},
                          kDialogFont,
                          {{101, kStatic, "Top message goes here", {6, 6, 238, 16}},
                           {103, kStatic, "Database name goes here (ID = xxxxx)", {6, 24, 238, 16}},
                           {102, kListView | kShowSelAlways | kBorder, "", {6, 42, 238, 112}},
                           {IDOK, kDefPushButton, "OK", {112, 160, 40, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {156, 160, 40, 14}},
                           {9, kPushButton, "Help", {200, 160, 40, 14}}}});
  // The Output page base's controls and the rate page's own; the base's tests and samples show the base through it.
  RegisterDialogTemplate(
      {"RateOutputBox",
       "",
       {300, 200},
       kDialogFont,
       {{100, kStatic, "&Title (Up to 5 lines)", {6, 6, 288, 10}},
        {101, kEdit | kMultiLine | kBorder | kVScroll, "", {6, 18, 288, 48}},
        {103, kStatic, "Display Rates as Cases Per:", {6, 76, 170, 10}},
        {102, kComboBox | kDropDownList | kVScroll, "", {180, 74, 70, 80}},
        {114, kPushButton, "&Set Default", {254, 74, 40, 14}},
        {106, kStatic, "Number of Decimal Places for Rates/Trends:", {6, 94, 170, 10}},
        {105, kComboBox | kDropDownList | kVScroll, "", {180, 92, 70, 100}},
        {113, kPushButton, "Set &Default", {254, 92, 40, 14}},
        {107, kCheckBox, "Hide Statistics When Fewer Than", {6, 112, 130, 10}},
        {108, kEdit | kBorder, "", {140, 110, 30, 12}},
        {109, kStatic, "Cases", {174, 112, 30, 10}},
        {110, kCheckBox, "Hide Statistics Based on a Population Count of Less Than", {6, 130, 220, 10}},
        {111, kEdit | kBorder, "", {228, 128, 40, 12}}}});
  // The citation sits in a read-only edit control and not in a static, so that a long text can be
  // scrolled, selected and copied. The rows are stacked closely: the list ends at 6 + 136 = 142,
  // the buttons fill 144 to 156, and the citation starts at 158.
  RegisterDialogTemplate(
      {"DataBox",
       "",
       {300, 200},
       kDialogFont,
       {{100, kListView | kShowSelAlways | kBorder, "", {6, 6, 288, 136}},
        {102, kPushButton, "&Original Sort Order", {140, 144, 74, 12}},
        {103, kPushButton, "* &Change Linked Database...", {218, 144, 76, 12}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "Suggested Citation", {6, 158, 288, 36}}}});
  // Each edit box has a fixed "0." in front of it, so the box takes only the digits after the
  // decimal point: 05 typed there reads as 0.05. Code that fills or reads boxes 100 to 103 has to
  // keep to that form. Labels and frames share the id -1 and cannot be told apart by id.
  RegisterDialogTemplate({"SigLevelBox",
                          "Level of Significance (P-Values)",
                          {214, 112},
                          kDialogFont,
                          {{-1, kGroupBox, "Confidence Intervals:", {6, 4, 146, 46}},
                           {-1, kStatic, "Rate/Ratio:", {14, 18, 70, 10}},
                           {-1, kStatic, "0.", {88, 18, 10, 10}},
                           {100, kEdit | kBorder | kGroup, "", {100, 16, 40, 12}},
                           {-1, kStatic, "APC:", {14, 34, 70, 10}},
                           {-1, kStatic, "0.", {88, 34, 10, 10}},
                           {101, kEdit | kBorder, "", {100, 32, 40, 12}},
                           {-1, kGroupBox, "Significance Testing:", {6, 56, 146, 46}},
                           {-1, kStatic, "APC to 0:", {14, 70, 70, 10}},
                           {-1, kStatic, "0.", {88, 70, 10, 10}},
                           {102, kEdit | kBorder, "", {100, 68, 40, 12}},
                           {-1, kStatic, "APC to APC:", {14, 86, 70, 10}},
                           {-1, kStatic, "0.", {88, 86, 10, 10}},
                           {103, kEdit | kBorder, "", {100, 84, 40, 12}},
                           {IDOK, kDefPushButton, "OK", {160, 6, 48, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {160, 24, 48, 14}},
                           {9, kPushButton, "Help", {160, 42, 48, 14}},
                           {104, kPushButton, "&Defaults", {160, 66, 48, 14}},
                           {105, kPushButton, "&Set Default", {160, 84, 48, 14}}}});
  // kGroup on "All Intervals" opens the radio group, and no later control carries it, so 102 to
  // 105 form one set of choices; a control with kGroup placed among them would split it. Controls
  // 105, 106 and 108 share a row and read as one phrase, "Every ... Month(s)". The combo box's
  // height of 80 includes its dropped list.
  RegisterDialogTemplate({"EstIntervalBox",
                          "Define Summary Intervals",
                          {230, 110},
                          kDialogFont,
                          {{-1, kStatic, "Intervals:", {6, 8, 36, 10}},
                           {100, kEdit | kBorder | kAutoHScroll, "", {44, 6, 120, 12}},
                           {101, kStatic, "Current Specs", {6, 24, 158, 10}},
                           {102, kRadioButton | kGroup, "All Intervals", {6, 40, 80, 10}},
                           {103, kRadioButton, "Annual", {6, 54, 80, 10}},
                           {104, kRadioButton, "Semi-annual", {6, 68, 80, 10}},
                           {105, kRadioButton, "Every", {6, 82, 40, 10}},
                           {106, kComboBox | kDropDownList | kVScroll, "", {48, 80, 50, 80}},
                           {108, kStatic, "Month(s)", {102, 82, 40, 10}},
                           {IDOK, kDefPushButton, "OK", {174, 6, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {174, 24, 50, 14}},
                           {9, kPushButton, "Help", {174, 42, 50, 14}}}});
  // The tab strip fills the dialog; the static is never read.
  RegisterDialogTemplate({"SessionBox", "Session", {300, 200}, kDialogFont, {{-1, kStatic, "", {0, 0, 10, 8}}}});
  // The Selection and Table pages that several kinds share; the pages place most of their controls themselves.
  RegisterDialogTemplate(
      {"SelectionBox",
       "",
       {300, 200},
       kDialogFont,
       {{128, kGroupBox, "Select Only", {6, 2, 288, 31}},
        {129, kCheckBox, "&Malignant Behavior", {14, 12, 130, 9}},
        {130, kCheckBox, "Male or &Female Sex", {150, 12, 130, 9}},
        {131, kCheckBox, "&Known Age", {14, 22, 130, 9}},
        {132, kCheckBox, "Cases in &Limited-Use Database", {150, 22, 130, 9}},
        {116, kStatic, "Index Record (For Each Person, First Record Matching the Following)", {6, 34, 200, 8}},
        {110, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {6, 42, 240, 50}},
        {111, kPushButton, "&Edit...", {250, 42, 44, 12}},
        {112, kPushButton, "&Clear", {250, 56, 44, 12}},
        {113, kGroupBox, "", {6, 98, 288, 80}},
        {114, kCheckBox, "&Narrow the Selection of Persons", {12, 97, 90, 9}},
        {115, kStatic, "Select only persons with a matching index record and", {12, 106, 160, 8}},
        {117, kComboBox | kDropDownList | kVScroll, "", {12, 116, 36, 50}},
        {119, kEdit | kBorder, "", {52, 116, 14, 12}},
        {118, kUpDown, "", {66, 116, 8, 12}},
        {120, kComboBox | kDropDownList | kVScroll, "", {78, 116, 70, 50}},
        {121, kStatic, "matching the following:", {152, 118, 70, 8}},
        {122, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {12, 132, 228, 40}},
        {123, kPushButton, "Edi&t...", {244, 132, 44, 12}},
        {124, kPushButton, "Clea&r", {244, 146, 44, 12}},
        {125, kCheckBox, "&Select Only the First Matching Record for Each Person", {6, 186, 180, 9}},
        {126, kStatic, "For every selected person, include", {6, 186, 90, 8}},
        {127, kComboBox | kDropDownList | kVScroll, "", {100, 184, 110, 50}}}});
  // kShowSelAlways keeps the selected node of each tree visible when the focus moves to a button,
  // so the user still sees what the button will act on. The letters marked with & (U, D, O, C, R,
  // P, F) are all different; a new button needs an unused one to keep its keyboard shortcut
  // unambiguous.
  RegisterDialogTemplate({"TableBox",
                          "",
                          {300, 200},
                          kDialogFont,
                          {{204, kStatic, "Display Variables", {6, 2, 100, 8}},
                           {205, kTreeView | kBorder | kShowSelAlways, "", {6, 12, 240, 84}},
                           {214, kPushButton, "Move &Up", {250, 12, 44, 12}},
                           {215, kPushButton, "Move &Down", {250, 26, 44, 12}},
                           {213, kPushButton, "Rem&ove", {250, 84, 44, 12}},
                           {208, kPushButton, "&Column", {250, 100, 44, 12}},
                           {207, kPushButton, "&Row", {250, 114, 44, 12}},
                           {206, kPushButton, "&Page", {250, 128, 44, 12}},
                           {200, kStatic, "Available Variables", {6, 100, 100, 8}},
                           {201, kTreeView | kBorder | kShowSelAlways, "", {6, 110, 240, 84}},
                           {212, kPushButton, "&Find...", {250, 182, 44, 12}}}});
  // Callbacks run in the order they were added. Where they are added by static initialisers in
  // different source files, the language does not fix that order, so one kind's callback must not
  // rely on another's having run. The shared templates above are in place by then.
  for (const SessionTemplatesRegistration registration : KindRegistrations()) {
    registration();
  }
}
