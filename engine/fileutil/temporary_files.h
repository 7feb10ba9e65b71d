// Temporary file names: each names a new, empty file that only its user may read and write (mkstemp), made under a
// unique name from a prefix.
//
// The files of a run of a calculation lie in the process's private temporary folder, which only its user may enter:
// a calculation opens further files whose names it derives from its output's (the .qds, .cbf and .qlg beside a
// case-listing table, the container of a result), and in a folder that others may write, another local user could
// read them or plant a link under such a name that gets a file elsewhere replaced.
#pragma once

#include "library/core/qm_string.h"

// The process's private folder in the system's temporary folder ($TMPDIR, else /tmp): made on first use by mkdtemp
// (mode 0700, created exclusively), made anew when it has gone (or is no longer a folder of the user's own that only
// the user may enter), and removed with everything in it when the process ends. Raises QmException when it cannot
// be made. A process that made its private folder its $TMPDIR gets that folder.
QmString GetPrivateTempFolder();
// A new file in the process's private temporary folder; its name is put into name and returned.
QmString GetSystemTempFileName(QmString& name, const char* prefix);
// A new file in folder, which defaults to the temporary-files preference ("DataTemp"; empty: the system's temporary
// folder, where the file may outlive the process, as a downloaded update program must). Raises QmException when no
// such file can be made.
const char* GetTemporaryFileName(QmString& name, const char* folder, const char* prefix);
