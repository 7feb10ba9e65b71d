// Shared helpers of the export tests: sessions with variables, small rate and frequency matrices whose pages share
// one heading set (as the rate calculation makes them), a scripted progress, and the files an export leaves.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/export/column_name_set.h"
#include "engine/export/export_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/formats/qm_number_filter.h"
#include "tests/engine/matrix/vell_matrix_test_support.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/engine/support/scripted_progress.h"
#include "tests/support/io_test_support.h"

namespace export_test {

inline TSessionVar Variable(const char* name, int32_t dimension, int16_t level, const std::vector<std::string>& labels,
                            int32_t origin = TSessionVar::kBase) {
  TSessionVar variable(name, dimension, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetDimensionLevel(level);
  variable.SetOrigin(origin);
  for (size_t i = 0; i < labels.size(); ++i) {
    variable.AddFormat(labels[i].c_str(), std::to_string(i).c_str(), nullptr);
  }
  return variable;
}

// A statistic column of every column group: its heading text, its mask and type code.
struct Statistic {
  std::string name;
  uint32_t mask;
  uint16_t type = 0;
};

// The columns of the crude-rate tables: rate (flagged), its error and limits, count and population.
inline std::vector<Statistic> RateStatistics() {
  return {{"Rate", 0x40, 1}, {"SE", 0x80}, {"Lower CI", 0x100}, {"Upper CI", 0x100}, {"Count", 0x200}, {"Pop", 0x400}};
}

// The groups of the variables of one axis of the session, odometer order (the last variable fastest): per
// combination the level texts and their indexes. A merged variable that adds the other group has "[OTHER]" last.
inline std::vector<std::vector<std::pair<std::string, int32_t>>> Combinations(const TSession& session,
                                                                              int32_t dimension) {
  std::vector<const TSessionVar*> variables;
  for (int16_t level = 0; const TSessionVar* v = session.GetVariableAt(dimension, level); ++level) {
    variables.push_back(v);
  }
  std::vector<std::vector<std::pair<std::string, int32_t>>> combinations(1);
  for (const TSessionVar* variable : variables) {
    std::vector<std::vector<std::pair<std::string, int32_t>>> next;
    const bool other = variable->GetOrigin() == TSessionVar::kMerged && variable->GetAddOther();
    for (const auto& prefix : combinations) {
      for (int32_t g = 0; g < variable->GetNumFormats() + (other ? 1 : 0); ++g) {
        auto combination = prefix;
        const std::string label = g < variable->GetNumFormats() ? variable->GetFormat(g)->GetLabel() : "[OTHER]";
        combination.emplace_back(label.substr(0, label.find('~')), g);
        next.push_back(std::move(combination));
      }
    }
    combinations = std::move(next);
  }
  return combinations;
}

// The value of a cell, and its flag word.
using CellValue = std::function<double(int32_t page, int32_t row, int32_t column)>;
using CellFlags = std::function<uint16_t(int32_t page, int32_t row, int32_t column)>;

// A matrix laid out from the session's page, row and column variables as the rate calculation lays it out: row
// headings one text per row variable, column headings one per column variable and the statistic's name, pages
// sharing one heading set. Rates show two decimals, counts and populations none with separators.
inline void BuildMatrix(VellMatrix3& matrix, const TSession& session, const std::vector<Statistic>& statistics,
                        const CellValue& value, const CellFlags& flags = nullptr) {
  const auto pages = Combinations(session, TSessionVar::kPage);
  const auto rows = Combinations(session, TSessionVar::kRow);
  const auto groups = Combinations(session, TSessionVar::kColumn);
  const auto rowCount = static_cast<int32_t>(rows.size());
  const auto columnCount = static_cast<int32_t>(groups.size() * statistics.size());
  QmTableDesc headings(rowCount, columnCount);
  for (int16_t level = 0; const TSessionVar* v = session.GetVariableAt(TSessionVar::kRow, level); ++level) {
    headings.AddRowLevel(-1, v->GetName());
  }
  for (int16_t level = 0; const TSessionVar* v = session.GetVariableAt(TSessionVar::kColumn, level); ++level) {
    headings.AddColLevel(-1, v->GetName());
  }
  headings.AddColLevel(-1, "Statistic");
  for (int32_t r = 0; r < rowCount; ++r) {
    QmMatrixLabel& label = *headings.GetRowLabel(r);
    label.ClearStrings();
    for (const auto& [text, index] : rows[static_cast<size_t>(r)]) {
      label.AddLabel(-1, text.c_str(), index, 0);
    }
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t s = 0; s < statistics.size(); ++s) {
      QmMatrixLabel& label = *headings.GetColLabel(static_cast<int32_t>(g * statistics.size() + s));
      label.ClearStrings();
      for (const auto& [text, index] : groups[g]) {
        label.AddLabel(-1, text.c_str(), index, 0);
      }
      label.AddLabel(-1, statistics[s].name.c_str(), static_cast<int32_t>(s), 0);
      label.SetFlags(statistics[s].mask | 0x30);
      label.SetType(statistics[s].type);
    }
  }
  QmNumberFilter rates;
  rates.SetDecimalPlaces(2);
  rates.SetRoundingVars(-2);
  rates.SetLeadingZero(true);
  headings.SetColFilterForFlag(rates, 0x40 | 0x80 | 0x100 | 0x800 | 0x4000);
  QmNumberFilter counts;
  counts.SetDecimalPlaces(0);
  counts.SetThousandSeparator(true);
  headings.SetColFilterForFlag(counts, 0x200 | 0x400);
  auto page = matrix.NewPage(rowCount, columnCount);
  page->SetSharedLabels(matrix.AddSharedLabel(headings), nullptr);
  for (int16_t level = 0; const TSessionVar* v = session.GetVariableAt(TSessionVar::kPage, level); ++level) {
    matrix.GetPageLabel()->AddLabel(-1, v->GetName(), 0, 0);
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    auto copy = std::make_unique<VellMatrix2>(*page);
    QmMatrixLabel name;
    for (const auto& [text, index] : pages[p]) {
      name.AddLabel(-1, text.c_str(), index, 0);
    }
    if (pages[p].empty()) {
      name.AddLabel(-1, "", 0, 0);
    }
    *copy->GetNameLabel() = name;
    for (int32_t r = 0; r < rowCount; ++r) {
      for (int32_t c = 0; c < columnCount; ++c) {
        const auto pageNumber = static_cast<int32_t>(p);
        vell_test::SetCell(*copy, r, c, value(pageNumber, r, c), flags ? flags(pageNumber, r, c) : 0);
      }
    }
    matrix.AddPage(std::move(copy), -1);
  }
}

// The bytes of a gzip stream, expanded.
inline std::string Gunzip(const std::string& packed) {
  z_stream zip{};
  EXPECT_EQ(inflateInit2(&zip, 16 + MAX_WBITS), Z_OK);
  std::string plain;
  std::vector<char> block(1 << 16);
  zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zip.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    zip.next_out = reinterpret_cast<Bytef*>(block.data());
    zip.avail_out = static_cast<uInt>(block.size());
    result = inflate(&zip, Z_NO_FLUSH);
    plain.append(block.data(), block.size() - zip.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);
  inflateEnd(&zip);
  return plain;
}

// A fresh profile (so the settings start from no stored values) and a folder for the exported files.
class ExportFixture : public prefs_test::ProfileFixture {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::string Read(const std::string& name) const { return io_test::ReadAll(Path(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // The files in the folder besides the profile's own folders.
  std::vector<std::string> Files() const {
    std::vector<std::string> names = dir_.Names();
    std::erase_if(names, [](const std::string& name) { return name == "home" || name == "config"; });
    return names;
  }

  // Exports the matrix of session_ with settings_ into data.txt and data.dic ("result.vim" the matrix's name); the
  // data file's text.
  std::string Export(VellMatrix3& matrix, bool flagsShown = true, const TColumnNameSet* names = nullptr) {
    EXPECT_TRUE(ExportMatrix(progress_, matrix, settings_, session_, Path("data.txt").c_str(), Path("data.dic").c_str(),
                             "", "result.vim", flagsShown, names));
    return Read("data.txt");
  }

  TExportSettings settings_;
  TSession session_{statistic_codes::kCrudeRates};
  record_test::ScriptedProgress progress_;
};

}  // namespace export_test
