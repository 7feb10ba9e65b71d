/*
 * Writes an MP-SIR result as delimited records with a dictionary that describes their fields. Run
 * first builds the level arrays and the start of the header line, then writes the dictionary, then
 * the pages. That order matters, because the dictionary step passes the shared header line on with
 * each statistic name before WritePages outputs it. The dictionary follows the kind of the first
 * page, while each page's own flags decide how its records are typed.
 */
#include "engine/export/export_sir_matrix.h"

#include <algorithm>
#include <array>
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
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "ExportSIRMatrix";

// The page kinds, in the order of their type codes.
enum PageKind : int32_t { kObservedExpectedPage = 0, kFrequencyPage = 1, kNoKind = 2 };
constexpr int32_t kPageKinds = 2;
// This array and the two below are indexed by PageKind and must keep its order. kNoKind equals
// their length, so it has to be ruled out before any lookup.
constexpr uint16_t kKindFlags[kPageKinds] = {0x40, 0x80};
constexpr const char* kKindLabels[kPageKinds] = {"MPSir OE Page", "MPSir Frequency Page"};
constexpr const char* kKindSections[kPageKinds] = {"MPSir O/E Page Variables", "MPSir Frequency Page Variables"};

// The observed/expected flag is tested first, so a page with both bits (0xC0) counts as
// kObservedExpectedPage.
PageKind KindOf(uint16_t flags) {
  if ((flags & kKindFlags[kObservedExpectedPage]) != 0)
    return kObservedExpectedPage;
  return (flags & kKindFlags[kFrequencyPage]) != 0 ? kFrequencyPage : kNoKind;
}

struct StatName {
  uint32_t mask;
  const char* name;
};

// Names are output in the order of this list, not of the masks: 0x1000 comes before 0x800. The
// mask 0x200 appears twice because one bit covers both confidence limits.
constexpr StatName kObservedExpectedStatistics[] = {{0x40, "Observed"},
                                                    {0x80, "Expected"},
                                                    {0x100, "O/E"},
                                                    {0x200, "CI Lower"},
                                                    {0x200, "CI Upper"},
                                                    {0x400, "Excess Risk"},
                                                    {0x1000, "Persons"},
                                                    {0x800, "Person Years at Risk"},
                                                    {0x8000, "Mean Person Years at Risk"},
                                                    {0x2000, "Mean Age at Exposure"},
                                                    {0x4000, "Mean Date of Exposure"},
                                                    {0x20000, "Mean Age at Event"},
                                                    {0x10000, "Mean Date of Event"}};

// The masks 0x80 and 0x100 are the same for row and column percentages; the session parameter only
// decides the names. A value other than 1 or 2 leaves just "Count".
std::vector<StatName> FrequencyStatistics(const TSession& session) {
  std::vector<StatName> names = {{0x40, "Count"}};
  if (session.IntParameter(mpsir_parameters::kPercentagesDimension) == 1) {
    names.insert(names.end(), {{0x80, "Row Percent"}, {0x100, "Cumulative Row Percent"}});
  } else if (session.IntParameter(mpsir_parameters::kPercentagesDimension) == 2) {
    names.insert(names.end(), {{0x80, "Column Percent"}, {0x100, "Cumulative Column Percent"}});
  }
  return names;
}

// The MP-SIR export of one matrix on its frame.
class SIRExport {
 public:
  // All arguments but the flag are kept by reference, so they must outlive the object.
  SIRExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, bool flagsIncluded)
      : frame_(frame), settings_(frame.Settings()), matrix_(matrix), session_(session), flagsIncluded_(flagsIncluded) {}

  // A cancelled run skips the dictionary and the pages but still reaches Finish, whose result is
  // returned.
  bool Run(const char* matrixFile) {
    frame_.SetText("Retrieving matrix information");
    const int32_t pages = matrix_.GetNumPages();
    {
      // The first page stands for the whole matrix here: its kind selects the dictionary section,
      // and its label counts help decide which dimensions get fields.
      const VellMatrix2& first = *matrix_.GetPage(0);
      kind_ = KindOf(first.GetFlags());
      BuildArrays(pages, first.GetNumRowLabels(), first.GetNumColLabels());
    }
    if (frame_.ShouldContinue()) {
      frame_.SetText("Writing dictionary");
      QmIniFile dictionary;
      WriteDictionary(dictionary, matrixFile);
      frame_.WriteDictionary(dictionary, session_);
    }
    {
      // The object is not used by name; its lifetime is what counts. It exists while the pages are
      // written and is destroyed before Finish. Without a name it would be gone before WritePages
      // started.
      const TExportFilters filters(matrix_, settings_, flagsIncluded_, 0);
      WritePages(pages);
    }
    return frame_.Finish();
  }

 private:
  // Chooses the dimensions by output type (2 takes the Alt ones, 0 the plain ones) and starts the
  // header line. Any other type returns early, leaving the header empty and the arrays as
  // constructed.
  void BuildArrays(int32_t pages, int32_t rows, int32_t columns) {
    const int32_t output = session_.IntParameter(mpsir_parameters::kOutputTableType);
    if (output != 0 && output != 2)
      return;
    const bool frequency = output == 2;
    const int32_t dimensions[3] = {frequency ? TSessionVar::kAltPage : TSessionVar::kPage,
                                   frequency ? TSessionVar::kAltRow : TSessionVar::kRow,
                                   frequency ? TSessionVar::kAltColumn : TSessionVar::kColumn};
    const int32_t counts[3] = {pages, rows, columns};
    bool written = false;
    AppendQuotedName(frame_, header_, "Page type", written);
    for (size_t i = 0; i < arrays_.size(); ++i) {
      dimensions_[i] = dimensions[i];
      // A dimension gets an array if it has several labels or at least one variable. A matrix of
      // one page with no page variable thus has no page field, while one page with a page variable
      // still has it.
      if (counts[i] > 1 || session_.GetNumVariablesInDimension(dimensions[i]) > 0) {
        BuildFormatArray(arrays_[i], session_, dimensions[i]);
      }
      for (int32_t f = 0; f < arrays_[i].GetCount(); ++f) {
        AppendQuotedName(frame_, header_, arrays_[i].Get(f).GetName(), written);
      }
    }
  }

  // Describes the fields in record order: page type, the page, row and column levels, then the
  // statistics.
  void WriteDictionary(QmIniFile& dictionary, const char* matrixFile) {
    OutputSystemSection(dictionary, session_, frame_.DataFileName().c_str(), matrixFile);
    OutputSessionOptions(dictionary, session_, false);
    OutputExpOptions(*dictionary.GetSection("Export Options"), settings_, flagsIncluded_, false);
    // Without a known kind there is no section name to look up, so no variables are listed.
    if (kind_ != kNoKind) {
      QmIniSection& section = *dictionary.GetSection(kKindSections[kind_]);
      section.SetString("Var1Name", "Page type");
      // Number 1 is the page type, so the count for the levels and statistics starts at 2. With
      // one field per dimension the levels are 2, 3 and 4, and the first statistic is 5.
      int32_t counter = 2;
      for (size_t i = 0; i < arrays_.size(); ++i) {
        OutputFieldNames(section, &arrays_[i], session_, counter, dimensions_[i], nullptr, {}, nullptr);
      }
      const std::vector<StatName> statistics =
          kind_ == kObservedExpectedPage
              ? std::vector<StatName>(std::begin(kObservedExpectedStatistics), std::end(kObservedExpectedStatistics))
              : FrequencyStatistics(session_);
      for (const StatName& statistic : statistics) {
        OutputStatVarName(section, matrix_, statistic.mask, statistic.name, counter, 0, &header_, frame_.Delimiter());
      }
    }
    // With numeric codes a reader needs the labels behind them, so both page types are listed ("0"
    // and "1"), whichever the matrix holds.
    if (settings_.IsNumericFormat()) {
      QmIniSection& types = *dictionary.GetSection("Format=Page type");
      for (int32_t kind = 0; kind < kPageKinds; ++kind)
        types.SetString(std::to_string(kind).c_str(), kKindLabels[kind]);
      for (const TFormatArray& array : arrays_)
        OutputFormats(dictionary, &array, session_, nullptr, {}, {});
    }
  }

  void WritePages(int32_t pages) {
    for (int32_t number = 0; number < pages && frame_.ShouldContinue(); ++number) {
      QmString text;
      text.printf("Writing page %d of %d", number + 1, pages);
      frame_.SetText(text.GetCString());
      // The header line is written once, ahead of the first page, even if that page itself yields
      // no records.
      if (number == 0 && settings_.GetFieldNames()) {
        frame_.Output().Write(header_);
        frame_.Output().Write(frame_.EndLine());
      }
      const VellMatrix2& page = *matrix_.GetPage(number);
      const PageKind kind = KindOf(page.GetFlags());
      // A page of neither kind writes nothing but still counts in the progress shown.
      if (kind != kNoKind)
        WritePage(page, kind);
      frame_.ShowProgress(number + 1, pages);
    }
  }

  // Writes one field per array entry, the same count that BuildArrays used for the header names,
  // which keeps records and header aligned. An empty array adds no field.
  void WriteLevels(const TFormatArray& array, const QmMatrixLabel& label) {
    for (int32_t i = 0; i < array.GetCount(); ++i)
      OutputLevel(frame_, label, static_cast<int16_t>(i));
  }

  void WritePage(const VellMatrix2& page, PageKind kind) {
    // The column loop advances by this size, so it must be above zero or the loop would not end.
    const int32_t groupSize = CheckedGroupSize(GetColGroupSize(page));
    const int32_t columns = page.GetNumColLabels();
    // Cancelling is checked between rows only, so a row that was begun gets the records of all its
    // column groups.
    for (int32_t row = 0; row < page.GetNumRowLabels() && frame_.ShouldContinue(); ++row) {
      for (int32_t start = 0; start < columns; start += groupSize) {
        OutputPageType(frame_, kind, kKindLabels[kind]);
        WriteLevels(arrays_[0], *page.GetNameLabel());
        WriteLevels(arrays_[1], *page.GetRowLabel(row));
        // The group's first column supplies the column levels for the whole record.
        WriteLevels(arrays_[2], *page.GetColLabel(start));
        // The end is capped at the column count: with 7 columns and groups of 3 the records start
        // at 0, 3 and 6, and the last covers column 6 alone.
        OutputVisibleCells(frame_, page, row, start, std::min(start + groupSize, columns), flagsIncluded_);
        frame_.Output().Write(frame_.EndLine());
      }
    }
  }

  TExportFrame& frame_;
  const TExportSettings& settings_;
  VellMatrix3& matrix_;
  const TSession& session_;
  bool flagsIncluded_;
  // Kind of the first page, used for the dictionary only; WritePages determines the kind again for
  // each page.
  PageKind kind_ = kNoKind;
  // The page, row and column arrays and their dimensions.
  std::array<TFormatArray, 3> arrays_;
  // Filled by BuildArrays and read by WriteDictionary, so both use the same dimension for an
  // array.
  std::array<int32_t, 3> dimensions_{};
  // The header line without its line end, which WritePages adds.
  std::string header_;
};

}  // namespace

// Runs the writer once on a frame owned by the caller.
bool CreateSIRExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                     bool flagsIncluded) try {
  return SIRExport(frame, matrix, session, flagsIncluded).Run(matrixFile);
}
QM_TRAIL("CreateSIRExport()", kClassName)

bool ExportSIRMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                     const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                     const char* matrixFile, bool flagsShown, QmFileReplacements* together) try {
  // Footnote symbols are exported only if the result shows them and the settings do not remove
  // them; the same value goes to the dictionary, the filters and the cells.
  const bool flagsIncluded = flagsShown && !settings.GetRemoveFlags();
  TExportFrame frame(progress, settings, dataFile, dictionaryFile, sasFile, together);
  return CreateSIRExport(frame, matrix, session, matrixFile, flagsIncluded);
}
QM_TRAIL("ExportSIRMatrix()", kClassName)
