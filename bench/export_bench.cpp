// The export of results as text: a rate matrix of 10^6 cells (10 pages of 1000 rows x 20 column groups of five
// statistics) and a case listing of 10^6 records of six fields, each exported plain and with gzip, beside writing the
// same bytes in the same run:
//   BM_PlainWrite     the matrix export's bytes written through QmIO with a 64,000-byte buffer, in the pieces of
//                     the export's fields (the baseline of the plain exports);
//   BM_GZWrite        the same bytes through zlib's gzwrite at the default level (the baseline of the gzip exports);
//   BM_MatrixExport   ExportMatrix, plain (arg 0) or gzip (arg 1); reports MB/s of text and x_baseline;
//   BM_CaseListingWrite / BM_CaseListingGZWrite / BM_CaseExport: the same for the case listing.
// The matrix and the table are made once into $TMPDIR; every export writes its dictionary too (not counted).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "engine/export/export_case_matrix.h"
#include "engine/export/export_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/formats/qm_number_filter.h"
#include "library/io/qm_io.h"
#include "library/startup/qm_library.h"

namespace {

// Times text exports against a bare write of the same text, so that the cost of formatting shows
// apart from the cost of output. One lazily built Exports object holds the inputs, the text cut
// into pieces, and the times of the baselines. A baseline benchmark writes the pieces and stores
// its seconds; the export benchmark of the same kind later divides its own seconds by them. The
// baselines therefore have to run first, in the same process, which the order of registration at
// the end provides.
constexpr int32_t kPages = 10;
const int32_t kRows = bench_size::Scaled(1000, 20);
constexpr int32_t kGroups = 20;
constexpr int32_t kStatistics = 5;
const int32_t kRecords = bench_size::Scaled(1000000, 5000);
// One mask per statistic, indexed by column modulo kStatistics. The third and fourth statistics
// share 0x100, so whatever is set for that flag concerns both.
constexpr uint32_t kStatisticMasks[kStatistics] = {0x40, 0x80, 0x100, 0x100, 0x200};

// Builds a variable with groups numbered from 0: group 3 of "Year" is labelled "Year 3" and has
// the value "3". With groups 0 it gets no formats, as for the plain numeric fields of the listing.
TSessionVar Variable(const char* name, int32_t dimension, int32_t groups) {
  TSessionVar variable(name, dimension, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (int32_t g = 0; g < groups; ++g) {
    variable.AddFormat((std::string(name) + " " + std::to_string(g)).c_str(), std::to_string(g).c_str(), nullptr);
  }
  return variable;
}

// What the benchmarks share: a profile of their own, the matrix and its session, the table and its session, and
// the bytes of the plain exports (the baselines write them again).
struct Exports {
  Exports() : folder(bench_scratch::MakeFolder("export")), rates(1), listing(8) {
    // Set before the library is initialized, so that a configuration folder looked up through this
    // variable lies in the scratch folder and not in the user's profile.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    QmInitializeLibrary();
    MakeMatrix();
    MakeTable();
  }
  ~Exports() {
    // The table's file lies in the folder, so it is closed before the folder is removed.
    table.Close();
    std::filesystem::remove_all(folder);
  }

  // Describes the headings once, attaches them to a prototype page and copies that page for each
  // registry. The variables added to the session have the same groups, in the same order, as the
  // pages, rows and column groups of the matrix.
  void MakeMatrix() {
    rates.SetParameter(rate_parameters::kUseSummaryFiles, 0);
    rates.AddVariable(Variable("Registry", TSessionVar::kPage, kPages));
    rates.AddVariable(Variable("Year", TSessionVar::kRow, kRows));
    rates.AddVariable(Variable("Site", TSessionVar::kColumn, kGroups));
    QmTableDesc headings(kRows, kGroups * kStatistics);
    headings.AddRowLevel(-1, "Year");
    headings.AddColLevel(-1, "Site");
    headings.AddColLevel(-1, "Statistic");
    for (int32_t r = 0; r < kRows; ++r) {
      headings.GetRowLabel(r)->SetLabel(("Year " + std::to_string(r)).c_str(), 0);
      headings.GetRowLabel(r)->SetIndex(r, 0);
    }
    // Statistics vary fastest within a site: column 7 is site 7 / 5 = 1, statistic 7 % 5 = 2, with
    // flags 0x100 | 0x30 = 0x130 and type 0.
    for (int32_t c = 0; c < kGroups * kStatistics; ++c) {
      QmMatrixLabel& label = *headings.GetColLabel(c);
      label.SetLabel(("Site " + std::to_string(c / kStatistics)).c_str(), 0);
      label.SetIndex(c / kStatistics, 0);
      label.AddLabel(-1, "Statistic", c % kStatistics, 0);
      label.SetFlags(kStatisticMasks[c % kStatistics] | 0x30);
      label.SetType(c % kStatistics == 0 ? 1 : 0);
    }
    QmNumberFilter rate;
    rate.SetRoundingVars(-2);
    rate.SetLeadingZero(true);
    // The two filters split the statistics between them: this mask covers the first four of each
    // site, 0x200 below the fifth. The 0x30 that every column carries is in neither mask.
    headings.SetColFilterForFlag(rate, 0x40 | 0x80 | 0x100);
    QmNumberFilter count;
    count.SetDecimalPlaces(0);
    count.SetThousandSeparator(true);
    headings.SetColFilterForFlag(count, 0x200);
    // The shared headings are set on the prototype before any page is copied from it, so the loop
    // adds only a page's name and cells.
    auto prototype = matrix.NewPage(kRows, kGroups * kStatistics);
    prototype->SetSharedLabels(matrix.AddSharedLabel(headings), nullptr);
    // One buffer serves all cells: the value fills bytes 0 to 7, byte 8 holds the flag, and any
    // further bytes stay zero.
    char cell[VellMatrix2::kCellSize] = {};
    for (int32_t p = 0; p < kPages; ++p) {
      auto page = std::make_unique<VellMatrix2>(*prototype);
      page->GetNameLabel()->AddLabel(-1, ("Registry " + std::to_string(p)).c_str(), p, 0);
      for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kGroups * kStatistics; ++c) {
          // Values differ by page, row and column, and the fifth statistic is ten times larger:
          // page 1, row 2, column 4 gives (7919 + 209.458 + 13.2) * 10 = 81416.58.
          const double value = (p * 7919.0 + r * 104.729 + c * 3.3) * (c % kStatistics == 4 ? 10 : 1);
          std::memcpy(cell, &value, sizeof value);
          // Flags the cells whose row and column add up to a multiple of 7, such as row 3, column
          // 4. The byte is written for every cell, so a flag does not carry over to the next.
          cell[8] = static_cast<char>((r + c) % 7 == 0 ? 0x80 : 0);
          page->SetElement(cell, r, c, false);
        }
      }
      matrix.AddPage(std::move(page), -1);
    }
  }

  // Writes the listing to a file, then opens that file into table, which stays open for the
  // exports. The fields and the variables of the session are added in the same order.
  void MakeTable() {
    listing.AddVariable(Variable("Site", TSessionVar::kCaseListing, 40));
    listing.AddVariable(Variable("Sex", TSessionVar::kCaseListing, 2));
    const std::string path = folder + "/listing.vlm";
    {
      // The writer lives in a scope of its own, so it is closed and destroyed before the file is
      // opened for reading.
      TCaseListTable writer(path.c_str());
      writer.AddField(*listing.GetVariable("Site"), true, false, false);
      writer.AddField(*listing.GetVariable("Sex"), true, false, false);
      for (const char* name : {"Patient ID", "Age", "Year", "Count"}) {
        writer.AddField(name, 0, 0, false);
        listing.AddVariable(Variable(name, TSessionVar::kCaseListing, 0));
      }
      // Comes after the loop because the session passed here must already have all six variables.
      writer.CreateTableFile("", kRecords, false, &listing);
      writer.OpenForWriting();
      for (int32_t r = 0; r < kRecords; ++r) {
        // In the order the fields were added, since PutField goes by index. Record r = 99 gets
        // site 19, sex 1, patient 100, age 99, year 1984 and count 1287.
        const double values[] = {
            static_cast<double>(r % 40), static_cast<double>(r % 2), r + 1.0, r % 100 + 0.0, 1975.0 + r % 45, r * 13.0};
        for (int16_t f = 0; f < 6; ++f) {
          writer.PutField(f, values[f], false);
        }
        writer.WriteRecord(false, false);
      }
      writer.CloseForWriting();
    }
    // This session only serves the header call and is dropped afterwards; the columns below are
    // looked up with listing, the session that is also given to the export.
    TSession read;
    if (ReadCaseListMatrixHeader(path.c_str(), read, table) != kCaseListOpened) {
      std::abort();
    }
    columns = GetCaseListColumns(table, listing);
  }

  // Exports the matrix or the table, plain or compressed; the data file's name.
  std::string Export(bool caseListing, bool gzip) {
    TExportSettings settings;
    settings.SetSaveAsGZip(gzip);
    // Plain and gzip exports write different data files but the same dictionary, which each run
    // writes again.
    const std::string data = folder + (caseListing ? "/cases" : "/rates") + (gzip ? ".txt.gz" : ".txt");
    const std::string dictionary = folder + (caseListing ? "/cases.dic" : "/rates.dic");
    QmNullProgress progress;
    const bool finished = caseListing
                              ? ExportCaseMatrix(progress, table, settings, listing, columns.fields, columns.variables,
                                                 data.c_str(), dictionary.c_str(), "", "listing.vlm")
                              : ExportMatrix(progress, matrix, settings, rates, data.c_str(), dictionary.c_str(), "",
                                             "rates.vim", true, nullptr);
    // Stops the program, since a failed export would otherwise be timed as if it had done the
    // work.
    if (!finished) {
      std::abort();
    }
    return data;
  }

  // The plain export's bytes, cut where the export writes its fields.
  const std::vector<std::string>& Pieces(bool caseListing) {
    // Runs one plain export on the first call and keeps its pieces; later calls return them at
    // once. The call also sets the byte count, so callers make it before they read bytes.
    std::vector<std::string>& pieces = caseListing ? listingPieces : matrixPieces;
    if (pieces.empty()) {
      const std::string text = ReadAll(Export(caseListing, false));
      size_t start = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        // Each separator becomes a piece of its own: "a", tab, "b", newline gives four pieces and
        // an empty last one. Two separators in a row leave an empty piece between them.
        if (text[i] == '\t' || text[i] == '\n') {
          pieces.push_back(text.substr(start, i - start));
          pieces.emplace_back(1, text[i]);
          start = i + 1;
        }
      }
      // Added even when empty, so pieces is never empty after the first call and the export is not
      // repeated.
      pieces.push_back(text.substr(start));
      bytes[caseListing] = static_cast<int64_t>(text.size());
    }
    return pieces;
  }

  static std::string ReadAll(const std::string& path) {
    QmIO file(path.c_str(), QM_IO_READ);
    std::string text(static_cast<size_t>(file.GetFileSize64()), '\0');
    file.Read(text.data(), static_cast<uint32_t>(text.size()), true);
    return text;
  }

  std::string folder;
  TSession rates;
  VellMatrix3 matrix;
  TSession listing;
  CBFFile table;
  TCaseListColumns columns;
  std::vector<std::string> matrixPieces;
  std::vector<std::string> listingPieces;
  // Size of the plain text, indexed by caseListing: 0 for the matrix, 1 for the listing. Gzip runs
  // use it too, so their rates count uncompressed text.
  int64_t bytes[2] = {0, 0};
  // Seconds of the baselines: [case listing][gzip].
  double baseline[2][2] = {{0, 0}, {0, 0}};
};

Exports& Shared() {
  // Built when the first benchmark asks for it, outside the timed work, and destroyed at program
  // exit.
  static Exports exports;
  return exports;
}

void ReportRate(benchmark::State& state, double seconds, int64_t bytes) {
  state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / seconds;
}

void Baseline(benchmark::State& state, bool caseListing, bool gzip) {
  Exports& exports = Shared();
  const std::vector<std::string>& pieces = exports.Pieces(caseListing);
  const std::string path = exports.folder + "/baseline";
  // Opening and closing are part of the timed work, because closing writes out what is still
  // buffered. Every iteration starts the same file over.
  const double seconds = bench_timing::TimeIterations(state, exports.bytes[caseListing], [&] {
    if (gzip) {
      gzFile file = gzopen(path.c_str(), "wb");
      for (const std::string& piece : pieces) {
        gzwrite(file, piece.data(), static_cast<unsigned>(piece.size()));
      }
      gzclose(file);
    } else {
      QmIO file(path.c_str(), QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE);
      file.SetBufferSize(64000);
      for (const std::string& piece : pieces) {
        file.Write(piece.data(), static_cast<uint32_t>(piece.size()));
      }
      file.Close();
    }
  });
  // Kept for the export benchmark of the same kind, which divides by it.
  exports.baseline[caseListing][gzip] = seconds;
  ReportRate(state, seconds, exports.bytes[caseListing]);
}

void Export(benchmark::State& state, bool caseListing) {
  Exports& exports = Shared();
  const bool gzip = state.range(0) != 0;
  // Called for its side effect, the byte count, and ahead of the timing so that the export it may
  // run is not measured.
  exports.Pieces(caseListing);
  const double seconds =
      bench_timing::TimeIterations(state, exports.bytes[caseListing], [&] { exports.Export(caseListing, gzip); });
  ReportRate(state, seconds, exports.bytes[caseListing]);
  // A value of 1.5 means the export took half as long again as the bare write. If the matching
  // baseline was not run, the divisor is still 0 and the ratio is infinite.
  state.counters["x_baseline"] = seconds / exports.baseline[caseListing][gzip];
}

void BM_PlainWrite(benchmark::State& state) {
  Baseline(state, false, false);
}
void BM_GZWrite(benchmark::State& state) {
  Baseline(state, false, true);
}
void BM_MatrixExport(benchmark::State& state) {
  Export(state, false);
}
void BM_CaseListingWrite(benchmark::State& state) {
  Baseline(state, true, false);
}
void BM_CaseListingGZWrite(benchmark::State& state) {
  Baseline(state, true, true);
}
void BM_CaseExport(benchmark::State& state) {
  Export(state, true);
}

// Benchmarks run in the order registered by default, so both baselines of a kind stand before its
// export. Argument 0 exports plain text and 1 gzip.
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_GZWrite)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_MatrixExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_CaseListingWrite)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_CaseListingGZWrite)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));
BENCHMARK(BM_CaseExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench_size::Iterations(3));

}  // namespace
