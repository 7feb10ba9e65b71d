// Case-listing table files: "Vlm", the version, the session record, the table's descriptor in the stream form of
// ini documents, then the records. An opened file gives the session record as a session writes it back (it reads
// again into the same bytes), and the table's records are the file's bytes after the descriptor, no byte more (a
// file that ends in a part of a record is refused as damaged), each record's image the bytes at its place, walking
// forward and backward. The column order kept in the fields' texts shows each field at most once, and stored back
// into the texts it reads again the same.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/calc/case_list_column_order.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "fuzz/cbf_tables.h"
#include "fuzz/fuzz_target.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"

namespace {

using orbalux_fuzz::Check;

std::string Record(const TSession& session) {
  return record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
}

}  // namespace

ORBALUX_FUZZ_TARGET(case_list) {
  const std::filesystem::path path = orbalux_fuzz::ScratchFolder() / "listing.vlm";
  orbalux_fuzz::WriteFile(path, input);
  TSession session;
  CBFFile file;
  int16_t result = kCaseListNoFile;
  try {
    result = ReadCaseListMatrixHeader(path.c_str(), session, file);
  } catch (const QmException&) {
    return;
  }
  if (result != kCaseListOpened) {
    Check(result == kCaseListNotATable || result == kCaseListWrongVersion, "an existing file was not found");
    return;
  }
  const std::string written = Record(session);
  TSession reread;
  orbalux_fuzz::ReadWhole(written, [&](QmMemoryStream& stream) { reread.Read(stream); });
  Check(Record(reread) == written, "a session record written, read and written again differs");

  const auto offset = static_cast<size_t>(file.GetOffset());
  const auto length = static_cast<size_t>(file.GetRecordLength());
  Check(offset <= input.size() && length > 0, "the records do not start inside the file");
  const std::string_view records = input.substr(offset);
  Check(static_cast<size_t>(file.GetNumRecords()) * length == records.size(),
        "the bytes after the descriptor are not the records the file counts");
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const auto checkImage = [&](int32_t n) {
    file.GotoRecord(n, record.get());
    Check(orbalux_fuzz::RecordImage(*record) == records.substr((static_cast<size_t>(n) - 1) * length, length),
          "a record's bytes differ from the file's");
  };
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    checkImage(n);
  }
  for (int32_t n = file.GetNumRecords(); n >= 1; --n) {
    checkImage(n);
  }
  orbalux_fuzz::RecordContents(file);

  const std::vector<int32_t> order = ReadCaseListColumnOrder(file);
  Check(order.size() == std::set<int32_t>(order.begin(), order.end()).size(), "a field shows twice");
  Check(file.GetNumFields() == 0 || !order.empty(), "a listing with fields shows no column");
  for (const int32_t field : order) {
    Check(field >= 0 && field < file.GetNumFields(), "a column shows no field of the file");
  }
  StoreCaseListColumnOrder(file, order);
  Check(ReadCaseListColumnOrder(file) == order, "a stored column order reads back differently");
}
