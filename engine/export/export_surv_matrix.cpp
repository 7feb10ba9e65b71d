/*
 * Writes a survival matrix page by page into one data file and then builds the dictionary that
 * describes it. Run works out the layout once, sets up number filters for the page kinds present,
 * and sends each page to the writer for its kind. The writers share the frame's output, the layout
 * and the record of which kinds already have their header. A cancelled run stops between records,
 * skips the dictionary and still ends in the frame's Finish, whose result goes back to the caller.
 */
#include "engine/export/export_surv_matrix.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/export/export_fields.h"
#include "engine/export/export_filters.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_statistics.h"
#include "engine/export/surv_dict.h"
#include "engine/export/surv_export_layout.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_file.h"

namespace {

using namespace surv_export;

constexpr const char* kClassName = "";
// The position of a kind in this table is also its index in headerWritten_, so both have to cover
// the same kinds.
constexpr uint16_t kKinds[] = {kLifePage, kSummaryPage, kZTestPage, kPeriodLifePage, kPeriodSummaryPage};

// Strips blanks only, not tabs; a text of nothing but blanks becomes empty, which WriteLifePage
// takes as a row to leave out.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The survival export of one matrix on its frame.
class SurvExport {
 public:
  SurvExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, bool flagsIncluded)
      : frame_(frame), matrix_(matrix), session_(session), flagsIncluded_(flagsIncluded) {}

  bool Run(const char* matrixFile) {
    frame_.SetText("Retrieving matrix information");
    const TSurvExportLayout layout(matrix_, session_);
    // The layout is a local of Run and layout_ only points to it, so the page writers may be
    // called from within Run alone.
    layout_ = &layout;
    const int32_t pages = matrix_.GetNumPages();
    {
      // The number filters of the first page of each kind, whose descriptor the kind's pages share.
      std::vector<std::unique_ptr<TExportFilters>> filters;
      for (const uint16_t kind : kKinds) {
        // A negative first page means that the matrix has no page of this kind, so there is no
        // descriptor to filter.
        if (layout.FirstPage(kind) >= 0) {
          filters.push_back(
              std::make_unique<TExportFilters>(matrix_, frame_.Settings(), flagsIncluded_, layout.FirstPage(kind)));
        }
      }
      for (int32_t p = 0; p < pages && frame_.ShouldContinue(); ++p) {
        QmString text;
        text.printf("Writing page %d of %d", p + 1, pages);
        frame_.SetText(text.GetCString());
        VellMatrix2& page = *matrix_.GetPage(p);
        switch (const uint16_t kind = PageKind(page.GetFlags())) {
          case kLifePage:
          case kPeriodLifePage:
            WriteLifePage(page, p, kind);
            break;
          case kSummaryPage:
          case kPeriodSummaryPage:
            if (layout.IsCumulative()) {
              WriteCumulativePage(page, p, kind);
            } else {
              WriteSummaryPage(page, kind);
            }
            break;
          case kZTestPage:
            WriteZTestPage(page);
            break;
          // A page of another kind writes no records but still counts in the progress.
          default:
            break;
        }
        frame_.ShowProgress(p + 1, pages);
      }
    }
    // After a cancel the dictionary would describe a data file that was cut short, so only Finish
    // is left to do.
    if (frame_.ShouldContinue()) {
      frame_.SetText("Writing dictionary");
      QmIniFile dictionary;
      SurvDict(dictionary, matrix_, session_, frame_.DataFileName().c_str(), matrixFile, flagsIncluded_,
               frame_.Settings(), layout);
      frame_.WriteDictionary(dictionary, session_);
    }
    return frame_.Finish();
  }

 private:
  TExportOutput& Out() { return frame_.Output(); }

  // The first page of a kind gets the kind's header record (when field names are wanted).
  bool NeedsHeader(uint16_t kind) {
    // The callers pass kinds from the table, so the search ends inside it and the result can serve
    // as an index.
    const auto index = static_cast<size_t>(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
    if (!frame_.Settings().GetFieldNames() || headerWritten_[index]) {
      return false;
    }
    // Marked at the moment of asking, so a caller that gets true has to write the header there and
    // then; the next page of the kind gets false.
    headerWritten_[index] = true;
    return true;
  }

  // "Page type" leads the names because WriteType opens every record with that field.
  void WriteHeader(const std::vector<std::string>& names) {
    bool written = false;
    OutputQuotedName(frame_, "Page type", written);
    for (const std::string& name : names) {
      OutputQuotedName(frame_, name, written);
    }
    Out().Write(frame_.EndLine());
  }

  // The page type field and the delimiter.
  void WriteType(uint16_t kind) {
    const auto& settings = frame_.Settings();
    if (settings.IsNumericFormat()) {
      Out().Write(KindCode(kind));
    } else if (settings.IsQuotedLabelFormat() || settings.GetUseQuotes()) {
      Out().Write(QuoteField(KindText(kind)));
    } else {
      Out().Write(KindText(kind));
    }
    Out().Write(frame_.Delimiter());
  }

  // The delimiter goes in front of the cell, so a field must already stand before it in the
  // record. WriteSummaryPage has no such field without a delimiter and separates its cells itself.
  void WriteCell(const VellMatrix2& page, int32_t row, int32_t column) {
    Out().Write(frame_.Delimiter());
    OutputElement(frame_, page, row, column, flagsIncluded_);
  }

  void WriteLifePage(VellMatrix2& page, int32_t number, uint16_t kind) {
    const TFormatArray& combined = layout_->Combined();
    const bool period = layout_->IsPeriod();
    if (NeedsHeader(kind)) {
      bool written = false;
      OutputQuotedName(frame_, "Page type", written);
      for (int32_t i = 0; i < combined.GetCount(); ++i) {
        OutputQuotedName(frame_, combined.Get(i).GetName(), written);
      }
      // Period pages carry one more level than the combined axes. Its name here has to match the
      // level that each record writes after the combined ones.
      if (period) {
        OutputQuotedName(frame_, kind == kLifePage ? kContributingYears : kEstimateYears, written);
      }
      OutputQuotedName(frame_, layout_->LifeInterval() != nullptr ? layout_->LifeInterval()->GetName() : "Interval",
                       written);
      for (const LifeStatField& field : GetLifeStatFields(matrix_, session_, number)) {
        OutputStatFieldName(frame_, matrix_, field.mask, field.name, number, written);
      }
      Out().Write(frame_.EndLine());
    }
    const QmMatrixLabel& name = *page.GetNameLabel();
    // A row heading with a second text keeps the interval's label there and its plain value in the
    // first. Numeric output takes the first text even when a label exists.
    const bool labelled =
        !frame_.Settings().IsNumericFormat() && page.GetNumRowLabels() > 0 && page.GetRowLabel(0)->GetNumLabels() > 1;
    // Only the first group of columns is written; the smaller count keeps the loop inside a page
    // with fewer columns.
    const int32_t columns = std::min(layout_->LifeGroupSize(), page.GetNumColLabels());
    for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
      const QmMatrixLabel& label = *page.GetRowLabel(row);
      // Rows without cases are left out as the window would hide them, without touching the window's flags.
      const std::string first = label.GetNumLabels() > 0 ? Trimmed(label.GetLabel(0)) : "";
      // The test works on the cells and the first heading text, so a row can be left out here
      // although its heading is not marked hidden.
      if (IsEmptyRow(page, row, kind) || first.empty()) {
        continue;
      }
      WriteType(kind);
      OutputAxisLevels(frame_, combined, name);
      // The combined levels take indexes 0 to count - 1 in this numbering, so the period level is
      // found at the count itself.
      if (period) {
        OutputLevel(frame_, name, static_cast<int16_t>(combined.GetCount()));
      }
      Out().Write(labelled && label.GetNumLabels() > 1 ? std::string(label.GetLabel(1)) : first);
      for (int32_t c = 0; c < columns; ++c) {
        if (!IsHiddenHeading(*page.GetColLabel(c))) {
          WriteCell(page, row, c);
        }
      }
      Out().Write(frame_.EndLine());
    }
  }

  void WriteSummaryPage(VellMatrix2& page, uint16_t kind) {
    // The size is the step of the column loop below, hence the check before any record is written.
    const int32_t size = CheckedGroupSize(layout_->GroupSize(kind));
    const int32_t groupEnd = std::min(size, page.GetNumColLabels());
    if (NeedsHeader(kind)) {
      std::vector<std::string> names;
      // The names follow pages, rows, columns, the same order in which every record below writes
      // its levels.
      for (const TFormatArray* axis : {&layout_->Pages(), &layout_->Rows(), &layout_->Columns()}) {
        for (int32_t i = 0; i < axis->GetCount(); ++i) {
          names.emplace_back(axis->Get(i).GetName());
        }
      }
      // The innermost text of a column heading names the statistic. When column 0 has no texts
      // this is -1, and the names stay empty instead of reading a text that is not there.
      const auto last = static_cast<int16_t>(page.GetNumColLabels() > 0 ? page.GetColLabel(0)->GetNumLabels() - 1 : 0);
      for (int32_t k = 0; k < groupEnd; ++k) {
        const QmMatrixLabel& column = *page.GetColLabel(k);
        if (!IsHiddenHeading(column)) {
          names.emplace_back(column.GetNumLabels() > last && last >= 0 ? column.GetLabel(last) : "");
        }
      }
      WriteHeader(names);
    }
    const QmMatrixLabel& name = *page.GetNameLabel();
    for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
      const QmMatrixLabel& rowLabel = *page.GetRowLabel(row);
      if (IsHiddenHeading(rowLabel)) {
        continue;
      }
      // One record per group: with 12 columns and a size of 4 each visible row gives records that
      // start at columns 0, 4 and 8.
      for (int32_t c = 0; c < page.GetNumColLabels() && frame_.ShouldContinue(); c += size) {
        WriteType(kind);
        for (int32_t i = 0; i < layout_->Pages().GetCount(); ++i) {
          // Index 0 of the page name is no axis level, so the levels start at 1, as on cumulative
          // and Z-test pages.
          OutputLevel(frame_, name, static_cast<int16_t>(i + 1));
        }
        for (int32_t i = 0; i < layout_->Rows().GetCount(); ++i) {
          OutputLevel(frame_, rowLabel, static_cast<int16_t>(i));
        }
        for (int32_t i = 0; i < layout_->Columns().GetCount(); ++i) {
          OutputLevel(frame_, *page.GetColLabel(c), static_cast<int16_t>(i));
        }
        bool written = false;
        for (int32_t k = 0; k < groupEnd && c + k < page.GetNumColLabels(); ++k) {
          // The heading of the first group decides for all groups, since the header record was
          // built from it. With a size of 4 and column 2 hidden, columns 2, 6 and 10 are all left
          // out and every record keeps the same fields.
          if (IsHiddenHeading(*page.GetColLabel(k))) {
            continue;
          }
          if (written) {
            Out().Write(frame_.Delimiter());
          }
          written = true;
          OutputElement(frame_, page, row, c + k, flagsIncluded_);
        }
        Out().Write(frame_.EndLine());
      }
    }
  }

  // Interval dimension 3: a record per summary interval, the interval's upper bound as its level; a page either has
  // a row per interval (R) or keeps the intervals' statistics side by side after the group's first column.
  void WriteCumulativePage(VellMatrix2& page, int32_t number, uint16_t kind) {
    const int32_t size = CheckedGroupSize(layout_->GroupSize(kind));
    const std::vector<int32_t>& bounds = layout_->SummaryBounds();
    const auto intervals = static_cast<int32_t>(bounds.size());
    const int32_t width = layout_->IntervalWidth(kind);
    const bool perInterval = layout_->HasRowsPerInterval(page);
    if (NeedsHeader(kind)) {
      WriteHeader(layout_->CumulativeNames(matrix_, number, 0, kind));
    }
    const QmMatrixLabel& name = *page.GetNameLabel();
    const int32_t rows = page.GetNumRowLabels();
    // With a row per interval the outer loop moves from block to block: 3 intervals give the rows
    // 0, 3, 6, and the first row of a block decides whether the block is hidden.
    for (int32_t row = 0; row < rows; row += perInterval ? intervals : 1) {
      if (IsHiddenHeading(*page.GetRowLabel(row))) {
        continue;
      }
      for (int32_t c = 0; c < page.GetNumColLabels() && frame_.ShouldContinue(); c += size) {
        const QmMatrixLabel& column = *page.GetColLabel(c);
        // The first column of a group stands for the whole group: when it is hidden, none of the
        // group's interval records is written.
        if (IsHiddenHeading(column)) {
          continue;
        }
        int32_t current = row;
        for (int32_t i = 0; i < intervals && frame_.ShouldContinue(); ++i) {
          // The limit to the last row matters when the page ends inside a block, where the row
          // number could otherwise run past the page.
          const QmMatrixLabel& rowLabel = *page.GetRowLabel(std::min(current, rows - 1));
          WriteType(kind);
          for (int16_t s = 1; s < name.GetNumLabels(); ++s) {
            OutputLevel(frame_, name, s);
          }
          // In a page with a row per interval the innermost row level is the interval itself. It
          // is dropped here because the upper bound below takes its place.
          const int16_t rowStrings =
              perInterval ? static_cast<int16_t>(rowLabel.GetNumLabels() - 1) : rowLabel.GetNumLabels();
          for (int16_t s = 0; s < rowStrings; ++s) {
            OutputLevel(frame_, rowLabel, s);
          }
          // A column heading with a single text has only the statistic's name and so no level to
          // write.
          if (column.GetNumLabels() > 1) {
            OutputLevel(frame_, column, 0);
          }
          Out().Write(std::to_string(bounds[static_cast<size_t>(i)]));
          if (perInterval) {
            for (int32_t k = 0; k < size && c + k < page.GetNumColLabels(); ++k) {
              WriteCell(page, std::min(current, rows - 1), c + k);
            }
            if (i + 1 < intervals) {
              ++current;
            }
          } else {
            // The group's first column belongs to no single interval, so its value is repeated in
            // the record of each one.
            WriteCell(page, row, c);
            // With a width of 2 the interval 0 takes the offsets 1 and 2, interval 1 takes 3 and
            // 4, and interval 2 takes 5 and 6.
            for (int32_t k = 1 + i * width; k <= (i + 1) * width && c + k < page.GetNumColLabels(); ++k) {
              WriteCell(page, row, c + k);
            }
          }
          Out().Write(frame_.EndLine());
        }
      }
    }
  }

  void WriteZTestPage(VellMatrix2& page) {
    const TFormatArray& combined = layout_->Combined();
    if (NeedsHeader(kZTestPage)) {
      std::vector<std::string> names;
      for (int32_t i = 0; i < combined.GetCount(); ++i) {
        names.emplace_back(combined.Get(i).GetName());
      }
      if (!combined.IsEmpty()) {
        // The last variable is named twice because each record holds two of its values, one from
        // the row heading and one from the column heading.
        names.emplace_back(combined.Get(combined.GetCount() - 1).GetName());
      }
      names.emplace_back("Z-Statistics");
      WriteHeader(names);
    }
    const QmMatrixLabel& name = *page.GetNameLabel();
    for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
      const QmMatrixLabel& rowLabel = *page.GetRowLabel(row);
      for (int32_t c = 0; c < page.GetNumColLabels() && frame_.ShouldContinue(); ++c) {
        const QmMatrixLabel& column = *page.GetColLabel(c);
        // Each visible cell is a record of its own, so a hidden heading on either side removes
        // just the cells it covers.
        if (IsHiddenHeading(rowLabel) || IsHiddenHeading(column)) {
          continue;
        }
        WriteType(kZTestPage);
        for (int16_t s = 1; s < name.GetNumLabels(); ++s) {
          OutputLevel(frame_, name, s);
        }
        OutputLevel(frame_, rowLabel, 0);
        OutputLevel(frame_, column, 0);
        OutputElement(frame_, page, row, c, flagsIncluded_);
        Out().Write(frame_.EndLine());
      }
    }
  }

  TExportFrame& frame_;
  VellMatrix3& matrix_;
  const TSession& session_;
  bool flagsIncluded_;
  // Points to the layout inside Run and does not own it; it is null until Run sets it.
  const TSurvExportLayout* layout_ = nullptr;
  // One flag for each entry of kKinds, all false at the start, so an export object serves a single
  // run.
  std::array<bool, std::size(kKinds)> headerWritten_{};
};

}  // namespace

bool CreateSurvExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                      bool flagsIncluded) try {
  return SurvExport(frame, matrix, session, flagsIncluded).Run(matrixFile);
}
QM_TRAIL("CreateSurvExport()", kClassName)

bool ExportSurvMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                      const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                      const char* matrixFile, bool flagsShown, QmFileReplacements* together) try {
  // Footnote symbols go out only when the result shows them and the settings do not remove them.
  // The same answer reaches the filters, the cells and the dictionary, which therefore agree on
  // the fields.
  const bool flagsIncluded = flagsShown && !settings.GetRemoveFlags();
  TExportFrame frame(progress, settings, dataFile, dictionaryFile, sasFile, together);
  return CreateSurvExport(frame, matrix, session, matrixFile, flagsIncluded);
}
QM_TRAIL("ExportSurvMatrix()", kClassName)
