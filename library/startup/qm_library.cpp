#include "library/startup/qm_library.h"

#include <memory>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/gzip_file.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/txd_file.h"
#include "library/drivers/txv_file.h"
#include "library/files/qm_file_type.h"
#include "library/files/qm_flag_type.h"
#include "library/formats/qm_filter.h"
#include "library/formats/qm_format_lib.h"
#include "library/formats/qm_global_format_lib.h"
#include "library/search/qm_record_action.h"
#include "library/search/qm_transaction_support.h"

const char* QmGetLibraryVersion() noexcept {
  return "Quillmark 5.4.7.0";
}

const char* QmGetLibraryBuildDate() noexcept {
  return "Mar 16 2007 11:25:05";
}

void QmInitializeLibrary() try {
  // 1. The global format library, with no dictionary loaded.
  QmSetGlobalFormatLib(std::make_unique<QmFormatLib>(nullptr, true));

  // 2. The file types, in the order QmOpenFile searches them: fixed-column text (TXD), variable-line text (TXV),
  // CBF, gzip text (GZip), PAD clustered.
  QmFileTypeRegistry& fileTypes = QmInitializeFileTypeRegistry();
  fileTypes.push_back(&TXDFileType::Instance());
  fileTypes.push_back(&TXVFileType::Instance());
  fileTypes.push_back(&CBFFileType::Instance());
  fileTypes.push_back(&GZipFileType::Instance());
  fileTypes.push_back(&PADFileClusteredType::Instance());

  // 3. The flag types Hidden, Required, System, ReadOnly and NonNativeDataSource.
  QmInitializeFlagTypeRegistry();

  // 4. The file locks need no probe of the system: they are always open-file-description locks.

  // 5. The readers of the nine record-action kinds, and the transactions the files make through this layer.
  QmRecordAction::InitializeRegistry();
  QmInstallTransactionSupport();

  // 6. The five built-in filter kinds.
  QmFilter::InitializeRegistry();
}
QM_TRAIL_STD("QmInitializeLibrary()", "QmLibrary")

void QmShutdownLibrary() noexcept {
  QmFilter::FinalizeRegistry();
  QmSetGlobalFormatLib(nullptr);
  QmShutdownFileTypeRegistry();
  QmShutdownFlagTypeRegistry();
  QmReleaseMemoryReserve();
}
