/*
 * Turns the header reader's result codes and exceptions into the refusal classes a caller catches.
 */
#include "client/shell/table_file.h"

#include "engine/calc/case_list_header.h"
#include "library/core/qm_exception.h"

bool OpenCaseListMatrix(const char* fileName, TSession& session, CBFFile& file) {
  int16_t result = 0;
  try {
    result = ReadCaseListMatrixHeader(fileName, session, file);
  } catch (const QmException&) {
    throw TTableFile::xUnableToOpen();
  }
  switch (result) {
    case kCaseListOpened:
      return true;
    case kCaseListNoFile:
      throw TTableFile::xFileNotFound();
    case kCaseListNotATable:
      throw TTableFile::xInvalidFile();
    case kCaseListWrongVersion:
      throw TTableFile::xWrongVersion();
    // A code not listed above is refused too, so a normal return is always true.
    default:
      throw TTableFile::xUnableToOpen();
  }
}
