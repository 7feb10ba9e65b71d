/*
 * Exports one matrix as a dictionary and a delimited data file, in one of two layouts. Without
 * column names, each record holds the page, row and column levels and one group of statistics;
 * with them, each visible row becomes a single record of all its visible cells. Run checks the
 * layout first and then builds three format arrays, which drive the dictionary and the header as
 * well as the level fields of the records, so the three must be kept in the same order. The number
 * filters are adjusted only while the header and records are written, and Finish decides whether
 * the files take their places.
 */
#include "engine/export/export_matrix.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/export/export_dictionary.h"
#include "engine/export/export_fields.h"
#include "engine/export/export_filters.h"
#include "engine/export/export_formats.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "ExportMatrix";

// Takes the text by value and changes that copy, so the heading it came from keeps its "~".
std::string WithBlanks(std::string text) {
  std::replace(text.begin(), text.end(), '~', ' ');
  return text;
}

// The rate or frequency export of one matrix on its frame.
class MatrixExport {
 public:
  // A name set is dropped unless the settings keep the matrix's columns, so a null columnNames_ is
  // the test for the grouped layout throughout the class. Keeping the columns without a set is
  // refused here, before anything is written.
  MatrixExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, bool flagsIncluded,
               const TColumnNameSet* columnNames)
      : frame_(frame),
        settings_(frame.Settings()),
        matrix_(matrix),
        session_(session),
        flagsIncluded_(flagsIncluded),
        columnNames_(settings_.GetColumnVars() ? columnNames : nullptr) {
    if (settings_.GetColumnVars() && columnNames_ == nullptr) {
      QmException::Throw("Keeping the matrix's columns needs the names of the columns", kClassName);
    }
  }

  bool Run(const char* matrixFile) {
    frame_.SetText("Retrieving matrix information");
    VellMatrix2& first = *matrix_.GetPage(0);
    const int32_t pages = matrix_.GetNumPages();
    const int32_t rows = first.GetNumRowLabels();
    const int32_t columns = first.GetNumColLabels();
    if (columnNames_ == nullptr) {
      // The group size is the step of the column loop in WriteRecords, so it must be at least 1; a
      // step of 0 would repeat the same record.
      groupSize_ = CheckedGroupSize(GetStatGroupSize(matrix_));
    } else {
      CheckColumnNames(first);
    }
    // An axis with a single heading gets level fields only when the session has a variable on it.
    // With one page and no page variable, pageArray_ stays empty and records carry no page field;
    // with one page and a page variable, the field is written.
    BuildArrays(pages > 1 || session_.GetNumVariablesInDimension(TSessionVar::kPage) > 0,
                rows > 1 || session_.GetNumVariablesInDimension(TSessionVar::kRow) > 0,
                columns > 1 || session_.GetNumVariablesInDimension(TSessionVar::kColumn) > 0);
    // A stop here skips the dictionary but does not leave Run: the header may still be written to
    // the new data file, the record loops end at once, and Finish returns false.
    if (frame_.ShouldContinue()) {
      frame_.SetText("Writing dictionary");
      QmIniFile dictionary;
      WriteDictionary(dictionary, *matrix_.GetPage(0), matrixFile);
      frame_.WriteDictionary(dictionary, session_);
    }
    {
      // The block ends the life of filters before Finish, so the matrix has its own filter
      // settings back by the time the files are committed.
      const TExportFilters filters(matrix_, settings_, flagsIncluded_);
      if (settings_.GetFieldNames()) {
        WriteHeader(*matrix_.GetPage(0));
      }
      WriteRecords(pages, rows, columns);
    }
    return frame_.Finish();
  }

 private:
  void CheckColumnNames(const VellMatrix2& first) {
    int32_t visible = 0;
    for (int32_t column = 0; column < first.GetNumColLabels(); ++column) {
      // Hidden columns are not counted because OutputVisibleCells leaves them out too. Names and
      // cells then pair up one to one: 6 columns with 1 hidden need 5 names.
      visible += IsHiddenHeading(*first.GetColLabel(column)) ? 0 : 1;
    }
    if (visible != GetColumnNameCount(*columnNames_)) {
      QmException::ThrowFormatted("The %d column names do not fit the %d visible columns of the matrix", kClassName,
                                  GetColumnNameCount(*columnNames_), visible);
    }
  }

  void BuildArrays(bool pages, bool rows, bool columns) {
    // The three axes go through one choice of source, so formats from the session and from the
    // name set are not mixed in one export.
    const auto build = [this](TFormatArray& array, int32_t dimension) {
      if (columnNames_ != nullptr) {
        BuildColumnFormatArray(array, *columnNames_, dimension);
      } else {
        BuildFormatArray(array, session_, dimension);
      }
    };
    if (pages) {
      build(pageArray_, TSessionVar::kPage);
    }
    if (rows) {
      build(rowArray_, TSessionVar::kRow);
    }
    if (columns) {
      build(columnArray_, TSessionVar::kColumn);
    }
  }

  void WriteDictionary(QmIniFile& dictionary, const VellMatrix2& first, const char* matrixFile) {
    OutputSystemSection(dictionary, session_, frame_.DataFileName().c_str(), matrixFile);
    OutputSessionOptions(dictionary, session_, false);
    OutputExpOptions(*dictionary.GetSection("Export Options"), settings_, flagsIncluded_, false);
    QmIniSection& variables = *dictionary.GetSection("Variables");
    int32_t counter = 1;
    // Variables are listed in the order in which a record holds its fields: pages, rows, then
    // columns and statistics. A change of order here has to be made in WriteHeader and
    // WriteRecords as well.
    OutputFieldNames(variables, &pageArray_, session_, counter, TSessionVar::kPage, nullptr, {}, &first);
    OutputFieldNames(variables, &rowArray_, session_, counter, TSessionVar::kRow, nullptr, {}, &first);
    if (columnNames_ != nullptr) {
      for (int32_t n = 0; n < GetColumnNameCount(*columnNames_); ++n) {
        // The key is built from the running counter: at 3 it is "Var3Name", and the next name gets
        // 4.
        variables.SetString(("Var" + std::to_string(counter++) + "Name").c_str(),
                            BuildColumnName(*columnNames_, n).c_str());
      }
    } else {
      OutputFieldNames(variables, &columnArray_, session_, counter, TSessionVar::kColumn, nullptr, {}, &first);
      for (const TStatName& statistic : GetRateStatNames(session_)) {
        OutputStatVarName(variables, matrix_, statistic.mask, statistic.dictionary, counter, 0, nullptr, "");
      }
    }
    // Code lists are needed only when the records hold codes, as label formats write the labels
    // themselves. With column names the column axis gives no level fields, so its formats are left
    // out.
    if (settings_.IsNumericFormat()) {
      OutputFormats(dictionary, &pageArray_, session_, nullptr, {}, {});
      OutputFormats(dictionary, &rowArray_, session_, nullptr, {}, {});
      if (columnNames_ == nullptr) {
        OutputFormats(dictionary, &columnArray_, session_, nullptr, {}, {});
      }
    }
  }

  void WriteHeader(const VellMatrix2& first) {
    bool written = false;
    const bool keepColumns = columnNames_ != nullptr;
    for (int32_t i = 0; i < pageArray_.GetCount(); ++i) {
      OutputQuotedName(frame_, pageArray_.Get(i).GetName(), written);
    }
    for (int16_t i = 0; i < rowArray_.GetCount(); ++i) {
      const std::string level = first.GetRowLevels()->GetLabel(i);
      // The row names keep their "~" in the layout with column names and show blanks in the
      // grouped one.
      OutputQuotedName(frame_, keepColumns ? level : WithBlanks(level), written);
    }
    if (keepColumns) {
      for (int32_t n = 0; n < GetColumnNameCount(*columnNames_); ++n) {
        OutputQuotedName(frame_, BuildColumnName(*columnNames_, n), written);
      }
    } else {
      for (int16_t i = 0; i < columnArray_.GetCount(); ++i) {
        OutputQuotedName(frame_, WithBlanks(first.GetColLevels()->GetLabel(i)), written);
      }
      for (const TStatName& statistic : GetRateStatNames(session_)) {
        // Visibility is judged on page 0 alone, and that one header stands for the records of
        // every page.
        OutputStatFieldName(frame_, matrix_, statistic.mask, statistic.header, 0, written);
      }
    }
    frame_.Output().Write(frame_.EndLine());
  }

  void WriteRecords(int32_t pages, int32_t rows, int32_t columns) {
    int32_t visibleRows = 0;
    const VellMatrix2& first = *matrix_.GetPage(0);
    for (int32_t row = 0; row < rows; ++row) {
      visibleRows += IsHiddenHeading(*first.GetRowLabel(row)) ? 0 : 1;
    }
    // Hidden rows are left out of the total but hidden columns are counted, because the counter
    // below also advances by whole groups or rows of columns. With 10 visible rows, 6 columns and
    // 2 pages the total is 120; groups of 3 reach it in 40 records.
    const int64_t total = int64_t{visibleRows} * columns * pages;
    int64_t counter = 0;
    for (int32_t number = 0; number < pages && frame_.ShouldContinue(); ++number) {
      QmString text;
      text.printf("Writing page %d of %d", number + 1, pages);
      frame_.SetText(text.GetCString());
      const VellMatrix2& page = *matrix_.GetPage(number);
      const QmMatrixLabel& pageLabel = *page.GetNameLabel();
      for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
        const QmMatrixLabel& rowLabel = *page.GetRowLabel(row);
        if (IsHiddenHeading(rowLabel)) {
          // Skipped without moving the counter, which matches the total.
          continue;
        }
        // The column levels are not written in this layout, since the column names in the header
        // take their place.
        if (columnNames_ != nullptr) {
          OutputAxisLevels(frame_, pageArray_, pageLabel);
          OutputAxisLevels(frame_, rowArray_, rowLabel);
          OutputVisibleCells(frame_, page, row, 0, page.GetNumColLabels(), flagsIncluded_);
          frame_.Output().Write(frame_.EndLine());
          counter += page.GetNumColLabels();
          frame_.ShowProgress(counter, total);
          continue;
        }
        // One record per group: 6 columns in groups of 3 start at 0 and 3. The stop test stands in
        // this loop too, so a cancel takes effect between two records of the same row.
        for (int32_t start = 0; start < page.GetNumColLabels() && frame_.ShouldContinue(); start += groupSize_) {
          OutputAxisLevels(frame_, pageArray_, pageLabel);
          OutputAxisLevels(frame_, rowArray_, rowLabel);
          // The column levels come from the first column of the group and stand for all its cells,
          // so the columns of a group must share their levels.
          OutputAxisLevels(frame_, columnArray_, *page.GetColLabel(start));
          // The end is cut to the column count when the last group is short: with 7 columns in
          // groups of 3, the third record covers column 6 only. The counter still advances by 3,
          // and ShowProgress limits the percentage to 100.
          OutputVisibleCells(frame_, page, row, start, std::min(start + groupSize_, page.GetNumColLabels()),
                             flagsIncluded_);
          frame_.Output().Write(frame_.EndLine());
          counter += groupSize_;
          frame_.ShowProgress(counter, total);
        }
      }
    }
  }

  TExportFrame& frame_;
  const TExportSettings& settings_;
  VellMatrix3& matrix_;
  const TSession& session_;
  bool flagsIncluded_;
  const TColumnNameSet* columnNames_;
  // Columns covered by one record of the grouped layout; the layout with column names leaves it at
  // 1 and does not read it.
  int32_t groupSize_ = 1;
  TFormatArray pageArray_;
  TFormatArray rowArray_;
  TFormatArray columnArray_;
};

}  // namespace

// Run ends by calling Finish on the frame, which closes its data output, so a frame serves one
// export only.
bool CreateExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                  bool flagsIncluded, const TColumnNameSet* columnNames) try {
  return MatrixExport(frame, matrix, session, flagsIncluded, columnNames).Run(matrixFile);
}
QM_TRAIL("CreateExport()", kClassName)

bool ExportMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                  const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                  const char* matrixFile, bool flagsShown, const TColumnNameSet* columnNames,
                  QmFileReplacements* together) try {
  // The same value goes to the dictionary, the filters and the cells, so the options recorded
  // there agree with what the records hold.
  const bool flagsIncluded = flagsShown && !settings.GetRemoveFlags();
  // The frame keeps a reference to settings, which must outlive it. When together is given, a true
  // result means that the files are written but not yet in place: the owner of that set still has
  // to commit them.
  TExportFrame frame(progress, settings, dataFile, dictionaryFile, sasFile, together);
  return CreateExport(frame, matrix, session, matrixFile, flagsIncluded, columnNames);
}
QM_TRAIL("ExportMatrix()", kClassName)
