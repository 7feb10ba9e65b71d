#include "client/dictionary/dictionary_templates.h"

#include "client/dictionary/description_dialog.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/search_dlg.h"
#include "client/dictionary/var_category_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/string_table.h"

void RegisterDictionaryTemplates() {
  using D = TFindVarDialog;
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
  RegisterDialogTemplate({"DescriptionBox",
                          "Edit Description",
                          {240, 110},
                          kDialogFont,
                          {{E::kTextId, kEdit | kBorder | kMultiLine | kVScroll, "", {6, 6, 228, 78}},
                           {IDOK, kDefPushButton, "OK", {76, 90, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {130, 90, 50, 14}},
                           {E::kHelpId, kPushButton, "&Help", {184, 90, 50, 14}}}});
  using C = TVarCategoryDialog;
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
  RegisterStrings({{S::kFirstOperatorString, "0~is = to~="}, {S::kFirstOperatorString + 1, "1~is not = to~!="}});
}
