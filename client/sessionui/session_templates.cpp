#include "client/sessionui/session_templates.h"

#include "platform/ui/dialog_template.h"

void RegisterSessionTemplates() {
  // The tab strip fills the dialog; the static is never read.
  RegisterDialogTemplate({"SessionBox", "Session", {300, 200}, kDialogFont, {{-1, kStatic, "", {0, 0, 10, 8}}}});
}
