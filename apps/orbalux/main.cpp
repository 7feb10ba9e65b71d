// The Orbalux program: the window system, the program's parts (program_parts.h), then the program's own entry with
// the command line's files.
#include "apps/orbalux/program_parts.h"
#include "client/shell/program_entry.h"
#include "platform/ui/ui_environment.h"

int main(int argc, char** argv) {
  TUiEnvironment environment(argc, argv);
  InstallProgramParts();
  return OwlMain(argc, argv);
}
