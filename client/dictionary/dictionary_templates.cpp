/*
 * Registers the layouts of the dictionary dialogs under the names by which the dialogs ask for
 * them, such as "DescriptionBox", the default template name of TDescriptionDialog. Each layout
 * takes its control ids from the constants of its dialog class, so that the control objects there
 * attach to the right windows. Plain numbers mark labels and lines. The operator strings of the
 * selection dialog are registered last.
 */
#include "client/dictionary/dictionary_templates.h"

#include "client/dictionary/add_rest_dialog.h"
#include "client/dictionary/check_event_dialog.h"
#include "client/dictionary/description_dialog.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/search_dlg.h"
#include "client/dictionary/var_category_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/string_table.h"

// An entry gives the template's name, caption, size, font and controls. A control has an id, a
// kind with its styles, a text and a rectangle of left, top, width and height in dialog units. The
// order of the controls is also the tab order, so moving an entry changes how the keyboard walks
// through the dialog.
void RegisterDictionaryTemplates() {
  using D = TFindVarDialog;
  // The contents keep a margin of 6 on both sides: 6 + 197 + 6 = 209, the dialog's width. The
  // buttons are 50 wide with gaps of 4, and the last one ends at 153 + 50 = 203, level with the
  // list. The caption only tells the user about the three characters; nothing in the layout
  // enforces them.
  RegisterDialogTemplate({"FindVarBox",
                          "Find Variable",
                          {209, 177},
                          kDialogFont,
                          {{D::kCaptionId, kStatic, "Search Text (minimum of 3 characters)", {6, 6, 197, 10}},
                           {D::kSearchId, kEdit | kBorder | kAutoHScroll, "", {6, 18, 197, 12}},
                           {D::kResultsId, kListView | kShowSelAlways | kBorder, "", {6, 36, 197, 116}},
                           {IDOK, kDefPushButton, "OK", {45, 158, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {99, 158, 50, 14}},
                           {D::kHelpId, kPushButton, "&Help", {153, 158, 50, 14}}}});

  using S = TSearchDlg;
  // This dialog has its own font instead of kDialogFont. Dialog units depend on the font, so the
  // same numbers give other pixel sizes here than in the other templates. The two empty labels of
  // height 2 are spacers around the description line. The height of 60 given to the conjunction
  // box includes its opened list. The statement list ends at 176 + 78 = 254, level with the Paste
  // button at 240 + 14.
  RegisterDialogTemplate(
      {"SEARCH",
       "Selection Statement",
       {401, 279},
       TDialogFont{"Helv", 8},
       {{322, kStatic, "Variable", {6, 4, 60, 8}},
        {S::kTreeId, kTreeView | kShowSelAlways | kBorder | kVScroll, "", {6, 14, 160, 110}},
        {324, kStatic, "Operator", {172, 4, 55, 8}},
        {S::kOperatorId, kListBox | kBorder | kVScroll, "", {172, 14, 55, 110}},
        {325, kStatic, "Values", {233, 4, 40, 8}},
        {S::kRangeId, kStatic, "", {275, 4, 120, 8}},
        {S::kValueEditId, kEdit | kBorder | kAutoHScroll, "", {233, 14, 162, 12}},
        {S::kValuesId, kListBox | kBorder | kVScroll | kExtendedSel, "", {233, 30, 162, 94}},
        {S::kModifyId, kCheckBox, "&Modify", {6, 130, 50, 12}},
        {323, kStatic, "Conjunction:", {60, 132, 44, 8}},
        {S::kConjunctionId, kComboBox | kDropDownList, "", {106, 130, 60, 60}},
        {S::kFindId, kPushButton, "&Find...", {233, 130, 50, 14}},
        {S::kNewLineId, kPushButton, "New Line", {289, 130, 50, 14}},
        {327, kStatic, "", {6, 148, 389, 2}},
        {S::kDescriptionId, kStatic, "", {6, 152, 389, 8}},
        {326, kStatic, "", {6, 162, 389, 2}},
        {321, kStatic, "Selection Statement", {6, 166, 100, 8}},
        {S::kStatementId, kListBox | kBorder | kVScroll | kHScroll | kExtendedSel | kWantKeyboardInput, "",
         {6, 176, 335, 78}},
        {S::kUpId, kPushButton, "&Up", {347, 176, 48, 14}},
        {S::kDownId, kPushButton, "&Down", {347, 192, 48, 14}},
        {S::kDeleteId, kPushButton, "Delete", {347, 208, 48, 14}},
        {S::kCopyId, kPushButton, "&Copy", {347, 224, 48, 14}},
        {S::kPasteId, kPushButton, "&Paste", {347, 240, 48, 14}},
        {S::kAddParenthesesId, kPushButton, "&Add (...)", {6, 260, 50, 14}},
        {S::kDeleteParenthesesId, kPushButton, "Dele&te (...)", {60, 260, 50, 14}},
        {S::kDeleteAllParenthesesId, kPushButton, "De&l All (...)", {114, 260, 50, 14}},
        {S::kOkId, kDefPushButton, "OK", {237, 260, 50, 14}},
        {S::kCancelId, kPushButton, "Cancel", {291, 260, 50, 14}},
        {S::kHelpId, kPushButton, "Help", {345, 260, 50, 14}}}});
  using E = TDescriptionDialog;
  // The edit has several lines and no horizontal scrolling, so long text wraps to the width of the
  // box. Line breaks can still be typed or pasted here; TDescriptionDialog::CmOk replaces them
  // when the text is taken over.
  RegisterDialogTemplate({"DescriptionBox",
                          "Edit Description",
                          {240, 110},
                          kDialogFont,
                          {{E::kTextId, kEdit | kBorder | kMultiLine | kVScroll, "", {6, 6, 228, 78}},
                           {IDOK, kDefPushButton, "OK", {76, 90, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {130, 90, 50, 14}},
                           {E::kHelpId, kPushButton, "&Help", {184, 90, 50, 14}}}});
  using C = TVarCategoryDialog;
  // The category list allows editing a label in place, which gives a second way to rename besides
  // the button. Below it the arrows stand between the two variable lists and point the way a
  // variable moves: "<--" from the available ones on the right into the category on the left,
  // "-->" back out. Both lists allow an extended selection, so several variables can be marked at
  // once.
  RegisterDialogTemplate({"ObCategoryBox",
                          "User Variable Categories",
                          {300, 222},
                          kDialogFont,
                          {{100, kStatic, "Categories", {6, 4, 230, 8}},
                           {C::kCategoriesId, kListView | kEditLabels | kExtendedSel | kShowSelAlways | kBorder, "",
                            {6, 14, 230, 88}},
                           {IDOK, kDefPushButton, "OK", {244, 14, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {244, 30, 50, 14}},
                           {C::kHelpId, kPushButton, "Help", {244, 46, 50, 14}},
                           {C::kAddId, kPushButton, "Add", {244, 62, 50, 14}},
                           {C::kRenameId, kPushButton, "Rename", {244, 78, 50, 14}},
                           {C::kDeleteId, kPushButton, "Delete", {244, 94, 50, 14}},
                           {106, kStatic, "Category Variables", {6, 110, 120, 8}},
                           {C::kCategoryVariablesId, kListBox | kExtendedSel | kBorder | kVScroll, "",
                            {6, 120, 120, 96}},
                           {C::kMoveInId, kPushButton, "<--", {132, 146, 30, 14}},
                           {C::kMoveOutId, kPushButton, "-->", {132, 166, 30, 14}},
                           {108, kStatic, "Available Variables", {168, 110, 126, 8}},
                           {C::kAvailableVariablesId, kListBox | kExtendedSel | kBorder | kVScroll, "",
                            {168, 120, 126, 96}}}});
  using A = TAddRestDialog;
  // kGroup on the first radio button opens a group and kGroup on the check box closes it. Without
  // the second one the check box would belong to the radio buttons' group for the arrow keys. The
  // check box is indented by 10 units, from 36 to 46, to show that it belongs to the separate
  // groupings above it. The message text is empty in the template.
  RegisterDialogTemplate({"DictionaryAddRestBox",
                          "Add All",
                          {282, 88},
                          kDialogFont,
                          {{-1, kIcon, "5002", {8, 8, 20, 20}},
                           {A::kTextId, kStatic, "", {36, 8, 240, 10}},
                           {A::kOneGroupingId, kRadioButton | kGroup, "Added as one grouping (all values combined)",
                            {36, 22, 240, 10}},
                           {A::kGroupingPerValueId, kRadioButton,
                            "Added as separate groupings (one for each value)", {36, 36, 240, 10}},
                           {A::kNamesByCodesId, kCheckBox | kGroup,
                            "Use Underlying Data Values Instead of Labels For Grouping Names", {46, 50, 230, 10}},
                           {IDOK, kDefPushButton, "OK", {118, 68, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {172, 68, 50, 14}},
                           {A::kHelpId, kPushButton, "Help", {226, 68, 50, 14}}}});
  using V = TCheckEventDialog;
  // All and Clear stand level with the top of the event list, as they act on its check marks. The
  // Save box and the Help button both end at 258, which leaves 6 units to the bottom edge at 264.
  // The name's length limit is not part of the layout.
  RegisterDialogTemplate({"DictEventVarBox",
                          "MP-SIR Event Variable",
                          {246, 264},
                          kDialogFont,
                          {{105, kStatic, "Name:", {8, 6, 60, 8}},
                           {V::kNameId, kEdit | kBorder | kAutoHScroll, "", {8, 16, 176, 12}},
                           {106, kStatic, "Default Events for Display", {8, 32, 176, 8}},
                           {V::kEventsId, kCheckList | kBorder | kVScroll, "", {8, 42, 176, 200}},
                           {V::kSaveId, kCheckBox, "Save to Dicti&onary", {8, 248, 80, 10}},
                           {V::kAllId, kPushButton, "&All", {190, 42, 50, 14}},
                           {V::kClearId, kPushButton, "&Clear", {190, 60, 50, 14}},
                           {IDOK, kDefPushButton, "OK", {190, 208, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {190, 226, 50, 14}},
                           {V::kHelpId, kPushButton, "Help", {190, 244, 50, 14}}}});
  using M = TEditVariableDialog;
  // The shortcut letters N, G, U, D, R, E, A, P, L, S, T and O are each used once, so a new one
  // must avoid them. A label with a letter passes the focus to the next control that can take it,
  // so "&Name:", "Cate&gory:" and "Selec&ted:" must stay directly in front of their fields. The
  // description and range texts have kNoPrefix, so that an ampersand in the data is shown and not
  // taken for a shortcut. Indent is 41 wide, not 40, to end at 176 with the list.
  RegisterDialogTemplate(
      {"DictionaryModifyBox",
       "Edit Variable",
       {361, 268},
       kDialogFont,
       {{124, kStatic, "&Name:", {6, 4, 170, 8}},
        {M::kNameId, kEdit | kBorder | kAutoHScroll, "", {6, 14, 170, 12}},
        {125, kStatic, "Cate&gory:", {184, 4, 170, 8}},
        {M::kCategoryId, kComboBox | kDropDownList | kVScroll, "", {184, 14, 170, 80}},
        {126, kStatic, "Description:", {6, 30, 296, 8}},
        {M::kDescriptionId, kStatic | kNoPrefix, "", {6, 40, 296, 8}},
        {M::kEditDescriptionId, kPushButton, "Edit...", {306, 30, 48, 14}},
        {128, kStatic, "Groupings", {6, 54, 170, 8}},
        {M::kGroupingsId, kListView | kNoColumnHeader | kEditLabels | kExtendedSel | kShowSelAlways | kBorder, "",
         {6, 64, 170, 128}},
        {M::kUpId, kPushButton, "&Up", {6, 196, 40, 14}},
        {M::kDownId, kPushButton, "&Dn", {49, 196, 40, 14}},
        {M::kUnindentId, kPushButton, "<--", {92, 196, 40, 14}},
        {M::kIndentId, kPushButton, "-->", {135, 196, 41, 14}},
        {M::kRenameId, kPushButton, "&Rename", {6, 214, 40, 14}},
        {M::kDeleteId, kPushButton, "D&elete", {49, 214, 40, 14}},
        {M::kAddId, kPushButton, "&Add", {92, 214, 40, 14}},
        {M::kUpdateId, kPushButton, "U&pdate", {135, 214, 41, 14}},
        {M::kAddAllId, kPushButton, "Add A&ll...", {6, 232, 83, 14}},
        {M::kAddRestId, kPushButton, "Add Re&st...", {93, 232, 83, 14}},
        {129, kStatic, "Labeled Values", {184, 54, 120, 8}},
        {M::kCountId, kStatic | kRight, "(0 Selected)", {304, 54, 50, 8}},
        {M::kValuesId, kListBox | kExtendedSel | kBorder | kVScroll | kHScroll, "", {184, 64, 170, 128}},
        {M::kUnlabeledGroupId, kGroupBox, "Unlabeled Values", {184, 194, 170, 52}},
        {M::kRangeLabelId, kStatic, "Range:", {190, 206, 40, 8}},
        {M::kRangeId, kStatic | kNoPrefix, "", {232, 206, 116, 8}},
        {M::kSelectedLabelId, kStatic, "Selec&ted:", {190, 224, 40, 8}},
        {M::kSelectedId, kEdit | kBorder | kAutoHScroll, "", {232, 222, 116, 12}},
        {M::kSaveId, kCheckBox, "Save to Dicti&onary", {6, 252, 100, 10}},
        {IDOK, kDefPushButton, "OK", {196, 250, 50, 14}},
        {IDCANCEL, kPushButton, "Cancel", {250, 250, 50, 14}},
        {M::kHelpId, kPushButton, "Help", {304, 250, 50, 14}}}});
  // Each operator string has three parts divided by tildes: a number, the wording and the sign, as
  // in "0", "is = to" and "=". The number equals the string's offset from kFirstOperatorString, so
  // a further operator would need both to go up together.
  RegisterStrings({{S::kFirstOperatorString, "0~is = to~="}, {S::kFirstOperatorString + 1, "1~is not = to~!="}});
}
