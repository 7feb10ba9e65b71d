// The checksum of a server cache in two steps: which files it covers, read from the location's database.ini on the
// GUI thread (TObDataLocation::GetCacheChecksumFiles), and their CRC-32, which reads only those files and may run on
// any thread (a server job computes it on its worker from the list taken when the job was made).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TCatalogProgressDialog;

struct TCacheChecksumFiles {
  struct File {
    std::string name;
    // The index of the database.ini section that names the file; -1 for database.ini itself.
    int32_t section = -1;
  };
  // In the order the checksum counts them.
  std::vector<File> files;
  // The sections of database.ini when the list was taken (the gauge runs over them).
  int32_t sectionCount = 0;
};

// The CRC-32 of the files, continued file after file from 0. A dialog, when given, shows the index of the section
// being counted x 100 / the section count. A file that cannot be read raises.
uint32_t BuildCacheChecksum(const TCacheChecksumFiles& files, TCatalogProgressDialog* dialog);
