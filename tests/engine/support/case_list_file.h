// A case-listing table file as the case listing writes it: a CBF table made by the driver, two records, and the
// container of the result window: "Vlm" and a zero byte, the version 100, the session record, the table's descriptor
// in the stream form of ini documents, then the records. Without a session the descriptor starts the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "library/core/qm_memory_stream.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/io_test_support.h"

namespace record_test {

// A listing of the given fields and rows.
inline std::string WriteCaseListFile(const std::string& folder, const std::string& name, const TSession* session,
                                     const std::vector<cbf_test::FieldShape>& shapes,
                                     const std::vector<std::vector<std::string>>& rows, int16_t version = 100) {
  const std::string table = folder + "/" + name + "-table";
  cbf_test::CreateTable(table, shapes);
  cbf_test::AppendRows(table, rows);
  QmMemoryStream stream;
  if (session != nullptr) {
    stream.Write("Vlm", 4);
    stream.WriteShort(version);
    session->Write(stream);
  }
  QmIniFile descriptor((table + ".qds").c_str(), true, false, QM_IO_READ);
  descriptor.WriteBinary(stream);
  const std::string path = folder + "/" + name + ".vlm";
  io_test::WriteAll(path, BytesOf(stream) + io_test::ReadAll(table + ".cbf"));
  return path;
}

// Two cases, their age and their site.
inline std::string WriteCaseListFile(const std::string& folder, const std::string& name, const TSession* session,
                                     int16_t version = 100) {
  return WriteCaseListFile(folder, name, session, {{"Age", 'S'}, {"Site", 'A', 12}}, {{"42", "Lung"}, {"67", "Breast"}},
                           version);
}

}  // namespace record_test
