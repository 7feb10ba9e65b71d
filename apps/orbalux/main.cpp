// The Orbalux program: the window system, the job and session windows' resources, the dictionary's dialogs and
// variable editors, the session windows, the result windows, the printouts, then the program's own entry with the
// command line's files.
#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/variable_editors.h"
#include "client/jobs/job_templates.h"
#include "client/printing/installed_printouts.h"
#include "client/printing/printing_templates.h"
#include "client/results/result_windows.h"
#include "client/sessionui/session_templates.h"
#include "client/sessionui/session_windows.h"
#include "client/shell/program_entry.h"
#include "platform/ui/ui_environment.h"

int main(int argc, char** argv) {
  TUiEnvironment environment(argc, argv);
  RegisterJobTemplates();
  RegisterSessionTemplates();
  RegisterDictionaryTemplates();
  InstallVariableEditors();
  InstallSessionWindows();
  InstallResultWindows();
  RegisterPrintingTemplates();
  InstallPrintouts();
  return OwlMain(argc, argv);
}
