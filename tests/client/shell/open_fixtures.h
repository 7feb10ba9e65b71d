// Files of every kind the program opens, made by the program's own writers: matrix files of a session kind, binary
// session files, a case-listing table, a CBF data file, and a session in its text form.
#pragma once

#include <string>

#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/io_test_support.h"

namespace shell_test {

// The frequency kind's statistic.
constexpr int32_t kFrequencyStatistic = statistic_codes::kFrequency;

inline TSession SessionOf(int32_t statistic) {
  TSession session(statistic);
  session.SetDatabase("Registry");
  return session;
}

inline std::string WriteMatrix(const std::string& path, int32_t statistic, uint16_t version = 106) {
  VellMatrix3 matrix("Result");
  auto page = matrix.NewPage(2, 3);
  matrix.AddPage(std::move(page), -1);
  WriteNewMatrixFile(path.c_str(), matrix, SessionOf(statistic));
  if (version != 106) {
    std::string bytes = io_test::ReadAll(path);
    bytes[4] = static_cast<char>(version & 0xFF);
    bytes[5] = static_cast<char>(version >> 8);
    io_test::WriteAll(path, bytes);
  }
  return path;
}

inline std::string WriteSession(const std::string& path, int32_t statistic) {
  SessionOf(statistic).WriteFile(path.c_str());
  return path;
}

// A CBF table "name.qds" with "name.cbf" of two records; answers the data file's path.
inline std::string WriteDataFile(const std::string& folder, const std::string& name) {
  cbf_test::CreateTable(folder + "/" + name, {{"Age", 'S'}});
  cbf_test::AppendRows(folder + "/" + name, {{"42"}, {"67"}});
  return folder + "/" + name + ".cbf";
}

// A session of the statistic in its text form.
inline std::string WriteTextSession(const std::string& path, int32_t statistic) {
  SessionOf(statistic).ExportAsText(path.c_str());
  return path;
}

}  // namespace shell_test
