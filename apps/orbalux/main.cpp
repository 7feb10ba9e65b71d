// The Orbalux program: the window system, then the program's own entry with the command line's files.
#include "client/shell/program_entry.h"
#include "platform/ui/ui_environment.h"

int main(int argc, char** argv) {
  TUiEnvironment environment(argc, argv);
  return OwlMain(argc, argv);
}
