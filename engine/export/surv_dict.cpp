/*
 * Fills the dictionary that names the fields of a survival export and, for numeric exports, the
 * labels of their codes. SurvDict takes the page kinds in turn and asks the layout for the first
 * page of each; a kind without a page gets no section. For the others a VariableList numbers the
 * names in the order they are added, so the order of the calls is the order of the fields in a
 * record. The label sections come last and reuse the names given to the fields, which ties a code
 * to its labels.
 */
#include "engine/export/surv_dict.h"

#include <algorithm>
#include <string>

#include "engine/export/export_dictionary.h"
#include "engine/export/export_settings.h"
#include "engine/export/export_statistics.h"
#include "engine/export/surv_export_layout.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"

namespace {

using namespace surv_export;

constexpr const char* kClassName = "";

// The fields of one page kind's records, numbered from 1 ("Page type").
class VariableList {
 public:
  VariableList(QmIniFile& dictionary, const char* section, const TSession& session)
      : section_(*dictionary.GetSection(section)), session_(session) {
    // Takes Var1, since the counter starts at 1; whatever the caller adds first becomes Var2.
    Name("Page type");
  }
  // A field named by the survival itself (no session variable describes it).
  void Name(const std::string& name) {
    section_.SetString(("Var" + std::to_string(counter_++) + "Name").c_str(), name.c_str());
  }
  // Formats first to end of the array, described by their session variables (a format the survival made itself
  // by its name alone).
  void Formats(const TFormatArray& formats, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
      if (session_.GetVariable(formats.Get(i).GetName()) != nullptr) {
        // The counter advances in both branches, so a format keeps its place in the numbering
        // whichever way it is named.
        OutputFieldName(section_, &formats, i, session_, counter_++, -1, 0, nullptr);
      } else {
        Name(formats.Get(i).GetName());
      }
    }
  }
  void Formats(const TFormatArray& formats) { Formats(formats, 0, formats.GetCount()); }
  void Statistic(VellMatrix3& matrix, uint32_t mask, const std::string& name, int32_t page) {
    // Unlike the methods above, this one does not advance counter_ itself; the numbering over
    // successive calls rests on OutputStatVarName.
    OutputStatVarName(section_, matrix, mask, name, counter_, page, nullptr, "");
  }

 private:
  QmIniSection& section_;
  const TSession& session_;
  int32_t counter_ = 1;
};

// The statistic texts of a summary page's first column group: string L (the last of column 0) of each visible
// column below the group size, "~" a blank.
void SummaryStatistics(VariableList& list, const VellMatrix2& page, int32_t size) {
  // Stays -1 when the page has no columns or column 0 has no strings; the texts below are then
  // empty instead of read at a bad index.
  const auto last = static_cast<int16_t>(page.GetNumColLabels() > 0 ? page.GetColLabel(0)->GetNumLabels() - 1 : -1);
  for (int32_t k = 0; k < std::min(size, page.GetNumColLabels()); ++k) {
    const QmMatrixLabel& column = *page.GetColLabel(k);
    // A hidden column takes no number, so the visible ones stay numbered without gaps.
    if (IsHiddenHeading(column)) {
      continue;
    }
    std::string text = last >= 0 && column.GetNumLabels() > last ? column.GetLabel(last) : "";
    std::replace(text.begin(), text.end(), '~', ' ');
    list.Name(text);
  }
}

// Copies each line of the format as code and label. With a shift the value is read as an integer
// first: shift 1 turns the value "0" into the key "1". std::stoi throws when no number leads the
// value, so a shift fits numeric codes alone; with shift 0 the value is copied as text.
void FormatSection(QmIniFile& dictionary, const std::string& name, const QmFormat& format, int32_t shift) {
  QmIniSection& section = *dictionary.GetSection(("Format=" + name).c_str());
  for (int32_t line = 0; line < format.GetNumLines(); ++line) {
    const QmFormatLine& formatLine = format.GetLine(line);
    const std::string key =
        shift == 0 ? std::string(formatLine.GetValue()) : std::to_string(std::stoi(formatLine.GetValue()) + shift);
    section.SetString(key.c_str(), formatLine.GetLabel());
  }
}

}  // namespace

bool SurvDict(QmIniFile& dictionary, VellMatrix3& matrix, const TSession& session, const char* dataFile,
              const char* matrixFile, bool flagsIncluded, const TExportSettings& settings,
              const TSurvExportLayout& layout) try {
  OutputSystemSection(dictionary, session, dataFile, matrixFile);
  OutputSurvivalSessionOptions(dictionary, session);
  OutputExpOptions(*dictionary.GetSection("Export Options"), settings, flagsIncluded, false);
  const TFormatArray& combined = layout.Combined();
  const int32_t n = combined.GetCount();

  // The summary kinds name the level fields of their records: the page, row and column formats with the summary
  // interval and the estimate years where the data file has them.
  for (const uint16_t kind : {kPeriodSummaryPage, kSummaryPage}) {
    const int32_t p = layout.FirstPage(kind);
    if (p < 0) {
      continue;
    }
    VariableList list(dictionary,
                      kind == kPeriodSummaryPage ? "Period Summary Page Variables" : "Summary Page Variables", session);
    // The cumulative layout supplies the complete list of names itself, levels and interval
    // included, so the format arrays are not used for it.
    if (layout.IsCumulative()) {
      for (const std::string& name : layout.CumulativeNames(matrix, p, p, kind)) {
        list.Name(name);
      }
      continue;
    }
    // The layout has already added the summary interval and the estimate years to its rows or
    // columns; Combined() lacks them and would leave fields unnamed here.
    list.Formats(layout.Pages());
    list.Formats(layout.Rows());
    list.Formats(layout.Columns());
    SummaryStatistics(list, *matrix.GetPage(p), layout.GroupSize(kind));
  }
  // The fallback serves cumulative layouts and sessions without such a variable. The same name
  // heads the label section below, so field and labels stay matched.
  const std::string lifeIntervalName = layout.LifeInterval() != nullptr ? layout.LifeInterval()->GetName() : "Interval";
  for (const uint16_t kind : {kPeriodLifePage, kLifePage}) {
    const int32_t p = layout.FirstPage(kind);
    if (p < 0) {
      continue;
    }
    VariableList list(dictionary, kind == kPeriodLifePage ? "Period Life Page Variables" : "Life Page Variables",
                      session);
    list.Formats(combined, 0, n);
    // One extra level in a period export: the period life page is told apart by its estimate
    // years, the other life page by its contributing years.
    if (layout.IsPeriod()) {
      list.Name(kind == kPeriodLifePage ? kEstimateYears : kContributingYears);
    }
    list.Name(lifeIntervalName);
    for (const LifeStatField& field : GetLifeStatFields(matrix, session, p)) {
      list.Statistic(matrix, field.mask, field.name, p);
    }
  }
  // The last level is named twice because a test compares two of its values, one from the row and
  // one from the column. With n = 3 the fields are Var1 page type, Var2 to Var4 the levels, Var5
  // the last level again and Var6 the statistic. Without levels, n - 1 would be -1.
  if (layout.FirstPage(kZTestPage) >= 0 && n > 0) {
    VariableList list(dictionary, "Z-Statistics Page Variables", session);
    list.Formats(combined, 0, n);
    list.Formats(combined, n - 1, n);
    list.Name("Z-Statistics");
  }

  if (settings.IsNumericFormat()) {
    // These codes have to agree with what KindCode returns for the page kinds.
    QmIniSection& types = *dictionary.GetSection("Format=Page type");
    types.SetString("0", "Life Page");
    types.SetString("1", "Summary Page");
    types.SetString("2", "Z-Statistics Page");
    if (!layout.IsCumulative()) {
      types.SetString("3", "Period Life Page");
      types.SetString("4", "Period Summary Page");
    }
    // Covers the session's levels; the formats kept apart from Combined() get their sections
    // below.
    OutputFormats(dictionary, &combined, session, nullptr, {}, {});
    if (layout.IsPeriod()) {
      FormatSection(dictionary, kContributingYears, *layout.Contributing(), 0);
      FormatSection(dictionary, kEstimateYears, *layout.Estimate(), 0);
    }
    const bool lifePages = layout.FirstPage(kLifePage) >= 0 || layout.FirstPage(kPeriodLifePage) >= 0;
    if (!layout.IsCumulative()) {
      // Page 0 alone decides: the summary interval is labelled when the matrix begins with a
      // summary page of either kind.
      const bool summaryFirst = (PageKind(matrix.GetPage(0)->GetFlags()) & (kSummaryPage | kPeriodSummaryPage)) != 0;
      if (summaryFirst && layout.SummaryInterval() != nullptr) {
        FormatSection(dictionary, layout.SummaryInterval()->GetName(), *layout.SummaryInterval(), 0);
      }
      // The interval codes start at 1 without the zeroth interval.
      if (lifePages && layout.LifeInterval() != nullptr) {
        FormatSection(dictionary, lifeIntervalName, *layout.LifeInterval(),
                      session.IntParameter(survival_parameters::kZerothInterval) != 0 ? 0 : 1);
      }
    } else if (layout.FirstPage(kLifePage) >= 0) {
      // A cumulative layout holds no life interval format, so the labels come from the matrix
      // page, under the fallback name "Interval".
      OutputIntervalFormat(*dictionary.GetSection("Format=Interval"), matrix, layout.FirstPage(kLifePage), false);
    }
  }
  return true;
}
QM_TRAIL("SurvDict()", kClassName)
