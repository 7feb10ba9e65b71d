#include "library/startup/qm_library.h"

#include <malloc.h>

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

namespace {

// The largest block the heap serves (the most the allocator allows) and the free memory its top may keep.
constexpr int kHeapBlockLimit = 32 << 20;
constexpr int kKeptHeapTop = 128 << 20;

}  // namespace

const char* QmGetLibraryVersion() noexcept {
  return "Quillmark 5.4.7.0";
}

const char* QmGetLibraryBuildDate() noexcept {
  return "Mar 16 2007 11:25:05";
}

void QmInitializeLibrary() try {
  // 0. The memory the process frees stays with it for its next allocations: blocks below 32 MB come from the heap,
  // and up to 128 MB free at the heap's top are kept. Every calculation opens its data files, whose record sets and
  // batches take blocks of hundreds of kilobytes, and frees them again; a page fresh from the system costs a fault
  // and its zeroing each time (microseconds a page on a virtual machine), more than the record loop spends on the
  // records the page holds. Only advice: allocation works the same without it.
  ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  ::mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);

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
