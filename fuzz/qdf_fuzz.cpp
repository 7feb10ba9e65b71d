// The .qdf data file of a PAD clustered table, opened without its index, so that the leaf length, the free leaves and
// the record layout are found from the data and the index is built from the leaves. An accepted file holds its
// records in key order: each one read by number is found again by its key at that number. A record with a key
// above all of them is added and removed again, and the count follows.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_target.h"
#include "library/drivers/pad_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

}  // namespace

ORBALUX_FUZZ_TARGET(qdf) {
  static const std::string descriptor = orbalux_fuzz::ReadFixture("pad/table.qds");
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  orbalux_fuzz::WriteFile(folder / "table.qds", descriptor);
  orbalux_fuzz::WriteFile(folder / "table.qdf", input);
  PADFileClustered file;
  if (!Accepts(
          [&] { file.Open((folder / "table.qdf").c_str(), QM_IO_READ | QM_IO_WRITE, nullptr, nullptr, nullptr); })) {
    return;
  }
  const int32_t count = file.GetNumRecords();
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const std::unique_ptr<QmFileRecord> found = file.GetNewRecord();
  int64_t previous = INT64_MIN;
  for (int32_t n = 1; n <= count; ++n) {
    file.GotoRecord(n, record.get());
    const int32_t key = record->GetLong(0);
    Check(key > previous, "the records are not in key order");
    previous = key;
    Check(file.GotoRecordByPrimaryKeys(*record, found.get()) == n, "a record is not found by its key at its number");
  }
  if (previous < INT32_MAX) {
    record->PutLong(0, static_cast<int32_t>(previous + 1));
    file.DataAdd(*record);
    Check(file.GetNumRecords() == count + 1, "an added record is not counted");
    file.DataRemove(*record, nullptr);
    Check(file.GetNumRecords() == count, "a removed record is still counted");
  }
}
