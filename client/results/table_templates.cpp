/*
 * Registers the find box, the options box and the menu of the case listing, with
 * RegisterTableTemplates as the one entry point. The templates hold only layout, texts and ids;
 * the ids come from TCaseListOptionsDialog, TObFindDialog and TMDITable, so a control or command
 * added here needs its constant in that class. Rectangles are given as left, top, width and
 * height.
 */
#include "client/results/table_templates.h"

#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/ob_find_dialog.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_values.h"

namespace {

// The titles across the top, the hidden list left and the displayed list right of the move buttons, the display
// switches below, and the buttons at the right.
void RegisterOptionsBox() {
  using D = TCaseListOptionsDialog;
  // The two lists have the same size and top, with the move buttons between them: the left list
  // ends at 7 + 100 = 107, the buttons run from 113 to 143 and the right list starts at 149, which
  // leaves gaps of 6. Buttons follow each other at steps of 18, so Up and Dn line up with the >>
  // and < buttons. Widening a list means shifting what stands to its right, and the box itself.
  // Extended selection lets several variables be picked for one move.
  RegisterDialogTemplate({"MatrixCaseOptionsBox",
                          "Matrix Options",
                          {330, 214},
                          kDialogFont,
                          {{-1, kStatic, "&Titles (one per line, up to 5)", {7, 7, 200, 8}},
                           {D::kTitlesId, kEdit | kBorder | kMultiLine | kAutoHScroll | kVScroll, "", {7, 17, 256, 40}},
                           {110, kStatic, "&Hidden Variables", {7, 63, 100, 8}},
                           {D::kHiddenId, kListBox | kBorder | kVScroll | kExtendedSel, "", {7, 73, 100, 94}},
                           {D::kShowSelectedId, kPushButton, ">", {113, 83, 30, 14}},
                           {D::kShowAllId, kPushButton, ">>", {113, 101, 30, 14}},
                           {D::kHideSelectedId, kPushButton, "<", {113, 119, 30, 14}},
                           {D::kHideAllId, kPushButton, "<<", {113, 137, 30, 14}},
                           {101, kStatic, "&Displayed Variables", {149, 63, 100, 8}},
                           {D::kDisplayedId, kListBox | kBorder | kVScroll | kExtendedSel, "", {149, 73, 100, 94}},
                           {D::kUpId, kPushButton, "&Up", {255, 101, 30, 14}},
                           {D::kDownId, kPushButton, "&Dn", {255, 119, 30, 14}},
                           {D::kDisplayTitlesId, kCheckBox, "Display Titles", {7, 174, 100, 10}},
                           {D::kDisplayFootnotesId, kCheckBox, "Display Footnotes", {7, 186, 100, 10}},
                           {D::kShadeId, kCheckBox, "Shade records by person", {7, 198, 120, 10}},
                           {IDOK, kDefPushButton, "OK", {273, 7, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {273, 25, 50, 14}},
                           {D::kHelpId, kPushButton, "Help", {273, 43, 50, 14}}}});
}

// The field and the value (one of two boxes in one place, with the range of free entries under it) at the left,
// the direction below them, and the buttons at the right.
void RegisterFindBox() {
  using D = TObFindDialog;
  // The value list, the value edit and the control 102 start at the same point, and only the value
  // list is visible at first; whoever shows one of them has to hide the others. The combo boxes'
  // height of 120 includes the dropped-down list, as usual in Windows templates, so it may reach
  // over the controls below. kGroup on Up opens the radio group and Down, without it, joins that
  // group, which makes the two exclude each other.
  RegisterDialogTemplate({"FindField",
                          "Find",
                          {236, 106},
                          kDialogFont,
                          {{-1, kStatic, "Field", {7, 7, 40, 8}},
                           {D::kFieldId, kComboBox | kDropDownList | kSort | kVScroll, "", {7, 17, 160, 120}},
                           {-1, kStatic, "Value:", {7, 35, 40, 8}},
                           {D::kValueListId, kComboBox | kDropDownList | kSort | kVScroll, "", {7, 45, 160, 120}},
                           {D::kValueEditId, kComboBox | kDropDown | kSort | kVScroll | kHidden, "", {7, 45, 160, 120}},
                           {102, kEdit | kBorder | kHidden, "", {7, 45, 160, 12}},
                           {D::kRangeId, kStatic, "", {7, 60, 160, 8}},
                           {-1, kGroupBox, "Direction", {7, 72, 100, 26}},
                           {D::kUpId, kRadioButton | kGroup, "Up", {14, 83, 40, 10}},
                           {D::kDownId, kRadioButton, "Down", {58, 83, 40, 10}},
                           {D::kFindId, kDefPushButton, "&Find", {179, 7, 50, 14}},
                           {D::kFindNextId, kPushButton, "Find &Next", {179, 25, 50, 14}},
                           {IDCANCEL, kPushButton, "&Close", {179, 43, 50, 14}},
                           {D::kHelpId, kPushButton, "Help", {179, 61, 50, 14}}}});
}

}  // namespace

// Edit, then the Matrix pop-up (the Object group), then Window.
void RegisterTableTemplates() {
  // The first string of a template is the name by which a dialog asks for it, so renaming one here
  // means renaming it where the dialog is created.
  RegisterOptionsBox();
  RegisterFindBox();
  using W = TMDITable;
  // An entry that opens a pop-up has the command 0, since choosing it only opens the next level.
  // The part of a text after the tab is merely shown at the right: it does not make the key work,
  // so a changed shortcut must be changed in the key handling as well. The empty entries divide
  // the groups. ChildWindowPopup supplies the last pop-up, which therefore has no texts or ids
  // here.
  RegisterMenuTemplate(
      {"TableMenu",
       {{"&Edit",
         0,
         {{"&Copy",
           0,
           {{"Selected &Cells\tCtrl+C", W::kCopy}, {"&Session Information\tCtrl+R", W::kCopySessionInformation}}},
          {"&Highlight All", 0, {{"&Columns\tCtrl+A", W::kSelectAllColumns}, {"&Rows", W::kSelectAllRows}}},
          {},
          {"F&ind...\tCtrl+F", W::kFind}}},
        {"&Matrix",
         0,
         {{"&Options...", W::kOptions},
          {"&Font...", W::kFont},
          {"&Display Row Numbers", W::kRowNumbers},
          {},
          {"Ali&gnment", 0, {{"&Left", W::kAlignLeft}, {"&Center", W::kAlignCenter}, {"&Right", W::kAlignRight}}},
          {"&Display As",
           0,
           {{"&Formatted", W::kFormatted}, {"&Unformatted", W::kUnformatted}, {"&Converted", W::kConverted}}},
          {"&Auto-size", W::kAutoSize},
          {"&Filter", W::kFilter},
          {"&Lock", W::kLock},
          {"&Hide", W::kHide},
          {"Show &All", W::kShowAll},
          {},
          {"E&xport...", W::kExport},
          {"&Retrieve Session", W::kRetrieveSession},
          {"&Properties...", W::kProperties}}},
        ChildWindowPopup()}});
}
