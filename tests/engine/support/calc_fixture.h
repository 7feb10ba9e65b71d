// Small databases for the record source and the calculations: CBF tables of named fields in a private folder, their
// rows given as texts, and a session naming them; the library started for the test's life.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/io_test_support.h"

namespace calc_test {

using Rows = std::vector<std::vector<std::string>>;

// Opens a case-listing table file written without a session: its descriptor is read from offset 0.
inline void OpenHeaderlessTable(const std::string& path, CBFFile& file) {
  QmIO stream(path.c_str(), QM_IO_READ);
  QmIniFile descriptor;
  descriptor.ReadBinary(stream);
  const auto offset = static_cast<int32_t>(stream.Tell64());
  stream.Close();
  file.Open(offset, path.c_str(), QM_IO_READ, &descriptor);
}

// A merged variable of the dimension: one grouping per (label, statement), the statement also after a "~" in its
// label, as a merged variable's formats hold them.
inline TSessionVar Merged(const char* name, int32_t dimension, bool addOther,
                          const std::vector<std::pair<std::string, std::string>>& groups) {
  TSessionVar variable(name, dimension, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kMerged);
  variable.SetAddOther(addOther);
  int32_t value = 0;
  for (const auto& [label, statement] : groups) {
    variable.AddFormat((label + "~" + statement).c_str(), std::to_string(value++).c_str(), statement.c_str());
  }
  return variable;
}

// The alternation bit (the one user bit field) of every record of an open table.
inline std::vector<uint32_t> AlternationBits(CBFFile& file) {
  CBFBitsList bits;
  file.GetUserBitFields(bits);
  EXPECT_EQ(bits.size(), 1u);
  std::vector<uint32_t> values;
  for (int32_t r = file.GotoFirstRecord(); r != 0 && !bits.empty(); r = file.NextRecord()) {
    values.push_back(bits[0].GetValue(dynamic_cast<CBFRec&>(*file.GetCurrentRecord()).GetBytes()));
  }
  return values;
}

class CalcFixture : public ::testing::Test {
 protected:
  CalcFixture() { QmInitializeLibrary(); }
  ~CalcFixture() override { QmShutdownLibrary(); }

  // Creates name.qds and name.cbf with the rows; returns the data file's path.
  std::string Table(const std::string& name, const std::vector<cbf_test::FieldShape>& fields, const Rows& rows) {
    const std::string path = dir_.Path(name);
    cbf_test::CreateTable(path, fields);
    cbf_test::AppendRows(path, rows);
    return path + ".cbf";
  }

  io_test::TempDir dir_;
  TSession session_{statistic_codes::kCaseListing};
};

}  // namespace calc_test
