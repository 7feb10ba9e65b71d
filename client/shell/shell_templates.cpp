/*
 * Describes the shell's menus and dialog boxes as data and registers them, so that dialogs can
 * later be created by template name. RegisterShellTemplates is the one entry point and calls a
 * function for each family of boxes. A control is given as id, kind and style, text, rectangle
 * (left, top, width, height) and, in the preferences box, anchors. The dialog classes find their
 * controls by these ids, so an id changed here must change there too. Ids need to be unique within
 * one box only: 102 is a button in one and a group box in another.
 */
#include "client/shell/shell_templates.h"

#include "client/jobs/progress_templates.h"
#include "client/server/login_templates.h"
#include "client/shell/rejected_var_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/prefs/program_texts.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace {

// An entry with id 0 opens the submenu listed after it, and an empty entry {} draws a separator. A
// command reaches its handler through the CM_ id alone, so texts and order can change freely,
// while an entry with the wrong id runs another command.
void RegisterMenus() {
  // The letter after & is the entry's key and must differ within one popup: File uses N, O, C, S,
  // A, T, E, D, V, P, R, F, U, L and X, once each. Text after \t, such as F1, is shown at the
  // right edge but does not bind the key.
  RegisterMenuTemplate({100,
                        {{"&File",
                          0,
                          {{"&New",
                            0,
                            {{"&Frequency Session", CM_NEWFREQ},
                             {"&Rate Session", CM_NEWRATE},
                             {"&Survival Session", CM_NEWSURV},
                             {"Limited-Duration &Prevalence Session", CM_NEWPREV},
                             {"&MP-SIR Session", CM_NEWSIR},
                             {"&Case Listing Session", CM_NEWCASE}}},
                           {"&Open",
                            0,
                            {{"&Any Orbalux File...", CM_OPENANY},
                             {},
                             {"&Frequency File...", CM_OPENFREQ},
                             {"&Rate File...", CM_OPENRATE},
                             {"&Survival File...", CM_OPENSURV},
                             {"Limited-Duration &Prevalence File...", CM_OPENPREV},
                             {"&MP-SIR File...", CM_OPENSIR},
                             {"&Case Listing File...", CM_OPENCASE}}},
                           {"&Close", CM_CLOSECHILD},
                           {},
                           {"&Save", CM_SAVE},
                           {"Save &As...", CM_SAVEAS},
                           {},
                           {"Import From &Text...", CM_IMPORTTEXT},
                           {"&Export As Text...", CM_EXPORTTEXT},
                           {},
                           {"&Dictionary...", CM_DICTIONARY},
                           {},
                           {"Print Pre&view...", CM_PRINTPREVIEW},
                           {"&Print...", CM_PRINT},
                           {"P&rint Setup...", CM_PRINTSETUP},
                           {},
                           {"Pre&ferences...", CM_PREFERENCES},
                           {"Client-Server &User Information...", CM_USERINFO},
                           {"Client-Server &Login...", CM_LOGIN},
                           {},
                           {"E&xit", CM_EXIT}}},
                         {"&Help",
                          0,
                          {{"Contents and &Index", CM_HELPCONTENTS},
                           {"Context-&Sensitive Help\tF1", CM_HELPCONTEXT},
                           {"&Getting Help", CM_GETTINGHELP},
                           {},
                           {"Vell on the &Web",
                            0,
                            {{"&Vell Program", CM_WEBVELL}, {"&Orbalux", CM_WEBORBALUX}, {"&Prandel", CM_WEBPRANDEL}}},
                           {"Web-Based &Tutorials", CM_WEBTUTORIALS},
                           {"Email Technical Su&pport", CM_EMAILSUPPORT},
                           {},
                           {"Suggested &Citations...", CM_CITATIONS},
                           {"&About Orbalux...", CM_ABOUT}}}}});
  // A menu that holds nothing but the Window popup, which the main menu above does not have.
  RegisterMenuTemplate({kStandInMenu, {ChildWindowPopup()}});
}

void RegisterDialogs() {
  // The box is 67 high, yet the "Call Stack" label begins at 68 and its edit runs from 77 to 148.
  // Both therefore lie out of view at this size, and the box must grow to show them. A control
  // meant to be seen at once has to end above 67.
  RegisterDialogTemplate(
      {"ExceptionBox",
       "Unexpected Exception",
       {215, 67},
       kDialogFont,
       {{IDOK, kDefPushButton, "OK", {162, 4, 50, 14}},
        {102, kPushButton, "<< More", {162, 49, 50, 14}},
        {-1, kStatic, "Description:", {4, 3, 0, 0}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {4, 13, 152, 49}},
        {-1, kStatic, "Call Stack", {4, 68, 0, 0}},
        {103, kEdit | kMultiLine | kReadOnly | kVScroll | kHScroll | kAutoHScroll | kBorder, "", {4, 77, 152, 71}}}});
  using R = TRejectedVarDialog;
  // The ids come from TRejectedVarDialog, so the class and its template cannot drift apart. No and
  // Cancel have the same rectangle, {155, 185, 50, 14}; a box that shows both has to move one of
  // them. The lists are 252 wide, which is the box's 266 less a margin of 7 on either side.
  RegisterDialogTemplate(
      {"RejectedVarBox",
       "Invalid Variable Definitions",
       {266, 206},
       kDialogFont,
       {{R::kHeaderId, kStatic, "The following variables are not valid for the selected database.", {7, 7, 252, 10}},
        {R::kSecondTextId, kStatic, "", {7, 18, 252, 10}},
        {R::kVariablesId, kListView | kShowSelAlways | kBorder, "", {7, 31, 252, 70}},
        {R::kValuesCaptionId, kStatic, "Invalid Value(s)", {7, 105, 150, 10}},
        {R::kCopyId, kPushButton, "Copy", {209, 103, 50, 12}},
        {R::kValuesId, kListView | kShowSelAlways | kBorder, "", {7, 117, 252, 62}},
        {IDOK, kDefPushButton, "OK", {209, 185, 50, 14}},
        {IDYES, kPushButton, "Yes", {101, 185, 50, 14}},
        {IDNO, kPushButton, "No", {155, 185, 50, 14}},
        {IDCANCEL, kPushButton, "Cancel", {155, 185, 50, 14}}}});
}

// Both boxes take their message in control 22010, which has kNoPrefix so that an & in the message
// appears as it is instead of underlining the next letter. In the warning box id 9 is a line of
// text to click, not the push button it is in the other boxes.
void RegisterRepeatBoxes() {
  // Laid out again by the boxes themselves to fit their message.
  RegisterDialogTemplate({"WarningRepeatBox",
                          "Warning",
                          {230, 96},
                          kDialogFont,
                          {{22011, kIcon, "22011", {7, 7, 23, 23}},
                           {22010, kStatic | kNoPrefix, "", {34, 7, 189, 40}},
                           {22009, kCheckBox, "Do not show this message in future.", {34, 52, 189, 10}},
                           {IDOK, kDefPushButton, "OK", {60, 76, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {120, 76, 50, 14}},
                           {9, kStatic | kNoPrefix, "For More Information, Click Here", {34, 64, 120, 8}}}});
  // The four answers have ids of their own, 22013 to 22016, rather than IDYES and IDNO, because
  // "to all" needs an answer distinct from the plain one. The five buttons are 36 wide and start
  // 40 apart, at 6, 46, 86, 126 and 166, so the last ends at 202 in a box of 210.
  RegisterDialogTemplate({"YesNoRepeatBox",
                          "Question",
                          {210, 80},
                          kDialogFont,
                          {{22012, kIcon, "22012", {7, 7, 23, 23}},
                           {22010, kStatic | kNoPrefix, "", {34, 7, 169, 40}},
                           {22013, kDefPushButton, "&Yes", {6, 60, 36, 14}},
                           {22014, kPushButton, "Yes To &All", {46, 60, 36, 14}},
                           {22015, kPushButton, "&No", {86, 60, 36, 14}},
                           {22016, kPushButton, "N&o To All", {126, 60, 36, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {166, 60, 36, 14}}}});
}

void RegisterSmallDialogs() {
  // The list takes the left side and the buttons a column at 124; with a width of 50 they end at
  // 174, which leaves the same margin of 6 as on the left. The list has no kind of sorting style
  // here, as its order is what the user edits.
  RegisterDialogTemplate({"OrderBox",
                          "Set Variable Order",
                          {180, 100},
                          kDialogFont,
                          {{100, kListBox | kBorder | kVScroll, "", {6, 6, 112, 88}},
                           {IDOK, kDefPushButton, "OK", {124, 6, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {124, 24, 50, 14}},
                           {9, kPushButton, "&Help", {124, 42, 50, 14}},
                           {101, kPushButton, "Move &Up", {124, 62, 50, 14}},
                           {102, kPushButton, "Move &Down", {124, 80, 50, 14}}}});
  // The scheme and the colon are fixed texts around the two edits, so the user types just the host
  // and the port. On Windows a label's key moves the focus to the next control that can take it,
  // so "&Hostname:" must stay before edit 100 and "&Port:" before edit 101.
  RegisterDialogTemplate({"ServerAddressBox",
                          "Edit Server Address",
                          {198, 56},
                          kDialogFont,
                          {{-1, kStatic, "&Hostname:", {6, 6, 60, 8}},
                           {-1, kStatic | kNoPrefix, "obp://", {6, 19, 24, 8}},
                           {100, kEdit | kBorder | kAutoHScroll, "", {30, 17, 110, 12}},
                           {-1, kStatic, ":", {142, 19, 4, 8}},
                           {-1, kStatic, "&Port:", {148, 6, 40, 8}},
                           {101, kEdit | kBorder | kAutoHScroll, "", {148, 17, 44, 12}},
                           {IDOK, kDefPushButton, "OK", {44, 36, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {104, 36, 50, 14}}}});
}

// The box can be resized, so each control states the edges it keeps its distance from. Being held
// by two opposite edges stretches a control; being held by one moves it along with that edge.
void RegisterPreferencesBox() {
  // The location list grows with the box; the rows below it keep to the bottom edge, the buttons beside them to
  // the right one.
  constexpr uint32_t kGrow = kAnchorTopLeft | kAnchorRight | kAnchorBottom;
  // For the buttons beside the list: in a box 50 wider, "Add Server..." moves from 238 to 288 and
  // keeps its height on the page.
  constexpr uint32_t kRightTop = kAnchorTop | kAnchorRight;
  // Stretches sideways and moves down: in a box 50 wider and 20 taller, combo box 112 goes from
  // 158 to 208 wide and from top 100 to 120.
  constexpr uint32_t kWideLow = kAnchorLeft | kAnchorRight | kAnchorBottom;
  // Moves down with the bottom edge and keeps its left position and size.
  constexpr uint32_t kLow = kAnchorLeft | kAnchorBottom;
  // Moves with the lower right corner, so OK, Cancel and Help stay together there.
  constexpr uint32_t kRightLow = kAnchorRight | kAnchorBottom;
  // What stands below the location list needs a bottom anchor, or the growing list would run over
  // it. The height of 80 of the two combo boxes includes their dropped list, so it does not
  // collide with the rows beneath. Entries follow the order on the screen, not the ids: 124 at 172
  // comes before 123 at 183, which on Windows also sets the order of the Tab key.
  RegisterDialogTemplate(
      {"PreferencesBox",
       "Preferences",
       {307, 234},
       kDialogFont,
       {{102, kGroupBox, "Data Locations", {7, 4, 293, 80}, kGrow},
        {108, kCheckList | kBorder | kVScroll | kHScroll, "", {14, 16, 218, 62}, kGrow},
        {103, kPushButton, "Add Server...", {238, 16, 55, 14}, kRightTop},
        {104, kPushButton, "Add Local...", {238, 32, 55, 14}, kRightTop},
        {105, kPushButton, "Remove", {238, 48, 55, 14}, kRightTop},
        {106, kPushButton, "Up", {238, 64, 26, 14}, kRightTop},
        {107, kPushButton, "Dwn", {267, 64, 26, 14}, kRightTop},
        {109, kGroupBox, "Other Locations", {7, 88, 293, 50}, kWideLow},
        {110, kStatic, "&User Variables:", {14, 102, 58, 8}, kLow},
        {112, kComboBox | kDropDown | kVScroll | kAutoHScroll, "", {74, 100, 158, 80}, kWideLow},
        {113, kPushButton, "&Browse...", {238, 99, 55, 14}, kRightLow},
        {111, kStatic, "&Temporary Files:", {14, 120, 58, 8}, kLow},
        {114, kComboBox | kDropDown | kVScroll | kAutoHScroll, "", {74, 118, 158, 80}, kWideLow},
        {115, kPushButton, "Br&owse...", {238, 117, 55, 14}, kRightLow},
        {116, kStatic, "Default Font for Matrix:", {7, 146, 82, 8}, kLow},
        {117, kEdit | kReadOnly | kBorder | kAutoHScroll, "Arial, 8pt.", {90, 144, 142, 12}, kWideLow},
        {118, kPushButton, "&Change...", {238, 143, 55, 14}, kRightLow},
        {119, kGroupBox, "Defaults", {7, 162, 129, 44}, kLow},
        {120, kCheckBox, "Save User Variables to &Dictionary", {13, 174, 120, 10}, kLow},
        {121, kCheckBox, "&Show Preferences Dialog at Start", {13, 188, 120, 10}, kLow},
        {122, kGroupBox, "Printing Options", {141, 162, 159, 44}, kLow},
        {124, kCheckBox, "Use S&hading When Printing", {147, 172, 150, 10}, kLow},
        {123, kCheckBox, "Print User-defined &Variable Definitions", {147, 183, 150, 10}, kLow},
        {125, kCheckBox, "Start Each &Matrix Page On New Print Page", {147, 194, 150, 10}, kLow},
        {126, kPushButton, "Turn On Warning Messages", {7, 214, 100, 14}, kLow},
        {IDOK, kDefPushButton, "OK", {141, 214, 50, 14}, kRightLow},
        {IDCANCEL, kPushButton, "Cancel", {196, 214, 50, 14}, kRightLow},
        {9, kPushButton, "Help", {250, 214, 50, 14}, kRightLow}}});
}

// Labels and values form two columns: a label starts at 7 and ends at 59, its value starts at 64
// and, at the usual width, ends at 216, short of the buttons at 228.
void RegisterMatrixInfoBox() {
  constexpr int kLabelWidth = 52;
  constexpr int kValueLeft = 64;
  constexpr int kValueWidth = 152;
  // The values are empty here and are reached by id. Labels with -1 cannot be told apart by id,
  // while 511 and 513 can, so code is able to change or hide those two. The database name gets a
  // height of 18, room for two lines; from 27 on the rows are 12 apart, down to 111. Edit 516
  // scrolls sideways rather than wrapping long lines.
  RegisterDialogTemplate(
      {"MatrixInfoBox",
       "Matrix Properties",
       {284, 230},
       kDialogFont,
       {{IDOK, kDefPushButton, "Close", {228, 7, 50, 14}},
        {9, kPushButton, "Help", {228, 25, 50, 14}},
        {-1, kStatic, "Database:", {7, 7, kLabelWidth, 8}},
        {505, kStatic | kNoPrefix, "", {kValueLeft, 7, 176, 18}},
        {-1, kStatic, "Statistic:", {7, 27, kLabelWidth, 8}},
        {506, kStatic | kNoPrefix, "", {kValueLeft, 27, kValueWidth, 8}},
        {513, kStatic, "Cell Count:", {7, 39, kLabelWidth, 8}},
        {514, kStatic, "", {kValueLeft, 39, kValueWidth, 8}},
        {-1, kStatic, "Creation Time:", {7, 51, kLabelWidth, 8}},
        {515, kStatic, "", {kValueLeft, 51, kValueWidth, 8}},
        {511, kStatic, "File Created:", {7, 63, kLabelWidth, 8}},
        {509, kStatic, "", {kValueLeft, 63, kValueWidth, 8}},
        {-1, kStatic, "File Name:", {7, 75, kLabelWidth, 8}},
        {507, kStatic | kNoPrefix, "", {kValueLeft, 75, kValueWidth, 8}},
        {-1, kStatic, "Directory:", {7, 87, kLabelWidth, 8}},
        {508, kStatic | kNoPrefix, "", {kValueLeft, 87, kValueWidth, 8}},
        {-1, kStatic, "File Size:", {7, 99, kLabelWidth, 8}},
        {512, kStatic, "", {kValueLeft, 99, kValueWidth, 8}},
        {-1, kStatic, "Modified:", {7, 111, kLabelWidth, 8}},
        {510, kStatic, "", {kValueLeft, 111, kValueWidth, 8}},
        {-1, kStatic, "Information", {7, 125, kLabelWidth, 8}},
        {516, kEdit | kMultiLine | kReadOnly | kVScroll | kHScroll | kAutoHScroll | kBorder, "", {7, 135, 270, 88}}}});
}

void RegisterExportBoxes() {
  // Browse buttons 100, 101 and 102 belong to the file edits 103, 104 and 105. kGroup marks the
  // first radio button of each set (108, 112, 115 and 120); the set runs on to the next kGroup,
  // and choosing one button clears the others in its set. Without the mark at 112, picking a line
  // end would clear the variable format. A new radio button must therefore be placed inside the
  // run of its own set.
  RegisterDialogTemplate(
      {"ExportBox",
       "Export",
       {300, 262},
       kDialogFont,
       {{-1, kStatic, "Data File:", {7, 7, 200, 8}},
        {103, kEdit | kBorder | kAutoHScroll, "", {7, 17, 224, 12}},
        {100, kPushButton, "&Browse...", {237, 16, 56, 14}},
        {-1, kStatic, "Dictionary File:", {7, 34, 200, 8}},
        {104, kEdit | kBorder | kAutoHScroll, "", {7, 44, 224, 12}},
        {101, kPushButton, "B&rowse...", {237, 43, 56, 14}},
        {106, kCheckBox, "&Generate SAS Code to Read Data (SAS File: *.sas)", {7, 62, 224, 10}},
        {105, kEdit | kBorder | kAutoHScroll, "", {7, 74, 224, 12}},
        {102, kPushButton, "Br&owse...", {237, 73, 56, 14}},
        {-1, kGroupBox, "Variable Format", {7, 92, 140, 50}},
        {108, kRadioButton | kGroup, "&Numeric Representation", {13, 103, 130, 10}},
        {109, kRadioButton, "Labels Enclosed in &Quotes", {13, 115, 130, 10}},
        {110, kRadioButton, "&Labels Without Quotes", {13, 127, 130, 10}},
        {-1, kGroupBox, "Line Ends", {153, 92, 140, 38}},
        {112, kRadioButton | kGroup, "DOS/&Windows (CR/LF)", {159, 103, 130, 10}},
        {113, kRadioButton, "&UNIX (LF)", {159, 115, 130, 10}},
        {-1, kGroupBox, "Delimiter", {7, 146, 140, 38}},
        {115, kRadioButton | kGroup, "&Tab", {13, 157, 60, 10}},
        {116, kRadioButton, "&Space", {13, 169, 60, 10}},
        {117, kRadioButton, "&Comma", {77, 157, 60, 10}},
        {118, kRadioButton, "&Semi-Colon", {77, 169, 60, 10}},
        {119, kGroupBox, "Missing Character", {153, 134, 140, 26}},
        {120, kRadioButton | kGroup, "&Space", {159, 145, 60, 10}},
        {121, kRadioButton, "&Period", {223, 145, 60, 10}},
        {122, kCheckBox, "&Enclose Fields Containing Delimiter in Quotes", {7, 190, 220, 10}},
        {123, kCheckBox, "&Remove All Thousands Separators (Commas)", {7, 202, 220, 10}},
        {124, kCheckBox, "Remove Flags (Footnote), Prefix and Suffix &Characters", {7, 214, 220, 10}},
        {125, kCheckBox, "Output Variable Names Before Data", {7, 226, 220, 10}},
        {126, kCheckBox, "Preserve Matrix Columns and Rename Fields", {7, 238, 220, 10}},
        {127, kPushButton, "&Defaults", {237, 166, 56, 14}},
        {128, kPushButton, "&Set Default", {237, 184, 56, 14}},
        {IDOK, kDefPushButton, "OK", {237, 206, 56, 14}},
        {IDCANCEL, kPushButton, "Cancel", {237, 224, 56, 14}},
        {9, kPushButton, "&Help", {237, 242, 56, 14}}}});
  // Three lists of equal height stand side by side, with the original names in 107, the names to
  // edit in 109 and the resulting columns in 100. Only 109 has kEditLabels, so only there can a
  // name be changed in place. Box 105 is a kDropDownList, which lets the user choose but not type.
  // Cancel is the default button here, so Enter does not accept the names by accident of focus.
  RegisterDialogTemplate({"ExportColumnNameBox",
                          "Edit Export Column Names",
                          {360, 226},
                          kDialogFont,
                          {{104, kStatic, "&Variable:", {7, 7, 60, 8}},
                           {105, kComboBox | kDropDownList | kVScroll, "", {7, 17, 150, 80}},
                           {102, kStatic, "Variable &Delimiter:", {279, 7, 61, 8}},
                           {103, kEdit | kBorder | kAutoHScroll, "", {335, 17, 18, 13}},
                           {106, kStatic, "&Original Variable Names", {7, 38, 110, 8}},
                           {107, kListBox | kExtendedSel | kBorder | kVScroll | kHScroll, "", {7, 48, 110, 148}},
                           {108, kStatic, "&Edit Variable Names", {142, 38, 90, 8}},
                           {109,
                            kListView | kNoColumnHeader | kEditLabels | kShowSelAlways | kExtendedSel | kBorder,
                            "",
                            {142, 48, 90, 148}},
                           {101, kStatic, "O&utput Column Names", {237, 38, 116, 8}},
                           {100, kListBox | kExtendedSel | kBorder | kVScroll | kHScroll, "", {237, 48, 116, 148}},
                           {110, kPushButton, "&Rename", {142, 205, 50, 15}},
                           {IDOK, kPushButton, "OK", {199, 205, 50, 15}},
                           {IDCANCEL, kDefPushButton, "Cancel", {254, 205, 50, 15}},
                           {9, kPushButton, "&Help", {303, 205, 50, 15}}}});
  // The location is a kDropDown box, so a path can be typed as well as picked. It starts at 46
  // with a height of 80 and seems to cover the Browse button at 64, but that height counts the
  // dropped list; closed, it is one line high.
  RegisterDialogTemplate({"ExportMPSIRRateBox",
                          "Export MP-SIR Rates",
                          {250, 86},
                          kDialogFont,
                          {{-1, kStatic, "&Title", {7, 7, 180, 8}},
                           {100, kEdit | kBorder | kAutoHScroll, "", {7, 17, 180, 12}},
                           {-1, kStatic, "&Data Location", {7, 36, 180, 8}},
                           {101, kComboBox | kDropDown | kVScroll, "", {7, 46, 180, 80}},
                           {102, kPushButton, "&Browse...", {7, 64, 50, 14}},
                           {IDOK, kDefPushButton, "OK", {193, 7, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {193, 25, 50, 14}},
                           {9, kPushButton, "&Help", {193, 43, 50, 14}}}});
}

// The fixed texts come from program_texts, so the names and the address are kept in one place.
// Blank controls with an id are there to be filled when a box opens.
void RegisterAboutBoxes() {
  using namespace program_texts;
  // For an icon control the text names the icon resource. The collaborator's line is 16 high, room
  // for two lines of 8, and the address follows at 86, which is 68 + 16 + 2. OK is centred: 100
  // plus half its width of 50 is 125, half of 250.
  RegisterDialogTemplate(
      {"AboutBox",
       "About Orbalux",
       {250, 168},
       kDialogFont,
       {{-1, kIcon, "1001", {8, 8, 20, 20}},
        {22001, kStatic | kNoPrefix, "", {40, 8, 202, 8}},
        {22003, kStatic | kNoPrefix, "", {40, 18, 202, 8}},
        {22008, kStatic | kNoPrefix, "", {40, 32, 202, 8}},
        {22007, kStatic | kNoPrefix, "", {40, 42, 202, 8}},
        {-1, kStatic | kNoPrefix, std::string("Produced by ") + kProducer, {40, 58, 202, 8}},
        {-1, kStatic | kNoPrefix, std::string("in collaboration with the ") + kCollaborator, {40, 68, 202, 16}},
        {-1, kStatic | kNoPrefix, kPostalAddress, {40, 86, 202, 8}},
        {-1, kStatic, "Technical support:", {40, 102, 70, 8}},
        {22004, kStatic | kNoPrefix, "", {112, 102, 130, 8}},
        {-1, kStatic, "Methods questions:", {40, 112, 70, 8}},
        {22005, kStatic | kNoPrefix, "", {112, 112, 130, 8}},
        {-1, kStatic, "Web site:", {40, 122, 70, 8}},
        {22006, kStatic | kNoPrefix, "", {112, 122, 130, 8}},
        {IDOK, kDefPushButton, "OK", {100, 146, 50, 14}}}});
  // The software citation is a read-only edit, so it can be selected and copied, and it scrolls
  // when longer than its 44 units. The data citation is a fixed text, as it differs from database
  // to database.
  RegisterDialogTemplate(
      {"CitationBox",
       "Suggested Citations for Orbalux",
       {260, 166},
       kDialogFont,
       {{-1, kStatic, "Software Citation:", {8, 6, 120, 8}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {8, 16, 244, 44}},
        {-1, kStatic, "Data Citation:", {8, 66, 120, 8}},
        {-1,
         kStatic | kNoPrefix,
         "Each database has a citation of its own: the Data tab of a session shows it, and the session's printouts "
         "and exported results carry it. Please cite the database you used as well as the software.",
         {8, 76, 244, 34}},
        {22020, kStatic | kNoPrefix, "For More Information, Click Here", {8, 116, 150, 8}},
        {IDOK, kDefPushButton, "OK", {105, 144, 50, 14}}}});
}

// The four boxes go with the modes of TSvrVersionDlg, which finds its controls by id and skips the
// ones a box lacks. The message and the Help button are described once and shared, so they look
// alike in all four.
void RegisterServerVersionBoxes() {
  const TControlTemplate message{22003, kStatic | kNoPrefix, "", {8, 6, 304, 26}};
  const TControlTemplate help{9, kPushButton, "&Help", {262, 0, 50, 14}};
  // Takes the control by value, so the shared help keeps its top of 0 and each box gets a copy on
  // its own button row: 108, 118, 68 or 38.
  const auto at = [](TControlTemplate control, int y) {
    control.rect.y = y;
    return control;
  };
  // One sentence is spread over radio button 22017, text 22018 and the text below it, so the three
  // must be edited together. EvInitDialog puts the version into 22018, which is why that part is a
  // control of its own. The texts between the radio buttons carry no kGroup; with it, 22017 and
  // 22019 would fall into different sets and could both be checked.
  RegisterDialogTemplate(
      {"SvrVersionBox",
       "Server Version Mismatch",
       {320, 130},
       kDialogFont,
       {message,
        {-1, kStatic, "You have two choices:", {8, 36, 304, 8}},
        {22017,
         kRadioButton | kGroup,
         "Auto-update which will adjust the Orbalux installation on your PC.  This will automatically",
         {8, 48, 304, 10}},
        {22018,
         kStatic | kNoPrefix,
         "download the version %version% installation program, exit Orbalux, and install the",
         {20, 59, 292, 8}},
        {-1, kStatic | kNoPrefix, "update.  (RECOMMENDED)", {20, 68, 292, 8}},
        {22019,
         kRadioButton,
         "Proceed to the Preferences dialog where you can change the Primary Data Location.",
         {8, 82, 304, 10}},
        {IDOK, kDefPushButton, "OK", {142, 108, 50, 14}},
        {IDCANCEL, kPushButton, "Cancel", {202, 108, 50, 14}},
        at(help, 108)}});
  // 22006 is left blank for the web address, which TSvrVersionDlg writes through link_. There is
  // no 22018, so the server's version appears in the message alone. As the box text says, OK leads
  // on to the preferences; with no radio button, IsUpdateChosen stays false.
  RegisterDialogTemplate(
      {"SvrVersionNetworkCancelBox",
       "Server Version Mismatch",
       {320, 140},
       kDialogFont,
       {message,
        {22021,
         kStatic | kNoPrefix,
         "Since Orbalux is installed somewhere other than your local PC, an auto-update is not possible.  "
         "Installation programs are located at the Orbalux Web site:",
         {8, 36, 304, 18}},
        {22006, kStatic | kNoPrefix, "", {8, 56, 200, 8}},
        {-1,
         kStatic | kNoPrefix,
         "When several users share this installation, whoever looks after it installs the update for all of them.",
         {8, 68, 304, 18}},
        {-1,
         kStatic | kNoPrefix,
         "Please exit Orbalux by pressing the Cancel button prior to updating.  The OK button will proceed to the "
         "Preferences dialog where you can change your Primary Data Location.",
         {8, 90, 304, 18}},
        {IDOK, kDefPushButton, "OK", {142, 118, 50, 14}},
        {IDCANCEL, kPushButton, "Cancel", {202, 118, 50, 14}},
        at(help, 118)}});
  // Yes and No keep the ids IDOK and IDCANCEL, so Yes runs CmOk, which in mode 2 records the
  // update as chosen. With IDYES that path would not be taken. EvInitDialog cuts the text of 22018
  // at 256 characters before it looks for "%version%"; this question has 192, so a longer wording
  // must stay below that limit.
  RegisterDialogTemplate(
      {"SvrVersionPrefsBox",
       "Server Version Mismatch",
       {320, 90},
       kDialogFont,
       {message,
        {22018,
         kStatic | kNoPrefix,
         "Would you like to auto-update Orbalux to adjust the installation on your PC?  This will automatically "
         "download the version %version% installation program, exit Orbalux, and install the update.",
         {8, 36, 304, 26}},
        {IDOK, kDefPushButton, "&Yes", {142, 68, 50, 14}},
        {IDCANCEL, kPushButton, "&No", {202, 68, 50, 14}},
        at(help, 68)}});
  // Offers no choice, so there is no IDCANCEL button; OK takes the place at 202 that Cancel has in
  // the other boxes, next to Help.
  RegisterDialogTemplate({"SvrVersionNetworkBox",
                          "Server Version Mismatch",
                          {320, 58},
                          kDialogFont,
                          {message, {IDOK, kDefPushButton, "OK", {202, 38, 50, 14}}, at(help, 38)}});
}

}  // namespace

// Returned by value and visible outside this file, so that other menus can include a copy of the
// same popup. "Close All" uses the letter L because Cascade already has C.
TMenuItemTemplate ChildWindowPopup() {
  return {"&Window",
          0,
          {{"&Tile", CM_TILECHILDREN},
           {"&Cascade", CM_CASCADECHILDREN},
           {"Arrange &Icons", CM_ARRANGEICONS},
           {},
           {"C&lose All", CM_CLOSEALL},
           {"&Minimize All", CM_MINIMIZEALL}}};
}

// Must run before the first of these boxes or menus is created, since a dialog class such as
// TSvrVersionDlg hands over just a template name. A new family of boxes needs its call added here,
// or its names stay unknown.
void RegisterShellTemplates() {
  RegisterMenus();
  RegisterDialogs();
  // The progress and login boxes are described beside their own dialogs; they are registered from
  // here so that the program has a single call to make.
  RegisterProgressTemplates();
  RegisterLoginTemplates();
  RegisterRepeatBoxes();
  RegisterSmallDialogs();
  RegisterPreferencesBox();
  RegisterMatrixInfoBox();
  RegisterExportBoxes();
  RegisterAboutBoxes();
  RegisterServerVersionBoxes();
}
