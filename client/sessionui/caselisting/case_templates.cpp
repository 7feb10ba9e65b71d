/*
 * Hands two dialog layouts to the dialog template registry, one with the lists, tree and buttons
 * for choosing table variables and one with a title box. The static initialiser at the end passes
 * the registering function on before main runs, and the layouts themselves are registered when
 * that function is called.
 */
#include "client/sessionui/caselisting/case_templates.h"

#include "client/sessionui/common/session_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

// These constants get external linkage from the extern declarations in the header; without that
// include, const would keep them local to this file.
const char kCaseTableTemplate[] = "CaseTableBox";
const char kCaseOutputTemplate[] = "CaseOutputBox";

namespace {

void RegisterCaseListingTemplates() {
  // The case-listing session's Table and Output pages; the pages place their controls themselves.
  RegisterDialogTemplate(
      {kCaseTableTemplate,
       "",
       {300, 200},
       kDialogFont,
       {{201, kStatic, "Colu&mn", {6, 2, 100, 8}},
        {204, kListBox | kExtendedSel | kWantKeyboardInput | kVScroll | kBorder, "", {6, 12, 124, 80}},
        {213, kPushButton, "&Up", {134, 12, 32, 12}},
        {214, kPushButton, "&Dn", {134, 26, 32, 12}},
        {215, kPushButton, "D&el", {134, 66, 32, 12}},
        {216, kPushButton, "&Both", {134, 80, 32, 12}},
        {202, kStatic, "So&rt", {170, 2, 100, 8}},
        {205, kListBox | kExtendedSel | kWantKeyboardInput | kVScroll | kBorder, "", {170, 12, 124, 80}},
        {207, kStatic | kBorder, "", {6, 96, 288, 2}},
        {203, kStatic, "Available Variables", {6, 100, 100, 8}},
        {206, kTreeView | kBorder | kShowSelAlways, "", {6, 110, 240, 84}},
        {208, kPushButton, "&Column", {250, 110, 44, 12}},
        {209, kPushButton, "&Sort", {250, 124, 44, 12}},
        {210, kPushButton, "&Both", {250, 138, 44, 12}},
        {211, kPushButton, "&Find...", {250, 182, 44, 12}}}});
  // The label stands before the edit box because Windows passes a label's mnemonic, here Alt+T, to
  // the next control in the dialog's order.
  RegisterDialogTemplate({kCaseOutputTemplate,
                          "",
                          {300, 200},
                          kDialogFont,
                          {{120, kStatic, "&Title (Up to 5 lines)", {6, 6, 200, 10}},
                           {121, kEdit | kMultiLine | kAutoHScroll | kHScroll | kBorder, "", {6, 18, 288, 88}}}});
}

// Nothing reads this value; it exists so that its initialiser runs.
[[maybe_unused]] const bool registered = AddSessionKindTemplates(&RegisterCaseListingTemplates);

}  // namespace
