// OwlMain: the program's own entry, called with the command line (every argument after the program is a file to
// open); its result is the process's exit code. Only one instance runs on a user's desktop: a start that finds one
// running hands its files over and ends; a start whose settings cannot be written ends at once.
#pragma once

// The instance's name: its lock file and socket are named after it.
constexpr const char* kInstanceName = "Orbalux.0";

// The window system must exist. 0 whenever the program stops early or hands its files over, otherwise the result
// of the application's run.
int OwlMain(int argc, char* argv[]);
