/*
 * Gives an open case-listing table as text in two forms: a readable page of its first records, and
 * tab-separated lines of its stored cell values. Both run through TableWalk, which keeps one
 * record buffer and the list of listed fields; a record must be loaded with Go before its values
 * or its shading are read. The page takes its cell texts through the session's columns, while the
 * cell lines need no session. The stream and the string form of the cell lines share
 * ForEachCellLine and differ only in where each line goes.
 */
#include "apps/run_session/case_listing_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/run_session/line_output.h"
#include "apps/run_session/text_table.h"
#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_table.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "CaseListingText";
// The records shown as the first page.
constexpr int32_t kPageRecords = 50;

// Walks the records of a table, knowing its listed fields.
class TableWalk {
 public:
  // The record buffer is made once and belongs to the walk; it has no record's values until the
  // first Go.
  explicit TableWalk(CBFFile& table) : table_(table), record_(table.GetNewRecord()), listed_(GetListedFields(table)) {}

  const std::vector<int32_t>& Listed() const noexcept { return listed_; }
  const CBFRec& Record() const { return dynamic_cast<const CBFRec&>(*record_); }
  // Record numbers start at 1. The one buffer is overwritten, so a reference taken from Record()
  // shows the new record afterwards.
  void Go(int32_t recordNumber) { table_.GotoRecord(recordNumber, record_.get()); }
  // The alternation bit of the current record: the person shading.
  bool Shaded() const {
    // Only the first bit field counts, and a table without bit fields has no shaded records.
    const CBFBitsList* bits = Record().GetUserBitFields();
    return bits != nullptr && !bits->empty() && bits->at(0).GetValue(Record().GetBytes()) != 0;
  }

 private:
  CBFFile& table_;
  std::unique_ptr<QmFileRecord> record_;
  std::vector<int32_t> listed_;
};

}  // namespace

std::string CaseListingPageText(CBFFile& table, const TSession& session) try {
  TableWalk walk(table);
  const TCaseListColumns columns = GetCaseListColumns(table, session);
  TextTable text(1);
  // The empty heading stands over the column of "*" marks, so that headings and records have
  // equally many cells.
  std::vector<std::string> headings = {""};
  for (const int32_t field : walk.Listed()) {
    headings.emplace_back(table.FieldGetInfo(field).GetName().GetCString());
  }
  text.AddLine(std::move(headings));
  const int32_t records = table.GetNumRecords();
  QmString cell;
  for (int32_t n = 1; n <= std::min(records, kPageRecords); ++n) {
    walk.Go(n);
    std::vector<std::string> line = {walk.Shaded() ? "*" : ""};
    for (const int32_t field : walk.Listed()) {
      line.emplace_back(ShownFieldText(table, columns.variables, field, walk.Record(), cell));
    }
    text.AddLine(std::move(line));
  }
  // 120 records end in "120 records, the first 50 shown", a single one in "1 record", and an empty
  // table has its headings and "0 records".
  std::string shown = std::to_string(records) + (records == 1 ? " record" : " records");
  if (records > kPageRecords) {
    shown += ", the first " + std::to_string(kPageRecords) + " shown";
  }
  return text.Text() + shown + "; * marks the records of shaded persons\n";
}
QM_TRAIL("CaseListingPageText()", kClassName)

namespace {

template <class Emit>
void ForEachCellLine(CBFFile& table, Emit emit) {
  TableWalk walk(table);
  char line[96];
  for (int32_t n = 1; n <= table.GetNumRecords(); ++n) {
    walk.Go(n);
    const unsigned flags = walk.Shaded() ? 1 : 0;
    for (size_t column = 0; column < walk.Listed().size(); ++column) {
      const auto field = static_cast<uint16_t>(walk.Listed()[column]);
      // A field that is not numeric is written as its stored code, not its label. The type is
      // tested first, so that only numeric fields are compared with the missing code.
      if (table.FieldGetInfo(field).GetType() != 'N') {
        // Records count from 1 in the table but from 0 in the line: record 3, second listed field,
        // code 7, shaded, gives 0, 2, 1, 7, 1.
        std::snprintf(line, sizeof line, "0\t%d\t%zu\t%u\t%u\n", n - 1, column,
                      static_cast<unsigned>(walk.Record().GetUnsignedShort(field)), flags);
      } else if (walk.Record().GetLong(field) == TCaseListTable::kMissingCode) {
        // The blank is stored as its code, also in a field with a divisor.
        std::snprintf(line, sizeof line, "0\t%d\t%zu\t.\t%u\n", n - 1, column, flags);
      } else {
        // With 17 significant digits a double reads back as the same value; 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(line, sizeof line, "0\t%d\t%zu\t%.17g\t%u\n", n - 1, column, walk.Record().GetNumber(field),
                      flags);
      }
      // The same buffer serves every line, so emit must copy the text before it returns.
      emit(line);
    }
  }
}

}  // namespace

void WriteCaseListingCellLines(CBFFile& table, QmOutputStreamInterface& stream) try {
  LineOutput output(stream);
  ForEachCellLine(table, [&output](const char* line) { output.Put(line); });
  output.Flush();
}
QM_TRAIL("WriteCaseListingCellLines()", kClassName)

std::string CaseListingCellLines(CBFFile& table) try {
  std::string lines;
  ForEachCellLine(table, [&lines](const char* line) { lines += line; });
  return lines;
}
QM_TRAIL("CaseListingCellLines()", kClassName)

}  // namespace run_session
