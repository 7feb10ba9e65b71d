// The bytes of a .cbf data file, under a fixed descriptor of every CBF encoding. A file accepted is its records, no
// byte more (one that ends in a part of a record is refused as damaged). Every record read, walking forward
// and backward, holds the bytes the file holds at its place; its values can be shown; and its serial form (the
// form the transaction log stores) read back into a new record gives the same values and the same serial form.
#include <string>

#include "fuzz/cbf_tables.h"
#include "fuzz/fuzz_target.h"
#include "library/files/qm_file_record.h"

namespace {

using orbalux_fuzz::Check;

// The record length that cbf/values.qds describes.
constexpr size_t kRecordLength = 34;

std::string Values(const QmFileRecord& record) {
  QmString values;
  values << record;
  return values.GetCString();
}

std::string SerialForm(const QmFileRecord& record) {
  return record_test::Written([&](QmMemoryStream& stream) { record.RawSerialWrite(stream); });
}

}  // namespace

ORBALUX_FUZZ_TARGET(cbf) {
  static const std::string descriptor = orbalux_fuzz::ReadFixture("cbf/values.qds");
  const std::string table = orbalux_fuzz::WriteTable(orbalux_fuzz::ScratchFolder(), "table", descriptor, input);
  CBFFile file;
  if (!orbalux_fuzz::Accepts([&] { file.Open(table.c_str(), QM_IO_READ, nullptr, nullptr, nullptr); })) {
    Check(input.size() % kRecordLength != 0, "a file of whole records is refused");
    return;
  }
  const size_t length = static_cast<size_t>(file.GetRecordLength());
  Check(length == kRecordLength, "the descriptor's record length is not the one expected");
  Check(static_cast<size_t>(file.GetNumRecords()) * length == input.size(),
        "the file's bytes are not the records it counts");

  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const std::unique_ptr<QmFileRecord> copy = file.GetNewRecord();
  const auto checkImage = [&](int32_t n) {
    file.GotoRecord(n, record.get());
    Check(orbalux_fuzz::RecordImage(*record) == input.substr((static_cast<size_t>(n) - 1) * length, length),
          "a record's bytes differ from the file's");
  };
  for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
    checkImage(n);
    const std::string serial = SerialForm(*record);
    orbalux_fuzz::ReadWhole(serial, [&](QmMemoryStream& in) { copy->RawSerialRead(in); });
    Check(Values(*copy) == Values(*record), "a record read back from its serial form has other values");
    Check(SerialForm(*copy) == serial, "a record's serial form written twice differs");
  }
  for (int32_t n = file.GetNumRecords(); n >= 1; --n) {
    checkImage(n);
  }
  orbalux_fuzz::RecordContents(file);
}
