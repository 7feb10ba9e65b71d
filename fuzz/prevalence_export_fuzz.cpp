// The export of a prevalence matrix file (a file the user opens is outside input): the session and matrix it holds
// are exported as plain numbers (numeric codes, tabs, no flags, no separators, names on). An export that runs reads
// back record by record as the matrix gives them: each page kind's header once, just before its first page; one
// record per row and column group of a prevalence page, per row of a summary page and per row of a detailed page
// whose first cell is not -1, each starting with its page's type and holding one field per level and visible cell, as
// many as its kind's header names; and the dictionary names a variable section exactly for each kind the matrix has.
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/export/export_formats.h"
#include "engine/export/export_prev_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/matrix_file_reads.h"
#include "library/core/qm_progress.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// Matrices of more pages are only read.
constexpr int32_t kMaxPages = 64;

std::filesystem::path Scratch(const char* name) {
  return orbalux_fuzz::ScratchFolder() / name;
}

int32_t KindOf(uint16_t flags) {
  return (flags & 0x40) != 0 ? 0 : (flags & 0x100) != 0 ? 1 : 2;
}

// The level fields an axis gives each record: the formats the exporter builds for it.
int32_t LevelsOf(const TSession& session, int32_t dimension) {
  TFormatArray formats;
  BuildFormatArray(formats, session, dimension);
  return formats.GetCount();
}

int32_t VisibleColumns(const VellMatrix2& page, int32_t first, int32_t end) {
  int32_t visible = 0;
  for (int32_t column = first; column < end; ++column) {
    visible += IsHiddenHeading(*page.GetColLabel(column)) ? 0 : 1;
  }
  return visible;
}

// The records a page gives: its type and field count, one per record.
// levels: the level fields of a prevalence page's records.
std::vector<std::pair<std::string, size_t>> PageRecords(const VellMatrix2& page, const TSession& session,
                                                        int32_t levels) {
  std::vector<std::pair<std::string, size_t>> records;
  const int32_t kind = KindOf(page.GetFlags());
  const std::string type = std::to_string(kind);
  const int32_t columns = page.GetNumColLabels();
  const int32_t cohorts = LevelsOf(session, TSessionVar::kNotApplicable);
  const int32_t size = GetColGroupSize(page);
  if (kind == 0 && size < 1) {
    return records;
  }
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    if (kind == 0) {
      for (int32_t start = 0; start < columns; start += size) {
        records.emplace_back(type, 1 + levels + VisibleColumns(page, start, std::min(start + size, columns)));
      }
    } else if (kind == 1) {
      records.emplace_back(type, 1 + cohorts + VisibleColumns(page, 0, columns));
    } else if (columns > 0 && page.GetNumber(row, 0) != -1) {
      records.emplace_back(type, 2 + cohorts + VisibleColumns(page, 0, columns));
    }
  }
  return records;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) {
    fields.push_back(field);
  }
  if (!line.empty() && line.back() == '\t') {
    fields.emplace_back();
  }
  return fields;
}

}  // namespace

ORBALUX_FUZZ_TARGET(prevalence_export) {
  const std::filesystem::path path = Scratch("result.vim");
  orbalux_fuzz::WriteFile(path, input);
  TSession session;
  VellMatrix3 matrix;
  if (!orbalux_fuzz::ReadsMatrixFile(path, session, matrix) || session.GetSessionType() != TSession::kPrevalence ||
      matrix.GetNumPages() < 1 || matrix.GetNumPages() > kMaxPages) {
    return;
  }
  TExportSettings settings;
  settings.SetFieldNames(true);
  settings.SetUnixFile(true);
  settings.SetRemoveSeparators(true);
  QmNullProgress progress;
  const std::string data = Scratch("data.txt").string();
  const std::string dictionary = Scratch("data.dic").string();
  bool finished = false;
  if (!Accepts([&] {
        finished = ExportPrevMatrix(progress, matrix, settings, session, data.c_str(), dictionary.c_str(), "",
                                    path.c_str(), false);
      })) {
    return;
  }
  Check(finished, "an export that was never cancelled did not finish");

  // The first page of each kind, from page 0 on until the first detailed survival page.
  const int32_t pages = matrix.GetNumPages();
  constexpr uint16_t kKindFlags[] = {0x40, 0x100, 0x80};
  std::array<int32_t, 3> first = {-1, -1, -1};
  for (int32_t number = 0; number < pages && first[2] < 0; ++number) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      if (first[kind] < 0 && (matrix.GetPage(number)->GetFlags() & kKindFlags[kind]) != 0) {
        first[kind] = number;
      }
    }
  }
  // An axis gives levels when it has variables or page 0 more than one page, row or column.
  const auto axis = [&session](int32_t count, int32_t dimension) {
    return count > 1 || session.GetNumVariablesInDimension(dimension) > 0 ? LevelsOf(session, dimension) : 0;
  };
  const VellMatrix2& front = *matrix.GetPage(0);
  const int32_t levels = axis(pages, TSessionVar::kPage) + axis(front.GetNumRowLabels(), TSessionVar::kRow) +
                         axis(front.GetNumColLabels(), TSessionVar::kColumn);
  std::vector<std::pair<std::string, size_t>> expected;
  // The page type of each header, by its place among the records.
  std::map<size_t, std::string> headers;
  for (int32_t number = 0; number < pages; ++number) {
    const VellMatrix2& page = *matrix.GetPage(number);
    if (number == first[KindOf(page.GetFlags())]) {
      headers[expected.size()] = std::to_string(KindOf(page.GetFlags()));
      expected.emplace_back("\"Page type\"", 0);
    }
    for (auto& record : PageRecords(page, session, levels)) {
      expected.push_back(std::move(record));
    }
  }
  std::stringstream lines(orbalux_fuzz::ReadFile(data));
  std::string line;
  size_t count = 0;
  // The fields of each page type's header: the fields of each of its records.
  std::map<std::string, size_t> described;
  while (std::getline(lines, line)) {
    Check(count < expected.size(), "the export holds more records than the matrix gives");
    const std::vector<std::string> fields = Fields(line);
    Check(!fields.empty() && fields.front() == expected[count].first, "a record starts with another page type");
    if (expected[count].second == 0) {
      described[headers[count]] = fields.size();
    } else {
      Check(fields.size() == expected[count].second,
            "a record holds another number of fields than its levels and visible cells");
      Check(described[fields.front()] == fields.size(),
            "a record holds other fields than its page type's header names");
    }
    ++count;
  }
  Check(count == expected.size(), "the export holds fewer records than the matrix gives");
  // A section is a line of its own: a title of the matrix may hold a section's name among its words.
  std::set<std::string> sectionLines;
  std::stringstream dictionaryLines(orbalux_fuzz::ReadFile(dictionary));
  for (std::string line; std::getline(dictionaryLines, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    sectionLines.insert(line);
  }
  const char* sections[] = {"[Prevalence Page Variables]", "[Summary Survival Page Variables]",
                            "[Detailed Survival Page Variables]"};
  for (int32_t kind = 0; kind < 3; ++kind) {
    Check(sectionLines.contains(sections[kind]) == (first[kind] >= 0),
          "the dictionary's page sections are not those of the matrix's page kinds");
  }
}
