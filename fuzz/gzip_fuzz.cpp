// Gzip-compressed text data files (.gz): the input, compressed with gzip unless it is a gzip file already, under a
// fixed descriptor with a field of every type. An accepted file's data, as zlib decompresses it, holds whole lines
// of one length up to a trailing piece shorter than a line; the records read in order, twice from record 1, hold the
// columns of those lines; and their fields keep their promises (text_tables.h).
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/gzip_bytes.h"
#include "fuzz/text_tables.h"
#include "library/drivers/gzip_file.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Check;

}  // namespace

ORBALUX_FUZZ_TARGET(gzip) {
  const std::string path =
      orbalux_fuzz::WriteTextTable(orbalux_fuzz::ScratchFolder(), ".gz", orbalux_fuzz::GzipFileOf(input));
  GZipFile file;
  if (!orbalux_fuzz::Accepts([&] { file.Open(path.c_str(), QM_IO_READ, nullptr, nullptr, nullptr); })) {
    return;
  }
  const std::optional<std::string> data = orbalux_fuzz::GzipData(path);
  Check(data.has_value(), "a damaged gzip file was opened");
  const size_t line = file.GetLineLength();
  const auto records = static_cast<size_t>(file.GetNumRecords());
  Check(
      line > orbalux_fuzz::kTextRecordLength && records * line <= data->size() && data->size() - records * line < line,
      "the records are not the data's whole lines");
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
      file.GotoRecord(n, record.get());
      Check(orbalux_fuzz::TextColumns(*record) ==
                data->substr((static_cast<size_t>(n) - 1) * line, orbalux_fuzz::kTextRecordLength),
            "a record's columns differ from its line in the data");
      if (pass == 0) {
        orbalux_fuzz::CheckTextFields(*record, file);
      }
    }
  }
}
