#include "client/dictionary/dictionary_templates.h"

#include "client/dictionary/find_var_dialog.h"
#include "platform/ui/dialog_template.h"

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
}
