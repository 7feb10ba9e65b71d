// The folder in which a running instance of the program keeps its lock file and its socket. It is the user's own:
// "orbalux" in $XDG_RUNTIME_DIR, else "orbalux-<uid>" in $TMPDIR (default /tmp), made with mode 0700 and used only
// while it is a real folder (not a link) owned by the user that no one else may enter.
#pragma once

#include <string>

// Raises QmException when no such folder can be had.
std::string InstanceFolder();
