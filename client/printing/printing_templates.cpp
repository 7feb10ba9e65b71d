/*
 * Registers the printouts' month texts and the page-number dialog, so it has to run before either
 * is looked up.
 */
#include "client/printing/printing_templates.h"

#include "client/printing/page_number_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/string_table.h"

void RegisterPrintingTemplates() {
  // The ids follow the calendar from 6300: month m is string 6299 + m, so April, month 4, is 6303.
  RegisterStrings({{6300, "Jan"},
                   {6301, "Feb"},
                   {6302, "Mar"},
                   {6303, "Apr"},
                   {6304, "May"},
                   {6305, "Jun"},
                   {6306, "Jul"},
                   {6307, "Aug"},
                   {6308, "Sep"},
                   {6309, "Oct"},
                   {6310, "Nov"},
                   {6311, "Dec"}});
  // The edit field takes its id from TPageNumberDialog, so the template and the dialog's code
  // share one definition.
  RegisterDialogTemplate({"PageNumberBox",
                          "Select A Page To View",
                          {150, 52},
                          kDialogFont,
                          {{-1, kStatic, "New Page Number:", {8, 10, 66, 10}},
                           {TPageNumberDialog::kPageNumberId, kEdit | kBorder | kGroup, "", {78, 8, 50, 12}},
                           {IDOK, kDefPushButton | kGroup, "Ok", {18, 30, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {82, 30, 50, 14}}}});
}
