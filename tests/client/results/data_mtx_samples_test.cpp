// The page copy of the grid on the sample sessions' results: run-session computes each sample and writes its result
// file and every cell's value; the grid shows the result's first page, and each line of its copy holds one
// tab-ended field per row level and per shown column, its numbers equal to the cells' values at the decimals shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "client/results/data_mtx.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/startup/qm_library.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"
#include "tests/support/io_test_support.h"

namespace {

// The test runs the session program on a sample in a child process, reads the result file into a
// matrix, and loads the cell values with PageValues. The grid's page copy is then cut up by Split,
// first into lines and then into fields, and ShownNumber turns a field into a number and its
// decimals for comparison with the value under the same row and column index. Split gives no extra
// field for a separator at the end, so "a\t\tb\t" yields "a", an empty field and "b"; the line and
// field counts depend on this. The library is set up once for the whole suite, before the first
// sample.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) {
    fields.push_back(field);
  }
  return fields;
}

// The values of page 0's cells by row and column heading index; NAN for a missing one.
std::map<std::pair<int32_t, int32_t>, double> PageValues(const std::string& path) {
  std::map<std::pair<int32_t, int32_t>, double> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = Split(line, '\t');
    // Fields are page, row, column and value, so "0", "2", "5", "12.5" stores 12.5 under {2, 5}.
    // Shorter lines and other pages are skipped before anything is converted, since stoi throws on
    // text that is no number.
    if (fields.size() >= 4 && fields[0] == "0") {
      values[{std::stoi(fields[1]), std::stoi(fields[2])}] = fields[3] == "." ? NAN : std::stod(fields[3]);
    }
  }
  return values;
}

// The number a cell's text shows and its decimals; false when the text is no plain number.
bool ShownNumber(std::string text, double& number, int& decimals) {
  // Trailing marks come off first: "1,234.5*" becomes "1,234.5", then "1234.5" with one decimal. A
  // field made up of marks alone ends up empty and is refused.
  while (!text.empty() && std::string("~*#!^+@&").find(text.back()) != std::string::npos) {
    text.pop_back();
  }
  // stod would stop at a comma and read "1,234.5" as 1.
  std::erase(text, ',');
  if (text.empty()) {
    return false;
  }
  size_t used = 0;
  try {
    number = std::stod(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  const size_t point = text.find('.');
  decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  // Text left over after the number, as in "12abc", makes the result false. number and decimals
  // are already written by then, so the caller must look at the result first.
  return used == text.size();
}

class DataMtxSampleTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { QmInitializeLibrary(); }
  static void TearDownTestSuite() { QmShutdownLibrary(); }
};

TEST_P(DataMtxSampleTest, ThePageCopyShowsTheComputedCells) {
  io_test::TempDir folder;
  const std::string result = folder.Path("result");
  const std::string cells = folder.Path("cells.tsv");
  // The single quotes keep a path with spaces together as one argument for the shell, and both
  // output streams go to a file in the temporary folder.
  const std::string command = std::string(RUN_SESSION_PROGRAM) + " '" + ORBALUX_SAMPLES + "/" + GetParam() +
                              "' --out '" + result + "' --cells '" + cells + "' > '" + folder.Path("output") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TSession session;
  VellMatrix3 matrix;
  ASSERT_TRUE(ReadMatrixFile(result.c_str(), session, matrix));
  const std::map<std::pair<int32_t, int32_t>, double> values = PageValues(cells);

  TWindow parent(nullptr);
  parent.Create();
  TDataMtx grid(&parent, session, matrix, 0);
  grid.Create();
  grid.MoveWindow(0, 0, 600, 400);
  ui_runtime::PumpWaitingMessages();
  std::ostringstream copy;
  grid.EditCopyPage(copy, "\t", "\n", true, -1);

  const QmMatrix2& page = grid.GetPage();
  const int16_t colLevels = page.GetColLevels()->GetNumLabels();
  const auto rowLevels = static_cast<size_t>(page.GetRowLevels()->GetNumLabels());
  // The lists hold heading indices, not positions, because the value map is keyed by index. With
  // row 1 of four hidden, rows is 0, 2, 3.
  std::vector<int32_t> rows;
  std::vector<int32_t> cols;
  for (int32_t r = 0; r < page.GetNumRowLabels(); ++r) {
    if ((page.GetRowLabel(r)->GetFlags() & kLabelHidden) == 0) {
      rows.push_back(r);
    }
  }
  for (int32_t c = 0; c < page.GetNumColLabels(); ++c) {
    if ((page.GetColLabel(c)->GetFlags() & kLabelHidden) == 0) {
      cols.push_back(c);
    }
  }
  const std::vector<std::string> lines = Split(copy.str(), '\n');
  ASSERT_EQ(lines.size(), static_cast<size_t>(colLevels) + rows.size());
  int checked = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // back() on an empty string is undefined, so an empty line has to end the test here.
    ASSERT_FALSE(lines[i].empty());
    EXPECT_EQ(lines[i].back(), '\t') << "line " << i;
    const std::vector<std::string> fields = Split(lines[i], '\t');
    ASSERT_EQ(fields.size(), rowLevels + cols.size()) << "line " << i << ": " << lines[i];
    if (i < static_cast<size_t>(colLevels)) {
      continue;
    }
    const int32_t row = rows[i - static_cast<size_t>(colLevels)];
    for (size_t k = 0; k < cols.size(); ++k) {
      double shown = 0;
      int decimals = 0;
      // at() throws for a cell the value file lacks, so a gap there fails the test instead of
      // passing unnoticed.
      const double value = values.at({row, cols[k]});
      if (!ShownNumber(fields[rowLevels + k], shown, decimals)) {
        continue;
      }
      ASSERT_FALSE(std::isnan(value)) << "a missing cell shows " << fields[rowLevels + k];
      // Rounding may move a number by half a unit of its last decimal: 12.346 shown as 12.35 is
      // off by 0.004, and 0.005 is allowed. The tiny factor and the relative term absorb
      // floating-point error.
      EXPECT_LE(std::fabs(shown - value), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + 1e-12 * std::fabs(value))
          << "row " << row << " column " << cols[k] << ": " << fields[rowLevels + k] << " for " << value;
      ++checked;
    }
  }
  // Fields that are no plain number are skipped, so without this a copy holding none at all would
  // pass.
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, DataMtxSampleTest,
                         ::testing::Values("frequency.vf", "crude-rates.vi", "age-adjusted-trends.vi",
                                           "survival-relative.vs"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           // Test names may not contain a dot or hyphen, so "crude-rates.vi"
                           // becomes "cruderates".
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
