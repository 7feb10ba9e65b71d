// Fixed-column text data files (.txd), the input the data file under a fixed descriptor with a field of every type.
// An accepted file holds whole lines of one length up to a trailing piece shorter than a line; every record read,
// forward and backward, holds the columns the file holds at its line; and its fields keep their promises
// (text_tables.h).
#include <memory>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/text_tables.h"
#include "library/drivers/txd_file.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Check;

}  // namespace

ORBALUX_FUZZ_TARGET(txd) {
  const std::string path = orbalux_fuzz::WriteTextTable(orbalux_fuzz::ScratchFolder(), ".txd", input);
  TXDFile file;
  if (!orbalux_fuzz::Accepts([&] { file.Open(path.c_str(), QM_IO_READ, nullptr, nullptr, nullptr); })) {
    return;
  }
  const size_t line = file.GetLineLength();
  const auto records = static_cast<size_t>(file.GetNumRecords());
  Check(
      line > orbalux_fuzz::kTextRecordLength && records * line <= input.size() && input.size() - records * line < line,
      "the records are not the file's whole lines");
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const auto checkRecord = [&](int32_t n) {
    file.GotoRecord(n, record.get());
    Check(orbalux_fuzz::TextColumns(*record) ==
              input.substr((static_cast<size_t>(n) - 1) * line, orbalux_fuzz::kTextRecordLength),
          "a record's columns differ from its line in the file");
  };
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    checkRecord(n);
    orbalux_fuzz::CheckTextFields(*record, file);
  }
  for (int32_t n = file.GetNumRecords(); n >= 1; --n) {
    checkRecord(n);
  }
}
