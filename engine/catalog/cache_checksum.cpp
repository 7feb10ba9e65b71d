#include "engine/catalog/cache_checksum.h"

#include "engine/catalog/catalog_ui.h"
#include "engine/fileutil/file_crc.h"

uint32_t BuildCacheChecksum(const TCacheChecksumFiles& files, TCatalogProgressDialog* dialog) {
  uint32_t crc = 0;
  // The gauge shows each section once, in order, before the files that section names are counted.
  int32_t shown = 0;
  const auto showUpTo = [&](int32_t section) {
    for (; shown <= section && shown < files.sectionCount; ++shown) {
      if (dialog != nullptr) {
        dialog->SetPercent(shown * 100 / files.sectionCount);
      }
    }
  };
  for (const TCacheChecksumFiles::File& file : files.files) {
    showUpTo(file.section);
    crc = BuildCRC32(crc, file.name.c_str());
  }
  showUpTo(files.sectionCount - 1);
  return crc;
}
