// Opening a case-listing table file (".vlm") for its window: the reader's answers become the table window's
// refusals, empty classes caught by class. xInvalidFile means that the file is no table (the file opener tries the
// other kinds); the others stop the opening with a message of their own.
#pragma once

class CBFFile;
class TSession;

struct TTableFile {
  class xFileNotFound {};
  class xInvalidFile {};
  class xWrongVersion {};
  class xUnableToOpen {};
  class xTempCreation {};
};

// Reads the session and opens file (constructed, not open) read-only over the table's records; true, or one of
// the refusals above. A file that cannot be read, or damaged contents, are xUnableToOpen.
bool OpenCaseListMatrix(const char* fileName, TSession& session, CBFFile& file);
