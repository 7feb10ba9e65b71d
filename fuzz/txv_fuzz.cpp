// Text data files of lines of any length (.txv): the first byte of an input sets the initial non-data lines (0 to
// 3), the rest is the data file, under a fixed descriptor with a field of every type. Read from the layout, the
// records are the lines after the skipped ones (ended by LF or CR LF; a last line without its end counts when it
// holds a byte), each its first 80 columns padded with spaces. Data with a CR not followed by LF, or with fewer lines
// than are skipped, is refused; any other is read with exactly those records, whatever the order they are asked
// for; and their fields keep their promises (text_tables.h).
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/text_tables.h"
#include "library/drivers/txv_file.h"
#include "library/io/qm_io_interface.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The records' columns from the layout, or nothing when the data must be refused.
std::optional<std::vector<std::string>> Records(std::string_view data, int32_t skipped) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    const size_t end = data.find('\n', start);
    std::string_view line = data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.find('\r') != std::string_view::npos) {
      return std::nullopt;
    }
    lines.emplace_back(line);
    start = end == std::string_view::npos ? data.size() : end + 1;
  }
  if (lines.size() < static_cast<size_t>(skipped)) {
    return std::nullopt;
  }
  std::vector<std::string> records;
  for (size_t i = static_cast<size_t>(skipped); i < lines.size(); ++i) {
    std::string columns = lines[i].substr(0, orbalux_fuzz::kTextRecordLength);
    columns.resize(orbalux_fuzz::kTextRecordLength, ' ');
    records.push_back(columns);
  }
  return records;
}

}  // namespace

ORBALUX_FUZZ_TARGET(txv) {
  if (input.empty()) {
    return;
  }
  const int32_t skipped = static_cast<unsigned char>(input[0]) % 4;
  const std::string_view data = input.substr(1);
  const std::optional<std::vector<std::string>> expected = Records(data, skipped);
  const std::string path = orbalux_fuzz::WriteTextTable(orbalux_fuzz::ScratchFolder(), ".txv", data);
  TXVFile file;
  file.SetInitialNondataLineCount(skipped);
  int32_t count = 0;
  const bool accepted = Accepts([&] {
    file.Open(path.c_str(), QM_IO_READ, nullptr, nullptr, nullptr);
    count = file.GetNumRecords();
  });
  Check(accepted == expected.has_value(), accepted ? "data that must be refused was read" : "good data was refused");
  if (!accepted) {
    return;
  }
  Check(static_cast<size_t>(count) == expected->size(), "the record count is not the number of data lines");
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const auto checkRecord = [&](int32_t n) {
    file.GotoRecord(n, record.get());
    Check(orbalux_fuzz::TextColumns(*record) == (*expected)[static_cast<size_t>(n) - 1],
          "a record's columns differ from its line");
  };
  for (int32_t n = 1; n <= count; ++n) {
    checkRecord(n);
    orbalux_fuzz::CheckTextFields(*record, file);
  }
  // Back to the start, on from a record, and back again.
  for (const int32_t n : {count, 1, count / 2, count / 2 + 1, count}) {
    if (n >= 1 && n <= count) {
      checkRecord(n);
    }
  }
}
