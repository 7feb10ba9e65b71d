// The program's parts that main() installs before the entry runs: the job and session windows' resources, the
// dictionary's dialogs and variable editors, the session windows, the result windows and the printouts. The window
// system must exist; installing them again changes nothing.
#pragma once

void InstallProgramParts();
