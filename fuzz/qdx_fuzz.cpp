// The .qdx primary index of a PAD clustered table over a fixed data file (tests/fixtures/pad). Whatever the index
// says is checked before it is followed: an index that is accepted is read, dumped and changed (records added,
// removed by number and by key, the index rebuilt), and each step either finishes or is refused by the library.
#include <memory>
#include <string>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_progress.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/qm_primary_index.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Accepts;

}  // namespace

ORBALUX_FUZZ_TARGET(qdx) {
  static const std::string descriptor = orbalux_fuzz::ReadFixture("pad/table.qds");
  static const std::string data = orbalux_fuzz::ReadFixture("pad/table.qdf");
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  orbalux_fuzz::WriteFile(folder / "table.qds", descriptor);
  orbalux_fuzz::WriteFile(folder / "table.qdf", data);
  orbalux_fuzz::WriteFile(folder / "table.qdx", input);
  PADFileClustered file;
  if (!Accepts(
          [&] { file.Open((folder / "table.qdf").c_str(), QM_IO_READ | QM_IO_WRITE, nullptr, nullptr, nullptr); })) {
    return;
  }
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  Accepts([&] {
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n, record.get());
      file.GotoRecordByPrimaryKeys(*record);
    }
  });
  Accepts([&] {
    QmString dump;
    file.GetPrimaryIndex()->Dump(dump);
  });
  for (const int32_t key : {0, 17, 30}) {
    record->PutLong(0, key);
    Accepts([&] { file.DataAdd(*record); });
  }
  Accepts([&] { file.DataDelete(1, nullptr); });
  record->PutLong(0, 21);
  Accepts([&] { file.DataRemove(*record, nullptr); });
  Accepts([&] { file.RebuildPrimaryIndex(QmDefaultProgress); });
}
