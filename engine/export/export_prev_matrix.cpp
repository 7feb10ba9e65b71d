/*
 * Exports a prevalence matrix whose pages are of three kinds into one data file, each record
 * opening with its page type. A page's flags decide its kind, and the kind selects the header
 * line, the dictionary section and the record layout. The run builds the level fields from the
 * session, finds the first page of each kind, writes the dictionary and then the pages. The
 * dictionary step must come before the pages, because it also completes the header lines and
 * counts the cells that each record must have. The heading filters are in force only while the
 * pages are written.
 */
#include "engine/export/export_prev_matrix.h"

#include <algorithm>
#include <array>
#include <memory>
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
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "ExportPrevMatrix";

// The page kinds, in the order of their type codes.
enum PageKind : int32_t { kPrevalencePage = 0, kSummaryPage = 1, kDetailedPage = 2 };
// Sizes every table and array that is indexed by PageKind; a new kind needs an entry in each of
// them.
constexpr int32_t kPageKinds = 3;

// Indexed by PageKind, not sorted by bit: the summary page has 0x100 and the detailed page 0x80.
constexpr uint16_t kKindFlags[kPageKinds] = {0x40, 0x100, 0x80};
// Used as the page type of a record, as the dictionary's names for the type codes and in the error
// text of CheckRecordCells.
constexpr const char* kKindLabels[kPageKinds] = {"Prevalence Page", "Summary Survival Page", "Detailed Survival Page"};
constexpr const char* kKindSections[kPageKinds] = {"Prevalence Page Variables", "Summary Survival Page Variables",
                                                   "Detailed Survival Page Variables"};

// A first cell of -1 marks a detailed survival row past the end of follow-up.
constexpr double kEmptyInterval = -1;

// Tests in a fixed order, so a page with flags 0x140 counts as a prevalence page although it also
// has the summary bit. A page with neither of those two bits is taken as detailed.
PageKind KindOf(uint16_t flags) {
  if ((flags & kKindFlags[kPrevalencePage]) != 0) {
    return kPrevalencePage;
  }
  return (flags & kKindFlags[kSummaryPage]) != 0 ? kSummaryPage : kDetailedPage;
}

// Pairs a column flag with the field name it gets in the dictionary and the header.
struct StatName {
  // Not unique within a list: the lower and the upper limit of a percent both have 0x4000, so only
  // their order tells them apart.
  uint32_t mask;
  const char* name;
};

// The statistics of a prevalence page, in field order.
std::vector<StatName> PrevalenceStatistics(const TSession& session) {
  // The list depends on two session settings. Crude prevalence with errors gives 1 + 3 + 1 + 3 + 5
  // = 13 names; without errors it gives 7. Any other statistic drops the percent part and leaves 9
  // or 6.
  const int32_t statistic = session.GetStatistic();
  const bool errors = session.IntParameter(prevalence_parameters::kStdErrorsAndLimits) != 0;
  std::vector<StatName> names;
  if (statistic == statistic_codes::kCrudePrevalence || statistic == statistic_codes::kAgeAdjustedPrevalence) {
    // Both percents share the bit 0x40, so the name has to come from the session's statistic
    // rather than from the column.
    names.push_back({0x40, statistic == statistic_codes::kCrudePrevalence ? "Crude Percent" : "Age-Adjusted Percent"});
    if (errors) {
      names.insert(names.end(), {{0x2000, "Standard Error (Percent)"},
                                 {0x4000, "Lower Confidence Interval (Percent)"},
                                 {0x4000, "Upper Confidence Interval (Percent)"}});
    }
  }
  names.push_back({0x80, "Count"});
  if (errors) {
    names.insert(names.end(), {{0x8000, "Standard Error (Count)"},
                               {0x10000, "Lower Confidence Interval (Count)"},
                               {0x10000, "Upper Confidence Interval (Count)"}});
  }
  names.insert(names.end(), {{0x100, "Population"},
                             {0x200, "Known Alive"},
                             {0x400, "Lost"},
                             {0x800, "Lost Estimated Alive"},
                             {0x1000, "Dead"}});
  return names;
}

// Six names share one bit and two share another, so the mask cannot tell which name a column gets.
// The order of the entries has to match the order of the page's columns.
constexpr StatName kSummaryStatistics[] = {{0x1000000, "Alive at Start"},
                                           {0x1000000, "Alive at Prevalence Date"},
                                           {0x1000000, "Lost"},
                                           {0x1000000, "Dead"},
                                           {0x1000000, "Last Used Monthly Interval"},
                                           {0x1000000, "Alive Last Used Monthly Interval"},
                                           {0x2000000, "Average Alive Per Interval Used"},
                                           {0x2000000, "Average Alive Per Last Interval Used"}};

// The columns of a detailed survival page carry bit 17 (alive), 19 (lost) and 18 (dead), as the page lays them out.
constexpr StatName kDetailedStatistics[] = {{0x20000, "Alive"},
                                            {0x80000, "Lost"},
                                            {0x40000, "Dead"},
                                            {0x100000, "Interval Observed"},
                                            {0x200000, "Cumulative Observed"},
                                            {0x4000000, "Interval Expected"},
                                            {0x8000000, "Cumulative Expected"},
                                            {0x10000000, "Interval Relative"},
                                            {0x20000000, "Cumulative Relative"},
                                            {0x400000, "Number Used Interval"},
                                            {0x800000, "Number Used as Last Interval"}};

// The prevalence export of one matrix on its frame.
class PrevExport {
 public:
  // Keeps references only: the frame, its settings, the matrix and the session must outlive the
  // object.
  PrevExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, bool flagsIncluded)
      : frame_(frame), settings_(frame.Settings()), matrix_(matrix), session_(session), flagsIncluded_(flagsIncluded) {}

  // Meant for one call per object, since the header lines and the cell counts grow as it runs.
  // Returns what the frame's Finish reports.
  bool Run(const char* matrixFile) {
    frame_.SetText("Retrieving matrix information");
    const int32_t pages = matrix_.GetNumPages();
    {
      const VellMatrix2& first = *matrix_.GetPage(0);
      // The first page's row and column counts help decide which axes get level fields.
      BuildArrays(pages, first.GetNumRowLabels(), first.GetNumColLabels());
    }
    // Has to run before the dictionary, which writes a section only for a kind that has a first
    // page.
    FindFirstPages(pages);
    if (frame_.ShouldContinue()) {
      frame_.SetText("Writing dictionary");
      QmIniFile dictionary;
      // Fills headers_ and recordCells_ as well, which WritePages relies on.
      WriteDictionary(dictionary, matrixFile);
      frame_.WriteDictionary(dictionary, session_);
    }
    {
      // The filters of each kind's first page, once for each heading set that holds them (a page of two kinds, or
      // kinds sharing one set, would otherwise get back the copies adjusted for the export).
      std::vector<std::unique_ptr<TExportFilters>> filters;
      // One key for each heading set already filtered: the negated shared index for a page with
      // shared labels, otherwise the page number. Pages 0 and 5 that both use shared set 2 give -2
      // twice, so only the first gets a filter.
      std::vector<int32_t> holders;
      for (const int32_t page : firstPages_) {
        // A kind without a page has nothing to filter.
        if (page < 0) {
          continue;
        }
        const VellMatrix2& first = *matrix_.GetPage(page);
        const int32_t holder = first.UsesSharedLabels() ? -first.GetSharedIndex() : page;
        if (std::find(holders.begin(), holders.end(), holder) == holders.end()) {
          holders.push_back(holder);
          filters.push_back(std::make_unique<TExportFilters>(matrix_, settings_, flagsIncluded_, page));
        }
      }
      // Stays inside this block: the filters are destroyed at its end, before Finish is called.
      WritePages(pages);
    }
    return frame_.Finish();
  }

 private:
  // Builds the level fields of each axis and starts the header lines, to which the dictionary step
  // later adds the statistics.
  void BuildArrays(int32_t pages, int32_t rows, int32_t columns) {
    // An axis with a single label and no variable keeps an empty array and so adds no field to
    // header, dictionary or records. The same holds for rows and columns below.
    if (pages > 1 || session_.GetNumVariablesInDimension(TSessionVar::kPage) > 0) {
      BuildFormatArray(pageArray_, session_, TSessionVar::kPage);
    }
    if (rows > 1 || session_.GetNumVariablesInDimension(TSessionVar::kRow) > 0) {
      BuildFormatArray(rowArray_, session_, TSessionVar::kRow);
    }
    if (columns > 1 || session_.GetNumVariablesInDimension(TSessionVar::kColumn) > 0) {
      BuildFormatArray(columnArray_, session_, TSessionVar::kColumn);
    }
    // Cohort fields depend on the session's variables alone; they serve both kinds of survival
    // page.
    if (session_.GetNumVariablesInDimension(TSessionVar::kNotApplicable) > 0) {
      BuildFormatArray(cohortArray_, session_, TSessionVar::kNotApplicable);
    }
    bool written = false;
    AppendQuotedName(frame_, headers_[kPrevalencePage], "Page type", written);
    for (const TFormatArray* array : {&pageArray_, &rowArray_, &columnArray_}) {
      AppendNames(headers_[kPrevalencePage], *array, written);
    }
    // Reset because the summary header is a new list that begins with its own first name.
    written = false;
    AppendQuotedName(frame_, headers_[kSummaryPage], "Page type", written);
    AppendNames(headers_[kSummaryPage], cohortArray_, written);
    // Copied before "Interval" is added, so the two survival headers differ in that one name. The
    // written flag carries over, as the copied list already has names.
    headers_[kDetailedPage] = headers_[kSummaryPage];
    AppendQuotedName(frame_, headers_[kDetailedPage], "Interval", written);
  }

  // Adds the names in array order, the order in which WriteLevels later writes the values.
  void AppendNames(std::string& list, const TFormatArray& array, bool& written) const {
    for (int32_t i = 0; i < array.GetCount(); ++i) {
      AppendQuotedName(frame_, list, array.Get(i).GetName(), written);
    }
  }

  // The first page of each kind, from page 0 on until the first detailed survival page.
  void FindFirstPages(int32_t pages) {
    // Stops once a detailed page is found, which relies on the other kinds coming before it. A
    // kind not met by then keeps -1 and gets neither a dictionary section nor a header line.
    for (int32_t page = 0; page < pages && firstPages_[kDetailedPage] < 0; ++page) {
      const uint16_t flags = matrix_.GetPage(page)->GetFlags();
      for (int32_t kind = 0; kind < kPageKinds; ++kind) {
        // The bits are tested one by one, unlike in KindOf, so one page can be the first of two
        // kinds.
        if (firstPages_[kind] < 0 && (flags & kKindFlags[kind]) != 0) {
          firstPages_[kind] = page;
        }
      }
    }
  }

  // Writes the sections for the kinds that were found and, through AddStatistic, completes their
  // header lines and cell counts. A second call would add the statistics twice.
  void WriteDictionary(QmIniFile& dictionary, const char* matrixFile) {
    OutputSystemSection(dictionary, session_, frame_.DataFileName().c_str(), matrixFile);
    OutputSessionOptions(dictionary, session_, false);
    OutputExpOptions(*dictionary.GetSection("Export Options"), settings_, flagsIncluded_, false);
    if (firstPages_[kPrevalencePage] >= 0) {
      int32_t counter = 0;
      QmIniSection& section = StartSection(dictionary, kPrevalencePage, counter);
      // Page, row, column is the field order of the header line and of WritePrevalencePage too;
      // the three must change together.
      OutputFieldNames(section, &pageArray_, session_, counter, TSessionVar::kPage, nullptr, {}, nullptr);
      OutputFieldNames(section, &rowArray_, session_, counter, TSessionVar::kRow, nullptr, {}, nullptr);
      OutputFieldNames(section, &columnArray_, session_, counter, TSessionVar::kColumn, nullptr, {}, nullptr);
      for (const StatName& statistic : PrevalenceStatistics(session_)) {
        AddStatistic(section, kPrevalencePage, statistic, counter);
      }
    }
    if (firstPages_[kSummaryPage] >= 0) {
      int32_t counter = 0;
      QmIniSection& section = StartSection(dictionary, kSummaryPage, counter);
      // The survival kinds name only the cohort variables here; the page, row and column arrays
      // belong to the prevalence page.
      OutputFieldNames(section, &cohortArray_, session_, counter, TSessionVar::kNotApplicable, nullptr, {}, nullptr);
      for (const StatName& statistic : kSummaryStatistics) {
        AddStatistic(section, kSummaryPage, statistic, counter);
      }
    }
    if (firstPages_[kDetailedPage] >= 0) {
      int32_t counter = 0;
      QmIniSection& section = StartSection(dictionary, kDetailedPage, counter);
      OutputFieldNames(section, &cohortArray_, session_, counter, TSessionVar::kNotApplicable, nullptr, {}, nullptr);
      // Takes the next free number: with counter at 4 the key is "Var4Name" and the statistics go
      // on from 5. The field sits between cohort levels and statistics, as in WriteDetailedPage.
      section.SetString(("Var" + std::to_string(counter++) + "Name").c_str(), "Interval");
      for (const StatName& statistic : kDetailedStatistics) {
        AddStatistic(section, kDetailedPage, statistic, counter);
      }
    }
    // The names of the codes 0, 1 and 2 are written for all three kinds, even for one without a
    // page, but only when the settings ask for the numeric format.
    if (settings_.IsNumericFormat()) {
      QmIniSection& types = *dictionary.GetSection("Format=Page type");
      for (int32_t kind = 0; kind < kPageKinds; ++kind) {
        types.SetString(std::to_string(kind).c_str(), kKindLabels[kind]);
      }
      if (firstPages_[kPrevalencePage] >= 0) {
        for (const TFormatArray* array : {&pageArray_, &rowArray_, &columnArray_}) {
          OutputFormats(dictionary, array, session_, nullptr, {}, {});
        }
      }
      // Written once for both survival kinds, since they share the cohort variables.
      if (firstPages_[kSummaryPage] >= 0 || firstPages_[kDetailedPage] >= 0) {
        OutputFormats(dictionary, &cohortArray_, session_, nullptr, {}, {});
      }
    }
    // Does not depend on the numeric format, because a detailed record holds the interval as a
    // number either way.
    if (firstPages_[kDetailedPage] >= 0) {
      OutputIntervalFormat(*dictionary.GetSection("Format=Interval"), matrix_, firstPages_[kDetailedPage], true);
    }
  }

  // The kind's section with "Var1Name" = "Page type"; counter is the next number.
  static QmIniSection& StartSection(QmIniFile& dictionary, PageKind kind, int32_t& counter) {
    // The page type takes number 1 in each section, so the caller's counter goes on from 2 and
    // numbering starts afresh for each kind.
    QmIniSection& section = *dictionary.GetSection(kKindSections[kind]);
    section.SetString("Var1Name", "Page type");
    counter = 2;
    return section;
  }

  void AddStatistic(QmIniSection& section, PageKind kind, const StatName& statistic, int32_t& counter) {
    // The difference after the call is the number of fields named for this statistic. One that
    // gets no number adds nothing to the expected cells.
    const int32_t before = counter;
    // The first page of the kind stands for all its pages; CheckRecordCells later holds the others
    // to the same count.
    OutputStatVarName(section, matrix_, statistic.mask, statistic.name, counter, firstPages_[kind], &headers_[kind],
                      frame_.Delimiter());
    recordCells_[kind] += counter - before;
  }

  // The visible cells of each record of the page: of each column group of a prevalence page, of a survival page's
  // row.
  static std::vector<int32_t> RecordCells(const VellMatrix2& page, PageKind kind) {
    const int32_t columns = page.GetNumColLabels();
    // A survival row is one record, so its group is the whole row. The lower bound of 1 keeps the
    // step positive on a page without columns, which then gives an empty list.
    const int32_t size = kind == kPrevalencePage ? CheckedGroupSize(GetColGroupSize(page)) : std::max(columns, 1);
    std::vector<int32_t> cells;
    // A prevalence page of 14 columns in groups of 7, with one hidden column in each group, gives
    // 6 and 6.
    for (int32_t start = 0; start < columns; start += size) {
      int32_t visible = 0;
      for (int32_t column = start; column < std::min(start + size, columns); ++column) {
        visible += IsHiddenHeading(*page.GetColLabel(column)) ? 0 : 1;
      }
      cells.push_back(visible);
    }
    return cells;
  }

  // Every record of a kind holds the statistics that the dictionary and the header name for it; a page whose column
  // groups hold others (a damaged heading) is refused before any of its records is written.
  void CheckRecordCells(const VellMatrix2& page, PageKind kind, int32_t number) {
    for (const int32_t cells : RecordCells(page, kind)) {
      if (cells != recordCells_[kind]) {
        // Page numbers count from 0 inside and from 1 in the message.
        QmException::ThrowFormatted(
            "The matrix cannot be exported: page %d has a column group of %d statistics where its %s has %d",
            kClassName, number + 1, cells, kKindLabels[kind], recordCells_[kind]);
      }
    }
  }

  void WritePages(int32_t pages) {
    std::array<bool, kPageKinds> headerWritten{};
    // A cancel is noticed between pages here and between rows in the page writers.
    for (int32_t number = 0; number < pages && frame_.ShouldContinue(); ++number) {
      QmString text;
      text.printf("Writing page %d of %d", number + 1, pages);
      frame_.SetText(text.GetCString());
      const VellMatrix2& page = *matrix_.GetPage(number);
      const PageKind kind = KindOf(page.GetFlags());
      // Comes before the header line, so a refused page adds nothing to the data file.
      CheckRecordCells(page, kind, number);
      // The header line stands directly before the first page of its kind, so a file with several
      // kinds has header lines between its data records.
      if (settings_.GetFieldNames() && number == firstPages_[kind] && !headerWritten[kind]) {
        headerWritten[kind] = true;
        frame_.Output().Write(headers_[kind]);
        frame_.Output().Write(frame_.EndLine());
      }
      switch (kind) {
        case kPrevalencePage:
          WritePrevalencePage(page);
          break;
        case kSummaryPage:
          WriteSummaryPage(page);
          break;
        case kDetailedPage:
          WriteDetailedPage(page);
          break;
      }
      // Counts finished pages: after the first of four it reports 1 of 4.
      frame_.ShowProgress(number + 1, pages);
    }
  }

  void WritePageType(PageKind kind) { OutputPageType(frame_, kind, kKindLabels[kind]); }

  // One level field for each format of the array, from the label's strings from `first` on.
  void WriteLevels(const TFormatArray& array, const QmMatrixLabel& label, int32_t first = 0) {
    // Reads consecutive levels from first on: two formats with first at 1 use levels 1 and 2. An
    // empty array writes nothing.
    for (int32_t i = 0; i < array.GetCount(); ++i) {
      OutputLevel(frame_, label, static_cast<int16_t>(first + i));
    }
  }

  void WritePrevalencePage(const VellMatrix2& page) {
    const int32_t groupSize = CheckedGroupSize(GetColGroupSize(page));
    const int32_t columns = page.GetNumColLabels();
    // The cancel is tested once per row, so the groups of a row that was begun are all written.
    for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
      // Each column group is a record of its own: 14 columns in groups of 7 turn one row into two
      // records that repeat the page and row levels.
      for (int32_t start = 0; start < columns; start += groupSize) {
        WritePageType(kPrevalencePage);
        WriteLevels(pageArray_, *page.GetNameLabel());
        WriteLevels(rowArray_, *page.GetRowLabel(row));
        // The label of the group's first column supplies the column levels for the whole group.
        WriteLevels(columnArray_, *page.GetColLabel(start));
        OutputVisibleCells(frame_, page, row, start, std::min(start + groupSize, columns), flagsIncluded_);
        frame_.Output().Write(frame_.EndLine());
      }
    }
  }

  void WriteSummaryPage(const VellMatrix2& page) {
    for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
      WritePageType(kSummaryPage);
      // Here each row is a cohort, so the levels come from the row label; on a detailed page they
      // come from the page's name.
      WriteLevels(cohortArray_, *page.GetRowLabel(row));
      OutputVisibleCells(frame_, page, row, 0, page.GetNumColLabels(), flagsIncluded_);
      frame_.Output().Write(frame_.EndLine());
    }
  }

  // The page's name label holds its kind's caption before the cohort levels. Rows past the end of follow-up are
  // skipped; the page itself is left as it is.
  void WriteDetailedPage(const VellMatrix2& page) {
    const QmMatrixLabel& name = *page.GetNameLabel();
    // Counts back from the end of the label to step over the caption: 3 strings and 2 cohort
    // variables give 1. The bound of 0 covers a label with fewer strings than variables.
    const int32_t firstCohort = std::max(0, name.GetNumLabels() - cohortArray_.GetCount());
    // The loop reads column 0 of each row, so a page without columns must leave first.
    if (page.GetNumColLabels() == 0) {
      return;
    }
    for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
      // An exact comparison, because -1 is a marker and has an exact double value.
      if (page.GetNumber(row, 0) == kEmptyInterval) {
        continue;
      }
      WritePageType(kDetailedPage);
      WriteLevels(cohortArray_, name, firstCohort);
      // The interval is the row's position, not a running count: if the third of four rows is
      // skipped, the records hold 1, 2 and 4.
      frame_.Output().Write(std::to_string(row + 1));
      // Written here because the number goes straight to the output, and the cells follow it.
      frame_.Output().Write(frame_.Delimiter());
      OutputVisibleCells(frame_, page, row, 0, page.GetNumColLabels(), flagsIncluded_);
      frame_.Output().Write(frame_.EndLine());
    }
  }

  TExportFrame& frame_;
  const TExportSettings& settings_;
  VellMatrix3& matrix_;
  const TSession& session_;
  bool flagsIncluded_;
  // An array left empty means that its axis adds no fields.
  TFormatArray pageArray_;
  TFormatArray rowArray_;
  TFormatArray columnArray_;
  TFormatArray cohortArray_;
  // Started by BuildArrays with page type and levels, completed by WriteDictionary with the
  // statistics, and written by WritePages when the settings ask for field names.
  std::array<std::string, kPageKinds> headers_;
  // Page numbers from 0; -1 stands for a kind without a page.
  std::array<int32_t, kPageKinds> firstPages_ = {-1, -1, -1};
  // The statistics the dictionary names for each kind: the cells of each of its records.
  std::array<int32_t, kPageKinds> recordCells_{};
};

}  // namespace

bool CreatePrevExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                      bool flagsIncluded) try {
  // A new object for each export, so header lines and cell counts start empty.
  return PrevExport(frame, matrix, session, flagsIncluded).Run(matrixFile);
}
QM_TRAIL("CreatePrevExport()", kClassName)

bool ExportPrevMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                      const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                      const char* matrixFile, bool flagsShown, QmFileReplacements* together) try {
  // Footnote symbols go out only when the result shows them and the settings do not remove them.
  const bool flagsIncluded = flagsShown && !settings.GetRemoveFlags();
  // Created here and passed on by reference, so it lives until CreatePrevExport has returned its
  // result.
  TExportFrame frame(progress, settings, dataFile, dictionaryFile, sasFile, together);
  return CreatePrevExport(frame, matrix, session, matrixFile, flagsIncluded);
}
QM_TRAIL("ExportPrevMatrix()", kClassName)
