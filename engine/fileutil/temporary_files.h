// Temporary file names: each names a new, empty file that only its user may read and write (mkstemp), made under a
// unique name from a prefix.
#pragma once

#include "library/core/qm_string.h"

// A new file in the system's temporary folder ($TMPDIR, else /tmp); its name is put into name and returned.
QmString GetSystemTempFileName(QmString& name, const char* prefix);
// Likewise in folder, which defaults to the temporary-files preference ("DataTemp"; empty: the system's temporary
// folder). Raises QmException when no such file can be made.
const char* GetTemporaryFileName(QmString& name, const char* folder, const char* prefix);
