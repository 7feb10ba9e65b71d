// Selection statements compiled into a test of a CBF file's records, against the search they stand for. The input is
// one statement a line (at most four, empty lines skipped) over a small table with a field of each kind the test
// reads (bit strings within a byte and across their word, read as Short and Unsigned Short; Numbers with and without a
// divisor) and a text field it leaves to the search. Compiled, the statements must pass exactly the records that
// searching them one after another leaves, tested whole and in pieces; refused, the search must refuse them too, and
// what the search refuses must not compile.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/search/qm_search.h"
#include "library/search/qm_search_batch.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/library/search/search_test_support.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr size_t kMostStatements = 4;

class Table {
 public:
  Table() {
    const std::string name = (orbalux_fuzz::FixedFolder() / "batch").string();
    cbf_test::CreateTable(name, {{"S1", 'S', 0, 0, 0, 6},
                                 {"S2", 'S'},
                                 {"U1", 'U', 0, 0, 0, 3},
                                 {"U2", 'U', 0, 0, 0, 12},
                                 {"N1", 'N', 4, 0, 0},
                                 {"N2", 'N', 4, 0, 100},
                                 {"A1", 'A', 6}});
    cbf_test::AppendRows(name, {{"0", "0", "0", "0", "0", "0", "Smith"},
                                {"63", "-32768", "7", "4095", "2147483647", "-0.01", ""},
                                {"32", "32767", "1", "2048", "-2147483647", "21474836.47", "Ann"},
                                {"1", "-1", "4", "1", "12", "1.5", "ann"},
                                {"5", "100", "2", "100", "-3", "-1.5", "Zed"},
                                {"17", "-300", "6", "999", "65", "100", "Smith"}});
    file = std::make_unique<CBFFile>((name + ".cbf").c_str(), QM_IO_READ);
    records.resize(static_cast<size_t>(file->GetNumRecords()) * static_cast<size_t>(file->GetRecordLength()));
    file->ReadRecords(1, file->GetNumRecords(), records.data());
  }

  std::unique_ptr<CBFFile> file;
  std::vector<uint8_t> records;
};

Table& TheTable() {
  static Table table;
  return table;
}

// The records that pass, the table's records tested piece records at a time.
std::vector<int32_t> Passing(const QmSearchBatch& batch, int32_t piece) {
  Table& table = TheTable();
  const int32_t count = table.file->GetNumRecords();
  const auto length = static_cast<size_t>(table.file->GetRecordLength());
  std::vector<uint8_t> keep(static_cast<size_t>(count), 2);
  QmSearchBatch::Work work;
  for (int32_t first = 0; first < count; first += piece) {
    batch.Select(table.records.data() + static_cast<size_t>(first) * length, std::min(piece, count - first),
                 keep.data() + first, work);
  }
  std::vector<int32_t> passing;
  for (int32_t record = 1; record <= count; ++record) {
    const uint8_t kept = keep[static_cast<size_t>(record - 1)];
    Check(kept <= 1, "a record's outcome is neither pass nor fail");
    if (kept == 1) {
      passing.push_back(record);
    }
  }
  return passing;
}

}  // namespace

ORBALUX_FUZZ_TARGET(batch_statements) {
  const std::string_view text(input.data(), strnlen(input.data(), input.size()));
  std::vector<std::string> statements;
  for (size_t at = 0; at <= text.size() && statements.size() < kMostStatements;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) {
      statements.emplace_back(text.substr(at, end - at));
    }
    at = end + 1;
  }
  if (statements.empty()) {
    return;
  }
  Table& table = TheTable();
  std::unique_ptr<QmSearchBatch> batch;
  const bool compiled = Accepts([&] { batch = QmSearchBatch::Compile(*table.file, statements); });
  table.file->AllRecords();
  const bool searched = Accepts([&] {
    for (const std::string& statement : statements) {
      QmExecSimpleSearch(*table.file, statement.c_str(), true, QmDefaultProgress);
    }
  });
  // Statements left to the search may be compiled no further than the first that needs it.
  Check(compiled || !searched, "statements the search takes are refused");
  if (batch == nullptr) {
    return;
  }
  Check(searched, "statements the search refuses are compiled");
  const std::vector<int32_t> selected = search_test::Members(table.file->GetSystemSet());
  for (const int32_t piece : {table.file->GetNumRecords(), 1, 4}) {
    Check(Passing(*batch, piece) == selected, "the compiled statements pass other records than the search selects");
  }
}
