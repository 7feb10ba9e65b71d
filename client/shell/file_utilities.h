// The shell's dealings with the file system: the program's own folder, whether the program runs from a disk of
// its own and the folder-browse dialog.
#pragma once

#include <string>

class TWindow;

// The folder of the program's executable, without a trailing separator.
std::string ProgramFolder();
// Puts another folder in its place (a test, or a program whose files lie elsewhere); empty restores it.
void SetProgramFolder(const std::string& folder);

// The path of a file of that name in the working folder, which the Preferences make the user folder; in the user
// folder of the preferences when the working folder is gone (deleted while the program ran).
std::string InWorkingFolder(const std::string& name);

// Whether the program's folder lies on a local file system (not a network share) and the user may write in it:
// only then can the program replace itself with an update.
bool IsProgramOnFixedDisk();

// The folder-browse dialog, owned by owner, starting at path; true and path replaced by the chosen folder.
bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path);
