/*
 * Builds a case-listing table from a rate matrix after checking that session and matrix fit. A
 * retyped copy of the session supplies the variables for the fields, the sort keys and the table's
 * own session. Fields are defined before the table file is created, and records are then put by
 * field position, so both steps walk the axes in the same order. Records go out in matrix order
 * and are sorted only after a complete run. The folder is created after the checks, and an
 * exception while the table is built, a cancel or an invalid rate removes it whole.
 */
#include "engine/export/export_mpsir_rates.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/calc/case_list_table.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_file_name.h"

namespace {

constexpr const char* kClassName = "ExportMPSIRRates";
constexpr const char* kNotCompatible = "Rate Session not MP-SIR compatible.";

// The statistic columns of every group, in their order: rate, count, population.
constexpr uint32_t kGroupMasks[] = {0x40, 0x200, 0x400};
// Ties the layout together: a column's remainder by 3 picks its mask, and the count and the
// population are read at 1 and 2 columns after the group's start.
constexpr int32_t kGroupSize = 3;
constexpr const char* kRateField = "Stat/Rate";
constexpr const char* kCountField = "Stat/Count";
constexpr const char* kPopulationField = "Stat/Population";

// The variables of one axis in dimension-level order.
std::vector<const TSessionVar*> AxisVariables(const TSession& session, int32_t dimension) {
  std::vector<const TSessionVar*> variables;
  // The loop stops at the first level without a variable, so levels must follow each other from 0.
  // The pointers belong to the session, which must outlive the list.
  for (int16_t level = 0; const TSessionVar* variable = session.GetVariableAt(dimension, level); ++level) {
    variables.push_back(variable);
  }
  return variables;
}

// Whether the matrix's column groups are the rate, the count and the population, in that order.
bool HasReferentGroups(VellMatrix3& matrix) {
  // The page count is tested first because page 0 is read next. Only that page's column labels are
  // checked.
  if (matrix.GetNumPages() == 0 || GetStatGroupSize(matrix) != kGroupSize)
    return false;
  const VellMatrix2& first = *matrix.GetPage(0);
  for (int32_t column = 0; column < first.GetNumColLabels(); ++column) {
    // Column 4, for instance, has remainder 1 and must carry the count's bit, 0x200.
    if ((first.GetColLabel(column)->GetFlags() & kGroupMasks[column % kGroupSize]) == 0)
      return false;
  }
  return true;
}

// Joins the title lines with '~' and adds the fixed note: lines "A" and "B" give "A~B<|Rates are
// per 100,000". Without title lines only the note is left.
std::string Title(const TSession& session) {
  std::string title;
  for (int32_t line = 0; line < session.GetNumTitleLines(); ++line) {
    if (line > 0)
      title += '~';
    title += session.GetTitleLine(line);
  }
  return title + "<|Rates are per 100,000";
}

// The table's own copy of the session, its event variable typed MPSIR Event Base.
TSession ReferentSession(const TSession& session, std::string& eventName) {
  QmString name;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, name);
  eventName = name.GetCString();
  // The type is changed in a copy, so the caller's session keeps its own event type.
  TSession copy(session);
  TSessionVar* event = copy.GetVariable(eventName.c_str());
  // A name that matches no variable of the session is refused like any other unsuitable session.
  if (event == nullptr)
    QmException::Throw(kNotCompatible, kClassName);
  event->SetType(TSessionVar::kMpSirEventBase);
  return copy;
}

// Defines the table's fields and fills its records from the same three variable lists, which keeps
// field positions and values in step. It holds pointers into the session it was given, so that
// session must live as long as the writer.
class TReferentRateWriter {
 public:
  TReferentRateWriter(QmProgressInterface& progress, VellMatrix3& matrix, const TSession& session)
      : progress_(progress),
        matrix_(matrix),
        pages_(AxisVariables(session, TSessionVar::kPage)),
        rows_(AxisVariables(session, TSessionVar::kRow)),
        columns_(AxisVariables(session, TSessionVar::kColumn)) {}

  void DefineFields(TCaseListTable& table, const TSession& session, const std::string& eventName) {
    // Page, row, column is also the order in which WriteRecords puts the indexes; changing one
    // without the other would shift values into the wrong fields.
    for (const auto* axis : {&pages_, &rows_, &columns_}) {
      for (const TSessionVar* variable : *axis)
        table.AddField(*variable, true, false, false);
    }
    table.AddField(kRateField, 3, 1000, false);
    table.AddField(kCountField, 0, 0, false);
    table.AddField(kPopulationField, 0, 0, false);
    const auto keys = static_cast<int16_t>(pages_.size() + rows_.size() + columns_.size());
    // The event variable is added first to be the leading sort key; the loop below skips it by
    // name so that it is not added twice.
    table.AddSortField(eventName.c_str(), keys);
    for (const auto& variable : session.GetVariables()) {
      const int32_t dimension = variable->GetDimension();
      // Variables outside the three axes have no field in the table, so they cannot be sort keys.
      const bool tabled =
          dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage;
      if (tabled && eventName != variable->GetName())
        table.AddSortField(variable->GetName(), keys);
    }
  }

  // Writes every record; false when the progress cancelled or an invalid rate stopped the export.
  bool WriteRecords(TCaseListTable& table, bool& invalid) {
    const int32_t pages = matrix_.GetNumPages();
    const VellMatrix2& first = *matrix_.GetPage(0);
    // Counts cells, not records, from the first page's shape, in 64 bits. With 2 pages of 10 rows
    // and 6 columns the total is 120; each record adds 3, so the first one shows 3 * 100 / 120 = 2
    // percent.
    const int64_t total = int64_t{first.GetNumRowLabels()} * first.GetNumColLabels() * pages;
    int64_t counter = 0;
    for (int32_t number = 0; number < pages; ++number) {
      char text[64];
      std::snprintf(text, sizeof text, "Writing page %d of %d", number + 1, pages);
      progress_.SetMessage(text, 0);
      const VellMatrix2& page = *matrix_.GetPage(number);
      for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
        for (int32_t start = 0; start < page.GetNumColLabels(); start += kGroupSize) {
          if (!progress_.ShouldContinue())
            return false;
          // Starts again at 0 for each record; the helpers below advance it by reference, so their
          // order decides which field gets which value.
          int16_t field = 0;
          PutIndexes(table, field, *page.GetNameLabel(), pages_.size());
          PutIndexes(table, field, *page.GetRowLabel(row), rows_.size());
          // The label of the group's first column stands for the whole group.
          PutIndexes(table, field, *page.GetColLabel(start), columns_.size());
          // The flag tells the caller an invalid rate from a cancel, since both return false. The
          // record is not written.
          if (!PutStatistics(table, field, page, row, start)) {
            invalid = true;
            return false;
          }
          table.WriteRecord(false, false);
          counter += kGroupSize;
          if (!progress_.SetPercentComplete(static_cast<int16_t>(counter * 100 / total)))
            return false;
        }
      }
    }
    return true;
  }

 private:
  static void PutIndexes(TCaseListTable& table, int16_t& field, const QmMatrixLabel& label, size_t levels) {
    for (size_t level = 0; level < levels; ++level) {
      table.PutField(field++, label.GetIndex(static_cast<int16_t>(level)), false);
    }
  }

  // The rate is stored to the nearest thousandth by the table's rounding store; negative values (the missing value
  // among them) become 0. False for a non-zero count over a zero population.
  static bool PutStatistics(TCaseListTable& table, int16_t& field, const VellMatrix2& page, int32_t row,
                            int32_t start) {
    const double count = page.GetNumber(row, start + 1);
    const double population = page.GetNumber(row, start + 2);
    // Tested before any statistic is put. A zero count over a zero population passes.
    if (population == 0 && count != 0)
      return false;
    for (int32_t k = 0; k < kGroupSize; ++k) {
      const double value = page.GetNumber(row, start + k);
      table.PutField(field++, value < 0 ? 0.0 : value, false);
    }
    return true;
  }

  QmProgressInterface& progress_;
  VellMatrix3& matrix_;
  std::vector<const TSessionVar*> pages_;
  std::vector<const TSessionVar*> rows_;
  std::vector<const TSessionVar*> columns_;
};

// Removes the table's folder with everything the export put into it.
void RemoveFolder(const std::filesystem::path& folder) noexcept {
  // The error is dropped because this also runs while an exception is on its way to the caller,
  // which a failed removal must not replace.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

bool ExportMPSIRRates(QmProgressInterface& progress, const TExportMessage& showMessage, VellMatrix3& matrix,
                      const TSession& session, const char* tableName) try {
  const QmFileName name(tableName);
  const std::string path = name.GetFullPath().GetCString();
  const std::filesystem::path folder = std::string(name.GetLocation().GetCString());
  if (session.GetSessionType() != 0 || session.GetParameter(rate_parameters::kMpSirReferentRates) == 0 ||
      !HasReferentGroups(matrix)) {
    QmException::Throw(kNotCompatible, kClassName);
  }
  std::string eventName;
  // Declared outside the try block so that it outlives the writer, which points to its variables.
  const TSession referent = ReferentSession(session, eventName);
  progress.SetMessage("Retrieving matrix information", 0);
  std::error_code error;
  // The result is also false when the folder already exists, so an existing folder is refused and
  // RemoveFolder never touches its content. The parent folder must be there already.
  if (!std::filesystem::create_directory(folder, error)) {
    QmException::Throw("Could not create directory for rate file.", kClassName);
  }
  bool written = false;
  bool invalid = false;
  try {
    // Table and writer live inside the try block, so an exception destroys them before the handler
    // removes the folder.
    TCaseListTable table(path.c_str());
    TReferentRateWriter writer(progress, matrix, referent);
    writer.DefineFields(table, referent, eventName);
    const VellMatrix2& first = *matrix.GetPage(0);
    // One record per column group: 2 pages of 10 rows and 6 columns give 10 * 2 * 2 = 40.
    const int64_t records =
        int64_t{first.GetNumRowLabels()} * (first.GetNumColLabels() / kGroupSize) * matrix.GetNumPages();
    if (!table.CreateTableFile(Title(referent).c_str(), static_cast<uint32_t>(records), true, &referent)) {
      QmException::Throw("Could not create table file.", kClassName);
    }
    table.OpenForWriting();
    written = writer.WriteRecords(table, invalid);
    // Runs after a stopped export too, so the table is closed before its folder is removed.
    table.CloseForWriting();
    if (written)
      table.Sort(nullptr, false);
    table.Close();
  } catch (...) {
    RemoveFolder(folder);
    throw;
  }
  // A cancel that came while the table was sorted and closed cancels it as well.
  written = written && progress.ShouldContinue();
  // Only reports the invalid rate; written is false here, so the next block removes the folder and
  // returns. An empty showMessage is skipped.
  if (invalid) {
    progress.SetMessage("Canceled", 0);
    progress.SetPercentComplete(100);
    if (showMessage)
      showMessage(kInvalidMPSIRRatesMessage, kMPSIRRatesMessageCaption);
  }
  if (!written) {
    RemoveFolder(folder);
    return false;
  }
  QmFileName log(name);
  log.SetExtension(".qlg");
  // Removes a file with the table's name and this extension, if there is one. The error is not
  // looked at: the table is already complete.
  std::filesystem::remove(std::string(log.GetFullPath().GetCString()), error);
  return true;
}
QM_TRAIL("ExportMPSIRRates()", kClassName)
