// The result window on a matrix file of 100,000 small named pages, in the same run: filling the page selector against
// reading the page names alone (VellMatrix3::GetPageLabels into a list), and Copy All Pages (progress dialog,
// clipboard text with CR LF) against writing the same pages' text without a window (WritePageText of every page).
// The ratios (window / baseline) should stay within 1.5.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_frame_app.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "client/jobs/progress_templates.h"
#include "client/results/incidence_matrix.h"
#include "client/results/matrix_page_text.h"
#include "client/results/result_templates.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_templates.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/startup/qm_library.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/ui_environment.h"
#include "platform/ui/win_values.h"

namespace {

// Each benchmark below passes this count to TimeIterations as its amount of work, so it has to
// equal the number of pages WriteMatrix puts into the file.
const int32_t kPages = bench_size::Scaled(100000, 100);

// Pages of 4 years by rate and count, each named by its registry and sex.
void WriteMatrix(const std::string& file) {
  VellMatrix3 matrix("Rates");
  // A double fills only the first bytes of a cell; the rest stay zero from this initializer, so
  // one buffer serves every element.
  char cell[VellMatrix2::kCellSize] = {};
  for (int32_t p = 0; p < kPages; ++p) {
    auto page = matrix.NewPage(4, 2);
    // Two consecutive pages share a registry number and differ by sex, so no name repeats: p = 4
    // gives "Registry 2/Male" and p = 5 "Registry 2/Female".
    page->GetNameLabel()->AddLabel(
        -1, ("Registry " + std::to_string(p / 2) + (p % 2 == 0 ? "/Male" : "/Female")).c_str(), p, 0);
    page->GetColLevels()->AddLabel(-1, "Statistic", 0, 0);
    page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
    page->GetColLabel(0)->AddLabel(-1, "Rate", 0, 0);
    page->GetColLabel(1)->AddLabel(-1, "Count", 1, 0);
    for (int32_t r = 0; r < 4; ++r) {
      page->GetRowLabel(r)->AddLabel(-1, std::to_string(2018 + r).c_str(), r, 0);
      for (int32_t c = 0; c < 2; ++c) {
        // The value depends on page, row and column: p = 3, r = 2, c = 1 gives 0.75 + 20 + 1 =
        // 21.75.
        const double value = p * 0.25 + r * 10 + c;
        std::memcpy(cell, &value, sizeof value);
        page->SetElement(cell, r, c, false);
      }
    }
    // The page is moved away here, so its labels and cells must all be filled in before this call.
    matrix.AddPage(std::move(page), -1);
  }
  WriteNewMatrixFile(file.c_str(), matrix, TSession(statistic_codes::kCrudeRates));
}

// Benchmark functions receive only their state, so main passes them the open window and a
// separately read matrix through these two pointers. Neither owns its object, and both are set
// only while the benchmarks run; the functions use them without a null check.
TMDIMatrix* window = nullptr;
VellMatrix3* names = nullptr;

void BM_FillPageSelector(benchmark::State& state) {
  bench_timing::TimeIterations(state, kPages, [] { window->FillPageSelector(); });
}

void BM_ReadPageNames(benchmark::State& state) {
  bench_timing::TimeIterations(state, kPages, [] {
    std::vector<std::string> list;
    names->GetPageLabels([&list](const char* name) { list.emplace_back(name); }, nullptr);
    benchmark::DoNotOptimize(list.data());
  });
}

void BM_CopyAllPages(benchmark::State& state) {
  // Sending the command through the window's message handler puts its dispatch into the measured
  // time along with the copying.
  bench_timing::TimeIterations(state, kPages, [] { window->HandleMessage(WM_COMMAND, TMDIMatrix::kCopyAllPages); });
}

void BM_WritePagesText(benchmark::State& state) {
  bench_timing::TimeIterations(state, kPages, [] {
    // A new stream for each iteration keeps the text from piling up across iterations.
    std::ostringstream out;
    VellMatrix3& matrix = window->Matrix();
    for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
      WritePageText(out, *matrix.GetPage(page), "\t", "\n", true, true);
    }
    // str() copies the whole text, and that copy is part of the baseline's time.
    benchmark::DoNotOptimize(out.str().size());
  });
}

BENCHMARK(BM_FillPageSelector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePagesText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment; the variable must be in place
  // before TUiEnvironment is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // With a count of 1 the UI environment is told of the program name alone, while argc still
  // covers the benchmark flags for Initialize.
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  RegisterShellTemplates();
  RegisterProgressTemplates();
  RegisterResultTemplates();
  const std::string folder = bench_scratch::MakeFolder("result-window-bench");
  const std::string file = folder + "/pages.vim";
  WriteMatrix(file);
  {
    // The application and both matrices live in this inner block, so they are destroyed before the
    // folder is removed and the library shut down.
    bench_frame::TBenchApp app;
    app.InitInstance();
    TMDIClient& client = *static_cast<TDecoratedMDIFrame&>(*app.GetMainWindow()).GetMDIClient();
    auto matrix = std::make_unique<VellMatrix3>();
    TSession session;
    ReadMatrixFile(file.c_str(), session, *matrix);
    // The first matrix is moved into the window, so the page-name baseline reads the file again
    // into a matrix of its own.
    VellMatrix3 other;
    TSession otherSession;
    ReadMatrixFile(file.c_str(), otherSession, other);
    auto& shown = client.Adopt(std::make_unique<TMDIIncidenceMatrix>(client, session, std::move(matrix), file));
    shown.Create();
    shown.ShowWindow(SW_SHOWNORMAL);
    // Messages queued by creating and showing the window are handled here, so they do not fall
    // into the first timed iteration.
    app.PumpWaitingMessages();
    window = &shown;
    names = &other;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pointers are cleared before the block's end destroys what they point to.
    window = nullptr;
    names = nullptr;
  }
  std::filesystem::remove_all(folder);
  QmShutdownLibrary();
  return 0;
}
