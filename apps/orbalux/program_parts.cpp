/*
 * Links the client's separate job, session, dictionary, result and printing code into the program
 * through one unconditional run of calls.
 */
#include "apps/orbalux/program_parts.h"

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/variable_editors.h"
#include "client/jobs/job_templates.h"
#include "client/printing/installed_printouts.h"
#include "client/printing/printing_templates.h"
#include "client/results/result_windows.h"
#include "client/sessionui/common/session_templates.h"
#include "client/sessionui/windows/session_windows.h"

// Called from main after TUiEnvironment is constructed and before OwlMain, so everything here has
// run before the command line is handled.
void InstallProgramParts() {
  RegisterJobTemplates();
  RegisterSessionTemplates();
  RegisterDictionaryTemplates();
  InstallVariableEditors();
  InstallSessionWindows();
  InstallResultWindows();
  RegisterPrintingTemplates();
  InstallPrintouts();
}
