#include "engine/catalog/dictionary_file_lock.h"

#include "library/core/qm_string.h"

TDictionaryFileLock::TDictionaryFileLock(const char* dictionaryFile) try
    : lockFile_(QmString(dictionaryFile) << ".lock", QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE) {
  lockFile_.Lock(QM_WRITE_LOCK, 0, 0);
}
QM_TRAIL("Constructor()", "TDictionaryFileLock")
