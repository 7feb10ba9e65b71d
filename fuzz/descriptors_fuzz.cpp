// Data files under descriptors of any layout: the first byte of an input picks the driver (fixed-column text,
// text lines of any length, or a PAD clustered table opened without its index), the rest is the descriptor, then
// (after a zero byte) the data file. An accepted file gives the same records read forward and backward; a PAD
// table finds each record again by its keys; and every field of every record keeps the promises of a text
// record's fields (text_tables.h): a blank writes blank, a value written, read and written again gives the same text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/text_tables.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/txd_file.h"
#include "library/drivers/txv_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// Files of more records are only read forward.
constexpr int32_t kMaxCheckedRecords = 64;

struct Driver {
  const char* extension;
  int32_t mode;
  std::unique_ptr<QmFile> (*make)();
};

const Driver kDrivers[] = {
    {".txd", QM_IO_READ, [] { return std::unique_ptr<QmFile>(std::make_unique<TXDFile>()); }},
    {".txv", QM_IO_READ, [] { return std::unique_ptr<QmFile>(std::make_unique<TXVFile>()); }},
    {".qdf", QM_IO_READ | QM_IO_WRITE, [] { return std::unique_ptr<QmFile>(std::make_unique<PADFileClustered>()); }},
};

std::string Bytes(const QmFileRecord& record) {
  std::string bytes(record.GetRecordBufferLength(), '\0');
  record.GetRecordBuffer(bytes.data());
  return bytes;
}

}  // namespace

ORBALUX_FUZZ_TARGET(descriptors) {
  if (input.empty()) {
    return;
  }
  const Driver& driver = kDrivers[static_cast<unsigned char>(input[0]) % std::size(kDrivers)];
  input.remove_prefix(1);
  const size_t end = input.find('\0');
  if (end == std::string_view::npos) {
    return;
  }
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::filesystem::path path = folder / ("table" + std::string(driver.extension));
  orbalux_fuzz::WriteFile(folder / "table.qds", input.substr(0, end));
  orbalux_fuzz::WriteFile(path, input.substr(end + 1));
  const std::unique_ptr<QmFile> file = driver.make();
  int32_t count = 0;
  if (!Accepts([&] {
        file->Open(path.c_str(), driver.mode, nullptr, nullptr, nullptr);
        count = file->GetNumRecords();
      })) {
    return;
  }
  const std::unique_ptr<QmFileRecord> record = file->GetNewRecord();
  std::vector<std::string> forward;
  for (int32_t n = 1; n <= count; ++n) {
    file->GotoRecord(n, record.get());
    forward.push_back(Bytes(*record));
    if (n <= kMaxCheckedRecords) {
      orbalux_fuzz::CheckTextFields(*record, *file);
    }
  }
  if (count > kMaxCheckedRecords) {
    return;
  }
  auto* pad = dynamic_cast<PADFileClustered*>(file.get());
  const std::unique_ptr<QmFileRecord> found = file->GetNewRecord();
  for (int32_t n = count; n >= 1; --n) {
    file->GotoRecord(n, record.get());
    Check(Bytes(*record) == forward[static_cast<size_t>(n) - 1], "a record read backward differs from it read forward");
    if (pad != nullptr) {
      Check(pad->GotoRecordByPrimaryKeys(*record, found.get()) >= 1, "a record is not found by its keys");
    }
  }
}
